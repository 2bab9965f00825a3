/*
 * Turns the launcher's encoded argument into checked fields, stopping at the first problem.
 * Decoding comes first, then the JSON shape, then the checks on single values, so later steps can
 * rely on earlier ones. A failure sets a fixed reason text that holds none of the input, which
 * lets the caller log it.
 */
#include "VYExternalStartArgument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
bool readString(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key yields an undefined value, so this one test covers both absence and a wrong
    // type; out is then left untouched.
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}
}

bool VYExternalStartArgument::isValidUuid(const QString &uuid)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    return pattern.match(uuid).hasMatch();
}

bool VYExternalStartArgument::isAllowedReportUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

bool VYExternalStartArgument::parse(const QString &encoded, VYExternalStartArgument &out, QString &reason)
{
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty input decodes without an error, so it needs its own test.
    if (!decoded || decoded.decoded.isEmpty()) {
        reason = QStringLiteral("not Base64 text");
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(decoded.decoded);
    if (!document.isObject()) {
        reason = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject object = document.object();
    QString reportUrl;
    QString launcherPid;
    // Members go straight into out as they are read, so after a failure out may be partly filled
    // and must not be used.
    if (!readString(object, "uuid", out.uuid) || !readString(object, "report_url", reportUrl)
        || !readString(object, "report_id", out.reportId) || !readString(object, "report_key", out.reportKey)
        || !readString(object, "launcher_pid", launcherPid)) {
        reason = QStringLiteral("a member is missing or not a string");
        return false;
    }
    bool isNumber = false;
    // The pid travels as a string: "4120" passes, a bare JSON number 4120 has already failed
    // above, and "0" or "12a" fails here.
    out.launcherPid = launcherPid.toLongLong(&isNumber);
    if (!isNumber || out.launcherPid <= 0) {
        reason = QStringLiteral("launcher_pid is not a process id");
        return false;
    }
    if (!isValidUuid(out.uuid)) {
        reason = QStringLiteral("uuid is not a braced UUID");
        return false;
    }
    if (out.reportId.isEmpty()) {
        reason = QStringLiteral("report_id is empty");
        return false;
    }
    out.reportUrl = QUrl(reportUrl, QUrl::StrictMode);
    if (!isAllowedReportUrl(out.reportUrl)) {
        reason = QStringLiteral("report_url is not an https address (or http on this machine)");
        return false;
    }
    return true;
}
