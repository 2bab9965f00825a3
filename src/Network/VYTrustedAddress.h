#pragma once

#include <QString>

class QUrl;

// Where the launcher may fetch documents and programs that decide what it runs: https
// anywhere, plain http only to this machine (loopback), for the demo CDN and tests.
class VYTrustedAddress
{
public:
    static bool isTrusted(const QUrl &url);
    static bool isTrusted(const QString &address);
};
