#pragma once

#include <QWidget>

class QLabel;

// The caption of a settings row: bold dark text over a light plate.
class VYSettingBgLabel : public QWidget
{
    Q_OBJECT
public:
    explicit VYSettingBgLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    // Fixes the text area to size unless it is empty.
    void setLabelSize(const QSize &size);
    QString text() const;
    // The width the caption needs for its text on one line.
    int textWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *textLabel;
    QLabel *bgLabel;
    bool labelSizeFixed = false;
};
