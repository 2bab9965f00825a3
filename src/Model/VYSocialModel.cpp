/*
 * Fills a social media entry, its button, jump target and QR code, by passing each key through one
 * VYStripEntryReader. The error texts say "SocialMedia", not the class name, which matters when
 * searching the reports for them.
 */
#include "Model/VYSocialModel.h"

#include "Model/VYDocumentReports.h"
#include "Model/VYStripEntryReader.h"

VYSocialModel::VYSocialModel(const QVariantMap &entry, QObject *parent, VYDocumentReports *reports)
    : QObject(parent)
{
    // Without shared reports, repeats are filtered within this entry only. It must outlive the
    // reader, hence its place before it.
    VYDocumentReports ownReports;
    VYStripEntryReader reader(entry, reports ? *reports : ownReports);
    isSwitchOn = reader.readSwitch("switch", "SocialMedia data error, switch is null");
    buttonSrc = reader.readText("buttonSrc", "SocialMedia data error, buttonSrc is null");
    buttonMd5 = reader.readText("buttonMd5", "SocialMedia data error, buttonMd5 is null");
    jumpUrl = reader.readText("jumpUrl", "SocialMedia data error, jumpUrl is null");
    jumpText = reader.readText("jumpText", "SocialMedia data error, jumpText is null");
    qrCodeSrc = reader.readText("qrCodeSrc", "SocialMedia data error, qrCodeSrc is null");
    qrCodeMd5 = reader.readText("qrCodeMd5", "SocialMedia data error, qrCodeMd5 is null");
    qrCodeText = reader.readText("qrCodeText", "SocialMedia data error, qrCodeText is null");
    name = reader.readText("name", "SocialMedia data error, name is null");
}
