#pragma once

#include <QSize>
#include <QString>
#include <QVector>
#include <functional>

class QWidget;

// One window of the launcher in one state, for the screenshot program. make() builds
// and shows it (non-modally) and returns it; the program grabs it once it has been
// painted, then closes it (a window with Qt::WA_DeleteOnClose goes away with it) and
// deletes it unless keep is set (singletons).
struct VYShot
{
    QString name;    // the PNG's file name, without ".png"
    QSize size;      // the size the window must have
    std::function<QWidget *()> make;
    bool keep = false;
    // Runs in a process of its own (the program starts itself for it), for windows
    // that need fresh services, e.g. pointed at other hosts.
    bool ownProcess = false;
};

// Shots register themselves from their own file, one file per window family:
//   static VYShotRegistrar registrar({{"alert_notice", {540, 348}, [] { ... }}});
class VYShotRegistry
{
public:
    static QVector<VYShot> &shots();
};

struct VYShotRegistrar
{
    explicit VYShotRegistrar(const QVector<VYShot> &shots) { VYShotRegistry::shots() += shots; }
};
