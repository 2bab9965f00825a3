// Stand-in for the companion that never reads its queue nor answers a heartbeat.
// It notes each start ("<pid> <argument>") in starts.txt beside itself and ends on
// its own after a minute, so nothing outlives a failed test for long.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char *argv[])
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return 1;
    std::string folder(self, size_t(length));
    folder.erase(folder.rfind('/'));
    {
        std::ofstream starts(folder + "/starts.txt", std::ios::app);
        starts << getpid() << ' ' << (argc > 1 ? argv[1] : "") << '\n';
    }
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
