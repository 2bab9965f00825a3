// Adds 20,000 lines to the install log in blocks of 1,000 and prints the time per line
// of each block: ours (VYLogDialog::addLog) and, as the reference, Qt's plain list fed
// the same texts in the same run. "closed": the log window is closed (as while a
// download runs) and the reference is a bare QStandardItemModel; "open": the window
// is open and the reference is a QListView on a QStandardItemModel (no proxy, no
// delegate, no log line).
#include "Widget/Home/Log/VYLogDialog.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {
constexpr int kLines = 20000;
constexpr int kBlock = 1000;

QString lineText(int index)
{
    return QStringLiteral("Game/Content/Paks/pak_%1.pak download finished").arg(index, 5, 10, QLatin1Char('0'));
}

// Microseconds per line of each block; events are processed after every block so
// the open view lays out and paints what arrived.
QVector<double> timeBlocks(const std::function<void(const QString &)> &add)
{
    QVector<double> perLine;
    for (int block = 0; block < kLines / kBlock; ++block) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlock; ++i)
            add(lineText(block * kBlock + i));
        QCoreApplication::processEvents();
        const auto end = std::chrono::steady_clock::now();
        perLine << std::chrono::duration<double, std::micro>(end - start).count() / kBlock;
    }
    return perLine;
}

double mean(const QVector<double> &values, int from, int count)
{
    double sum = 0;
    for (int i = from; i < from + count; ++i)
        sum += values[i];
    return sum / count;
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool open = argc > 1 && qstrcmp(argv[1], "open") == 0;

    QStandardItemModel referenceModel;
    QListView referenceView;
    if (open) {
        referenceView.setModel(&referenceModel);
        referenceView.resize(550, 320);
        referenceView.show();
    }
    const QVector<double> reference =
        timeBlocks([&](const QString &text) { referenceModel.appendRow(new QStandardItem(text)); });

    VYLogDialog *dialog = VYLogDialog::instance();
    if (open)
        dialog->show();
    std::printf("log window %s\n", open ? "open" : "closed");
    const QVector<double> ours = timeBlocks([&](const QString &text) { dialog->addLog(text); });
    if (dialog->lines().size() != kLines) {
        std::fprintf(stderr, "expected %d rows, got %d\n", kLines, int(dialog->lines().size()));
        return 1;
    }

    for (int block = 0; block < ours.size(); ++block)
        std::printf("block %2d (lines %5d-%5d): ours %.2f us/line, reference %.2f us/line\n", block + 1,
                    block * kBlock + 1, (block + 1) * kBlock, ours[block], reference[block]);
    const double oursFirst = mean(ours, 1, 3);
    const double oursLast = mean(ours, ours.size() - 3, 3);
    const double referenceLast = mean(reference, reference.size() - 3, 3);
    std::printf("ours_first_us %.3f\nours_last_us %.3f\n", oursFirst, oursLast);
    std::printf("flatness (last 3 blocks / blocks 2-4): %.3f\n", oursLast / oursFirst);
    std::printf("ratio (ours/reference per line, last 3 blocks): %.3f\n", oursLast / referenceLast);
    return 0;
}
