#pragma once

#include <QWidget>

class QLabel;

// The banner slider's page indicator: "current / total" as two numbers with a
// separator picture between them, hidden until a page is set.
class VYScrollPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VYScrollPageWidget(QWidget *parent = nullptr);

    // Ignored unless 0 <= index < total.
    void setCurrentPage(int index);
    void addPage();
    int currentPage() const { return m_currentIndex; }
    int totalPages() const { return m_total; }
    QString currentText() const;
    QString totalText() const;

private:
    void showLabels();

    int m_currentIndex = 0;
    int m_total = 0;
    QLabel *m_currentLabel = nullptr;
    QLabel *m_separatorLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
};
