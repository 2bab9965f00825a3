#pragma once

#include <QString>

// One scan result waiting to be written to a cached check list.
struct VYGameFileCheckItem
{
    QString md5;
    QString sampleHash;
    QString dest;
    qint64 size = 0;
    int isNeedDownload = 1;
};
