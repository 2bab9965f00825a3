#include "Widget/AlertDlg/VYDiskAlert.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYSingleton.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"

#include <QLabel>
#include <QVBoxLayout>

VYDiskAlert *VYDiskAlert::instance()
{
    return VYSingleton<VYDiskAlert>::instance();
}

VYDiskAlert::VYDiskAlert()
    : QWidget(nullptr, Qt::Dialog)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("磁盘空间不足")));
    hide();
}

void VYDiskAlert::checkShowWindow()
{
    const quint32 now = VYCommonUtil::tickCount();
    if (quint32(now - m_lastCheckTick) < kCheckIntervalMs)
        return;
    if (isHidden()) {
        VYGameFileManager *game = VYGameFileManager::instance();
        const qint64 need = game->getTotalSize() - qMax<qint64>(0, game->getLocalSize());
        const qint64 free = VYPlatformFile::bytesAvailable(game->getInstallDirectory());
        if (free != -1 && need >= free - kReserveBytes) {
            show();
            activateWindow();
        }
    }
    m_lastCheckTick = VYCommonUtil::tickCount();
}
