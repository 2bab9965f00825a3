#pragma once

#include <QVariantList>
#include <QVariantMap>

class VYDocumentReports;

// Reads the keys of one strip entry: a missing key is reported with its message
// (event 90001, code -1; once per document through the document's reports) and
// reads as empty.
class VYStripEntryReader
{
public:
    // A document's entries past this count are ignored, reported once.
    static constexpr int kMaxEntries = 20;

    VYStripEntryReader(const QVariantMap &entry, VYDocumentReports &reports)
        : m_entry(entry)
        , m_reports(reports)
    {
    }

    // Parses a strip document: -1 (logged at level E) when the text is empty, not
    // JSON, or an empty document; else 0 with the first kMaxEntries entries of
    // arrayKey, none when the root "switch" is 0, absent or not a number.
    static int readDocument(const QString &json, const char *arrayKey, QVariantList *entries);

    bool readSwitch(const char *key, const char *missingMessage) const;
    QString readText(const char *key, const char *missingMessage) const;

private:
    // The value, or an invalid one after reporting a missing key.
    QVariant value(const char *key, const char *missingMessage) const;

    const QVariantMap &m_entry;
    VYDocumentReports &m_reports;
};
