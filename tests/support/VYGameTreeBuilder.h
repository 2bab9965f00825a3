#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class VYTestHttpServer;

// Builds a game for tests: the files of one version, the file-list document that
// describes them and the configuration document that points at that list. Every
// value has a sound default, so a test sets only what it is about; the raw documents
// can still be changed afterwards (fileListObject / configObject).
//
// Addresses fit together as the launcher joins them: the file list is fetched from
// a CDN address followed by resources, each file from a CDN address followed by
// resourcesBasePath and the file's dest.
class VYGameTreeBuilder
{
public:
    struct File
    {
        QString dest;
        QByteArray content;
        bool listed = true;    // false: on disk only, not in the file list
        QJsonObject overrides; // replaces keys of the list entry; an undefined value removes the key
    };

    VYGameTreeBuilder();

    // --- Files ---
    VYGameTreeBuilder &addFile(const QString &dest, const QByteArray &content);
    // size bytes of a pattern that differs with seed.
    VYGameTreeBuilder &addGeneratedFile(const QString &dest, qint64 size, int seed = 1);
    // Written by writeFiles but left out of the file list.
    VYGameTreeBuilder &addUnlistedFile(const QString &dest, const QByteArray &content);
    // Changes one key of a file's list entry (a wrong "md5", a missing "size", ...).
    VYGameTreeBuilder &setEntryValue(const QString &dest, const QString &key, const QJsonValue &value);
    // An entry of the list that names no file of the tree, as given.
    VYGameTreeBuilder &addRawEntry(const QJsonObject &entry);

    const QList<File> &files() const { return m_files; }
    QByteArray content(const QString &dest) const;
    static QString md5Of(const QByteArray &content);
    // Sum of the sizes of the listed files.
    qint64 totalSize() const;

    // --- File list ---
    // Adds "sampleHashInfo" and a "sampleHash" to every entry.
    VYGameTreeBuilder &setSampleHashInfo(qint64 sampleNum, qint64 sampleBlockMaxSize);
    QJsonObject fileListObject() const;
    QByteArray fileListJson() const;

    // --- Configuration ---
    VYGameTreeBuilder &setVersion(const QString &version);
    VYGameTreeBuilder &setResourcesBasePath(const QString &path);
    VYGameTreeBuilder &setResources(const QString &path);
    VYGameTreeBuilder &addCdn(const QString &url, int P = 1, int K1 = 1, int K2 = 1);
    VYGameTreeBuilder &clearCdns();
    VYGameTreeBuilder &setChangelog(const QString &zhHans, const QString &zhHant, const QString &en);
    // Switch values as the document holds them (1 is on); an undefined value leaves the key out.
    VYGameTreeBuilder &setSampleHashSwitch(const QJsonValue &value);
    VYGameTreeBuilder &setHashCacheCheckAccSwitch(const QJsonValue &value);
    VYGameTreeBuilder &setGray(const QJsonValue &graySwitch, const QString &grayUrl);
    VYGameTreeBuilder &setExcludePaths(const QStringList &paths);
    VYGameTreeBuilder &setExcludePathsNeedUpdate(const QStringList &paths);
    // Each as {"fileName", "md5", "version"}.
    VYGameTreeBuilder &setGameInfos(const QJsonObject &previous, const QJsonObject &current);

    QString version() const { return m_version; }
    QString resourcesBasePath() const { return m_resourcesBasePath; }
    QString resources() const { return m_resources; }
    QJsonObject configObject() const;
    QByteArray configJson() const;

    // --- Output ---
    // Writes the tree's files (listed and unlisted) below folder; only the named ones
    // when only is not empty. False when a file could not be written.
    bool writeFiles(const QString &folder, const QStringList &only = QStringList()) const;
    // Serves the configuration at configPath, and for every CDN address on this server
    // the file list and each listed file where the launcher will ask for them.
    void publish(VYTestHttpServer &server, const QString &configPath) const;

private:
    File *find(const QString &dest);
    QJsonObject entryOf(const File &file) const;

    QList<File> m_files;
    QList<QJsonObject> m_rawEntries;
    qint64 m_sampleNum = -1;
    qint64 m_sampleBlockMaxSize = -1;

    QString m_version = QStringLiteral("1.0.0");
    QString m_resourcesBasePath = QStringLiteral("res/");
    QString m_resources = QStringLiteral("files.json");
    QJsonArray m_cdnList;
    QJsonObject m_changelog;
    QJsonValue m_sampleHashSwitch = QJsonValue(QJsonValue::Undefined);
    QJsonValue m_hashCacheCheckAccSwitch = QJsonValue(QJsonValue::Undefined);
    QJsonValue m_graySwitch = QJsonValue(QJsonValue::Undefined);
    QString m_grayUrl;
    QJsonValue m_excludePaths = QJsonArray();
    QJsonValue m_excludePathsNeedUpdate = QJsonArray();
    QJsonObject m_previousGameInfo;
    QJsonObject m_currentGameInfo;
};
