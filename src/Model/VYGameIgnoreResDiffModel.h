#pragma once

#include "Model/VYGameListInfo.h"

#include <QStringList>

class QJsonObject;

// The exclusion rules of one game configuration, read once from its "default" object:
// path prefixes whose files are judged against the installed history instead of the
// remote file list, the files below them that are updated all the same, and the
// packages the update starts from and leads to. Never changed after construction.
class VYGameIgnoreResDiffModel
{
public:
    // A null object gives an empty model. Missing keys are reported as server errors.
    explicit VYGameIgnoreResDiffModel(const QJsonObject *defaultObject);

    QStringList resourcesExcludePath;
    QStringList resourcesExcludePathNeedUpdate;
    VYGameListInfo previousGameInfo;
    VYGameListInfo currentGameInfo;

private:
    static void readPathList(const QJsonObject &object, const char *key, QStringList &target);
    static void readGameInfo(const QJsonObject &diff, const char *key, VYGameListInfo &target);
    static void readInfoText(const QJsonObject &info, const char *key, QString &target);
};
