/*
 * Builds the body of a social icon's pop-up from its model, once, in the constructor. A simple
 * pop-up gets an arrow and a fixed text; a full one gets up to three parts, and a part whose data
 * is empty is not created, so its accessor returns null. The QR code picture is not part of that
 * build: setQrCode delivers it later to the label the constructor made. Text from the model goes
 * through the remote-text helpers, which limit its length and keep it plain.
 */
#include "Widget/SocialMedia/VYSocialCellWidget.h"

#include "Common/VYLog.h"
#include "Model/VYSocialModel.h"
#include "System/VYFontManager.h"
#include "Widget/SocialMedia/VYSocialLabel.h"
#include "Widget/VYElidedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kArrowPicture = QStringLiteral(":/vy/social/top_arrow.png");
const QString kDarkTextStyle = QStringLiteral("QLabel{color:rgb(41,43,47)}");
}

VYSocialCellWidget::VYSocialCellWidget(VYSocialModel *model, bool simple, VYStripIcon *icon)
    : VYStripPopup(icon)
    , m_simple(simple)
    , m_model(model)
{
    setUpUI();
}

QFont VYSocialCellWidget::popupFont()
{
    QFont font;
    VYFontManager::setFont(font, QStringLiteral("source han sans-normal.otf"), 14);
    return font;
}

void VYSocialCellWidget::setUpUI()
{
    // Without a model there is no layout and the label pointers stay null, which also makes
    // setQrCode return before it reads m_model.
    if (!m_model)
        return;
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(0);
    if (m_simple)
        addSimpleBody();
    else
        addFullBody();
    m_layout->addSpacing(10);
}

void VYSocialCellWidget::addSimpleBody()
{
    addArrowRow(m_layout, kArrowPicture, 10);
    m_layout->addSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(12);
    m_textLabel = new QLabel(tr("点击跳转"));
    m_textLabel->setFont(popupFont());
    m_textLabel->setStyleSheet(kDarkTextStyle);
    m_textLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_textLabel);
    row->addSpacing(12);
    m_layout->addLayout(row);
}

void VYSocialCellWidget::addFullBody()
{
    addArrowRow(m_layout, kArrowPicture, 150);
    // Both values are needed: a text without a link, or a link without a text, gives no row.
    if (!m_model->jumpText.isEmpty() && !m_model->jumpUrl.isEmpty()) {
        m_jumpRow = new VYSocialLabel(m_model->jumpText, m_model->jumpUrl, m_model->name);
        m_jumpRow->setCursor(Qt::PointingHandCursor);
        m_layout->addWidget(m_jumpRow, 0, Qt::AlignHCenter);
    }
    // Decided once, here: a path the model receives after construction adds no label. The fixed
    // size reserves the 128-pixel square before the picture arrives, so the pop-up does not change
    // size when it does.
    if (!m_model->getLocalQrCodePath().isEmpty()) {
        m_qrCodeLabel = new QLabel;
        m_qrCodeLabel->setFixedSize(kQrCodeSide, kQrCodeSide);
        m_layout->addWidget(m_qrCodeLabel, 0, Qt::AlignCenter);
        m_layout->addStretch();
    }
    if (!m_model->qrCodeText.isEmpty()) {
        m_captionLabel = new QLabel;
        setRemoteText(m_captionLabel, m_model->qrCodeText);
        m_captionLabel->setContentsMargins(10, 0, 5, 0);
        m_captionLabel->setWordWrap(true);
        m_captionLabel->setAlignment(Qt::AlignCenter);
        m_captionLabel->setFont(popupFont());
        m_captionLabel->setStyleSheet(kDarkTextStyle);
        m_layout->addWidget(m_captionLabel, 0, Qt::AlignCenter);
    }
}

void VYSocialCellWidget::setQrCode(const QImage &qrCode)
{
    // Null in a simple pop-up, and in a full one whose model had no local QR code path.
    if (!m_qrCodeLabel)
        return;
    if (qrCode.isNull()) {
        // Removes a picture set earlier, so a failed load does not leave an old code showing.
        // m_model can be read here because the label exists only when the model was not null.
        m_qrCodeLabel->clear();
        VY_LOG_I("qrImg LoadFailed:%s", qUtf8Printable(m_model->getLocalQrCodePath()));
        return;
    }
    m_qrCodeLabel->setPixmap(QPixmap::fromImage(qrCode));
}

void VYSocialCellWidget::enterEvent(QEvent *event)
{
    // The base handler is deliberately not called, so entering the pop-up triggers none of its
    // enter handling.
    Q_UNUSED(event);
}
