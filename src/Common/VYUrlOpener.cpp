/*
 * Parses a link's text, drops what is no web address, and passes the rest to the installed handler
 * or, without one, to the desktop.
 */
#include "Common/VYUrlOpener.h"

#include "Common/VYLog.h"

#include <QDesktopServices>

namespace {
VYUrlOpener::Handler g_handler = nullptr;

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
}

QUrl VYUrlOpener::webLinkUrl(const QString &link)
{
    // Trimmed first, so a link padded with spaces or line breaks still opens.
    const QUrl url(link.trimmed(), QUrl::TolerantMode);
    // QUrl keeps the scheme in lower case.
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return QUrl();
    return url;
}

bool VYUrlOpener::openWebLink(const QString &link)
{
    const QUrl url = webLinkUrl(link);
    if (!url.isValid()) {
        VY_LOG_I("url unvalid:%s", qUtf8Printable(link));
        return false;
    }
    if (g_handler) {
        g_handler(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void VYUrlOpener::setHandler(Handler handler)
{
    g_handler = handler;
}
