// Private to the platform layer: events, semaphores and mutexes. Each kind has
// a local implementation (state under WaitMutex()) and a named one shared with
// other processes (kernel/NamedObjects.h); the API functions see only these
// interfaces.
#pragma once

#include "kernel/Thread.h"

namespace lum::kernel {

class EventObject : public Waitable {
public:
    virtual bool Set() = 0;
    virtual bool Reset() = 0;
};

class SemaphoreObject : public Waitable {
public:
    // False with the last error set (ERROR_TOO_MANY_POSTS past the maximum).
    virtual bool Release(LONG count, LONG* previous) = 0;
};

class MutexObject : public Waitable {
public:
    // False with ERROR_NOT_OWNER unless the calling thread owns the mutex.
    virtual bool Release() = 0;
};

class LocalEvent final : public EventObject {
public:
    LocalEvent(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) { }
    AcquireResult TryAcquire() override;
    void UndoAcquire() override;
    bool Set() override;
    bool Reset() override;

private:
    const bool m_manualReset;
    bool m_signalled; // guarded by WaitMutex()
};

class LocalSemaphore final : public SemaphoreObject {
public:
    LocalSemaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) { }
    AcquireResult TryAcquire() override;
    void UndoAcquire() override;
    bool Release(LONG count, LONG* previous) override;

private:
    LONG m_count;          // guarded by WaitMutex()
    const LONG m_maximum;
};

class LocalMutex final : public MutexObject, public AbandonableMutex, public std::enable_shared_from_this<LocalMutex> {
public:
    AcquireResult TryAcquire() override;
    void UndoAcquire() override;
    bool Release() override;
    void OwnerEnded() override;

private:
    ThreadObject* m_owner { nullptr }; // guarded by WaitMutex(); valid while it owns (it clears itself when ending)
    DWORD m_recursion { 0 };           // guarded by WaitMutex()
    bool m_abandoned { false };        // guarded by WaitMutex(); the next acquirer is told
    bool m_undoRestoresAbandoned { false }; // guarded by WaitMutex()
};

} // namespace lum::kernel
