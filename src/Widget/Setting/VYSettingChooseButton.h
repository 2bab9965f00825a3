#pragma once

#include <QPushButton>

// A push button with a chosen / not-chosen mark as its icon. A click does not change
// the state by itself: the owner does.
class VYSettingChooseButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VYSettingChooseButton(int checked, QWidget *parent = nullptr);
    void setChooseState(bool chosen);
    bool chooseState() const { return isChosen; }

signals:
    void didClicked();

private:
    bool isChosen = false;
};
