#pragma once

#include <QMutex>
#include <atomic>

// The lazily created, never destroyed process-wide instance shared by every service.
// A class makes its constructor private, befriends VYSingleton<Self> and forwards
// its static instance() to VYSingleton<Self>::instance().
//
// The first test runs without the lock (acquire); the pointer is published with
// release semantics after construction, under the class's own static mutex, so a
// second thread that asks while the object is being built waits for it.
template <typename T>
class VYSingleton
{
public:
    static T *instance()
    {
        return instance([](T *) {});
    }

    // afterCreate runs once, still under the class mutex, right after construction.
    template <typename AfterCreate>
    static T *instance(AfterCreate afterCreate)
    {
        T *object = s_instance.load(std::memory_order_acquire);
        if (object)
            return object;
        QMutexLocker locker(&s_mutex);
        object = s_instance.load(std::memory_order_relaxed);
        if (!object) {
            object = new T;
            afterCreate(object);
            s_instance.store(object, std::memory_order_release);
        }
        return object;
    }

private:
    static inline std::atomic<T *> s_instance{nullptr};
    static inline QBasicMutex s_mutex;
};
