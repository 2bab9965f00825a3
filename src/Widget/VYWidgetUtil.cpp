/*
 * Helpers for folder picking, window placement, text colour and the shape of translucent windows.
 * The shape helpers build on each other: a rounded rectangle is painted into an image, its opaque
 * pixels become a region, and updateShapeMask applies such a region when the desktop does not
 * blend. A replaceable source can stand in for the desktop's answer on blending.
 */
#include "Widget/VYWidgetUtil.h"

#include "Common/VYLog.h"

#include <QApplication>
#include <QBitmap>
#include <QDesktopWidget>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QX11Info>

namespace {
CompositingSource g_compositingSource = nullptr;

bool desktopCompositing()
{
    // Wayland, Windows and macOS always compose; an X11 screen only with a manager.
    if (!QX11Info::isPlatformX11())
        return true;
    return QX11Info::isCompositingManagerRunning();
}
}

QString folderPickerStart(const QString &path)
{
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // A relative path would name a folder below the process's working folder.
    if (path.isEmpty() || QDir::isRelativePath(cleaned))
        return QDir::homePath();
    QFileInfo candidate(cleaned);
    // Climbs one level at a time: for /home/a/b/c with only /home/a present, it tries c, then b,
    // and stops at a. A path to a file ends at the file's folder.
    while (!candidate.isDir()) {
        const QString parent = candidate.absolutePath();
        // A root is its own parent, so without this test a missing root would loop forever.
        if (parent == candidate.absoluteFilePath())
            return QDir::homePath();
        candidate = QFileInfo(parent);
    }
    return candidate.absoluteFilePath();
}

int chooseExistingFolder(QString &out, const QString &startFolder)
{
    QFileDialog dialog(nullptr, QString(), folderPickerStart(startFolder), QString());
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    const QStringList chosen = dialog.selectedFiles();
    // A name typed into the dialog may not exist, so the choice is checked again before out is
    // written.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen.first()))
        return -1;
    out = chosen.first();
    return 0;
}

void centreWidgetOn(QWidget *reference, QWidget *window)
{
    const QDesktopWidget *desktop = QApplication::desktop();
    if (!window || !desktop)
        return;
    const QRect area = desktop->geometry();
    if (!reference) {
        window->move(area.topLeft());
        return;
    }
    // On a desktop 1920 px wide, a reference at x -10 and a window 1930 px wide give 1920, which
    // counts as over the edge.
    const bool overLeftEdge = reference->x() <= 0 && window->width() + reference->x() >= area.width();
    const bool overTopEdge = reference->y() <= 0 && window->height() + reference->y() >= area.height();
    if (overLeftEdge || overTopEdge) {
        window->move(area.x() + area.width() / 2 - window->width() / 2,
                     area.y() + area.height() / 2 - window->height() / 2);
        return;
    }
    window->move(reference->x() + reference->width() / 2 - window->width() / 2,
                 reference->y() + reference->height() / 2 - window->height() / 2);
}

void setTextColor(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    // Changes a copy of the palette, so the widget's other colours stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

bool isDesktopCompositing()
{
    return g_compositingSource ? g_compositingSource() : desktopCompositing();
}

void setCompositingSource(CompositingSource source)
{
    g_compositingSource = source;
}

QRegion opaqueRegion(const QImage &image)
{
    if (image.isNull())
        return QRegion();
    if (!image.hasAlphaChannel())
        return QRegion(image.rect());
    // The threshold keeps the half-transparent edge pixels out: shown without
    // blending they would be dark.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

QRegion roundedRectRegion(const QSize &size, int radius)
{
    // An empty image cannot be painted on, so an empty size ends here.
    if (size.isEmpty())
        return QRegion();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.fillPath(path, Qt::black);
    // Painting has to end before the image is read.
    painter.end();
    return opaqueRegion(image);
}

void updateShapeMask(QWidget *window, const std::function<QRegion()> &shape)
{
    if (!window)
        return;
    if (isDesktopCompositing()) {
        // Clears a mask left from a time when no compositing manager ran.
        if (!window->mask().isEmpty())
            window->clearMask();
        return;
    }
    // Keeps the log to one line per process, as this runs on each resize.
    static bool logged = false;
    if (!logged) {
        logged = true;
        VY_LOG_I("no compositing manager: translucent windows are cut to their shape");
    }
    // shape() is called only here, so its cost falls away while the desktop blends.
    window->setMask(shape());
}
