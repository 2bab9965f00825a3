#pragma once

#include <QWidget>

// The low-disk window: shown when the game download needs more than the install
// volume has free.
class VYDiskAlert : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 kCheckIntervalMs = 10001;
    static constexpr qint64 kReserveBytes = 104857600;   // 100 MiB kept free

    static VYDiskAlert *instance();
    // GUI thread only; callers elsewhere queue it.
    void checkShowWindow();

private:
    template <typename> friend class VYSingleton;
    VYDiskAlert();

    quint32 m_lastCheckTick = 0;
};
