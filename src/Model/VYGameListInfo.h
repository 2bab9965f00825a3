#pragma once

#include <QString>

// The description of one game package: its file name, MD5 and version.
struct VYGameListInfo
{
    QString fileName;
    QString md5;
    QString version;

    bool isComplete() const { return !fileName.isEmpty() && !md5.isEmpty() && !version.isEmpty(); }
};
