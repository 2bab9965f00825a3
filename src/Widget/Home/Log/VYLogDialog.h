#pragma once

#include <QDialog>

class QListWidget;

// The installation log: one line per finished step.
class VYLogDialog : public QDialog
{
    Q_OBJECT
public:
    static VYLogDialog *instance();
    void addLog(const QString &text);
    QStringList lines() const;

private:
    template <typename> friend class VYSingleton;
    VYLogDialog();

    QListWidget *m_list = nullptr;
};
