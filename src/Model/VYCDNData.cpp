/*
 * Reads a CDN's address and three weights from JSON and turns a measured trial download into a
 * score. The constructor must have filled the weights before calculateValue gives a meaningful
 * ranking; with all of them at 0 the score is just the negated speed.
 */
#include "Model/VYCDNData.h"

#include "Common/VYCommonUtil.h"
#include "Report/VYEventReport.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {
// Only absence is reported; a value that is present but not a number leaves the field as it was,
// silently.
void readInt(const QJsonObject &object, const char *key, const char *missingMessage, int *field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        VYEventReport::reportSelfErrorMessage(missingMessage, -1);
        return;
    }
    if (value.isDouble())
        *field = VYCommonUtil::wholeIntOf(value);
}
}

VYCDNData::VYCDNData(const QJsonObject *object)
{
    if (!object)
        return;
    const QJsonValue urlValue = object->value(QLatin1String("url"));
    if (urlValue.isUndefined())
        VYEventReport::reportSelfErrorMessage("cdn data error, url is null", -1);
    else if (urlValue.isString())
        url = urlValue.toString();
    readInt(*object, "P", "cdn data error, P is null", &P);
    readInt(*object, "K1", "cdn data error, K1 is null", &K1);
    readInt(*object, "K2", "cdn data error, K2 is null", &K2);
}

float VYCDNData::calculateValue(qint64 bytes, qint64 elapsedMs) const
{
    const qint64 ms = elapsedMs > 0 ? elapsedMs : 1;
    const int speedWeight = K1 > 0 ? K1 : 1;
    // 64-bit: the product of two int weights can leave the int range.
    const double base = static_cast<double>(static_cast<qint64>(P) * K2);
    // Bytes per millisecond. With P 2, K1 3 and K2 100, 5,000 bytes in 1,000 ms score 200 - 5 x 3
    // = 185.
    const double speed = static_cast<double>(bytes) / static_cast<double>(ms);
    return static_cast<float>(base - speed * speedWeight);
}
