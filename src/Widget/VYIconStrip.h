#pragma once

#include "Widget/VYStripDocumentFetch.h"

#include <QList>
#include <QMutex>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class VYIconDownloadThread;
class VYStripIcon;
class VYStripPictureLoader;

// What the two strips of the top bar share: the document fetch, the image thread
// started once the document yields entries, the pictures of the row decoded off the
// GUI thread after the image thread's pass, the row of icons built once from them, and
// one pop-up open at a time.
class VYIconStrip : public QWidget
{
    Q_OBJECT
public:
    ~VYIconStrip() override;

    // Unhovers every icon but icon (one pop-up at a time).
    void unhoverOthers(VYStripIcon *icon);
    // Hides the pop-up of the hovered icon when the cursor left both.
    void checkHoverState();
    QList<VYStripIcon *> stripIcons() const { return m_icons; }
    VYStripDocumentFetch *fetcher() const { return m_fetch; }
    VYIconDownloadThread *imageThread() const { return m_thread; }

protected:
    struct StripTexts
    {
        VYStripDocumentFetch::LogTexts fetch;
        const char *sizeName;    // in "%s size=%d"
        const char *imagesName;  // in "%s Imgs download Finished"
    };
    VYIconStrip(QWidget *parent, std::function<QString()> nextAddress, const StripTexts &texts);

    // A document arrived: parse it (0 when it parsed) and give the number of entries.
    virtual int handleDocument(const QString &data, int *entryCount) = 0;
    // The image thread for the entries parsed, with the strip as parent.
    virtual VYIconDownloadThread *createImageThread() = 0;
    // The pictures the row will show, each with the side it is shown at.
    virtual void addRowPictures(VYStripPictureLoader &loader) = 0;
    // How many icons the row holds.
    virtual int rowIconCount() = 0;
    // The row's icon at index, a child of the strip, showing the pictures decoded.
    virtual VYStripIcon *createIcon(int index, const VYStripPictureLoader &pictures) = 0;

    // Builds the row once, from the pictures decoded by then: a few icons in each turn
    // of the event loop, laid out once the last one is made.
    void buildRow();

    // Guards the models of the subclass, the icon list and the thread's start.
    QMutex m_mutex;

private:
    void onDocumentArrived(const QString &data);
    // After the image thread's pass: decodes the row's pictures, then builds the row.
    void loadPictures();
    // Makes the icons from index first on: kIconsPerTurn now, the others in later turns.
    void addIcons(int first);

    // An icon with its pop-up takes the GUI thread a millisecond or two to make: this
    // many in one turn keep each turn within a frame.
    static constexpr int kIconsPerTurn = 4;

    const StripTexts m_texts;
    QHBoxLayout *m_rowLayout = nullptr;
    VYIconDownloadThread *m_thread = nullptr;
    VYStripPictureLoader *m_pictures;
    QList<VYStripIcon *> m_icons;
    VYStripDocumentFetch *m_fetch;
};
