/*
 * Ends this process without teardown, and starts other programs as sessions of their own. A start
 * builds the argument array, describes the stream redirection for the child, spawns it, and leaves
 * a detached thread to collect its exit status.
 */
#include "Platform/VYPlatformProcess.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

void VYPlatformProcess::exitNow(int code)
{
    std::fflush(nullptr);
    ::_exit(code);
}

bool VYPlatformProcess::startDetached(const QString &program, const QStringList &arguments, qint64 *pid)
{
    if (program.isEmpty())
        return false;
    std::vector<QByteArray> texts;
    texts.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    // argv points into the byte arrays of texts, so texts must stay alive and unchanged until
    // posix_spawn has returned.
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // These opens take place in the child; the streams of this process are not touched.
    for (int stream = 0; stream <= 2; ++stream)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // The error comes back as the result, not through errno. The program is taken as a path and
    // PATH is not searched.
    const int result = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0)
        return false;
    if (pid)
        *pid = child;
    // A child that ends without being waited for stays a zombie as long as this process lives. The
    // thread captures only the pid, by value, so it depends on nothing of the caller's.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
