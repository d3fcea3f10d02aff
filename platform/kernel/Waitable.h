// Private to the platform layer: kernel objects a thread can wait on, and the
// one wait that WaitForSingleObject, WaitForMultipleObjects, SignalObjectAndWait
// and the window system's MsgWaitForMultipleObjects all go through.
//
// How a wait works
// - One process-wide lock, WaitMutex(), guards the signal state of every local
//   waitable (events, semaphores, mutexes, threads) and the list of waiting
//   threads. A wait takes it, asks each object TryAcquire() in index order and,
//   when the wait is not satisfied, sleeps on its own condition variable until
//   a waitable it waits on calls WakeWaiters/WakeWaitersLocked, or its time runs
//   out. Because the state only changes under the same lock, a wait for any
//   object picks the lowest signalled index, and a wait for all takes every
//   object or none (TryAcquire each, UndoAcquire what was taken when one fails).
// - Named objects live in memory shared with other processes; their state can
//   change without anyone in this process calling WakeWaiters. They answer
//   NeedsPolling(), and a wait that contains one looks again every few
//   milliseconds as well as on wake-ups.
//
// Making a waitable in another area (e.g. a thread's message queue)
// - Derive from Waitable, implement TryAcquire (and UndoAcquire when
//   TryAcquire consumes something).
// - Either keep the state under WaitMutex() (change it with the lock held, then
//   WakeWaitersLocked(this)), or keep it under your own lock L: TryAcquire then
//   takes L inside WaitMutex(), so after changing the state you must release L
//   before calling WakeWaiters(this). Never call WakeWaiters while holding a
//   lock that TryAcquire takes. No wake-up is lost: the waiter checks and goes
//   to sleep under WaitMutex(), and WakeWaiters needs WaitMutex() to run.
// - To wait on handles plus your own objects, resolve the handles with
//   ResolveWaitHandles, append your objects, and call WaitForWaitables; an
//   object at index i satisfies the wait with WAIT_OBJECT_0 + i.
#pragma once

#include "checked_mutex.h"
#include "kernel/KernelObject.h"

#include <memory>
#include <span>
#include <vector>

namespace lum::kernel {

// Guards the state of local waitables and the list of waiting threads.
lum::Mutex& WaitMutex();

enum class AcquireResult {
    NotSignalled,
    Acquired,
    // Acquired a mutex whose previous owner ended without releasing it.
    Abandoned,
};

class Waitable : public KernelObject {
public:
    // Called with WaitMutex() held, on the waiting thread. When a wait by the
    // calling thread would be satisfied now, takes what the wait consumes (an
    // auto-reset event's signal, one count of a semaphore, a mutex's ownership)
    // and answers Acquired or Abandoned; otherwise changes nothing.
    virtual AcquireResult TryAcquire() REQUIRES(WaitMutex()) = 0;
    // Called with WaitMutex() held, on the same thread, right after a
    // successful TryAcquire of the same wait: gives back what it took.
    virtual void UndoAcquire() REQUIRES(WaitMutex()) { }
    // True when the state may change in another process, so that nobody in
    // this process wakes the waiters: a wait on it polls.
    virtual bool NeedsPolling() const { return false; }
    // Called without WaitMutex(), on the waiting thread, after a wait that
    // this object satisfied has released the lock.
    virtual void AfterSatisfiedWait() { }
};

// Makes the threads waiting on `object` look at their objects again.
// WakeWaitersLocked: WaitMutex() held by the caller. WakeWaiters: takes it.
void WakeWaitersLocked(const Waitable* object) REQUIRES(WaitMutex());
void WakeWaiters(const Waitable* object) EXCLUDES(WaitMutex());

// The common wait over objects in priority order (index 0 first). Answers
// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the
// last error set. `milliseconds` may be INFINITE. With waitAll the result
// index is 0, or that of an abandoned mutex among the objects.
DWORD WaitForWaitables(std::span<Waitable* const> objects, bool waitAll, DWORD milliseconds);

// The waitables behind `count` handles (GetCurrentThread() included). Answers
// false with ERROR_INVALID_HANDLE when a handle is not open or not waitable.
bool ResolveWaitHandles(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<Waitable>>& out);

} // namespace lum::kernel
