/*
 * Fills an animated background's fields from a JSON object and judges whether an MD5 text and a
 * pair of playback numbers are usable. setData fetches its four keys through takeValue, which
 * reports an absent key, and tests the digest with isValidMd5. It does not call playbackProblem,
 * so the rate and duration it stores may lie outside the playback bounds.
 */
#include "Model/VYAnimateBgModel.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Report/VYEventReport.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace {
// The value of key, or an undefined value after reporting missingMessage.
QJsonValue takeValue(const QJsonObject &object, const char *key, const char *missingMessage)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        VYEventReport::reportSelfErrorMessage(missingMessage, -1);
    return value;
}
}

bool VYAnimateBgModel::isValidMd5(const QString &md5)
{
    // \A and \z bind the whole text; "$" would also match before a final line break and let a
    // 33-character text through.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return pattern.match(md5).hasMatch();
}

QString VYAnimateBgModel::playbackProblem(int frameRate, int durationInSecond)
{
    if (frameRate < kMinFrameRate || frameRate > kMaxFrameRate)
        return QStringLiteral("frame rate %1 outside %2 to %3").arg(frameRate).arg(kMinFrameRate).arg(kMaxFrameRate);
    // Widened before multiplying, since two int factors can overflow. 30 fps x 60 s gives 1,800
    // frames and passes; 30 x 61 gives 1,830 and is refused, as is a zero or negative duration.
    const qint64 frames = qint64(frameRate) * durationInSecond;
    if (frames < 1 || frames > kMaxFrameCount)
        return QStringLiteral("%1 frames (%2 fps x %3 s) outside 1 to %4")
            .arg(frames)
            .arg(frameRate)
            .arg(durationInSecond)
            .arg(kMaxFrameCount);
    return QString();
}

void VYAnimateBgModel::setData(const QJsonObject *object)
{
    if (!object)
        return;
    const QJsonValue urlValue = takeValue(*object, "url", "animateBg data error, url is null");
    if (urlValue.isString())
        url = urlValue.toString();
    const QJsonValue md5Value = takeValue(*object, "md5", "animateBg data error, md5 is null");
    if (md5Value.isString()) {
        md5 = md5Value.toString();
        // The new text has already replaced the old one, so a malformed digest also loses the
        // earlier value.
        if (!isValidMd5(md5)) {
            md5.clear();
            VYEventReport::reportServerErrorMessage("animateBg data error, md5 is not 32 lowercase hex digits", -1);
        }
    }
    const QJsonValue rateValue = takeValue(*object, "frameRate", "animateBg data error, frameRate is null");
    if (!rateValue.isUndefined())
        frameRate = VYCommonUtil::wholeIntOf(rateValue);
    const QJsonValue durationValue =
        takeValue(*object, "durationInSecond", "animateBg data error, durationInSecond is null");
    if (!durationValue.isUndefined())
        durationInSecond = VYCommonUtil::wholeIntOf(durationValue);
    VY_LOG_I("duration:%d,FrameRate:%d", durationInSecond, frameRate);
}
