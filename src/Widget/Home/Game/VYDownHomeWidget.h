#pragma once

#include <QWidget>

// The game panel: its pages are switched with showPage.
class VYDownHomeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYDownHomeWidget(QWidget *parent = nullptr);
    void showPage(int page);
    int shownPage() const { return m_shownPage; }

private:
    int m_shownPage = 0;
};
