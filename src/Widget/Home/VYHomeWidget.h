#pragma once

#include <QWidget>

class QHBoxLayout;
class VYHomeMainWidget;

// The main window. It registers itself with VYUIManager as the last step of its
// construction.
class VYHomeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYHomeWidget(QWidget *parent = nullptr);

    VYHomeMainWidget *getHomeMainWidget() const { return m_homeMainWidget; }
    // Deletes the window's parts; each is skipped when already gone.
    void releaseUI();
    void hideTrayIcon();

private:
    QHBoxLayout *m_rootLayout = nullptr;
    VYHomeMainWidget *m_homeMainWidget = nullptr;
};
