#include "Widget/AlertDlg/VYPlacardDialog.h"

VYPlacardDialog::VYPlacardDialog(int, bool)
    : VYBaseDialog(QStringLiteral(":/vy/backgroud/placard.png"))
{
}

VYPlacardDialog::~VYPlacardDialog() = default;

void VYPlacardDialog::setTitle(const QString &) {}
void VYPlacardDialog::setContent(const QString &) {}
void VYPlacardDialog::setDirectInstall(bool) {}
