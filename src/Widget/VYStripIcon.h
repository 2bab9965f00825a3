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
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // Hides the pop-up when the cursor is over neither the pop-up nor the icon.
    void hidePopupIfOutside();
    VYStripPopup *popup() const { return m_popup; }
    // Puts the pop-up centred under the icon, touching its lower edge.
    void placePopup();

signals:
    // The cursor entered this icon: the strip unhovers the others.
    void entered();

protected:
    explicit VYStripIcon(QWidget *strip);
    void setPopup(VYStripPopup *popup) { m_popup = popup; }
    // The picture at path scaled to 28x28 (aspect kept), or null.
    static QPixmap loadIconPicture(const QString &path);
    bool isCursorInPopup() const;

    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    VYStripPopup *m_popup = nullptr;
    bool m_hovered = false;
};
