#pragma once

#include <QWidget>

class VYDownHomeWidget;

// The right-hand column of the main window; holds the game panel.
class VYHomeMainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYHomeMainWidget(QWidget *parent = nullptr);
    VYDownHomeWidget *getDownHomeWidget() const { return m_downHomeWidget; }

private:
    VYDownHomeWidget *m_downHomeWidget = nullptr;
};
