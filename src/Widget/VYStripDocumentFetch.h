#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class VYRequestThread;

// Fetches the document of a top-bar strip: first after s_firstFetchDelayMs, then,
// after each failed request, again after 2, 3, 4, 5, 2, 3 ... retry units. A reply
// that arrives ends the fetching for the run, whatever it holds. GUI thread.
class VYStripDocumentFetch : public QObject
{
    Q_OBJECT
public:
    static inline int s_firstFetchDelayMs = 500;
    static inline int s_retryUnitMs = 1000;

    // Test seam: answers a GET in place of the request thread by calling reply
    // (error, data) later on the GUI thread. Null restores the request thread.
    using Reply = std::function<void(int error, const QString &data)>;
    using Requester = void (*)(const QString &url, const Reply &reply);
    static void setRequester(Requester requester);

    struct LogTexts
    {
        const char *documentName;  // in "failed to download %s:%d,tryCount:%d"
        const char *arrived;       // e.g. "succeed in getting issueInfo"
        const char *emptyAddress;  // null: an empty address ends silently
    };
    // nextAddress gives the address of each request in turn.
    VYStripDocumentFetch(std::function<QString()> nextAddress, const LogTexts &texts, QObject *parent);
    ~VYStripDocumentFetch() override;

    // One request now.
    void fetch();
    // The pause before the last retry scheduled, or 0.
    int lastRetryDelayMs() const { return m_lastRetryDelayMs; }

signals:
    void documentArrived(const QString &data);

private:
    void handleReply(int error, const QString &data);

    std::function<QString()> m_nextAddress;
    QPointer<VYRequestThread> m_request;
    const LogTexts m_texts;
    int m_tryCount = 0;
    int m_lastRetryDelayMs = 0;
};
