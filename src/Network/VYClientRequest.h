#pragma once

#include <QMap>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

// One HTTP GET or POST of a remote document with a header map, guarded by a
// first-byte time-out. The end is reported once by vyFinished with a VYHttpResultCode
// value: 0 and the body on a 2xx answer, else the HTTP status (or -1) and an error
// text. No retry, no redirect, no proxy or cookie set-up. One client, one request.
// A body larger than kMaxDocumentBytes ends the request with -1.
class VYClientRequest : public QObject
{
    Q_OBJECT
public:
    // A document larger than this is refused (-1) as soon as it passes the size.
    static constexpr qint64 kMaxDocumentBytes = 16 * 1024 * 1024;

    explicit VYClientRequest(const QString &url, QObject *parent = nullptr);
    ~VYClientRequest() override;

    // 0 when the request was sent; -1 (after vyFinished(-1, ...)) when it was not.
    int post(const QString *body, const QMap<QString, QString> *headers, int timeoutMs);
    int get(const QMap<QString, QString> *headers, int timeoutMs);

    // The finish that follows delivers nothing. May be called from any thread.
    void abort();

signals:
    void vyFinished(int error, QString data);

private slots:
    void clientFinished();
    void clinetReadyRead();
    void clear();
    void setConnectTimeOut(int nTimeOut);

private:
    int send(bool isPost, const QString *body, const QMap<QString, QString> *headers, int timeoutMs);
    QNetworkRequest buildRequest(const QMap<QString, QString> *headers) const;
    void onFirstByteTimeout();
    void abortReply();
    bool isAborted();
    void setAborted(bool aborted);

    QUrl m_url;
    QNetworkAccessManager *m_manager;
    QNetworkReply *m_reply = nullptr;
    QString m_responseText;
    QTimer *m_firstByteTimer;
    bool m_dataArrived = false;
    bool m_tooLarge = false;
    bool m_aborted = false;
    // Guards m_aborted only: abort() may be called from another thread.
    QMutex m_abortMutex;
};
