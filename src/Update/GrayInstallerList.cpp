/*
 * Builds the address that asks for the gray list and reads the reply; the caller does the fetching
 * in between. Both steps are static and share no state. A reply that is not JSON or lacks the
 * expected objects is also sent to the event report, while an empty body or a missing code just
 * gives -1.
 */
#include "Update/GrayInstallerList.h"

#include "Common/VYLog.h"
#include "Network/VYTrustedAddress.h"
#include "Report/VYEventReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrlQuery>

#include <climits>
#include <cmath>

QUrl GrayInstallerList::requestUrl(const QString &grayUrl, const QString &deviceId, const QString &gameId, int appId)
{
    QUrl url(grayUrl, QUrl::StrictMode);
    if (!VYTrustedAddress::isTrusted(url)) {
        VY_LOG_W("gray url refused, neither https nor loopback: %s", qUtf8Printable(grayUrl));
        return QUrl();
    }
    QUrlQuery query(url);
    // Escaped beforehand because QUrlQuery leaves a plus sign as it is, and servers commonly read
    // that as a space: the id a+b goes out as a%2Bb.
    query.addQueryItem(QStringLiteral("deviceId"), QString::fromLatin1(QUrl::toPercentEncoding(deviceId)));
    query.addQueryItem(QStringLiteral("gameId"), QString::fromLatin1(QUrl::toPercentEncoding(gameId)));
    query.addQueryItem(QStringLiteral("appId"), QString::number(appId));
    query.addQueryItem(QStringLiteral("identify"), QStringLiteral("installer"));
    url.setQuery(query);
    return url;
}

// Only the JSON number 0 says gray: a whole number in int's range is the code itself;
// anything else ("1", null, true, [0], {}, 0.5, 1e30) is an error code.
int GrayInstallerList::codeOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return kNotACode;
    const double number = value.toDouble();
    // The range is tested before the cast, since converting a double such as 1e30 to int is
    // undefined. 0.5 fails the comparison with its floor, which is 0.
    if (number != std::floor(number) || number < double(INT_MIN) || number > double(INT_MAX))
        return kNotACode;
    return int(number);
}

int GrayInstallerList::parse(const QString &body, QString *data, bool *isGray)
{
    if (body.isEmpty())
        return -1;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull() || document.isEmpty()) {
        const QString message = parseError.errorString() + QStringLiteral(" ,GrayModel config error");
        VYEventReport::reportSelfErrorMessage(message.toUtf8().constData(), -1);
        return -1;
    }
    // An array at the top level becomes an empty object here and fails the test for a code.
    const QJsonObject reply = document.object();
    if (!reply.contains(QLatin1String("code")))
        return -1;
    const int code = codeOf(reply.value(QLatin1String("code")));
    *isGray = code == 0;
    VY_LOG_I("gray code:%d", code);
    const QJsonValue dataValue = reply.value(QLatin1String("data"));
    if (!dataValue.isObject()) {
        VYEventReport::reportSelfErrorMessage("gray config error, data is null or not obj", -1);
        return -1;
    }
    const QJsonObject dataObject = dataValue.toObject();
    // With code 0 and an empty data object, isGray is already true, yet the result is -1 and data
    // stays untouched.
    if (!dataObject.value(QLatin1String("default")).isObject()) {
        VYEventReport::reportSelfErrorMessage("gray config error, default is null or not obj", -1);
        return -1;
    }
    *data = QString::fromUtf8(QJsonDocument(dataObject).toJson(QJsonDocument::Compact));
    return 0;
}
