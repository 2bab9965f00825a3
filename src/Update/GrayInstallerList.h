#pragma once

#include <QJsonValue>
#include <QString>
#include <QUrl>

// The gray installer list: asked with this device's identity, it answers whether
// the device gets the gray release ("code" 0) and, in "data", a launcher index that
// then replaces the first one.
class GrayInstallerList
{
public:
    // grayUrl with deviceId, gameId, appId and identify=installer as escaped query
    // values; an empty url when grayUrl is neither https nor http to this machine.
    static QUrl requestUrl(const QString &grayUrl, const QString &deviceId, const QString &gameId, int appId);
    // 0 with data set to "data" as compact JSON; -1 otherwise. isGray is set once the
    // reply has a "code", even when its data is then unusable.
    static int parse(const QString &body, QString *data, bool *isGray);

private:
    // The code a reply's "code" value stands for: kNotACode unless it is a JSON number
    // that is a whole int.
    static constexpr int kNotACode = -1;
    static int codeOf(const QJsonValue &value);
};
