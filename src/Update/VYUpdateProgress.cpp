#include "Update/VYUpdateProgress.h"

#include "Common/VYCommonUtil.h"
#include "File/VYFileUtil.h"

#include <QtGlobal>

namespace {
const QString kNoTimeLeft = QStringLiteral("--:--:--");
}

VYUpdateProgress VYUpdateProgress::of(qint64 bytes, qint64 downloaded, qint64 size, Download download)
{
    if (size <= 0)
        return ofUnknownSize(bytes, downloaded, download);
    VYUpdateProgress tick;
    tick.leftTime = timeLeft(bytes, downloaded, size);
    tick.value = float(100.0 * double(downloaded) / double(size));
    tick.speed = speedText(bytes);
    QString held;
    QString total;
    VYFileUtil::formatSize(downloaded, held);
    VYFileUtil::formatSize(size, total);
    tick.spaceValue = QStringLiteral("%1/%2").arg(held, total);
    tick.complete = downloaded >= size;
    return tick;
}

VYUpdateProgress VYUpdateProgress::ofUnknownSize(qint64 bytes, qint64 downloaded, Download download)
{
    VYUpdateProgress tick;
    tick.leftTime = kNoTimeLeft;
    tick.value = download == Download::Finished ? 100.0f : 0.0f;
    tick.speed = speedText(bytes);
    VYFileUtil::formatSize(downloaded, tick.spaceValue);
    tick.complete = download != Download::Running;
    return tick;
}

QString VYUpdateProgress::speedText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0K");
    QString text;
    VYFileUtil::formatSize(bytes, text);
    return text;
}

// Whole seconds at the last tick's speed, plus one unless what is left is a whole
// multiple of the size (nothing left, or nothing held yet); never negative, even
// when more bytes are held than the installer's size.
QString VYUpdateProgress::timeLeft(qint64 bytes, qint64 downloaded, qint64 size)
{
    if (bytes == 0)
        return kNoTimeLeft;
    const qint64 left = qMax<qint64>(0, size - downloaded);
    qint64 seconds = left / bytes;
    if (left % size != 0)
        ++seconds;
    QString text;
    VYCommonUtil::formatHms(text, seconds);
    return text;
}
