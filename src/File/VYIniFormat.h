#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The text of an INI file as QSettings' IniFormat reads and writes it, held in memory:
// "[section]" lines, "key=value" lines, ";" comments, keys and values escaped as that
// format escapes them. A key is "name" (in [General]) or "section/name". Files written
// by QSettings, and hand-written ones, read as QSettings reads them as text; a record
// written back keeps every key it held, each value as QSettings read it, written in the
// form QSettings writes it.
class VYIniFormat
{
public:
    explicit VYIniFormat(const QByteArray &text = QByteArray());

    // The text stored under key; empty when there is none, or when the value is a list
    // or a value of another type than text.
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    // The whole record, in the layout QSettings writes: [General] first, then the
    // sections by name, the keys of each sorted.
    QByteArray toText() const;

private:
    void parse(const QByteArray &text);
    bool isHiddenTwin(const QString &key) const;

    // Each key's value as QSettings reads it: one stored string, or the items of a
    // list (two or more).
    QMap<QString, QStringList> m_storedValues;
    bool m_utf8 = false; // the text began with a UTF-8 byte order mark
};
