#pragma once

#include <QPixmap>
#include <QWidget>

class QBoxLayout;
class VYStripIcon;

// The white pop-up under a strip icon: a frameless, translucent tool-tip window with
// a pointer arrow on top of a rounded body. Leaving it anywhere but onto its icon
// unhovers the icon, which hides the pop-up. Where the desktop does not blend
// translucent windows, the pop-up is cut to the body and the arrow.
class VYStripPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kArrowHeight = 6;
    static constexpr int kCornerRadius = 6;

protected:
    explicit VYStripPopup(VYStripIcon *icon);
    // The arrow row: a spacer, the 12x6 arrow picture, a spacer.
    void addArrowRow(QBoxLayout *layout, const QString &arrowPicture, int spacerWidth);

    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    VYStripIcon *m_icon;

private:
    // The rounded body below the arrow row and the opaque part of the arrow where the
    // layout has put it.
    QRegion shape() const;

    QWidget *m_arrow = nullptr;
    QPixmap m_arrowPicture;
};
