#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// One entry of the social document. Every missing key is reported once
// ("SocialMedia data error, <key> is null") and left empty.
class VYSocialModel : public QObject
{
    Q_OBJECT
public:
    explicit VYSocialModel(const QVariantMap &entry, QObject *parent = nullptr);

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
