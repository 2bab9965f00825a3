#pragma once

#include <QByteArray>
#include <QSet>

// The reports of one remote document while it is read: each message is sent once,
// however many of the document's elements repeat it (code -1).
class VYDocumentReports
{
public:
    // Event 90001 "exe_error".
    void reportSelfError(const QByteArray &message);
    // Event 90002 "server_error".
    void reportServerError(const QByteArray &message);

private:
    // True the first time message is seen.
    bool isNew(const QByteArray &message);

    QSet<QByteArray> m_sent;
};
