#include "Common/VYEncryptUtil.h"

int VYEncryptUtil::scrambleLogLine(QByteArray &out, const QByteArray &in)
{
    if (in.isEmpty())
        return -1;
    QByteArray scrambled(in.size(), Qt::Uninitialized);
    const char *source = in.constData();
    char *target = scrambled.data();
    for (int i = 0; i < in.size(); ++i)
        target[i] = char(source[i] ^ kLogScrambleByte);
    out = scrambled;
    return 0;
}
