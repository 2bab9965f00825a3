/*
 * Connects the banner data to the slider: banners go to a worker that fetches their pictures, and
 * each picture that arrives becomes a page. Loading again reuses the worker after aborting its
 * earlier work, while pages already in the slider stay until they are cleared.
 */
#include "Widget/Home/VYNewsHomeWidget.h"

#include "Common/VYUrlOpener.h"
#include "Game/VYGameModelManager.h"
#include "Model/VYBarNewsModel.h"
#include "Thread/VYImageThread.h"
#include "Widget/Home/VYScrollView.h"

#include <QHBoxLayout>
#include <QPixmap>

VYNewsHomeWidget::VYNewsHomeWidget(QWidget *parent)
    : QWidget(parent)
{
    const QSize size(kWidth, kHeight);
    setFixedSize(size);
    // Created without a parent; adding it to the row below makes this panel its parent and owner.
    m_scrollView = new VYScrollView(nullptr, size);
    m_scrollView->setCurrentIndex(0);
    m_scrollView->adjustSize();
    m_scrollView->setFixedSize(size);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_scrollView);
    connect(m_scrollView, &VYScrollView::cliecked, this, [](const QString *url) {
        if (url && !url->isEmpty())
            VYUrlOpener::openWebLink(*url);
    });
}

// The image thread ends before the slider it feeds.
VYNewsHomeWidget::~VYNewsHomeWidget() = default;

void VYNewsHomeWidget::loadBanner()
{
    const QList<VYBarNewsModel *> banners = VYGameModelManager::instance()->getBarNewsList();
    if (m_imageThread) {
        m_imageThread->abort();
    } else {
        m_imageThread = std::make_unique<VYImageThread>();
        m_imageThread->setPictureSize(QSize(kWidth, kHeight));
        // Connected only when the thread is created, so repeated loads do not deliver a picture
        // twice.
        connect(m_imageThread.get(), &VYImageThread::downloadFinished, this, &VYNewsHomeWidget::onPictureArrived);
    }
    for (const VYBarNewsModel *banner : banners) {
        if (banner)
            m_imageThread->addModel(banner);
    }
}

void VYNewsHomeWidget::stopBanner()
{
    m_scrollView->clearPages();
}

// Takes over the picture: an empty one is deleted here, any other passes to the slider, which
// frees it.
void VYNewsHomeWidget::onPictureArrived(int index, const QPixmap *pixmap, const QString *url)
{
    if (!pixmap || pixmap->isNull()) {
        delete pixmap;
        return;
    }
    m_scrollView->addPage(index, const_cast<QPixmap *>(pixmap), url);
}
