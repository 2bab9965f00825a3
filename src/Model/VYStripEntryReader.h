#pragma once

#include <QVariantList>
#include <QVariantMap>

// Reads the keys of one strip entry: a missing key is reported once with its
// message (event 90001, code -1) and reads as empty.
class VYStripEntryReader
{
public:
    explicit VYStripEntryReader(const QVariantMap &entry)
        : m_entry(entry)
    {
    }

    // Parses a strip document: -1 (logged at level E) when the text is empty, not
    // JSON, or an empty document; else 0 with the entries of arrayKey, none when the
    // root "switch" is 0, absent or not a number.
    static int readDocument(const QString &json, const char *arrayKey, QVariantList *entries);

    bool readSwitch(const char *key, const char *missingMessage) const;
    QString readText(const char *key, const char *missingMessage) const;

private:
    // The value, or an invalid one after reporting a missing key.
    QVariant value(const char *key, const char *missingMessage) const;

    const QVariantMap &m_entry;
};
