/*
 * Turns the JSON text of a release index into two release models and the switches kept as fields.
 * read parses the text and hands the root object to readObject, which can also be called directly
 * with an object parsed elsewhere. Fields are overwritten one by one and not reset first, so a
 * second document adds to what an earlier one left.
 */
#include "Update/RemoteVersion.h"

#include "Common/VYLog.h"
#include "Model/VYUpdateModel.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
// Present and not null: the number as int; a value of another kind gives 0.
void readSwitch(const QJsonObject &document, const char *key, const char *missingLog, int *field)
{
    // If the field holds 1, a missing key or null leaves 1, while 1.5 or the string "1" gives 0:
    // toInt falls back to 0 for a number that is not whole.
    const QJsonValue value = document.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        VY_LOG_I("%s", missingLog);
        return;
    }
    *field = value.isDouble() ? value.toInt() : 0;
}
}

int RemoteVersion::read(const QString &text, VYUpdateModel *defaultRelease, VYUpdateModel *optionalRelease)
{
    if (text.isEmpty())
        return -1;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        VY_LOG_E("%s", qUtf8Printable(parseError.errorString()));
        return -1;
    }
    // A root array also parses; object() is then empty, so the keys count as missing and the
    // result is still 0.
    readObject(document.object(), defaultRelease, optionalRelease);
    return 0;
}

void RemoteVersion::readObject(const QJsonObject &document, VYUpdateModel *defaultRelease,
                               VYUpdateModel *optionalRelease)
{
    if (document.contains(QLatin1String("default"))) {
        // A value that is no object becomes an empty one and still reaches setData; only a missing
        // key leaves the model alone.
        const QJsonObject release = document.value(QLatin1String("default")).toObject();
        defaultRelease->setData(&release);
    } else {
        VY_LOG_I("default is null");
    }
    if (document.contains(QLatin1String("optional"))) {
        const QJsonObject release = document.value(QLatin1String("optional")).toObject();
        optionalRelease->setData(&release);
    }
    readSwitch(document, "crashInitSwitch", "crashInitSwitch is null", &crashInitSwitch);
    readSwitch(document, "animateBgSwitch", "animateBgSwitch is null", &animateBgSwitch);
    const QJsonValue background = document.value(QLatin1String("animateBackground"));
    if (background.isObject()) {
        animateBackground = background.toObject();
        hasAnimateBackground = true;
    } else {
        VY_LOG_I("animateBackground is null");
    }
    readGraySettings(document);
    VY_LOG_I("crashInitSwitch:%d,animateSwitch:%d,nGraySwitch:%d,grayUrl:%s", crashInitSwitch, animateBgSwitch,
             graySwitch, qUtf8Printable(grayUrl));
}

void RemoteVersion::readGraySettings(const QJsonObject &document)
{
    const QJsonValue gray = document.value(QLatin1String("resourcesGray"));
    if (!gray.isObject()) {
        VY_LOG_I("resourcesGray is null or not type of object");
        return;
    }
    const QJsonObject settings = gray.toObject();
    // Unlike in readSwitch, null counts as present here: contains() is true for it, so null clears
    // grayUrl and sets graySwitch to 0.
    if (settings.contains(QLatin1String("grayUrl"))) {
        const QJsonValue url = settings.value(QLatin1String("grayUrl"));
        grayUrl = url.isString() ? url.toString() : QString();
    }
    if (settings.contains(QLatin1String("graySwitch"))) {
        const QJsonValue value = settings.value(QLatin1String("graySwitch"));
        graySwitch = value.isDouble() ? value.toInt() : 0;
    }
}
