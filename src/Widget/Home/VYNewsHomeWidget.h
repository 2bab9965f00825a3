#pragma once

#include <QWidget>

#include <memory>

class QPixmap;
class VYImageThread;
class VYScrollView;

// The 454x240 banner panel: hands the banners of the news document to the image
// thread and shows every picture it delivers as a page of the slider; a click on a
// page opens its link in the browser (http and https only).
class VYNewsHomeWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 454;
    static constexpr int kHeight = 240;

    explicit VYNewsHomeWidget(QWidget *parent = nullptr);
    ~VYNewsHomeWidget() override;

    // (Re)loads the banners of the last parsed news document.
    void loadBanner();
    // Removes the pages; pictures of the current banners that arrive later still show.
    void stopBanner();

    VYScrollView *scrollView() const { return m_scrollView; }

private:
    void onPictureArrived(int index, const QPixmap *pixmap, const QString *url);

    VYScrollView *m_scrollView = nullptr;
    std::unique_ptr<VYImageThread> m_imageThread;
};
