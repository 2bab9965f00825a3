// Hashes one file with the launcher's whole-file MD5 and prints the digest, the
// time the hashing took and the process's peak memory.
#include "Common/VYMd5.h"

#include <QFileInfo>
#include <QString>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {
long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long peakBeforeKiB = peakResidentKiB();

    char digest[VYMd5::kDigestTextSize];
    const auto start = std::chrono::steady_clock::now();
    const int result = VYMd5::fileMd5(path, QFileInfo(path).size(), digest);
    const auto end = std::chrono::steady_clock::now();
    if (result != 0) {
        std::fprintf(stderr, "cannot hash %s\n", argv[1]);
        return 1;
    }
    std::printf("md5 %s\n", digest);
    std::printf("seconds %.6f\n", std::chrono::duration<double>(end - start).count());
    std::printf("peak_rss_kib %ld\n", peakResidentKiB());
    std::printf("peak_rss_before_kib %ld\n", peakBeforeKiB);
    return 0;
}
