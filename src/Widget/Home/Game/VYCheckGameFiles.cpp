/*
 * Builds the page shown during a scan, a fixed 454 x 150 column of title, text line and progress
 * bar. The title starts hidden and follows showCheckingUpdateTipsSignal from
 * VYGameFileDataManager, while the bar moves only when the owner calls setProgress.
 */
#include "Widget/Home/Game/VYCheckGameFiles.h"

#include "Common/VYLog.h"
#include "Game/VYGameFileDataManager.h"
#include "System/VYFontManager.h"
#include "Widget/VYDownloadProgressBar.h"

#include <QGridLayout>
#include <QLabel>

namespace {
QLabel *makeWhiteLabel(const QString &text, const char *fontFile, int pixelSize)
{
    // Created without a parent; the layout's addWidget later hands it to the page, which then
    // deletes it.
    auto *label = new QLabel(text);
    label->setFixedHeight(24);
    QFont font = label->font();
    VYFontManager::setFont(font, QString::fromLatin1(fontFile), pixelSize);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("QLabel{color:white;}"));
    return label;
}
}

VYCheckGameFiles::VYCheckGameFiles(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(454, 150);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setVerticalSpacing(0);

    m_labelGameUpdateTips = makeWhiteLabel(tr("游戏更新"), "OPlusSans3-Bold.ttf", 20);
    m_labelGameUpdateTips->hide();
    m_checkingLabel = makeWhiteLabel(tr("正在检查游戏资源"), "OPlusSans3-Regular.ttf", 16);
    m_progressBar = new VYDownloadProgressBar(true);
    m_progressBar->setFixedWidth(454);

    layout->addWidget(m_labelGameUpdateTips, 0, 0, Qt::AlignLeft);
    layout->addWidget(m_checkingLabel, 1, 0, Qt::AlignLeft);
    layout->addWidget(m_progressBar, 2, 0, Qt::AlignLeft);

    // The page is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted page.
    connect(VYGameFileDataManager::instance(), &VYGameFileDataManager::showCheckingUpdateTipsSignal, this,
            [this](bool bVisible) {
                VY_LOG_I("show labelGameUpdateTips:%d", bVisible ? 1 : 0);
                setUpdateTitleVisible(bVisible);
            });
}

void VYCheckGameFiles::setProgress(float value, const QString &text)
{
    if (m_progressBar)
        m_progressBar->setValue(value, text);
}

void VYCheckGameFiles::setUpdateTitleVisible(bool visible)
{
    m_labelGameUpdateTips->setVisible(visible);
}

bool VYCheckGameFiles::isUpdateTitleVisible() const
{
    // Tests the title's own hidden flag: isVisible would also be false whenever the page or its
    // window is not on screen.
    return !m_labelGameUpdateTips->isHidden();
}
