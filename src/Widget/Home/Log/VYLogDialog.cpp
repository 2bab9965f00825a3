#include "Widget/Home/Log/VYLogDialog.h"

#include "Common/VYLog.h"
#include "Common/VYSingleton.h"

#include <QListWidget>
#include <QVBoxLayout>

VYLogDialog *VYLogDialog::instance()
{
    return VYSingleton<VYLogDialog>::instance();
}

VYLogDialog::VYLogDialog()
    : QDialog(nullptr)
{
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    layout->addWidget(m_list);
}

void VYLogDialog::addLog(const QString &text)
{
    if (text.isEmpty())
        return;
    m_list->addItem(text);
    VY_LOG_W("%s", qUtf8Printable(text));
}

QStringList VYLogDialog::lines() const
{
    QStringList result;
    for (int row = 0; row < m_list->count(); ++row)
        result << m_list->item(row)->text();
    return result;
}
