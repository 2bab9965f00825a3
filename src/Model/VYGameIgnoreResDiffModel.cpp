/*
 * Reads two path lists and two package descriptions from a configuration's JSON object. The
 * constructor hands each key to readPathList or readGameInfo, and the latter passes its three
 * texts on to readInfoText. Absent lists and package objects are reported as server errors, while
 * gaps inside a package description are only logged.
 */
#include "Model/VYGameIgnoreResDiffModel.h"

#include "Common/VYLog.h"
#include "Report/VYEventReport.h"

#include <QJsonArray>
#include <QJsonObject>

VYGameIgnoreResDiffModel::VYGameIgnoreResDiffModel(const QJsonObject *defaultObject)
{
    if (!defaultObject)
        return;
    readPathList(*defaultObject, "resourcesExcludePath", resourcesExcludePath);
    readPathList(*defaultObject, "resourcesExcludePathNeedUpdate", resourcesExcludePathNeedUpdate);

    // This section is optional: without it both package descriptions stay empty and no report is
    // sent.
    const QJsonValue diffValue = defaultObject->value(QLatin1String("resourcesDiff"));
    if (diffValue.isUndefined())
        return;
    // A value that is not an object converts to an empty one, so both packages are then reported
    // as missing.
    const QJsonObject diff = diffValue.toObject();
    readGameInfo(diff, "previousGameInfo", previousGameInfo);
    readGameInfo(diff, "currentGameInfo", currentGameInfo);
}

void VYGameIgnoreResDiffModel::readPathList(const QJsonObject &object, const char *key, QStringList &target)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        // Kept in a named local so that the pointer from constData stays valid during the call.
        const QByteArray message = QByteArray("GameIgnoreResDiffModel data error, ") + key + " is null";
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
        return;
    }
    // A value of another type converts to an empty array, which is logged below like a list that
    // is really empty.
    const QJsonArray paths = value.toArray();
    for (const QJsonValue &path : paths)
        target.append(path.toString());
    if (paths.isEmpty())
        VY_LOG_I("%s empty!!!", key);
}

void VYGameIgnoreResDiffModel::readGameInfo(const QJsonObject &diff, const char *key, VYGameListInfo &target)
{
    const QJsonValue value = diff.value(QLatin1String(key));
    if (value.isUndefined()) {
        const QByteArray message = QByteArray("GameIgnoreResDiffModel data error, ") + key + " is null";
        VYEventReport::reportServerErrorMessage(message.constData(), -1);
        return;
    }
    const QJsonObject info = value.toObject();
    readInfoText(info, "fileName", target.fileName);
    readInfoText(info, "md5", target.md5);
    readInfoText(info, "version", target.version);
}

// A missing or non-string value leaves target unchanged, so isComplete of that package stays
// false.
void VYGameIgnoreResDiffModel::readInfoText(const QJsonObject &info, const char *key, QString &target)
{
    const QJsonValue value = info.value(QLatin1String(key));
    if (value.isUndefined())
        VY_LOG_I("%s empty !!!", key);
    else if (!value.isString())
        VY_LOG_I("%s type not string !!!", key);
    else
        target = value.toString();
}
