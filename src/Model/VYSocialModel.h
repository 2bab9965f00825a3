#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class VYDocumentReports;

// One entry of the social document. Every missing key is reported
// ("SocialMedia data error, <key> is null", event 90001) and left empty;
// given the reports of the document, each message is sent once per document.
class VYSocialModel : public QObject
{
    Q_OBJECT
public:
    explicit VYSocialModel(const QVariantMap &entry, QObject *parent = nullptr, VYDocumentReports *reports = nullptr);

    QString getLocalButtonPath() const { return localButtonPath; }
    QString getLocalQrCodePath() const { return localQrCodePath; }
    void setLocalButtonPath(const QString &path) { localButtonPath = path; }
    void setLocalQrCodePath(const QString &path) { localQrCodePath = path; }

    bool isSwitchOn = false;
    QString buttonSrc;
    QString buttonMd5;
    QString jumpUrl;
    QString jumpText;
    QString qrCodeSrc;
    QString qrCodeMd5;
    QString qrCodeText;
    QString name;

private:
    QString localButtonPath;
    QString localQrCodePath;
};
