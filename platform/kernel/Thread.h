// Private to the platform layer: the kernel object of a thread.
//
// Every thread that touches the layer's threads or mutexes has one: threads
// started with CreateThread get theirs at creation, other threads (the main
// thread, Qt's threads) on first use. The object is signalled when the thread
// ends, and ending hands the mutexes the thread still owns to their next waiter
// as abandoned.
//
// A wait on a started thread returns only once the thread is gone, its
// thread-local data destroyed too (a library's per-thread clean-up still
// running after its waiter went on could outlive the library at exit). Threads
// nobody waited for are detached when their object goes.
#pragma once

#include "checked_condvar.h"
#include "kernel/Waitable.h"
#include "kernel_sync.h"

#include <memory>
#include <pthread.h>
#include <vector>

namespace lum::kernel {

// Implemented by the local and named mutexes: the owning thread ended.
class AbandonableMutex {
public:
    virtual ~AbandonableMutex() = default;
    virtual void OwnerEnded() REQUIRES(WaitMutex()) = 0;
};

class ThreadObject : public Waitable {
public:
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override { return m_ended ? AcquireResult::Acquired : AcquireResult::NotSignalled; }

    DWORD Id() const { return m_tid; }

    bool Ended() const REQUIRES(WaitMutex()) { return m_ended; }
    DWORD ExitCode() const REQUIRES(WaitMutex()) { return m_ended ? m_exitCode : STILL_ACTIVE; }
    // Called by a mutex that the thread now owns / no longer owns.
    void AddOwnedMutex(std::weak_ptr<AbandonableMutex> mutex) REQUIRES(WaitMutex())
    {
        m_ownedMutexes.push_back(std::move(mutex));
    }
    void RemoveOwnedMutex(const AbandonableMutex* mutex) REQUIRES(WaitMutex());

    // Marks the thread ended: stores the exit code, abandons its mutexes and
    // wakes its waiters. Takes WaitMutex().
    void Finish(DWORD exitCode);

    // Joins the ended thread once; waiters after the first return at once.
    void AfterSatisfiedWait() override;
    // The started thread's own, at its start, before its creator goes on.
    void SetJoinable(pthread_t thread);
    ~ThreadObject() override;

    DWORD m_tid { 0 }; // set before the object is published, then constant
    int m_priority GUARDED_BY(m_startLock) { 0 }; // THREAD_PRIORITY_*

    // Start-up hand-shake between CreateThread and the new thread.
    lum::Mutex m_startLock;
    lum::CondVar m_startChanged;
    DWORD m_suspendCount GUARDED_BY(m_startLock) { 0 };
    bool m_tidKnown GUARDED_BY(m_startLock) { false };

private:
    bool m_ended GUARDED_BY(WaitMutex()) { false };
    DWORD m_exitCode GUARDED_BY(WaitMutex()) { 0 };
    std::vector<std::weak_ptr<AbandonableMutex>> m_ownedMutexes GUARDED_BY(WaitMutex());
    lum::Mutex m_joinLock;
    pthread_t m_pthread GUARDED_BY(m_joinLock) {};
    bool m_joinable GUARDED_BY(m_joinLock) { false };
};

// The calling thread's object (made on first use for threads the layer did not start).
std::shared_ptr<ThreadObject> CurrentThreadObject();
std::shared_ptr<Waitable> CurrentThreadWaitable();

// Answers the object behind a thread handle (GetCurrentThread() included), or
// null with ERROR_INVALID_HANDLE.
std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE thread);

} // namespace lum::kernel
