/*
 * Shows a set of pictures as pages that slide sideways, using three labels that swap the roles of
 * left, centre and right. Pictures, links and dots are parallel lists: one index addresses the
 * same page in all three. Timer, arrows and direct selection all go through slideTo, which wraps
 * the index, starts the animations and refreshes the controls. The view owns its pictures from the
 * moment a page is added until the pages are cleared or the view is destroyed.
 */
#include "Widget/Home/VYScrollView.h"

#include "Common/VYCommonUtil.h"
#include "Common/VYLog.h"
#include "Widget/VYDialogParts.h"
#include "Widget/VYImageLabel.h"
#include "Widget/VYScrollPageWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QSize kArrowSize(64, 48);
const QSize kDotSize(20, 8);
const QSize kIndicatorSize(67, 40);
constexpr int kIndicatorLeft = 18;
constexpr int kDotSpacing = 4;
constexpr int kDotRowMargin = 12;
const QString kCurrentDot = QStringLiteral(":/vy/home/paged.png");
const QString kOtherDot = QStringLiteral(":/vy/home/unpage.png");

// A page number brought into 0..count-1: below 0 gives `belowZero`, past the end wraps.
int wrapped(int index, int count, int belowZero)
{
    if (index < 0)
        return belowZero;
    // With 4 pages, 4 becomes 0; -1 becomes 3 when slideTo passes count - 1 as belowZero.
    return index >= count ? index % count : index;
}

// Leaves the label as it is when the picture cannot be loaded.
void showPicture(QLabel *label, const QString &path)
{
    const QPixmap picture(path);
    if (!picture.isNull())
        label->setPixmap(picture);
}
}

VYScrollView::VYScrollView(QWidget *parent, QSize size)
    : QWidget(parent)
    , m_pageSize(size)
{
    // The side pages wait one page width outside the visible area, which is where slideTo expects
    // an incoming page to start.
    m_leftPage = createPage(-size.width());
    m_centrePage = createPage(0);
    m_rightPage = createPage(size.width());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    auto *bottomRow = new QHBoxLayout();
    bottomRow->setContentsMargins(0, 0, 0, 0);
    bottomRow->setSpacing(0);
    bottomRow->addStretch();
    m_dotRow = new QHBoxLayout();
    m_dotRow->setContentsMargins(0, 0, 0, 0);
    m_dotRow->setSpacing(0);
    bottomRow->addLayout(m_dotRow);
    bottomRow->addSpacing(kDotRowMargin);
    column->addLayout(bottomRow);
    column->addSpacing(kDotRowMargin);

    m_pageIndicator = new VYScrollPageWidget(this);
    m_pageIndicator->setFixedSize(kIndicatorSize);
    m_leftArrow = createArrow(QStringLiteral(":/vy/home/move_left.png"));
    m_leftArrow->setObjectName(QStringLiteral("leftArrow"));
    m_rightArrow = createArrow(QStringLiteral(":/vy/home/move_right.png"));
    m_rightArrow->setObjectName(QStringLiteral("rightArrow"));
    connect(m_leftArrow, &QPushButton::clicked, this, [this] { onArrowClicked(false); });
    connect(m_rightArrow, &QPushButton::clicked, this, [this] { onArrowClicked(true); });
    updateControls();

    m_slideTimer = new QTimer(this);
    // The interval is read here only, so a later change of the static value does not reach this
    // slider.
    m_slideTimer->setInterval(s_slideIntervalMs);
    connect(m_slideTimer, &QTimer::timeout, this, &VYScrollView::startSlideAnimation);
    // The timer may run before there are pages; its slot returns while the picture list is empty.
    m_slideTimer->start();
    setCursor(Qt::PointingHandCursor);
}

VYScrollView::~VYScrollView()
{
    qDeleteAll(m_pictures);
}

VYImageLabel *VYScrollView::createPage(int x)
{
    auto *page = new VYImageLabel(this);
    page->setGeometry(x, 0, m_pageSize.width(), m_pageSize.height());
    page->setScaledContents(true);
    connect(page, &VYImageLabel::click, this, &VYScrollView::onClickImage);
    return page;
}

QPushButton *VYScrollView::createArrow(const QString &iconPath)
{
    QPushButton *arrow = VYDialogParts::iconButton(iconPath, kArrowSize, true);
    arrow->setParent(this);
    arrow->setStyleSheet(QStringLiteral("QPushButton{background:rgba(0,0,0,0);border:1px solid rgba(0,0,0,0);}"
                                       "QPushButton:hover{background:rgba(255,255,255,28);border-radius:6px;}"
                                       "QPushButton:pressed{background:rgba(255,255,255,56);border-radius:6px;}"));
    arrow->setFixedSize(kArrowSize);
    arrow->hide();
    return arrow;
}

void VYScrollView::addPage(int index, QPixmap *pixmap, const QString *url)
{
    Q_UNUSED(index);
    if (!pixmap)
        return;
    if (m_pictures.size() == kMaxPages) {
        delete pixmap;
        if (!m_fullLogged)
            VY_LOG_W("banner slider full at %d pages, later pictures dropped", kMaxPages);
        m_fullLogged = true;
        return;
    }
    // The link is copied, so the caller keeps its string. A missing link is stored as an empty one
    // to keep the lists in step.
    m_links.append(url ? *url : QString());
    m_pictures.append(pixmap);
    m_dotRow->addSpacing(kDotSpacing);
    auto *dot = new QLabel();
    dot->setFixedSize(kDotSize);
    dot->setScaledContents(true);
    showPicture(dot, kOtherDot);
    m_dotRow->addWidget(dot);
    dot->raise();
    m_dots.append(dot);
    // While page 0 is current this shows the first picture as soon as it arrives and refreshes the
    // dots. On any other page the new dot simply starts out as not current.
    if (m_currentIndex == 0)
        slideTo(0, true);
    // clearPages stops the timer, so the first page added afterwards has to start it again.
    if (!m_slideTimer->isActive())
        m_slideTimer->start();
}

void VYScrollView::appendPage(QPixmap *pixmap, const QString *url)
{
    addPage(m_pictures.size(), pixmap, url);
}

void VYScrollView::clearPages()
{
    m_slideTimer->stop();
    m_leftPage->hide();
    m_centrePage->hide();
    m_rightPage->hide();
    m_links.clear();
    qDeleteAll(m_pictures);
    m_pictures.clear();
    qDeleteAll(m_dots);
    m_dots.clear();
    // The dots are already gone; this removes the spacings between them, which would otherwise
    // pile up with each reload.
    while (QLayoutItem *item = m_dotRow->takeAt(0))
        delete item;
    // Back to 0, so that the next addPage shows its picture at once.
    m_currentIndex = 0;
    m_fullLogged = false;
}

void VYScrollView::setCurrentIndex(int index)
{
    slideTo(index, true);
}

// Brings the wanted page into view. The incoming label takes the picture and moves to the centre
// while the old centre label moves out, then the two swap roles. The index changes at once, not
// when the animation ends, so clicks and dots already refer to the new page during the slide.
int VYScrollView::slideTo(int index, bool forward)
{
    const int count = m_pictures.size();
    if (count == 0)
        return -1;
    // One step back from page 0 of 4 asks for -1 and lands on page 3; one step on from page 3 asks
    // for 4 and lands on page 0.
    index = wrapped(index, count, count - 1);
    m_leftPage->show();
    m_centrePage->show();
    m_rightPage->show();
    m_currentIndex = wrapped(m_currentIndex, count, 0);
    // Also the case for a single page, where 1 % 1 gives 0 again: the picture is set in place
    // without an animation.
    if (index == m_currentIndex) {
        m_centrePage->setPixmap(*m_pictures.at(index));
        m_centrePage->raise();
        updateControls();
        return 0;
    }
    VYImageLabel *incoming = forward ? m_rightPage : m_leftPage;
    incoming->setPixmap(*m_pictures.at(index));
    incoming->raise();
    const int width = m_pageSize.width();
    const int height = m_pageSize.height();
    // At width 454 a forward slide moves the right label from 454 to 0 and the centre label from 0
    // to 454. Backward, the left label comes from -454 and the centre label leaves to -454.
    animateGeometry(m_centrePage, QRect(forward ? width : -width, 0, width, height));
    animateGeometry(incoming, QRect(0, 0, width, height));
    incoming->show();
    m_currentIndex = index;
    (forward ? m_rightPage : m_leftPage) = m_centrePage;
    // The old centre label has just taken over the side the incoming one came from, so one label
    // waits on each side for the next slide.
    m_centrePage = incoming;
    updateControls();
    return 0;
}

void VYScrollView::animateGeometry(QWidget *page, const QRect &to)
{
    // Owned by the page it moves: a slide still running when the view goes away
    // ends with it.
    auto *animation = new QPropertyAnimation(page, "geometry", page);
    animation->setDuration(kSlideDurationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    // Starts from where the page is now, which need not be a resting position if an earlier slide
    // is still running.
    animation->setStartValue(page->geometry());
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void VYScrollView::onArrowClicked(bool forward)
{
    slideTo(m_currentIndex + (forward ? 1 : -1), forward);
    m_lastManualMove = VYCommonUtil::tickCount();
}

void VYScrollView::startSlideAnimation()
{
    // A page the user has just chosen stays a while.
    if (VYCommonUtil::tickCount() - m_lastManualMove <= kManualMovePauseMs || m_pictures.isEmpty())
        return;
    if (m_currentIndex >= m_pictures.size())
        m_currentIndex = 0;
    slideTo(m_currentIndex + 1, true);
}

void VYScrollView::onClickImage()
{
    // During a slide this is already the incoming page, so its link is the one sent. Without pages
    // the link list is empty and nothing is emitted.
    const int index = qMax(m_currentIndex, 0);
    if (index >= m_links.size())
        return;
    const QString link = m_links.at(index);
    emit cliecked(&link);
}

// Places and raises everything that lies over the pages. It must follow each slide, because
// raising the incoming page would otherwise cover the arrows and the indicator. In a 454x240 view
// the arrows sit at y = (240 - 48) / 2 = 96, the right one at x = 454 - 64 = 390, and the
// indicator at y = 200.
void VYScrollView::updateControls()
{
    const int width = this->width();
    const int height = this->height();
    m_leftArrow->setGeometry(0, (height - kArrowSize.height()) / 2, kArrowSize.width(), kArrowSize.height());
    m_rightArrow->setGeometry(width - kArrowSize.width(), (height - kArrowSize.height()) / 2, kArrowSize.width(),
                              kArrowSize.height());
    m_leftArrow->raise();
    m_rightArrow->raise();
    // Pages that arrive while the pointer is already inside bring up the arrows here, without a
    // new enter event.
    setArrowsVisible(m_hovered && !m_pictures.isEmpty());
    m_pageIndicator->setGeometry(kIndicatorLeft, height - kIndicatorSize.height(), kIndicatorSize.width(),
                                 kIndicatorSize.height());
    m_pageIndicator->setCurrentPage(m_currentIndex);
    m_pageIndicator->raise();
    for (int i = 0; i < m_dots.size(); ++i) {
        showPicture(m_dots.at(i), i == m_currentIndex ? kCurrentDot : kOtherDot);
        m_dots.at(i)->raise();
    }
}

void VYScrollView::setArrowsVisible(bool visible)
{
    m_leftArrow->setVisible(visible);
    m_rightArrow->setVisible(visible);
}

void VYScrollView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Later slides take their distance and page size from this value, so it must follow the
    // widget.
    m_pageSize = size();
    m_centrePage->setGeometry(0, 0, m_pageSize.width(), m_pageSize.height());
    updateControls();
}

void VYScrollView::enterEvent(QEvent *event)
{
    // Remembered even without pages, since updateControls needs it once the first one arrives.
    m_hovered = true;
    if (!m_pictures.isEmpty())
        setArrowsVisible(true);
    QWidget::enterEvent(event);
}

void VYScrollView::leaveEvent(QEvent *event)
{
    m_hovered = false;
    setArrowsVisible(false);
    QWidget::leaveEvent(event);
}
