#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

// Answers the document requests of the top-bar strips in place of the network while
// it is alive (one at a time per process): the first `failures` requests fail with
// error 1, every later one is served `body`. Each request is recorded with the time
// since the script was made; onCall, when set, runs at each request.
class VYStripRequestScript
{
public:
    struct Call
    {
        QString url;
        qint64 atMs;
    };

    VYStripRequestScript(int failures, const QString &body);
    ~VYStripRequestScript();
    VYStripRequestScript(const VYStripRequestScript &) = delete;
    VYStripRequestScript &operator=(const VYStripRequestScript &) = delete;

    QList<Call> calls() const { return m_calls; }
    int callCount() const { return m_calls.size(); }
    std::function<void()> onCall;

private:
    static void answer(const QString &url, const std::function<void(int, const QString &)> &reply);

    int m_failures;
    QString m_body;
    QElapsedTimer m_clock;
    QList<Call> m_calls;
};
