#pragma once

#include <QString>

// One image of an icon strip to bring into the image cache; owned by the icon thread
// that holds it.
struct VYCommonInfo
{
    QString url;
    QString md5;        // lower-case hexadecimal, as the cached file must hash
    QString localPath;  // the cached file; empty when the document's MD5 was unusable
    int tries = 0;      // failed transfers so far
};
