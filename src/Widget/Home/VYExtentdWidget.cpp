#include "Widget/Home/VYExtentdWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
void setPictureIfLoaded(QLabel *label, const QString &path)
{
    if (!label || path.isEmpty())
        return;
    const QPixmap picture(path);
    if (!picture.isNull())
        label->setPixmap(picture);
}
}

VYExtentdWidget::VYExtentdWidget(QWidget *parent)
    : QWidget(parent)
{
    logoLabel = new QLabel;
    logoLabel->setFixedSize(178, 40);
    logoLabel->setScaledContents(true);

    imageLabel = new QLabel;
    imageLabel->setMaximumHeight(200);
    imageLabel->setScaledContents(true);

    auto *logoRow = new QHBoxLayout;
    logoRow->setContentsMargins(0, 0, 0, 0);
    logoRow->addSpacing(38);
    logoRow->addWidget(logoLabel, 0, Qt::AlignLeft);
    logoRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(8);
    layout->addLayout(logoRow);
    layout->addStretch();
    layout->addWidget(imageLabel, 0, Qt::AlignBottom | Qt::AlignHCenter);
}

void VYExtentdWidget::setLogo(const QString &path)
{
    setPictureIfLoaded(logoLabel, path);
}

void VYExtentdWidget::setImage(const QString &path)
{
    setPictureIfLoaded(imageLabel, path);
}
