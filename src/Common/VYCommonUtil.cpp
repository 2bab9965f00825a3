/*
 * Small stateless helpers for text, time and JSON numbers, which answer odd input with a plain
 * default instead of an error. The one piece of shared state is g_userBusySource, which
 * setUserBusySource replaces and isUserBusy asks.
 */
#include "Common/VYCommonUtil.h"

#include "Platform/VYPlatformClock.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

#include <cstring>

bool VYCommonUtil::isNullOrEmpty(const QString *text)
{
    return !text || text->isNull() || text->isEmpty();
}

// For example 3661 seconds give 01:01:01. Hours are not wrapped into days, so 360000 gives
// 100:00:00.
void VYCommonUtil::formatHms(QString &out, qint64 seconds)
{
    out.clear();
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    out = QStringLiteral("%1:%2:%3")
              .arg(hours, 2, 10, QLatin1Char('0'))
              .arg(minutes, 2, 10, QLatin1Char('0'))
              .arg(rest, 2, 10, QLatin1Char('0'));
}

bool VYCommonUtil::isEqual(const QString &first, const QString &second)
{
    const QByteArray bytes = second.toUtf8();
    return isEqual(first, bytes.constData());
}

bool VYCommonUtil::isEqual(const QString &text, const char *utf8)
{
    // A null pointer counts as empty text, and strcmp is never given one.
    if (!utf8 || !*utf8)
        return text.isEmpty();
    return std::strcmp(text.toUtf8().constData(), utf8) == 0;
}

int VYCommonUtil::countOf(const QString &text, const QString &pattern)
{
    // An empty pattern has to leave here: the search below would not move forward and the loop
    // would not end. Since each search starts after the last match, "aa" is found once in "aaa".
    if (pattern.isEmpty() || text.size() < pattern.size())
        return 0;
    int count = 0;
    for (int at = text.indexOf(pattern, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(pattern, at + pattern.size(), Qt::CaseSensitive))
        ++count;
    return count;
}

quint32 VYCommonUtil::tickCount()
{
    return VYPlatformClock::tickCount();
}

// Outer blanks are trimmed only when a CR or LF was removed; other text keeps them. Inner breaks
// vanish without a space, so "a\r\nb" becomes "ab".
void VYCommonUtil::stripCrLf(QString &text)
{
    if (text.isEmpty())
        return;
    if (text.contains(QLatin1Char('\r'))) {
        text.remove(QLatin1Char('\r'));
        text = text.trimmed();
    }
    if (text.contains(QLatin1Char('\n'))) {
        text.remove(QLatin1Char('\n'));
        text = text.trimmed();
    }
}

namespace {
VYCommonUtil::UserBusySource g_userBusySource = nullptr;
}

bool VYCommonUtil::isUserBusy()
{
    return g_userBusySource ? g_userBusySource() : false;
}

void VYCommonUtil::setUserBusySource(UserBusySource source)
{
    g_userBusySource = source;
}

int VYCommonUtil::wholeIntOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast, because converting a double outside the int range is
    // undefined. 3.0 gives 3, while 3.5 gives 0.
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

QString VYCommonUtil::utf8Prefix(const QByteArray &data, int maxBytes)
{
    if (data.size() <= maxBytes)
        return QString::fromUtf8(data);
    int cut = qMax(maxBytes, 0);
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to a character's
    // first byte. With the bytes 61 C3 A9 and a limit of 2, it moves from A9 to C3 and only "a" is
    // kept.
    while (cut > 0 && (static_cast<unsigned char>(data.at(cut)) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(data.constData(), cut);
}
