#pragma once

#include <QByteArray>
#include <QString>

class QJsonValue;

class VYCommonUtil
{
public:
    static bool isNullOrEmpty(const QString *text);
    // "hh:mm:ss", each part at least two digits.
    static void formatHms(QString &out, qint64 seconds);
    static bool isEqual(const QString &first, const QString &second);
    static bool isEqual(const QString &text, const char *utf8);
    // Non-overlapping, case-sensitive occurrences of pattern in text.
    static int countOf(const QString &text, const QString &pattern);
    // Milliseconds since boot, 32 bits; wraps after about 49.7 days.
    static quint32 tickCount();
    static void stripCrLf(QString &text);
    // The text of the first maxBytes bytes of UTF-8 data, cut before a character that
    // does not fit whole.
    static QString utf8Prefix(const QByteArray &data, int maxBytes);
    // A JSON number that is whole and within the int range; any other value gives 0.
    static int wholeIntOf(const QJsonValue &value);
    // Whether a pop-up must wait (a full-screen program runs). Never on this desktop.
    static bool isUserBusy();
    // Test seam: a source that answers isUserBusy in place of the desktop (null: the
    // desktop's answer).
    using UserBusySource = bool (*)();
    static void setUserBusySource(UserBusySource source);
};
