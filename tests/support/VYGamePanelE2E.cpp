/*
 * Lets tests drive the game panel without real-life delays: static hooks and one environment
 * variable shorten the waits, and the other helpers answer a dialog or look at window state. The
 * hooks are shared by the process and are not restored here.
 */
#include "support/VYGamePanelE2E.h"

#include "Game/VYGameDownManager.h"
#include "Game/VYGameFileDataManager.h"
#include "Platform/VYPlatformFile.h"
#include "Thread/VYCDNHelperTHread.h"
#include "Thread/VYGameFileDownloadThread.h"
#include "Widget/Home/Game/VYDownHomeWidget.h"
#include "Widget/Home/Game/VYStartupGame.h"
#include "Widget/Home/VYHomeClosePolicy.h"
#include "Widget/VYUIManager.h"
#include "support/VYModalAnswerer.h"
#include "support/VYTestGameSetup.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

void vyShortenGamePanelWaits()
{
    VYPlatformFile::setFreeSpaceSource(&vyPlentyOfSpace);
    VYGameFileDataManager::setSystemLanguageSource(&vyEnglishOnly);
    VYCDNHelperTHread::s_trialMs = 1000;
    VYGameDownManager::s_infoTimerIntervalMs = 200;
    VYGameFileDownloadThread::s_queueBusyWaitMs = 50;
    VYDownHomeWidget::s_noticeRetryMs = 50;
    qputenv("HLX_DEMO_SECONDS", "2");
}

void vyAnswerFolderPicker(VYModalAnswerer &answerer, const QString &folder)
{
    // Runs later, when the dialog is up, so the folder is captured by value.
    answerer.answerWith([folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // The folder is picked as an entry of its parent: for "/tmp/game" the dialog shows "/tmp"
        // and selects "game".
        dialog->setDirectory(QFileInfo(folder).absolutePath());
        dialog->selectFile(QFileInfo(folder).fileName());
        // QFileDialog makes accept() protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

bool vyStartPageReady(const VYDownHomeWidget *panel)
{
    return !panel->startupWidget()->isHidden() && panel->startupWidget()->gameButton()->isEnabled()
           && VYUIManager::instance()->gameStatus() == VYGameIdle;
}

bool vyWindowAwayWhileGameRuns(QWidget *home)
{
    // Leaving is awaited before returning, otherwise the still visible window would pass at once.
    // A minimised window still counts as visible to Qt, so the case without a tray has to ask
    // isMinimized().
    if (VYHomeClosePolicy::isTrayAvailable())
        return QTest::qWaitFor([home] { return !home->isVisible(); }, 5000)
               && QTest::qWaitFor([home] { return home->isVisible(); }, 20000);
    return QTest::qWaitFor([home] { return home->isMinimized(); }, 5000)
           && QTest::qWaitFor([home] { return !home->isMinimized() && home->isVisible(); }, 20000);
}
