// The program's own locks: who holds them, re-entry, waits, and the stop of a
// function that needs a lock its caller does not hold.
#include "env/CondVar.h"
#include "env/Mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Asks from a second thread whether it holds the lock. The join comes before the read, so the
// answer is settled, and held starts out true so that a thread that stored nothing would fail the
// callers' EXPECT_FALSE.
template <class M> bool HeldElsewhere(M& mutex)
{
    bool held = true;
    std::thread([&] { held = mutex.IsHeld(); }).join();
    return held;
}

// The try has to come from another thread, because a recursive mutex would let its own holder in
// again. The thread that took the lock gives it back, so the probe leaves the mutex free.
template <class M> bool TakenElsewhere(M& mutex)
{
    bool taken = false;
    std::thread([&] {
        if (mutex.TryLock()) {
            taken = true;
            mutex.Unlock();
        }
    }).join();
    return taken;
}

// Takes the lock again inside the caller's hold: re-entry is beyond the analysis.
bool HeldInside(lum::RecursiveMutex& mutex) NO_THREAD_SAFETY_ANALYSIS
{
    lum::RecursiveMutexLock inner(mutex);
    // The answer is worked out before inner lets go, so it is given with two holds in place; only
    // the caller's hold is left after the return.
    return mutex.IsHeld();
}

TEST(Mutex, KnowsItsHolder)
{
    lum::Mutex mutex;
    EXPECT_FALSE(mutex.IsHeld());
    {
        lum::MutexLock lock(mutex);
        EXPECT_TRUE(mutex.IsHeld());
        EXPECT_FALSE(HeldElsewhere(mutex)) << "only the holding thread holds it";
        EXPECT_FALSE(TakenElsewhere(mutex));
        lock.Unlock();
        EXPECT_FALSE(mutex.IsHeld()) << "a scope may let go for a while";
        EXPECT_TRUE(TakenElsewhere(mutex));
        lock.Lock();
        EXPECT_TRUE(mutex.IsHeld());
    }
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_TRUE(TakenElsewhere(mutex));
}

TEST(Mutex, ARecursiveOneIsFreeAfterTheLastUnlock)
{
    lum::RecursiveMutex mutex;
    {
        lum::RecursiveMutexLock outer(mutex);
        EXPECT_TRUE(HeldInside(mutex));
        EXPECT_TRUE(mutex.IsHeld()) << "the outer hold goes on";
        EXPECT_FALSE(HeldElsewhere(mutex));
        EXPECT_FALSE(TakenElsewhere(mutex));
    }
    EXPECT_FALSE(mutex.IsHeld());
    EXPECT_TRUE(TakenElsewhere(mutex));
}

TEST(MutexDeathTest, AssertHeldStopsAThreadWithoutTheLock)
{
    // In this style the child process runs the test anew up to the death statement instead of
    // going on from a bare fork, which suits a test that starts threads itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    lum::Mutex mutex;
    {
        lum::MutexLock lock(mutex);
        mutex.AssertHeld();
    }
    EXPECT_DEATH(mutex.AssertHeld(), "is not held");
    lum::RecursiveMutex recursive;
    EXPECT_DEATH(recursive.AssertHeld(), "is not held");
    mutex.Lock();
    // Only the child process dies here, so the parent still has its lock and must unlock it below.
    EXPECT_DEATH(std::thread([&] { mutex.AssertHeld(); }).join(), "is not held")
        << "another thread's hold does not count";
    mutex.Unlock();
}

TEST(CondVar, AWaiterLetsGoOfTheLockWhileItSleeps)
{
    lum::Mutex mutex;
    lum::CondVar changed;
    int value = 0;
    lum::MutexLock lock(mutex);
    EXPECT_FALSE(changed.WaitUntil(mutex, std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
    EXPECT_TRUE(mutex.IsHeld()) << "held again after the time ran out";

    // The writer starts while this thread has the lock, so value cannot change before the loop
    // below first looks at it. Wait must release the mutex, or the writer would block for ever and
    // so would this test.
    std::thread writer([&] {
        lum::MutexLock inner(mutex);
        value = 1;
        changed.NotifyAll();
    });
    while (value == 0)
        changed.Wait(mutex);
    EXPECT_TRUE(mutex.IsHeld());
    EXPECT_FALSE(HeldElsewhere(mutex));
    lock.Unlock();
    writer.join();
}

} // namespace
