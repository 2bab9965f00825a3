/*
 * Fills a row of icons in stages, each set off by the one before: a document arrives, the image
 * thread runs, the loader decodes the pictures, and the icons are made. Later documents can run
 * the image thread again, but the loader and the row are started only once. Subclasses supply the
 * parsing, the thread, the pictures and the icons through the virtual methods.
 */
#include "Widget/VYIconStrip.h"

#include "Common/VYLog.h"
#include "Thread/VYIconDownloadThread.h"
#include "Widget/VYStripIcon.h"
#include "Widget/VYStripPictureLoader.h"

#include <QHBoxLayout>
#include <QTimer>

VYIconStrip::VYIconStrip(QWidget *parent, std::function<QString()> nextAddress, const StripTexts &texts)
    : QWidget(parent)
    , m_texts(texts)
{
    setFixedHeight(60);
    m_fetch = new VYStripDocumentFetch(std::move(nextAddress), texts.fetch, this);
    connect(m_fetch, &VYStripDocumentFetch::documentArrived, this, &VYIconStrip::onDocumentArrived);
    m_pictures = new VYStripPictureLoader(this);
    // finished is emitted from the loader's own thread; with the strip as receiver, buildRow runs
    // on the GUI thread, where widgets must be made.
    connect(m_pictures, &QThread::finished, this, &VYIconStrip::buildRow);
}

// The models, the image thread and the picture loader are children of the strip: the
// threads' destructors end their passes and wait for them.
VYIconStrip::~VYIconStrip() = default;

void VYIconStrip::onDocumentArrived(const QString &data)
{
    int entries = 0;
    if (handleDocument(data, &entries) != 0)
        return;
    VY_LOG_I("%s size=%d", m_texts.sizeName, entries);
    if (entries == 0)
        return;
    QMutexLocker locker(&m_mutex);
    // Making the thread and its connection together, once, keeps a later document from adding a
    // second connection that would call loadPictures twice per pass.
    if (!m_thread) {
        m_thread = createImageThread();
        connect(m_thread, &VYIconDownloadThread::downloadFinshed, this, [this] {
            VY_LOG_I("%s Imgs download Finished", m_texts.imagesName);
            loadPictures();
        });
    }
    if (!m_thread->isRunning())
        m_thread->start(QThread::InheritPriority);
}

void VYIconStrip::loadPictures()
{
    // isFinished also covers the gap between the loader's end and the queued buildRow, when
    // m_rowLayout is still null.
    if (m_rowLayout || m_pictures->isRunning() || m_pictures->isFinished())
        return;
    addRowPictures(*m_pictures);
    m_pictures->start(QThread::InheritPriority);
}

void VYIconStrip::buildRow()
{
    if (m_rowLayout)
        return;
    m_rowLayout = new QHBoxLayout;
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    {
        // The lock must end before addIcons, which takes the same non-recursive mutex and would
        // otherwise deadlock.
        QMutexLocker locker(&m_mutex);
        m_icons.clear();
    }
    addIcons(0);
}

void VYIconStrip::addIcons(int first)
{
    const int count = rowIconCount();
    // With 10 icons the turns make 0 to 3, 4 to 7, then 8 and 9, where end equals count and the
    // layout is set. With no icons the layout is set at once.
    const int end = qMin(count, first + kIconsPerTurn);
    for (int index = first; index < end; ++index) {
        VYStripIcon *icon = createIcon(index, *m_pictures);
        icon->setFixedSize(54, 60);
        connect(icon, &VYStripIcon::entered, this, [this, icon] { unhoverOthers(icon); });
        m_rowLayout->addWidget(icon);
        // Taken only for the append, so createIcon runs without the mutex held.
        QMutexLocker locker(&m_mutex);
        m_icons.append(icon);
    }
    if (end < count) {
        // With the strip as context, a pending turn is dropped if the strip is destroyed first.
        QTimer::singleShot(0, this, [this, end] { addIcons(end); });
        return;
    }
    setLayout(m_rowLayout);
}

void VYIconStrip::unhoverOthers(VYStripIcon *icon)
{
    QList<VYStripIcon *> others;
    {
        QMutexLocker locker(&m_mutex);
        others = m_icons;
    }
    // setHovered repaints: done after the lock.
    for (VYStripIcon *other : others) {
        if (other != icon)
            other->setHovered(false);
    }
}

void VYIconStrip::checkHoverState()
{
    for (VYStripIcon *icon : m_icons) {
        if (icon->isHovered()) {
            icon->hidePopupIfOutside();
            return;
        }
    }
}
