#pragma once

#include <QString>

class QJsonObject;

// One CDN of a remote configuration document: its base address and the weights
// of its trial score.
class VYCDNData
{
public:
    // A null object gives the defaults; every missing key is reported.
    explicit VYCDNData(const QJsonObject *object);

    // Score of a trial download; the lower, the better:
    // P * K2 - (bytes / max(ms, 1)) * max(K1, 1).
    float calculateValue(qint64 bytes, qint64 elapsedMs) const;

    QString url;
    int P = 0;  // fixed cost
    int K1 = 0; // weight of the measured speed (0 or less counts as 1)
    int K2 = 0; // factor of the fixed cost
};
