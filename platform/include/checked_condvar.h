// The condition variable for the program's own locks (checked_mutex.h), in
// every layer (the folders above include env/CondVar.h, which stands for it).
//
// CondVar is a condition variable for lum::Mutex: a waiter holds the lock,
// which is let go while it sleeps and held again when it wakes. Wake-ups may
// be spurious, so a waiter tests its condition in a loop, in the function that holds the lock,
// where the thread-safety analysis sees it:
//     while (m_queue.empty())
//         m_queued.Wait(m_lock);
#pragma once

#include "checked_mutex.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lum {

class CondVar {
public:
    void Wait(Mutex& mutex) REQUIRES(mutex)
    {
        std::unique_lock<std::mutex> lock(Release(mutex), std::adopt_lock);
        m_condition.wait(lock);
        lock.release();
        Reacquired(mutex);
    }
    // False when the deadline passed before a notification. A loop that waits
    // for its condition keeps one deadline across wake-ups.
    bool WaitUntil(Mutex& mutex, std::chrono::steady_clock::time_point deadline) REQUIRES(mutex)
    {
        std::unique_lock<std::mutex> lock(Release(mutex), std::adopt_lock);
        const bool notified = m_condition.wait_until(lock, deadline) == std::cv_status::no_timeout;
        lock.release();
        Reacquired(mutex);
        return notified;
    }
    void NotifyOne() { m_condition.notify_one(); }
    void NotifyAll() { m_condition.notify_all(); }

private:
    // The waiter stops being the holder while it sleeps.
    static std::mutex& Release(Mutex& mutex)
    {
        mutex.m_owner.store(Mutex::kNoOwner, std::memory_order_relaxed);
        return mutex.m_mutex;
    }
    static void Reacquired(Mutex& mutex) { mutex.m_owner.store(pthread_self(), std::memory_order_relaxed); }

    std::condition_variable m_condition;
};

} // namespace lum
