/*
 * Builds two number labels and a separator picture as child widgets and shows them together the
 * first time a page is added or a valid page is set. The count grows by one with addPage, and
 * setCurrentPage accepts an index only below that count, so pages have to be added before one can
 * be chosen. The zero-based index is kept beside the label texts.
 */
#include "Widget/VYScrollPageWidget.h"

#include "System/VYFontManager.h"
#include "Widget/VYWidgetUtil.h"

#include <QLabel>
#include <QPixmap>

namespace {
QLabel *numberLabel(QWidget *parent, const QRect &geometry, int pixelSize, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFixedSize(geometry.size());
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("OPlusSans3-Bold.ttf"), pixelSize);
    label->setFont(font);
    setTextColor(label, colour);
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    return label;
}
}

VYScrollPageWidget::VYScrollPageWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(8);
    setMinimumWidth(20);
    m_currentLabel = numberLabel(this, QRect(18, 0, 27, 28), 20, QColor(Qt::white));

    m_separatorLabel = new QLabel(this);
    m_separatorLabel->setGeometry(39, 10, 13, 16);
    m_separatorLabel->setFixedSize(13, 16);
    // The picture is stretched to the fixed 13x16 label, whatever its own size.
    m_separatorLabel->setScaledContents(true);
    m_separatorLabel->setAlignment(Qt::AlignLeft);
    QPixmap separator(QStringLiteral(":/vy/home/scroll_line.png"));
    if (!separator.isNull())
        m_separatorLabel->setPixmap(separator);
    m_separatorLabel->hide();

    m_totalLabel = numberLabel(this, QRect(49, 20, 19, 14), 14, QColor(255, 255, 255, 128));
}

void VYScrollPageWidget::setCurrentPage(int index)
{
    if (index < 0 || index >= m_total)
        return;
    m_currentIndex = index;
    // The shown number is one-based and padded with a zero: index 2 of five pages gives "03" and
    // "05".
    m_currentLabel->setText(QString::asprintf("%02d", index + 1));
    m_totalLabel->setText(QString::asprintf("%02d", m_total));
    showLabels();
}

void VYScrollPageWidget::addPage()
{
    ++m_total;
    m_currentLabel->setText(QString::asprintf("%2d", m_currentIndex));
    m_totalLabel->setText(QString::asprintf("%2d", m_total));
    showLabels();
}

QString VYScrollPageWidget::currentText() const
{
    // isHidden() tells whether this label itself was hidden, so the text is returned even while
    // the parent window is not on screen.
    return m_currentLabel->isHidden() ? QString() : m_currentLabel->text();
}

QString VYScrollPageWidget::totalText() const
{
    return m_totalLabel->isHidden() ? QString() : m_totalLabel->text();
}

void VYScrollPageWidget::showLabels()
{
    m_currentLabel->show();
    m_separatorLabel->show();
    m_totalLabel->show();
}
