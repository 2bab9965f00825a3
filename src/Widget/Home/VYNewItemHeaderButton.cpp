/*
 * Draws a clickable tab caption whose selected state lives in the visibility of two child widgets,
 * a light and an underline. The constructor fixes the size first because the placing of both marks
 * is worked out from it, and repaints and resizes place them again. A mouse release selects the
 * tab and reports the index last given with its title; deselecting the other tabs is left to
 * whoever receives the signal.
 */
#include "Widget/Home/VYNewItemHeaderButton.h"

#include "Widget/VYDialogParts.h"
#include "Widget/VYElidedText.h"
#include "Widget/VYWidgetUtil.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kMarkWidth = 40;
constexpr int kUnderlineHeight = 2;
}

VYNewItemHeaderButton::VYNewItemHeaderButton(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(116, 48);
    setCursor(Qt::PointingHandCursor);
    m_light = VYDialogParts::pictureLabel(QStringLiteral(":/vy/home/bg_light.png"), true);
    m_light->setParent(this);
    m_underline = new QWidget(this);
    m_underline->setStyleSheet(QStringLiteral("background-color:rgba(255,255,255,255)"));

    m_caption = VYDialogParts::textLabel(QString(), QStringLiteral("OPlusSans3-Bold.ttf"), 18);
    setTextColor(m_caption, Qt::white);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setMinimumHeight(38);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption, 0, Qt::AlignCenter);
    setSelected(false);
    placeMarks();
}

void VYNewItemHeaderButton::setTitle(const QString &text, int index)
{
    m_index = index;
    setRemoteText(m_caption, text);
}

void VYNewItemHeaderButton::setSelected(bool selected)
{
    m_light->setVisible(selected);
    m_underline->setVisible(selected);
}

// Reads the light's own hidden flag instead of isVisible(), so the answer is right even while the
// tab or its window is not on screen.
bool VYNewItemHeaderButton::isSelected() const
{
    return !m_light->isHidden();
}

QString VYNewItemHeaderButton::title() const
{
    return m_caption->text();
}

void VYNewItemHeaderButton::placeMarks()
{
    const int w = width();
    const int h = height();
    // At 116x48 the light gets x = (116 - 40) / 2 = 38 and the lower half, y 24 to 48; the
    // underline takes the last two rows, from y = 46.
    m_light->setGeometry((w - kMarkWidth) / 2, h / 2, kMarkWidth, h / 2);
    m_underline->setGeometry((w - kMarkWidth) / 2, h - kUnderlineHeight, kMarkWidth, kUnderlineHeight);
    // The caption is drawn above the light.
    m_caption->raise();
}

void VYNewItemHeaderButton::paintEvent(QPaintEvent *event)
{
    placeMarks();
    QWidget::paintEvent(event);
}

void VYNewItemHeaderButton::resizeEvent(QResizeEvent *event)
{
    placeMarks();
    QWidget::resizeEvent(event);
}

void VYNewItemHeaderButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
}

void VYNewItemHeaderButton::mouseReleaseEvent(QMouseEvent *event)
{
    setSelected(true);
    emit clicked(m_index);
    QWidget::mouseReleaseEvent(event);
}
