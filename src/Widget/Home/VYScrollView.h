#pragma once

#include "Game/VYGameModelManager.h"

#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class VYImageLabel;
class VYScrollPageWidget;

// The banner slider: one picture page at a time, sliding on to the next every five
// seconds (not within two seconds of an arrow click), arrows while the pointer is over
// it, a row of dots for the pages, and the page's link on a click.
class VYScrollView : public QWidget
{
    Q_OBJECT
public:
    // The slide period; tests may shorten it before construction.
    static inline int s_slideIntervalMs = 5000;
    static constexpr quint32 kManualMovePauseMs = 2000;
    static constexpr int kSlideDurationMs = 300;
    // A page past this count is dropped (logged once until the pages are cleared).
    static constexpr int kMaxPages = VYGameModelManager::kMaxBanners;

    VYScrollView(QWidget *parent, QSize size);
    ~VYScrollView() override;

    // Appends a page in arrival order and takes the picture (freed at once when the
    // slider is full); index is not used.
    void addPage(int index, QPixmap *pixmap, const QString *url);
    void appendPage(QPixmap *pixmap, const QString *url);
    void clearPages();
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    int pageCount() const { return m_pictures.size(); }
    // 0 when the page is shown (sliding in), -1 without pages.
    int slideTo(int index, bool forward);

signals:
    // The current page was clicked; url points to a copy of its link during the call.
    void cliecked(const QString *url);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void onClickImage();
    void startSlideAnimation();

private:
    VYImageLabel *createPage(int x);
    QPushButton *createArrow(const QString &iconPath);
    void onArrowClicked(bool forward);
    void animateGeometry(QWidget *page, const QRect &to);
    void updateControls();
    void setArrowsVisible(bool visible);

    bool m_hovered = false;
    int m_currentIndex = 0;
    QSize m_pageSize;
    QList<QPixmap *> m_pictures;
    QList<QString> m_links;
    VYImageLabel *m_centrePage = nullptr;
    VYImageLabel *m_leftPage = nullptr;
    VYImageLabel *m_rightPage = nullptr;
    QPushButton *m_leftArrow = nullptr;
    QPushButton *m_rightArrow = nullptr;
    VYScrollPageWidget *m_pageIndicator = nullptr;
    QList<QLabel *> m_dots;
    QHBoxLayout *m_dotRow = nullptr;
    QTimer *m_slideTimer = nullptr;
    quint32 m_lastManualMove = 0;
    bool m_fullLogged = false;
};
