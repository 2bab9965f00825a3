#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

class VYClientRequest;

// Fetches one remote document: runs one VYClientRequest in its own event loop and
// hands the result to the creating thread as requestFinished (exactly once per run).
//
// Use: create on the heap without parent, connect finished() to deleteLater(),
// connect requestFinished, optionally setTimeout, then setGetRequest or
// setPostRequest (on -1 delete the thread and give up), then start(). The body and
// the header map are borrowed: keep them alive and unchanged until the result came.
class VYRequestThread : public QThread
{
    Q_OBJECT
public:
    // The first-byte time-out after construction and for a negative setTimeout.
    static inline int s_defaultTimeoutMs = 10000;

    explicit VYRequestThread(QObject *parent = nullptr);
    ~VYRequestThread() override;

    int setPostRequest(const QString &url, const QString *body, const QMap<QString, QString> *headers);
    int setGetRequest(const QString &url, const QMap<QString, QString> *headers);
    void setTimeout(int timeoutMs);
    void stopRequest();

signals:
    void requestFinished(int error, QString data);

protected:
    void run() override;

private:
    // False when the result has already been delivered and there is nothing to wait for.
    bool startRequest();
    void deleteClient();

    VYClientRequest *m_client = nullptr;
    bool m_isPost = true;
    QString m_url;
    const QString *m_body = nullptr;
    const QMap<QString, QString> *m_headers = nullptr;
    int m_timeoutMs;
    // stopRequest may come from the creating thread while the run creates or frees the client.
    QMutex m_clientMutex;
};
