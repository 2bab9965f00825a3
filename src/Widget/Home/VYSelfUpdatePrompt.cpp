/*
 * Answers an update announcement by first checking the selected release on a worker thread, then
 * opening a modal prompt that knows whether a direct install is possible. Only the newest
 * announcement counts: each one discards the check before it and raises a generation number that
 * late results are compared with.
 */
#include "Widget/Home/VYSelfUpdatePrompt.h"

#include "Common/VYLog.h"
#include "Report/VYTrackData.h"
#include "Report/VYTrackEventId.h"
#include "Report/VYTrackReportThread.h"
#include "Thread/VYUpdateMD5Thread.h"
#include "Update/VYUpdateManager.h"
#include "Widget/AlertDlg/VYPlacardDialog.h"

#include <QCoreApplication>

namespace {
constexpr int kUpdateMode = 1;
VYSelfUpdatePrompt::Md5ThreadFactory g_md5ThreadFactory = nullptr;

VYUpdateMD5Thread *newMd5Thread(VYUpdateModel *model)
{
    // A null factory selects the real thread. The factory is shared by all prompts and is
    // consulted for each new check.
    return g_md5ThreadFactory ? g_md5ThreadFactory(model) : new VYUpdateMD5Thread(model);
}
}

void VYSelfUpdatePrompt::setMd5ThreadFactory(Md5ThreadFactory factory)
{
    g_md5ThreadFactory = factory;
}

VYSelfUpdatePrompt::VYSelfUpdatePrompt(QObject *parent)
    : QObject(parent)
{
}

VYSelfUpdatePrompt::~VYSelfUpdatePrompt()
{
    if (m_md5Thread) {
        // Disconnected first, so that no result is sent to this object while it is being
        // destroyed.
        m_md5Thread->disconnect(this);
        // Its destructor stops the check and waits for the run to end.
        delete m_md5Thread.data();
    }
}

VYUpdateMD5Thread *VYSelfUpdatePrompt::md5Thread() const
{
    return m_md5Thread;
}

void VYSelfUpdatePrompt::connectToUpdateManager()
{
    // Each call adds another connection, so it should be made once per object; a second would run
    // onUpdateSelf twice for one signal.
    connect(VYUpdateManager::instance(), &VYUpdateManager::updateSelf, this, &VYSelfUpdatePrompt::onUpdateSelf);
}

void VYSelfUpdatePrompt::onUpdateSelf(bool isOptional, const QString &content)
{
    discardMd5Thread();
    // If prompt 1 is replaced by prompt 2, a result still queued from the first carries 1, does
    // not match 2 and opens no dialog.
    const quint64 generation = ++m_generation;
    m_md5Thread = newMd5Thread(VYUpdateManager::instance()->selectedRelease());
    // Passing this object as context runs the lambda in its thread, not in the worker. The text is
    // captured by value because the reference ends with the signal.
    connect(m_md5Thread, &VYUpdateMD5Thread::handleMD5Result, this,
            [this, generation, isOptional, content](bool directInstall) {
                // A result posted before a later prompt replaced this check.
                if (generation != m_generation)
                    return;
                showDialog(isOptional, content, directInstall);
            });
    m_md5Thread->start(QThread::InheritPriority);
}

void VYSelfUpdatePrompt::discardMd5Thread()
{
    VYUpdateMD5Thread *old = m_md5Thread;
    m_md5Thread = nullptr;
    if (!old)
        return;
    disconnect(old, &VYUpdateMD5Thread::handleMD5Result, this, nullptr);
    old->stop();
    // Connected before the isFinished test: a thread ending between the two steps is still
    // deleted, and a second deleteLater does no harm. Nothing waits here for the old run to end.
    connect(old, &QThread::finished, old, &QObject::deleteLater);
    if (old->isFinished())
        old->deleteLater();
}

void VYSelfUpdatePrompt::showDialog(bool isOptional, const QString &content, bool directInstall)
{
    VY_LOG_I("updateSelf bDirectInstall:%d", directInstall);
    auto *record = new VYTrackData(VYTrackEventId::StarterUpdate, VYTrackEventId::name(VYTrackEventId::StarterUpdate));
    record->addParam(QStringLiteral("starter_targetVersion"), VYUpdateManager::instance()->getSelectedVersion());
    record->setCodeMessage(0, isOptional ? QStringLiteral("optional") : QStringLiteral("default"));
    VYTrackReportThread::instance()->pushReportTrackData(record);

    VYPlacardDialog dialog(kUpdateMode, isOptional);
    // Translations are looked up by this context name, so it has to match the translation files
    // even though the class here is a different one.
    dialog.setTitle(QCoreApplication::translate("VYHomeWidget", "启动器版本更新"));
    dialog.setContent(content);
    dialog.setDirectInstall(directInstall);
    dialog.activateWindow();
    // Blocks until the dialog closes but keeps handling events, so the dialog must be fully set up
    // before this call.
    dialog.exec();
}
