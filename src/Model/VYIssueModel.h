#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// One entry of the issue-tracking document. Every missing key is reported once
// ("IssueModel data error, <key> is null") and left empty.
class VYIssueModel : public QObject
{
    Q_OBJECT
public:
    explicit VYIssueModel(const QVariantMap &entry, QObject *parent = nullptr);

    QString getLocalIconPath() const { return localIconPath; }
    void setLocalIconPath(const QString &path) { localIconPath = path; }

    bool isSwitchOn = false;
    QString iconSrc;
    QString iconMd5;
    QString jumpUrl;
    QString tip;
    QString name;

private:
    QString localIconPath;
};
