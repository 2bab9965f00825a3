#pragma once

#include "Widget/VYStripIcon.h"

class VYIssueCellWidget;
class VYIssueModel;

// One icon of the issue-tracking strip: dimmed background states, a bubble with the
// tip, and a left click that opens the entry's page. Its picture comes decoded from
// the strip (setIconPicture).
class VYIssueImage : public VYStripIcon
{
    Q_OBJECT
public:
    VYIssueImage(VYIssueModel *model, QWidget *strip);
    void createPopup();
    VYIssueCellWidget *bubble() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VYIssueModel *m_model;
    bool m_pressed = false;
    QPixmap m_hoverBackground;
    QPixmap m_pressedBackground;
};
