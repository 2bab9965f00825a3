/*
 * Runs modal questions one at a time on a single alert, made on first use and refilled for each
 * later call. showDiskAlertDlg() claims it through takeAlert(), runs it, then clears the busy
 * flag. The mutex guards the flag but is not held during exec(), so a nested call is turned away
 * instead of deadlocking. Toasts bypass all this, and the disk check only computes an answer.
 */
#include "Widget/AlertDlg/VYCommonAlertManager.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"
#include "Game/VYGameFileManager.h"
#include "Platform/VYPlatformFile.h"
#include "Widget/AlertDlg/VYCommonAlert.h"
#include "Widget/AlertDlg/VYNotifyDlg.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYUIManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QDir>
#include <QFileInfo>

VYCommonAlertManager *VYCommonAlertManager::instance()
{
    return VYSingleton<VYCommonAlertManager>::instance();
}

bool VYCommonAlertManager::takeAlert(const QString &title, const QString &text, bool showCancel)
{
    QMutexLocker locker(&m_mutex);
    if (bAlreadyShowDiskAlert)
        return false;
    bAlreadyShowDiskAlert = true;
    if (!m_alert)
        m_alert = new VYCommonAlert(title, text);
    m_alert->setCancelVisible(showCancel);
    m_alert->setContent(title, text);
    if (VYHomeWidget *home = VYUIManager::instance()->homeWidget())
        centreWidgetOn(home, m_alert);
    return true;
}

int VYCommonAlertManager::showDiskAlertDlg(const QString &title, const QString &text, bool showCancel)
{
    // This copy only feeds the log line; takeAlert() tests the flag again under its own lock, and
    // that test decides.
    bool alreadyShown;
    {
        QMutexLocker locker(&m_mutex);
        alreadyShown = bAlreadyShowDiskAlert;
    }
    VY_LOG_I("bAlreadyShowDiskAlert:%d", int(alreadyShown));
    if (!takeAlert(title, text, showCancel))
        return -1;
    const int result = m_alert->exec();
    QMutexLocker locker(&m_mutex);
    bAlreadyShowDiskAlert = false;
    return result;
}

void VYCommonAlertManager::showNotify(const QString &title, const QString &text)
{
    auto *toast = new VYNotifyDlg(title, text);
    toast->show();
}

bool VYCommonAlertManager::checkDiskIsEnough(const QString &path)
{
    if (path.isEmpty()) {
        VY_LOG_I("install path is emptry");
        return true;
    }
    // mkdir() makes one level only, so a missing parent also ends here, and the answer is then
    // "enough".
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path)) {
        VY_LOG_I("mkdir error");
        return true;
    }
    VYGameFileManager *game = VYGameFileManager::instance();
    qint64 total = game->getTotalSize();
    if (total <= 0)
        total = game->getRemoteTotalSize();
    const qint64 local = qMax<qint64>(0, game->getLocalSize());
    // The volume that holds the folder (the text before the first "/" names none here).
    const qint64 free = VYPlatformFile::bytesAvailable(path);
    // A free value of -1 counts as enough. The test is strict: with total 10 and local 4, 6 free
    // bytes fail and 7 pass.
    const bool enough = free == -1 || total - local < free;
    VY_LOG_I("bDiskEnogh:%d,total:[%lld],downloadSize:[%lld],leftSize:[%lld],gameDirRoot:%s,path:%s", int(enough),
             total, local, free, qUtf8Printable(path), qUtf8Printable(path));
    return enough;
}
