/*
 * Collects files and settings through chainable calls and derives the file list and configuration
 * from them each time they are asked for. Hashes and sizes come from the stored contents, and the
 * overrides of an entry are applied last, so a test can make the list disagree with the files.
 * Documents are returned as copies, so editing one does not change the builder. publish hands the
 * server the state of that moment; later changes need another publish.
 */
#include "support/VYGameTreeBuilder.h"

#include "Common/VYMd5.h"
#include "support/VYTestHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

namespace {
QJsonObject withOverrides(QJsonObject entry, const QJsonObject &overrides)
{
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        if (it.value().isUndefined())
            entry.remove(it.key());
        else
            entry.insert(it.key(), it.value());
    }
    return entry;
}

// The sample hash is computed from a file name, so the content goes through a temporary file that
// is removed on return. The flush matters, because the hash function is given the name and not
// this object's write buffer. When the file cannot be written the result is an empty string.
QString sampleHashOf(const QByteArray &content, qint64 sampleNum, qint64 sampleBlockMaxSize)
{
    QTemporaryFile file;
    if (!file.open() || file.write(content) != content.size() || !file.flush())
        return QString();
    return QString::fromLatin1(VYMd5::sampleFileHash(file.fileName(), content.size(), sampleBlockMaxSize, double(sampleNum)));
}
}

VYGameTreeBuilder::VYGameTreeBuilder()
{
    m_changelog.insert(QStringLiteral("zh-Hans"), QStringLiteral("hans notes"));
    m_changelog.insert(QStringLiteral("zh-Hant"), QStringLiteral("hant notes"));
    m_changelog.insert(QStringLiteral("en"), QStringLiteral("english notes"));
}

// Gives the first match. The pointer leads into m_files and may dangle once another file is
// appended, so use it at once.
VYGameTreeBuilder::File *VYGameTreeBuilder::find(const QString &dest)
{
    for (File &file : m_files) {
        if (file.dest == dest)
            return &file;
    }
    return nullptr;
}

// Duplicates are not merged: the same dest added twice gives two list entries, content() returns
// the first, and writeFiles leaves the second on disk.
VYGameTreeBuilder &VYGameTreeBuilder::addFile(const QString &dest, const QByteArray &content)
{
    File file;
    file.dest = dest;
    file.content = content;
    m_files.append(file);
    return *this;
}

// The bytes depend only on size and seed, so hashes stay the same from run to run. The size has to
// fit an int.
VYGameTreeBuilder &VYGameTreeBuilder::addGeneratedFile(const QString &dest, qint64 size, int seed)
{
    QByteArray content(int(size), Qt::Uninitialized);
    quint32 state = quint32(seed) * 2654435761u + 1u;
    for (int i = 0; i < content.size(); ++i) {
        // Unsigned arithmetic wraps at 32 bits. The top byte is taken because the low bits of such
        // a generator repeat after short periods. Seed 0 starts at state 1, the first step gives
        // 1103527590, and its top byte is 65.
        state = state * 1103515245u + 12345u;
        content[i] = char(state >> 24);
    }
    return addFile(dest, content);
}

VYGameTreeBuilder &VYGameTreeBuilder::addUnlistedFile(const QString &dest, const QByteArray &content)
{
    addFile(dest, content);
    // addFile appends, so the last element is the file just added.
    m_files.last().listed = false;
    return *this;
}

// The file has to be added first: an unknown dest is ignored without notice. A second call for the
// same key replaces the first value, and the stored content never changes.
VYGameTreeBuilder &VYGameTreeBuilder::setEntryValue(const QString &dest, const QString &key, const QJsonValue &value)
{
    if (File *file = find(dest))
        file->overrides.insert(key, value);
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::addRawEntry(const QJsonObject &entry)
{
    m_rawEntries.append(entry);
    return *this;
}

// An unknown dest gives the same empty result as a file without content.
QByteArray VYGameTreeBuilder::content(const QString &dest) const
{
    for (const File &file : m_files) {
        if (file.dest == dest)
            return file.content;
    }
    return QByteArray();
}

QString VYGameTreeBuilder::md5Of(const QByteArray &content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Counts real contents, not what the list claims: listed files of 10 and 20 bytes and an unlisted
// one of 5 give 30, even if an override states another "size". Raw entries add nothing.
qint64 VYGameTreeBuilder::totalSize() const
{
    qint64 total = 0;
    for (const File &file : m_files) {
        if (file.listed)
            total += file.content.size();
    }
    return total;
}

// A negative sampleNum, the initial state, leaves sample hashes out of both the entries and the
// list; 0 already switches them on.
VYGameTreeBuilder &VYGameTreeBuilder::setSampleHashInfo(qint64 sampleNum, qint64 sampleBlockMaxSize)
{
    m_sampleNum = sampleNum;
    m_sampleBlockMaxSize = sampleBlockMaxSize;
    return *this;
}

QJsonObject VYGameTreeBuilder::entryOf(const File &file) const
{
    QJsonObject entry;
    entry.insert(QStringLiteral("dest"), file.dest);
    entry.insert(QStringLiteral("md5"), md5Of(file.content));
    // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
    entry.insert(QStringLiteral("size"), double(file.content.size()));
    if (m_sampleNum >= 0)
        entry.insert(QStringLiteral("sampleHash"), sampleHashOf(file.content, m_sampleNum, m_sampleBlockMaxSize));
    // Comes last so that a test's value wins over the computed one.
    return withOverrides(entry, file.overrides);
}

QJsonObject VYGameTreeBuilder::fileListObject() const
{
    QJsonArray resource;
    for (const File &file : m_files) {
        if (file.listed)
            resource.append(entryOf(file));
    }
    // Raw entries follow the real files and skip entryOf, so they get no computed hash or size.
    for (const QJsonObject &entry : m_rawEntries)
        resource.append(entry);
    QJsonObject list;
    list.insert(QStringLiteral("resource"), resource);
    if (m_sampleNum >= 0) {
        QJsonObject info;
        info.insert(QStringLiteral("sampleNum"), double(m_sampleNum));
        info.insert(QStringLiteral("sampleBlockMaxSize"), double(m_sampleBlockMaxSize));
        list.insert(QStringLiteral("sampleHashInfo"), info);
    }
    return list;
}

QByteArray VYGameTreeBuilder::fileListJson() const
{
    return QJsonDocument(fileListObject()).toJson(QJsonDocument::Compact);
}

VYGameTreeBuilder &VYGameTreeBuilder::setVersion(const QString &version)
{
    m_version = version;
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setResourcesBasePath(const QString &path)
{
    m_resourcesBasePath = path;
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setResources(const QString &path)
{
    m_resources = path;
    return *this;
}

// Addresses keep the order of the calls, and repeated ones are kept. End the url with a slash when
// the resource paths have no leading one, as with the defaults, because publish joins them without
// a separator.
VYGameTreeBuilder &VYGameTreeBuilder::addCdn(const QString &url, int P, int K1, int K2)
{
    QJsonObject cdn;
    cdn.insert(QStringLiteral("url"), url);
    cdn.insert(QStringLiteral("P"), P);
    cdn.insert(QStringLiteral("K1"), K1);
    cdn.insert(QStringLiteral("K2"), K2);
    m_cdnList.append(cdn);
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::clearCdns()
{
    m_cdnList = QJsonArray();
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setChangelog(const QString &zhHans, const QString &zhHant, const QString &en)
{
    // Starts from an empty object, so nothing of the constructor's sample notes survives.
    m_changelog = QJsonObject();
    m_changelog.insert(QStringLiteral("zh-Hans"), zhHans);
    m_changelog.insert(QStringLiteral("zh-Hant"), zhHant);
    m_changelog.insert(QStringLiteral("en"), en);
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setSampleHashSwitch(const QJsonValue &value)
{
    m_sampleHashSwitch = value;
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setHashCacheCheckAccSwitch(const QJsonValue &value)
{
    m_hashCacheCheckAccSwitch = value;
    return *this;
}

// The switch decides whether the gray block is written at all; a grayUrl with an undefined switch
// does not appear in the configuration.
VYGameTreeBuilder &VYGameTreeBuilder::setGray(const QJsonValue &graySwitch, const QString &grayUrl)
{
    m_graySwitch = graySwitch;
    m_grayUrl = grayUrl;
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setExcludePaths(const QStringList &paths)
{
    m_excludePaths = QJsonArray::fromStringList(paths);
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setExcludePathsNeedUpdate(const QStringList &paths)
{
    m_excludePathsNeedUpdate = QJsonArray::fromStringList(paths);
    return *this;
}

VYGameTreeBuilder &VYGameTreeBuilder::setGameInfos(const QJsonObject &previous, const QJsonObject &current)
{
    m_previousGameInfo = previous;
    m_currentGameInfo = current;
    return *this;
}

// Builds the document anew on each call. The sample hash switch goes inside "default", while the
// hash cache switch and the gray block sit beside it at the top level.
QJsonObject VYGameTreeBuilder::configObject() const
{
    QJsonObject defaults;
    defaults.insert(QStringLiteral("resourcesBasePath"), m_resourcesBasePath);
    defaults.insert(QStringLiteral("version"), m_version);
    defaults.insert(QStringLiteral("changelog"), m_changelog);
    defaults.insert(QStringLiteral("resources"), m_resources);
    defaults.insert(QStringLiteral("cdnList"), m_cdnList);
    if (!m_sampleHashSwitch.isUndefined())
        defaults.insert(QStringLiteral("sampleHashSwitch"), m_sampleHashSwitch);
    if (!m_excludePaths.isUndefined())
        defaults.insert(QStringLiteral("resourcesExcludePath"), m_excludePaths);
    if (!m_excludePathsNeedUpdate.isUndefined())
        defaults.insert(QStringLiteral("resourcesExcludePathNeedUpdate"), m_excludePathsNeedUpdate);
    // One filled side is enough for the block to appear; the other is then written as an empty
    // object.
    if (!m_previousGameInfo.isEmpty() || !m_currentGameInfo.isEmpty()) {
        QJsonObject diff;
        diff.insert(QStringLiteral("previousGameInfo"), m_previousGameInfo);
        diff.insert(QStringLiteral("currentGameInfo"), m_currentGameInfo);
        defaults.insert(QStringLiteral("resourcesDiff"), diff);
    }
    QJsonObject config;
    config.insert(QStringLiteral("default"), defaults);
    if (!m_hashCacheCheckAccSwitch.isUndefined())
        config.insert(QStringLiteral("hashCacheCheckAccSwitch"), m_hashCacheCheckAccSwitch);
    if (!m_graySwitch.isUndefined()) {
        QJsonObject gray;
        gray.insert(QStringLiteral("graySwitch"), m_graySwitch);
        gray.insert(QStringLiteral("grayUrl"), m_grayUrl);
        config.insert(QStringLiteral("resourcesGray"), gray);
    }
    return config;
}

QByteArray VYGameTreeBuilder::configJson() const
{
    return QJsonDocument(configObject()).toJson(QJsonDocument::Compact);
}

// Names in only must equal a dest exactly, and unknown ones are skipped without failing. Overrides
// do not touch the disk, so a wrong "md5" in the list makes an intact file look damaged. A failure
// stops the loop and leaves the files written so far.
bool VYGameTreeBuilder::writeFiles(const QString &folder, const QStringList &only) const
{
    for (const File &file : m_files) {
        if (!only.isEmpty() && !only.contains(file.dest))
            continue;
        const QString path = folder + QLatin1Char('/') + file.dest;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.content) != file.content.size())
            return false;
    }
    return true;
}

void VYGameTreeBuilder::publish(VYTestHttpServer &server, const QString &configPath) const
{
    server.addFile(configPath, configJson());
    const QString origin = server.url(QString());
    for (const QJsonValue &value : m_cdnList) {
        const QString url = value.toObject().value(QStringLiteral("url")).toString();
        // Addresses of other hosts stay in the configuration, but nothing is served for them.
        if (!url.startsWith(origin))
            continue;
        // If "/game/" follows the origin, the default paths put the list at "/game/files.json" and
        // the file "data/a.pak" at "/game/res/data/a.pak".
        const QString cdnPath = url.mid(origin.size());
        server.addFile(cdnPath + m_resources, fileListJson());
        for (const File &file : m_files) {
            if (file.listed)
                server.addFile(cdnPath + m_resourcesBasePath + file.dest, file.content);
        }
    }
}
