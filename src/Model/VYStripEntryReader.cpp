/*
 * Turns a strip document into a list of raw entries, then reads single keys out of one entry.
 * Parsing applies the root switch and the entry cap; a reader bound to one entry sends its switch
 * and text reads through one shared lookup, which does the missing-key reporting.
 */
#include "Model/VYStripEntryReader.h"

#include "Common/VYLog.h"
#include "Model/VYDocumentReports.h"
#include "Report/VYEventReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int VYStripEntryReader::readDocument(const QString &json, const char *arrayKey, QVariantList *entries)
{
    entries->clear();
    if (json.isEmpty())
        return -1;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // A top-level array with elements passes this check, but object() then gives an empty root, so
    // the switch reads 0 and the result is 0 with no entries.
    const bool empty = document.isObject() ? document.object().isEmpty() : document.array().isEmpty();
    if (error.error != QJsonParseError::NoError || document.isNull() || empty) {
        VY_LOG_E("%s", qUtf8Printable(error.errorString()));
        return -1;
    }
    const QJsonObject root = document.object();
    const QJsonValue switchValue = root.value(QLatin1String("switch"));
    const int switchNumber = switchValue.isDouble() ? switchValue.toInt() : 0;
    if (switchNumber == 0) {
        VY_LOG_I("switch:%d", switchNumber);
        return 0;
    }
    const QJsonValue list = root.value(QLatin1String(arrayKey));
    if (!list.isArray())
        return 0;
    const QJsonArray elements = list.toArray();
    for (int i = 0; i < elements.size() && i < kMaxEntries; ++i)
        entries->append(elements.at(i).toVariant());
    if (elements.size() > kMaxEntries) {
        const QByteArray message =
            QStringLiteral("strip data error, more than %1 entries in %2, the rest ignored")
                .arg(kMaxEntries)
                .arg(QLatin1String(arrayKey))
                .toUtf8();
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
    }
    return 0;
}

QVariant VYStripEntryReader::value(const char *key, const char *missingMessage) const
{
    const QString name = QString::fromLatin1(key);
    // Presence is tested, not content: a key holding JSON null is not reported, though readText()
    // still gives an empty string for it.
    if (!m_entry.contains(name)) {
        m_reports.reportSelfError(QByteArray(missingMessage));
        return QVariant();
    }
    return m_entry.value(name);
}

bool VYStripEntryReader::readSwitch(const char *key, const char *missingMessage) const
{
    const QVariant switchValue = value(key, missingMessage);
    bool ok = false;
    const int number = switchValue.toInt(&ok);
    // The text "1" converts and turns the switch on; "on" does not convert and reads as off, as
    // does a missing key.
    return ok && number != 0;
}

QString VYStripEntryReader::readText(const char *key, const char *missingMessage) const
{
    const QVariant text = value(key, missingMessage);
    return text.isValid() && !text.isNull() ? text.toString() : QString();
}
