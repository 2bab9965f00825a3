#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class VYDocumentReports;

// One entry of the issue-tracking document. Every missing key is reported
// ("IssueModel data error, <key> is null", event 90001) and left empty;
// given the reports of the document, each message is sent once per document.
class VYIssueModel : public QObject
{
    Q_OBJECT
public:
    explicit VYIssueModel(const QVariantMap &entry, QObject *parent = nullptr, VYDocumentReports *reports = nullptr);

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
