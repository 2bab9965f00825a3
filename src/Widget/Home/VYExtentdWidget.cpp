/*
 * Lays out a column with a logo label at the top and a picture label at the bottom centre. The
 * logo is loaded on the calling thread, while the slogan goes as a job to the picture worker,
 * whose signal brings the image back to its label. Both ways end in the same null check, so a
 * picture that fails to load leaves the previous one showing.
 */
#include "Widget/Home/VYExtentdWidget.h"

#include "Common/VYPictureReader.h"
#include "Update/VYAnimateBgManager.h"
#include "Widget/Home/VYHomeWidget.h"
#include "Widget/VYPictureWorker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
void setPictureIfLoaded(QLabel *label, const QPixmap &picture)
{
    if (label && !picture.isNull())
        label->setPixmap(picture);
}

// The slogan at its own size, cut to what the label shows: the label takes the
// picture's size within its bounds and stretches the picture to it. Worker thread.
QImage sloganPicture(const QString &path)
{
    // Bounds each side on its own: a picture declared 300 high is decoded 200 high without its
    // width shrinking in proportion, hence Qt::IgnoreAspectRatio below. Smaller sides keep their
    // size.
    const auto shownSize = [](const QSize &declared) {
        return declared.boundedTo(QSize(VYHomeWidget::kWidth, VYExtentdWidget::kImageMaxHeight));
    };
    QImage picture;
    VYPictureReader::read(path, VYAnimateBgManager::kMaxPictureBytes, shownSize, Qt::IgnoreAspectRatio, picture);
    return picture;
}
}

VYExtentdWidget::VYExtentdWidget(QWidget *parent)
    : QWidget(parent)
{
    logoLabel = new QLabel;
    logoLabel->setFixedSize(178, 40);
    logoLabel->setScaledContents(true);

    imageLabel = new QLabel;
    imageLabel->setMaximumHeight(kImageMaxHeight);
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

    m_sloganWorker = new VYPictureWorker(this);
    // The worker delivers a QImage because a QPixmap belongs to the GUI thread; the conversion
    // waits until the signal arrives here.
    connect(m_sloganWorker, &VYPictureWorker::decoded, this,
            [this](const QImage &picture) { setPictureIfLoaded(imageLabel, QPixmap::fromImage(picture)); });
}

void VYExtentdWidget::setLogo(const QString &path)
{
    if (!path.isEmpty())
        setPictureIfLoaded(logoLabel, QPixmap(path));
}

void VYExtentdWidget::setImage(const QString &path)
{
    // The path is captured by value, as the job may run after this call has returned.
    if (!path.isEmpty())
        m_sloganWorker->request([path] { return sloganPicture(path); });
}

bool VYExtentdWidget::isImagePending() const
{
    return m_sloganWorker->pending() > 0;
}
