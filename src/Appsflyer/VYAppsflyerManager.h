#pragma once

#include <QString>
#include <QThread>

// The attribution client: a thread of its own that sends signed attribution events.
class VYAppsflyerManager : public QThread
{
    Q_OBJECT
public:
    static VYAppsflyerManager *instance();
    void init();
    void trackEvent(const QString &eventName, const QString &eventValue);

private:
    template <typename> friend class VYSingleton;
    VYAppsflyerManager() = default;
};
