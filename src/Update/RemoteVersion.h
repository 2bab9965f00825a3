#pragma once

#include <QJsonObject>
#include <QString>

class VYUpdateModel;

// The launcher index: a default and an optional release, the crash-monitor and
// animated-background switches, the animated background's resource and the gray
// settings. The same reader takes the "data" of a gray installer list, which then
// acts as if the index had carried it. A missing key keeps what it held.
class RemoteVersion
{
public:
    // 0 read; -1 for empty text or a document that does not parse (logged, nothing
    // changed). Missing keys never give -1.
    int read(const QString &text, VYUpdateModel *defaultRelease, VYUpdateModel *optionalRelease);
    void readObject(const QJsonObject &document, VYUpdateModel *defaultRelease, VYUpdateModel *optionalRelease);

    int crashInitSwitch = 0;
    int animateBgSwitch = 1;
    QJsonObject animateBackground;
    bool hasAnimateBackground = false; // the document held the object (also an empty one)
    QString grayUrl;
    int graySwitch = 0;

private:
    void readGraySettings(const QJsonObject &document);
};
