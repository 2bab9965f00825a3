#pragma once

#include <QString>
#include <QUrl>

// The one command-line argument the launcher starts the companion with: the Base64
// text of a JSON object with the string members "launcher_pid" (decimal),
// "report_id", "report_key", "report_url" and "uuid".
class VYExternalStartArgument
{
public:
    QString uuid;
    QUrl reportUrl;
    QString reportId;
    QString reportKey;
    qint64 launcherPid = 0;

    // False with a reason (which never quotes a value) when encoded is not usable.
    static bool parse(const QString &encoded, VYExternalStartArgument &out, QString &reason);
    // Records go over HTTPS; plain HTTP only to this machine.
    static bool isAllowedReportUrl(const QUrl &url);
    // A braced UUID in lowercase, which the queue names are made of.
    static bool isValidUuid(const QString &uuid);
};
