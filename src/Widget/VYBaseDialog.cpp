/*
 * Gives the shared frameless window its picture, an almost transparent label background and no
 * parent.
 */
#include "Widget/VYBaseDialog.h"

VYBaseDialog::VYBaseDialog(const QString &bgImagePath)
    : VYFramelessWindow<QDialog>(bgImagePath, QStringLiteral("QLabel{background-color:rgba(0,0,0,2)}"), nullptr)
{
}
