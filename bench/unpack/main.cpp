// Unpacks one animation archive with the launcher's own unpacking and nothing else, so
// that /usr/bin/time -v around it gives the unpacking's peak memory, and prints what
// the unpacking gave and the largest file it wrote:
//
//   vybench_unpack <archive> <frame folder> <frame count>
//   vybench_unpack baseline      (starts as the unpacking run does, unpacks nothing)
#include "Thread/VYAnimateBgUpdateThread.h"
#include "Update/VYAnimateBgArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "baseline")
        return 0;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <archive> <frame folder> <frame count> | baseline\n", argv[0]);
        return 2;
    }
    const QString archive = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    VYAnimateBgArchive::Limits limits;
    limits.maxArchiveBytes = VYAnimateBgUpdateThread::kMaxArchiveBytes;
    limits.maxEntryBytes = VYAnimateBgUpdateThread::kMaxEntryBytes;
    limits.maxTotalBytes = VYAnimateBgUpdateThread::kMaxTotalBytes;
    limits.frameCount = QByteArray(argv[3]).toLongLong();
    QDir().mkpath(folder);
    const VYAnimateBgArchive::Result result = VYAnimateBgArchive::unpack(archive, folder, limits);
    // Walked, not listed: a list of a large folder would weigh on the peak measured.
    qint64 largest = 0;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        it.next();
        largest = qMax(largest, it.fileInfo().size());
    }
    std::printf("whole %d written %d refused %d largest_file_bytes %lld problem %s\n", result.isWhole() ? 1 : 0,
                result.written, result.refused ? 1 : 0, static_cast<long long>(largest),
                result.problem.isEmpty() ? "-" : qUtf8Printable(result.problem));
    return 0;
}
