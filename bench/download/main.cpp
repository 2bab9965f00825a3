// Downloads one address into one file with VYClientDownload and prints how fast.
// Usage: vybench_download <url> <target> [start] [end]
// Prints "bytes=<n> seconds=<s> mib_per_s=<r> peak_rss_kib=<k>"; exit code 0 when the
// transfer finished normally.
#include "Network/VYClientDownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {
// The kernel's VmHWM line looks like "VmHWM:    51200 kB": dropping the six-character label,
// trimming the padding and taking the first word gives 51200. Returns -1 if the status file cannot
// be opened or holds no such line.
long peakRssKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <url> <target> [start] [end]\n", argv[0]);
        return 2;
    }
    // value() yields an empty string for an argument that was not given, and that converts to 0,
    // so leaving out start and end passes 0 for both.
    const qint64 start = args.value(3).toLongLong();
    const qint64 end = args.value(4).toLongLong();

    VYClientDownload client(args.at(1));
    qint64 received = 0;
    // Stays 1 unless vyFinished arrives with a vyCode of 0; the error handler therefore only has
    // to print and quit.
    int exitCode = 1;
    QObject::connect(&client, &VYClientDownload::vyProgress, [&received](qlonglong size) { received += size; });
    QObject::connect(&client, &VYClientDownload::vyFinished, [&exitCode](int code, int vyCode) {
        if (vyCode != 0)
            std::fprintf(stderr, "finished late: %d %d\n", code, vyCode);
        exitCode = vyCode == 0 ? 0 : 1;
        QCoreApplication::quit();
    });
    QObject::connect(&client, &VYClientDownload::vyError, [](int code, const QString &text) {
        std::fprintf(stderr, "error: %d %s\n", code, qUtf8Printable(text));
        QCoreApplication::quit();
    });

    // Started before download() so that the time spent setting up the transfer counts too.
    QElapsedTimer clock;
    clock.start();
    const int started = client.download(start, args.at(2), end);
    if (started != 0) {
        std::fprintf(stderr, "download returned %d\n", started);
        return 1;
    }
    app.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // For example, 52428800 bytes in 2 s are 50 MiB, printed as 25.0.
    std::printf("bytes=%lld seconds=%.3f mib_per_s=%.1f peak_rss_kib=%ld\n", static_cast<long long>(received), seconds,
                received / 1048576.0 / seconds, peakRssKib());
    return exitCode;
}
