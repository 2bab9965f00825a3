/*
 * Races 32 threads into the first call of an accessor built on VYSingleton. It checks that one
 * object is constructed, that the callback passed along runs once, and that no thread gets the
 * object before its constructor has ended. Constructor and callback count their runs in two
 * file-wide atomics, which the test reads after joining the threads.
 */
#include "Common/VYSingleton.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_constructions{0};
std::atomic<int> g_afterCreate{0};

class SlowService
{
public:
    static SlowService *instance()
    {
        return VYSingleton<SlowService>::instance([](SlowService *) { ++g_afterCreate; });
    }
    int value = 0;

private:
    // The constructor is private, so the template can build the object only as a friend.
    template <typename> friend class ::VYSingleton;
    SlowService()
    {
        ++g_constructions;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // others arrive meanwhile
        // Set after the sleep, so a thread handed the object too early would read 0 instead of 42.
        value = 42;
    }
};
}

class TstVYSingleton : public QObject
{
    Q_OBJECT

private slots:
    void racingThreadsShareOneFullyBuiltObject()
    {
        constexpr int kThreads = 32;
        std::atomic<bool> go{false};
        std::vector<SlowService *> seen(kThreads, nullptr);
        std::vector<int> values(kThreads, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Early threads wait here until all are started, so that the first calls fall
                // close together.
                while (!go.load())
                    std::this_thread::yield();
                seen[size_t(i)] = SlowService::instance();
                values[size_t(i)] = seen[size_t(i)]->value;
            });
        }
        go = true;
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(g_constructions.load(), 1);
        QCOMPARE(g_afterCreate.load(), 1);
        for (int i = 0; i < kThreads; ++i) {
            QCOMPARE(seen[size_t(i)], SlowService::instance());
            QCOMPARE(values[size_t(i)], 42);
        }
    }
};

QTEST_GUILESS_MAIN(TstVYSingleton)
#include "tst_vysingleton.moc"
