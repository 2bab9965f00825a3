/*
 * Compares version strings and then checks the installer's name and size to settle which release
 * may be offered. choose() tries the optional release first and the default one second, both
 * through offerable(), while defaultIsNewer() asks about the default release alone. No state is
 * kept: an answer depends on the arguments, and a newer release refused for its installer also
 * sends an error report.
 */
#include "Update/VYReleaseChoice.h"

#include "Common/VYLog.h"
#include "Game/VYGameFileHelper.h"
#include "Model/VYUpdateModel.h"
#include "Report/VYEventReport.h"

namespace {
constexpr int kFirstIsNewer = 1;
}

bool VYReleaseChoice::offerable(const QString &ownVersion, const VYUpdateModel &release)
{
    // Only a result of exactly 1 passes, so a release that is not newer is turned down silently,
    // before the checks that report.
    if (VYGameFileHelper::compareVersion(release.version, ownVersion) != kFirstIsNewer)
        return false;
    if (!release.hasPlainInstallerName()) {
        VYEventReport::reportSelfErrorMessage("self update not offered, installer name is not a plain file name", -1);
        return false;
    }
    // A release without a size is offered: its download is held to the unknown-size
    // cap and its MD5. A size given wrong says the release cannot be trusted.
    if (release.installerSizeRefused) {
        VYEventReport::reportSelfErrorMessage("self update not offered, installer size is out of range", -1);
        return false;
    }
    return true;
}

VYReleaseChoice::Offer VYReleaseChoice::choose(const QString &ownVersion, const VYUpdateModel &defaultRelease,
                                               const VYUpdateModel &optionalRelease)
{
    const int optionalAgainstDefault = VYGameFileHelper::compareVersion(optionalRelease.version, defaultRelease.version);
    const int optionalAgainstOwn = VYGameFileHelper::compareVersion(optionalRelease.version, ownVersion);
    VY_LOG_I("curVersion:%s,defaultVersion:%s,optionalVersion:%s, OptionAndDefaultResult;%d,OptionAndCurrentResult:%d",
             qUtf8Printable(ownVersion), qUtf8Printable(defaultRelease.version),
             qUtf8Printable(optionalRelease.version), optionalAgainstDefault, optionalAgainstOwn);
    // The optional release wins even over a newer default: with own 1.0, optional 1.1 and default
    // 1.2 the answer is Optional. The comparison between the two releases is only logged.
    if (offerable(ownVersion, optionalRelease))
        return Optional;
    if (offerable(ownVersion, defaultRelease))
        return Default;
    return None;
}

bool VYReleaseChoice::defaultIsNewer(const QString &ownVersion, const VYUpdateModel &defaultRelease)
{
    const bool newer = offerable(ownVersion, defaultRelease);
    // The logged comparison puts the launcher first, the reverse of offerable(), so a 1 here means
    // the launcher is the newer one.
    VY_LOG_I("localVer:%s,remoteVer:%s,nCompareCurVerAndDefaultVerResult:%d", qUtf8Printable(ownVersion),
             qUtf8Printable(defaultRelease.version),
             VYGameFileHelper::compareVersion(ownVersion, defaultRelease.version));
    return newer;
}
