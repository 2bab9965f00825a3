#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "support/VYTestHttpServer.h"
#include "support/VYTestRoots.h"

// The small demo CDN of tools/democdn served by a test server, as democdn.sh serves
// it with nginx: the content generated at build time (target democdn_content) is
// copied, its documents are written for the server's address by democdn.py, and every
// file is served at its path, the CDN folder "/cdn/" also at "/cdn-fast/" and, limited
// to about 512 KiB/s, at "/cdn-slow/".
class VYDemoCdn
{
public:
    static constexpr const char *kLauncherIndexPath = "/pcstarter/prod/starter/4/V143/index.json";
    static constexpr const char *kGrayListPath = "/pcstarter/prod/starter/4/V143/gray_installer.json";
    static constexpr const char *kNewsPath = "/qmwwebsite/website2.0/json/G167/MainMenu.json";

    explicit VYDemoCdn(VYTestHttpServer *server);

    // Copies the content into folder, writes its documents (gray release switched on
    // when gray) and serves every file. Empty on success, else what went wrong.
    QString serve(const QString &folder, bool gray = false);
    // Writes "VYLauncher.ini" into the test's application folder with every host
    // (configuration, launcher index, strips, news) at the server. Call it before the
    // launcher's identity is first read.
    bool pointLauncherAt(const VYTestRoots &roots) const;

    // Where the served file of path is kept.
    QString localPath(const QString &path) const;
    // A served file's bytes (path as served, e.g. kNewsPath); empty when none.
    QByteArray file(const QString &path) const;
    QJsonObject document(const QString &path) const;
    // The optional launcher release of the launcher index.
    QJsonObject optionalRelease() const;

private:
    QString runConfig(bool gray) const;
    void serveFolder();

    VYTestHttpServer *m_server;
    QString m_folder;
};

// A launcher test against the demo CDN: fresh roots, the test server, the content.
struct VYDemoCdnRun
{
    VYTestRoots roots;
    VYTestHttpServer server;
    VYDemoCdn cdn{&server};

    // Serves the content, points the launcher's hosts at it, opens no web link and
    // shortens the game panel's waits. Empty on success, else what went wrong.
    QString prepare();
};
