/*
 * Shows a chosen state as the button's icon and passes each click on as didClicked. The state
 * changes only through setChooseState, which the constructor also uses for the first mark.
 */
#include "Widget/Setting/VYSettingChooseButton.h"

#include "Widget/VYDialogParts.h"

VYSettingChooseButton::VYSettingChooseButton(int checked, QWidget *parent)
    : QPushButton(parent)
{
    setStyleSheet(QStringLiteral(
        "QPushButton{background:rgba(0,0,0,2);border:1px solid rgba(0,0,0,0);color:rgba(51,51,51,1)}"));
    VYDialogParts::applyFont(this, QStringLiteral("OPlusSans3-Regular.ttf"), 16);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    setChooseState(checked != 0);
    connect(this, &QPushButton::clicked, this, &VYSettingChooseButton::didClicked);
}

void VYSettingChooseButton::setChooseState(bool chosen)
{
    isChosen = chosen;
    const QPixmap mark(chosen ? QStringLiteral(":/vy/setting/select_btn.png") : QStringLiteral(":/vy/setting/gray_btn.png"));
    // If the picture can't be loaded, the previous icon stays although isChosen has changed.
    if (!mark.isNull())
        setIcon(QIcon(mark));
}
