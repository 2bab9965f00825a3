/*
 * Fills an issue entry by passing each key, with its own error text, through one
 * VYStripEntryReader that works on the entry and the chosen reports.
 */
#include "Model/VYIssueModel.h"

#include "Model/VYDocumentReports.h"
#include "Model/VYStripEntryReader.h"

VYIssueModel::VYIssueModel(const QVariantMap &entry, QObject *parent, VYDocumentReports *reports)
    : QObject(parent)
{
    // Declared before the reader that may be given it, so it is destroyed after the reader.
    VYDocumentReports ownReports;
    VYStripEntryReader reader(entry, reports ? *reports : ownReports);
    isSwitchOn = reader.readSwitch("switch", "IssueModel data error, switch is null");
    iconSrc = reader.readText("iconSrc", "IssueModel data error, iconSrc is null");
    iconMd5 = reader.readText("iconMd5", "IssueModel data error, iconMd5 is null");
    jumpUrl = reader.readText("jumpUrl", "IssueModel data error, jumpUrl is null");
    tip = reader.readText("tip", "IssueModel data error, tip is null");
    name = reader.readText("name", "IssueModel data error, name is null");
}
