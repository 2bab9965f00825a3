#include "Update/VYUpdateProgress.h"

#include "Common/VYCommonUtil.h"
#include "File/VYFileUtil.h"

#include <QtGlobal>

VYUpdateProgress VYUpdateProgress::of(qint64 bytes, qint64 downloaded, qint64 size)
{
    VYUpdateProgress tick;
    if (bytes > 0 && size == 0)
        size = 1;
    tick.leftTime = timeLeft(bytes, downloaded, size);
    tick.value = size > 0 ? float(100.0 * double(downloaded) / double(size)) : 0.0f;
    if (bytes > 0)
        VYFileUtil::formatSize(bytes, tick.speed);
    else
        tick.speed = QStringLiteral("0K");
    QString held;
    QString total;
    VYFileUtil::formatSize(downloaded, held);
    VYFileUtil::formatSize(size, total);
    tick.spaceValue = QStringLiteral("%1/%2").arg(held, total);
    tick.complete = downloaded >= size;
    return tick;
}

// Whole seconds at the last tick's speed, plus one unless what is left is a whole
// multiple of the size (nothing left, or nothing held yet); never negative, even
// when more bytes are held than the installer's size.
QString VYUpdateProgress::timeLeft(qint64 bytes, qint64 downloaded, qint64 size)
{
    if (bytes == 0)
        return QStringLiteral("--:--:--");
    const qint64 left = qMax<qint64>(0, size - downloaded);
    qint64 seconds = left / bytes;
    if (left % size != 0)
        ++seconds;
    QString text;
    VYCommonUtil::formatHms(text, seconds);
    return text;
}
