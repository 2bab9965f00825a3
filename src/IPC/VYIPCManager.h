#pragma once

#include <QByteArray>
#include <QThread>

// Starts, feeds and watches the companion report process.
class VYIPCManager : public QThread
{
    Q_OBJECT
public:
    static VYIPCManager *instance();
    void initExternalProcess();
    // Queues one message to the companion process; any thread, returns at once.
    void sendExternalMsg(int type, int param, const QByteArray &payload);

private:
    template <typename> friend class VYSingleton;
    VYIPCManager() = default;
};
