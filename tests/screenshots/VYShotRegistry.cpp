/*
 * Creates the shared list on first call, so static registrars can append in any order.
 */
#include "VYShotRegistry.h"

QVector<VYShot> &VYShotRegistry::shots()
{
    static QVector<VYShot> all;
    return all;
}
