#pragma once

#include <QObject>
#include <QString>

// The installed game's state: install folder, versions and sizes.
class VYGameFileManager : public QObject
{
    Q_OBJECT
public:
    static VYGameFileManager *instance();

    QString getInstallDirectory();
    qint64 getTotalSize();
    qint64 getLocalSize();

private:
    template <typename> friend class VYSingleton;
    VYGameFileManager() = default;
};
