#pragma once

#include "Widget/VYStripPopup.h"

class QLabel;
class QVBoxLayout;

// The bubble under an issue icon: the entry's tip on white, 152x40.
class VYIssueCellWidget : public VYStripPopup
{
    Q_OBJECT
public:
    VYIssueCellWidget(const QString &tip, VYStripIcon *icon);
    void setUpUI();
    QLabel *textLabel() const { return m_textLabel; }

private:
    QString m_tip;
    QLabel *m_textLabel = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
