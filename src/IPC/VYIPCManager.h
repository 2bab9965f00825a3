#pragma once

#include <QThread>

// Starts, feeds and watches the companion report process.
class VYIPCManager : public QThread
{
    Q_OBJECT
public:
    static VYIPCManager *instance();
    void initExternalProcess();

private:
    template <typename> friend class VYSingleton;
    VYIPCManager() = default;
};
