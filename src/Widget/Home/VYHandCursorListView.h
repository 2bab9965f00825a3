#pragma once

#include <QListView>

// A list that shows the pointing hand over its rows and the arrow elsewhere.
class VYHandCursorListView : public QListView
{
    Q_OBJECT
public:
    explicit VYHandCursorListView(QWidget *parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
