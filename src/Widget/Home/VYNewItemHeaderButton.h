/*
 * Declares a tab widget that keeps no separate selected flag: the marks' visibility is the state,
 * and the index given with the title is what a click reports.
 */
#pragma once

#include <QWidget>

class QLabel;

// One news tab: its caption, and a light with an underline while it is selected.
class VYNewItemHeaderButton : public QWidget
{
    Q_OBJECT
public:
    explicit VYNewItemHeaderButton(QWidget *parent = nullptr);

    void setTitle(const QString &text, int index);
    void setSelected(bool selected);
    bool isSelected() const;
    QString title() const;
    QLabel *captionLabel() const { return m_caption; }

signals:
    // Emitted on mouse release, after the tab has already marked itself selected.
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeMarks();

    int m_index = 0;
    QLabel *m_caption = nullptr;
    QLabel *m_light = nullptr;
    QWidget *m_underline = nullptr;
};
