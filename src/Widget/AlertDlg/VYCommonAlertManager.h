#pragma once

#include <QMutex>
#include <QObject>

class VYCommonAlert;

// Shows the launcher's questions and notices: one shared modal alert at a time, and
// the toast.
class VYCommonAlertManager : public QObject
{
    Q_OBJECT
public:
    static VYCommonAlertManager *instance();

    // Runs the shared alert modally: 1 for Confirm, 0 for Cancel, the close button or
    // Escape; -1 at once, showing nothing, while another call's alert is open (also
    // for a call made from inside that alert's event loop). GUI thread only.
    int showDiskAlertDlg(const QString &title, const QString &text, bool showCancel);
    // Pops up a self-deleting toast and returns at once.
    void showNotify(const QString &title, const QString &text);
    // Whether the game's remaining bytes fit on the volume of path.
    bool checkDiskIsEnough(const QString &path);

    // The shared alert, null before the first showDiskAlertDlg.
    VYCommonAlert *alert() const { return m_alert; }

private:
    template <typename> friend class VYSingleton;
    VYCommonAlertManager() = default;
    // Takes the alert for one call and sets it up; false while it is taken.
    bool takeAlert(const QString &title, const QString &text, bool showCancel);

    VYCommonAlert *m_alert = nullptr;
    QMutex m_mutex;
    bool bAlreadyShowDiskAlert = false;
};
