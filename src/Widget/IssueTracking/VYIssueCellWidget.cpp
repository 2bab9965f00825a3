/*
 * Builds a fixed-size bubble as one column: an arrow row, then a centred label with the tip. The
 * constructor stores the tip before it runs setUpUI, which reads it to fill the label.
 */
#include "Widget/IssueTracking/VYIssueCellWidget.h"

#include "System/VYFontManager.h"
#include "Widget/VYElidedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kMaxTipWidth = 98;
}

VYIssueCellWidget::VYIssueCellWidget(const QString &tip, VYStripIcon *icon)
    : VYStripPopup(icon)
    , m_tip(tip)
{
    setFixedSize(152, 40);
    setUpUI();
}

// Meant to run once, from the constructor: Qt refuses a second layout on a widget that already has
// one.
void VYIssueCellWidget::setUpUI()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(0);
    addArrowRow(m_layout, QStringLiteral(":/vy/issuetracking/top_arrow.png"), 10);

    m_textLabel = new QLabel;
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("OPlusSans3-Regular.ttf"), 14);
    m_textLabel->setFont(font);
    m_textLabel->setStyleSheet(QStringLiteral("QLabel{color:rgb(41,43,47);font-weight:bold}"));
    m_textLabel->setWordWrap(true);
    m_textLabel->setAlignment(Qt::AlignCenter);
    // An empty tip leaves the label blank; a longer one is fitted to kMaxTipWidth, well inside the
    // 152 px bubble.
    if (!m_tip.isEmpty())
        setElidedText(m_textLabel, m_tip, kMaxTipWidth);
    m_layout->addWidget(m_textLabel, 0, Qt::AlignCenter);

    auto *emptyRow = new QHBoxLayout;
    emptyRow->addStretch();
    emptyRow->addStretch();
    m_layout->addLayout(emptyRow);
    m_layout->addStretch();
}
