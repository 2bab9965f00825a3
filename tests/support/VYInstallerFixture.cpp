/*
 * Makes an installer body with repeatable content, serves the same bytes under each CDN folder of
 * the test server, and describes them to an update model as a release with matching size and MD5.
 * The constructor registers the files, so the addresses that fill puts in the release already
 * answer. The cache helpers ask the model for its path and write or read there. The damaged
 * variants are derived from the served bytes, so they differ from the release just as far as the
 * kind says.
 */
#include "support/VYInstallerFixture.h"

#include "Model/VYUpdateModel.h"
#include "support/VYTestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

VYInstallerFixture::VYInstallerFixture(VYTestHttpServer *testServer, const QStringList &cdnFolders, int size)
    : server(testServer)
    , folders(cdnFolders)
{
    bytes.resize(size);
    // A step of 7 shares no factor with 26, so the letters run a, h, o, v, c, ... and repeat only
    // after 26 bytes.
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7) % 26);
    md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    for (const QString &folder : folders)
        server->addFile(pathOn(folder), bytes);
}

QString VYInstallerFixture::pathOn(const QString &folder)
{
    return QStringLiteral("/%1/%2").arg(folder, QLatin1String(kInstaller));
}

void VYInstallerFixture::fill(VYUpdateModel *model) const
{
    QJsonArray cdnList;
    for (const QString &folder : folders)
        cdnList.append(QJsonObject{{"url", server->url(QStringLiteral("/%1/").arg(folder))}, {"P", 1}, {"K1", 1}, {"K2", 1}});
    const QJsonObject release{{"version", "9.0.0.0"},
                              {"installer", QLatin1String(kInstaller)},
                              {"installerMD5", md5},
                              {"installerSize", bytes.size()},
                              {"changelog", QJsonObject{{"en", "notes"}}},
                              {"cdnList", cdnList}};
    model->setData(&release);
}

bool VYInstallerFixture::writeCache(VYUpdateModel *model, const QByteArray &content)
{
    const QString path = model->getCachePath();
    // An empty path is refused before the folder is made; mkpath also succeeds when the folder is
    // already there.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray VYInstallerFixture::readCache(VYUpdateModel *model)
{
    QFile file(model->getCachePath());
    // A file that cannot be opened reads as empty, the same as an empty cache.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool VYInstallerFixture::writeCacheOf(VYUpdateModel *model, const QString &kind) const
{
    // Succeeds as well when there was no file to remove.
    if (kind == QLatin1String("none"))
        return !QFile::exists(model->getCachePath()) || QFile::remove(model->getCachePath());
    // A kind that matches none of the names checked here is written whole, as "installer" is.
    QByteArray content = bytes;
    if (kind == QLatin1String("short"))
        content.chop(1);
    // Flipping the lowest bit of the middle byte keeps the size, so a size check passes and only
    // the MD5 tells the difference.
    if (kind == QLatin1String("changed"))
        content[content.size() / 2] = char(content.at(content.size() / 2) ^ 1);
    return writeCache(model, content);
}
