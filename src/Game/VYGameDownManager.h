#pragma once

#include <QObject>

// Runs the game download: threads, progress and the stored download time.
class VYGameDownManager : public QObject
{
    Q_OBJECT
public:
    static VYGameDownManager *instance();
    void stopDownload();

private:
    template <typename> friend class VYSingleton;
    VYGameDownManager() = default;
};
