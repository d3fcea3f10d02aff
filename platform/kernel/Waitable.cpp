/*
 * Turns handles into shared objects, then loops: try to take them, sleep, try again. The Win32
 * entry points check their arguments and keep the objects referenced, WaitForWaitables hands bare
 * pointers to WaitLocked, and AfterSatisfiedWait runs once that has let go of the lock. Sleepers
 * and wakers meet in one list of Waiter records; a wake-up only marks a record and notifies, and
 * the woken thread finds out for itself whether it can take anything.
 */
#include "kernel/Waitable.h"

#include "kernel/Thread.h"
#include "kernel_handles.h"
#include "kernel_sync.h"
#include "checked_condvar.h"

#include <algorithm>
#include <chrono>

namespace lum::kernel {
namespace {

// A thread in WaitForWaitables. Lives on the waiting thread's stack and is
// listed in State::waiters while the thread sleeps.
struct Waiter {
    lum::CondVar wake;
    std::span<Waitable* const> objects;
    bool woken GUARDED_BY(WaitMutex()) { false };
};

struct State {
    lum::Mutex lock;
    std::vector<Waiter*> waiters GUARDED_BY(WaitMutex());
};

State& Waits()
{
    static State* state = new State; // outlives every static destructor and detached thread
    return *state;
}

// How often a wait over objects shared with other processes looks again: soon at
// first, so that a briefly held named mutex costs little, then less often.
constexpr std::chrono::milliseconds kFirstPoll { 1 };
constexpr std::chrono::milliseconds kLongestPoll { 15 };

// One attempt, WaitMutex() held. Answers a WAIT_ result or WAIT_TIMEOUT when not satisfied.
DWORD TryWait(std::span<Waitable* const> objects, bool waitAll) REQUIRES(WaitMutex())
{
    if (!waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            switch (objects[i]->TryAcquire()) {
            case AcquireResult::Acquired: return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            case AcquireResult::Abandoned: return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
            case AcquireResult::NotSignalled: break;
            }
        }
        return WAIT_TIMEOUT;
    }
    DWORD result = WAIT_OBJECT_0;
    for (size_t i = 0; i < objects.size(); ++i) {
        AcquireResult acquired = objects[i]->TryAcquire();
        if (acquired == AcquireResult::NotSignalled) {
            // Undoes in reverse, leaving out the object that failed: with i = 2 it gives back 1,
            // then 0; with i = 0 nothing.
            for (size_t j = i; j-- > 0;)
                objects[j]->UndoAcquire();
            return WAIT_TIMEOUT;
        }
        // Keeps the first abandoned index: if objects 1 and 3 are both abandoned, the answer is
        // WAIT_ABANDONED_0 + 1.
        if (acquired == AcquireResult::Abandoned && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return result;
}

} // namespace

lum::Mutex& WaitMutex() { return Waits().lock; }

void WakeWaitersLocked(const Waitable* object)
{
    for (Waiter* waiter : Waits().waiters) {
        // Every waiter on the object is woken, even if only one can take it; the others fail
        // TryWait and sleep again. A record stays listed until its owner runs, so one already
        // marked is skipped.
        if (!waiter->woken && std::find(waiter->objects.begin(), waiter->objects.end(), object) != waiter->objects.end()) {
            waiter->woken = true;
            waiter->wake.NotifyOne();
        }
    }
}

void WakeWaiters(const Waitable* object)
{
    lum::MutexLock guard(WaitMutex());
    WakeWaitersLocked(object);
}

namespace {

DWORD WaitLocked(std::span<Waitable* const> objects, bool waitAll, DWORD milliseconds)
{
    using Clock = std::chrono::steady_clock;
    bool polls = std::any_of(objects.begin(), objects.end(), [](Waitable* object) { return object->NeedsPolling(); });
    // Fixed before the lock is taken, so time spent getting the lock counts against the timeout.
    Clock::time_point deadline = milliseconds == INFINITE ? Clock::time_point::max()
                                                          : Clock::now() + std::chrono::milliseconds(milliseconds);
    auto poll = kFirstPoll;

    lum::MutexLock lock(WaitMutex());
    Waiter self;
    self.objects = objects;
    for (;;) {
        DWORD result = TryWait(objects, waitAll);
        if (result != WAIT_TIMEOUT)
            return result;
        Clock::time_point now = Clock::now();
        // Checked after the attempt, so a timeout of 0 still tries once.
        if (now >= deadline)
            return WAIT_TIMEOUT;
        Clock::time_point until = deadline;
        if (polls) {
            // Successive sleeps last at most 1, 2, 4, 8, then 15 ms, cut short by the deadline. An
            // infinite wait that polls thus gets a finite `until`.
            until = std::min(deadline, now + poll);
            poll = std::min(kLongestPoll, poll * 2);
        }
        // A mark left from the previous round would skip the sleep and make this loop spin.
        self.woken = false;
        Waits().waiters.push_back(&self);
        if (until == Clock::time_point::max()) {
            while (!self.woken)
                self.wake.Wait(WaitMutex());
        } else {
            // Whether woken or out of time, the loop tries once more before it can answer
            // WAIT_TIMEOUT.
            while (!self.woken && self.wake.WaitUntil(WaitMutex(), until)) {
            }
        }
        // The record is on this stack, so it must be unlisted before the function can return; both
        // returns above happen while it is not listed.
        std::erase(Waits().waiters, &self);
    }
}

} // namespace

DWORD WaitForWaitables(std::span<Waitable* const> objects, bool waitAll, DWORD milliseconds)
{
    // One more than WaitForMultipleObjects accepts, leaving room for an object the caller appends
    // to a full set of handles.
    if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS + 1
        || std::find(objects.begin(), objects.end(), nullptr) != objects.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD result = WaitLocked(objects, waitAll, milliseconds);
    // Must come before the index arithmetic below: WAIT_TIMEOUT is greater than WAIT_ABANDONED_0
    // and would pass for an index.
    if (result == WAIT_TIMEOUT || result == WAIT_FAILED)
        return result;
    if (waitAll) {
        for (Waitable* object : objects)
            object->AfterSatisfiedWait();
    } else {
        objects[result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0]->AfterSatisfiedWait();
    }
    return result;
}

// Appends to `out`; on failure the objects resolved before the bad handle stay in it.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<Waitable>>& out)
{
    if (count > 0 && !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    out.reserve(out.size() + count);
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Waitable> object = handles[i] == kCurrentThreadPseudoHandle ? CurrentThreadWaitable()
                                                                                   : LookupHandleAs<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        out.push_back(std::move(object));
    }
    return true;
}

} // namespace lum::kernel

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    using namespace lum::kernel;
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive through the wait, even if another thread closes a
    // handle meanwhile; `raw` only borrows from them.
    std::vector<std::shared_ptr<Waitable>> objects;
    if (!ResolveWaitHandles(count, handles, objects))
        return WAIT_FAILED;
    // Compares the resolved objects, not the handle values, so two handles to one object are
    // refused too.
    if (waitAll) {
        // Windows refuses the same object twice in a wait for all.
        for (size_t i = 0; i < objects.size(); ++i)
            for (size_t j = i + 1; j < objects.size(); ++j)
                if (objects[i] == objects[j]) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
    }
    std::vector<Waitable*> raw;
    raw.reserve(objects.size());
    for (auto& object : objects)
        raw.push_back(object.get());
    return WaitForWaitables(raw, waitAll != FALSE, milliseconds);
}
