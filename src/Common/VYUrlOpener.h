#pragma once

#include <QString>
#include <QUrl>

// The one way every panel opens a web link: the text is parsed as a URL in tolerant
// mode, and only a valid http or https address with a host reaches the user's
// browser. Anything else (empty, invalid, "file:", "javascript:", a custom scheme)
// is logged as "url unvalid:%s" and dropped.
class VYUrlOpener
{
public:
    // True when the link was handed to the browser.
    static bool openWebLink(const QString &link);
    // The address openWebLink would open; invalid when it would open nothing.
    static QUrl webLinkUrl(const QString &link);

    // Test seam: receives the address in place of the desktop's URL handler.
    // Null restores the desktop's handler. GUI thread only.
    using Handler = void (*)(const QUrl &url);
    static void setHandler(Handler handler);
};
