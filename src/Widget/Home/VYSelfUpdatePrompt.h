#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class VYUpdateMD5Thread;
class VYUpdateModel;

// The main window's answer to the self-update manager's updateSelf: a worker checks
// the cached installer of the selected release, then the modal update dialog is shown
// (closable only for an optional release). A later updateSelf replaces the check under
// way: it is stopped, its result is dropped, so one dialog opens, and its thread is
// deleted once its run has ended. GUI thread.
class VYSelfUpdatePrompt : public QObject
{
    Q_OBJECT
public:
    // Test seam: builds the check thread in place of new VYUpdateMD5Thread(model); null
    // restores that.
    using Md5ThreadFactory = VYUpdateMD5Thread *(*)(VYUpdateModel *model);
    static void setMd5ThreadFactory(Md5ThreadFactory factory);

    explicit VYSelfUpdatePrompt(QObject *parent);
    ~VYSelfUpdatePrompt() override;

    // Connects the manager's updateSelf; called once.
    void connectToUpdateManager();
    // The check of the last prompt, or null.
    VYUpdateMD5Thread *md5Thread() const;

private:
    void onUpdateSelf(bool isOptional, const QString &content);
    void discardMd5Thread();
    static void showDialog(bool isOptional, const QString &content, bool directInstall);

    QPointer<VYUpdateMD5Thread> m_md5Thread;
    // Numbers the prompts: a check's result counts only for the last one.
    quint64 m_generation = 0;
};
