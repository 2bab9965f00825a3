#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class VYTestHttpServer;
class VYUpdateModel;

// A launcher installer served by the test server under one folder per CDN
// ("/a/setup.bin", "/b/setup.bin", ...), and a release that names those CDNs in order
// with equal weights (P = K1 = K2 = 1).
struct VYInstallerFixture
{
    static constexpr const char *kInstaller = "setup.bin";

    VYInstallerFixture(VYTestHttpServer *server, const QStringList &cdnFolders, int size);

    void fill(VYUpdateModel *model) const;
    // The path each CDN folder serves the installer at.
    static QString pathOn(const QString &folder);
    // Writes bytes to the release's cache file (created with its folder).
    static bool writeCache(VYUpdateModel *model, const QByteArray &bytes);
    static QByteArray readCache(VYUpdateModel *model);
    // Puts in the release's cache what kind names: "installer" (whole), "short" (one
    // byte short), "changed" (its size, one byte changed) or "none" (no file).
    bool writeCacheOf(VYUpdateModel *model, const QString &kind) const;

    VYTestHttpServer *server;
    QStringList folders;
    QByteArray bytes;
    QString md5;
};
