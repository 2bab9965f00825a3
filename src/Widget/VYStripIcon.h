#pragma once

#include <QPixmap>
#include <QWidget>

class VYStripPopup;

// An icon of a top-bar strip with its pop-up under it: entering shows the pop-up,
// leaving anywhere but into the pop-up hides it; the pop-up follows the icon.
class VYStripIcon : public QWidget
{
    Q_OBJECT
public:
    // The icon picture's side, in pixels.
    static constexpr int kIconSide = 28;

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // Hides the pop-up when the cursor is over neither the pop-up nor the icon.
    void hidePopupIfOutside();
    VYStripPopup *popup() const { return m_popup; }
    // Takes picture, decoded off the GUI thread to fit kIconSide square (aspect kept),
    // as the icon's picture; a null one (missing, refused or not decoding) leaves the
    // icon empty.
    void setIconPicture(const QImage &picture);
    // The icon's picture; null when it did not load.
    const QPixmap &iconPicture() const { return m_icon; }
    // Puts the pop-up centred under the icon, touching its lower edge.
    void placePopup();

signals:
    // The cursor entered this icon: the strip unhovers the others.
    void entered();

protected:
    explicit VYStripIcon(QWidget *strip);
    void setPopup(VYStripPopup *popup) { m_popup = popup; }
    bool isCursorInPopup() const;

    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    VYStripPopup *m_popup = nullptr;
    QPixmap m_icon;
    bool m_hovered = false;
};
