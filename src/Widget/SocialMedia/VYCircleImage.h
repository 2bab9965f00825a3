#pragma once

#include "Widget/VYStripIcon.h"

class VYSocialCellWidget;
class VYSocialModel;

// One icon of the social strip: drawn at half opacity until hovered, with a simple
// or a full pop-up; with the simple one a left click opens the entry's link.
class VYCircleImage : public VYStripIcon
{
    Q_OBJECT
public:
    VYCircleImage(VYSocialModel *model, QWidget *strip);
    void createPopup();
    VYSocialCellWidget *cell() const;
    bool isSimple() const { return m_simple; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_simple = false;
    QString m_buttonPath;
    VYSocialModel *m_model;
    QPixmap m_selectedBackground;
    QPixmap m_normalBackground;
};
