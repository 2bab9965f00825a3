#pragma once

#include <QString>

class VYUpdateModel;

// Which launcher release to offer: an optional release newer than the launcher
// first, else a default release newer than the launcher (forced). A release whose
// installer has no plain file name, or whose size is out of range, is never offered;
// one without a size is.
class VYReleaseChoice
{
public:
    enum Offer { None, Optional, Default };

    static Offer choose(const QString &ownVersion, const VYUpdateModel &defaultRelease,
                        const VYUpdateModel &optionalRelease);
    // The forced check after an optional prompt was declined.
    static bool defaultIsNewer(const QString &ownVersion, const VYUpdateModel &defaultRelease);

private:
    static bool offerable(const QString &ownVersion, const VYUpdateModel &release);
};
