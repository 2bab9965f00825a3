/*
 * Turns the generated demo content into a running CDN and aims a launcher at it. The tree is
 * copied to a scratch folder, an external Python script writes the address-dependent documents
 * there, and the files under "www" are then read and handed to the test server. The script has to
 * finish before that last step, because the server is given bytes read at that moment.
 * VYDemoCdnRun::prepare drives the chain and returns the first error text it meets.
 */
#include "support/VYDemoCdn.h"

#include "Common/VYUrlOpener.h"
#include "support/VYGamePanelE2E.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace {
const QString kContentDir = QStringLiteral(VY_BIN_DIR "/democdn-content");
const QString kScript = QStringLiteral(VY_SOURCE_DIR "/tools/democdn/democdn.py");

void openNothing(const QUrl &)
{
}

// Cutting off from.size() characters keeps the leading slash: with from "/a", the source
// "/a/www/x" lands at to + "/www/x". QFile::copy does not overwrite, so a target that already
// exists makes the copy fail, and files copied before a failure stay behind.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}
}

VYDemoCdn::VYDemoCdn(VYTestHttpServer *server)
    : m_server(server)
{
}

QString VYDemoCdn::serve(const QString &folder, bool gray)
{
    // Checked first because copyTree finds nothing to copy in a missing folder and would still
    // report success.
    if (!QFileInfo::exists(kContentDir + QStringLiteral("/democdn.json")))
        return QStringLiteral("no demo CDN content in %1: build the target democdn_content").arg(kContentDir);
    m_folder = folder;
    if (!copyTree(kContentDir, m_folder))
        return QStringLiteral("cannot copy %1 to %2").arg(kContentDir, m_folder);
    const QString error = runConfig(gray);
    if (!error.isEmpty())
        return error;
    serveFolder();
    return QString();
}

QString VYDemoCdn::runConfig(bool gray) const
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("python3 is not installed");
    QStringList arguments{kScript, QStringLiteral("config"), QStringLiteral("--out"), m_folder,
                          QStringLiteral("--origin"), m_server->url(QString())};
    if (gray)
        arguments << QStringLiteral("--gray");
    // Both output channels are merged so that the script's error output ends up in the returned
    // message.
    QProcess config;
    config.setProcessChannelMode(QProcess::MergedChannels);
    config.start(python, arguments);
    // A script that cannot start also fails this wait. The exit code means something only after a
    // normal exit, hence the order of the tests.
    if (!config.waitForFinished(60000) || config.exitStatus() != QProcess::NormalExit || config.exitCode() != 0)
        return QStringLiteral("democdn.py config failed: %1").arg(QString::fromUtf8(config.readAll()));
    return QString();
}

void VYDemoCdn::serveFolder()
{
    const QString www = m_folder + QStringLiteral("/www");
    VYTestHttpServer::Behaviour throttled;
    // 16384 bytes every 32 ms come to 512000 bytes a second.
    throttled.chunkBytes = 16384;
    throttled.chunkIntervalMs = 32;
    QDirIterator it(www, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(www.size());
        const QByteArray bytes = file(path);
        m_server->addFile(path, bytes);
        if (!path.startsWith(QLatin1String("/cdn/")))
            continue;
        // The name inside the CDN folder: "/cdn/a.pak" gives "a.pak", which is then also served as
        // "/cdn-fast/a.pak" and "/cdn-slow/a.pak".
        const QString inFolder = path.mid(int(qstrlen("/cdn/")));
        m_server->addFile(QStringLiteral("/cdn-fast/") + inFolder, bytes);
        m_server->addFile(QStringLiteral("/cdn-slow/") + inFolder, bytes);
        m_server->setBehaviour(QStringLiteral("/cdn-slow/") + inFolder, throttled);
    }
}

bool VYDemoCdn::pointLauncherAt(const VYTestRoots &roots) const
{
    if (!QDir().mkpath(roots.applicationDir()))
        return false;
    QFile ini(roots.applicationDir() + QStringLiteral("/VYLauncher.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray host = m_server->url(QString()).toUtf8();
    const QByteArray text =
        "[hosts]\nprimary_cdn=" + host + "\nsecondary_cdn=" + host + "\nweb_cdn=" + host + "\n";
    return ini.write(text) == text.size();
}

QString VYDemoCdn::localPath(const QString &path) const
{
    return m_folder + QStringLiteral("/www") + path;
}

QByteArray VYDemoCdn::file(const QString &path) const
{
    // An unreadable file and an empty one give the same result, so document() turns both into an
    // empty object, as it does malformed JSON.
    QFile file(localPath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject VYDemoCdn::document(const QString &path) const
{
    return QJsonDocument::fromJson(file(path)).object();
}

QJsonObject VYDemoCdn::optionalRelease() const
{
    return document(QString::fromLatin1(kLauncherIndexPath)).value(QLatin1String("optional")).toObject();
}

QString VYDemoCdnRun::prepare()
{
    if (!roots.isValid())
        return QStringLiteral("no temporary folder");
    const QString error = cdn.serve(roots.root() + QStringLiteral("/democdn"));
    if (!error.isEmpty())
        return error;
    if (!cdn.pointLauncherAt(roots))
        return QStringLiteral("cannot write VYLauncher.ini");
    // The static hooks are set last, so a failed preparation leaves them untouched.
    VYUrlOpener::setHandler(&openNothing);
    vyShortenGamePanelWaits();
    return QString();
}
