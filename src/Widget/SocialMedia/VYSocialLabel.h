#pragma once

#include <QPixmap>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// The jump row of a full social pop-up: the jump text on a dark bar with an arrow;
// a left click opens the link and reports it.
class VYSocialLabel : public QWidget
{
    Q_OBJECT
public:
    VYSocialLabel(const QString &text, const QString &link, const QString &name, QWidget *parent = nullptr);
    void setUpUI();
    QLabel *textLabel() const { return m_textLabel; }

    // Opens a social link through the web-link opener and, when it was a valid web
    // address, sends one event 10041 "media_click" with the entry's name.
    static void openMediaLink(const QString &link, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_textLabel = nullptr;
    QLabel *m_arrowLabel = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QPixmap m_background;
    QString m_text;
    QString m_link;
    QString m_name;
};
