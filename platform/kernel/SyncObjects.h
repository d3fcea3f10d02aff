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
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override;
    void UndoAcquire() REQUIRES(WaitMutex()) override;
    bool Set() override;
    bool Reset() override;

private:
    const bool m_manualReset;
    bool m_signalled GUARDED_BY(WaitMutex());
};

class LocalSemaphore final : public SemaphoreObject {
public:
    LocalSemaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) { }
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override;
    void UndoAcquire() REQUIRES(WaitMutex()) override;
    bool Release(LONG count, LONG* previous) override;

private:
    LONG m_count GUARDED_BY(WaitMutex());
    const LONG m_maximum;
};

class LocalMutex final : public MutexObject, public AbandonableMutex, public std::enable_shared_from_this<LocalMutex> {
public:
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override;
    void UndoAcquire() REQUIRES(WaitMutex()) override;
    bool Release() override;
    void OwnerEnded() REQUIRES(WaitMutex()) override;

private:
    ThreadObject* m_owner GUARDED_BY(WaitMutex()) { nullptr }; // valid while it owns (it clears itself when ending)
    DWORD m_recursion GUARDED_BY(WaitMutex()) { 0 };
    bool m_abandoned GUARDED_BY(WaitMutex()) { false }; // the next acquirer is told
    bool m_undoRestoresAbandoned GUARDED_BY(WaitMutex()) { false };
};

} // namespace lum::kernel
