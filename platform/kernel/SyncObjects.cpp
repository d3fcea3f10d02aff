/*
 * Implements events, semaphores and mutexes that live in this process, and the Windows calls that
 * create, open and signal all three kinds. The state of a local object is guarded by WaitMutex():
 * TryAcquire and UndoAcquire expect the caller to hold it, while Set, Reset and Release take it
 * themselves. Whatever makes an object available to others also calls WakeWaitersLocked under that
 * same lock. The API functions turn a handle into the abstract object type, so they need not know
 * whether it is local or named; only creation chooses, by whether a name was given.
 */
#include "kernel/SyncObjects.h"

#include "kernel/NamedObjects.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <climits>

namespace lum::kernel {

AcquireResult LocalEvent::TryAcquire()
{
    if (!m_signalled)
        return AcquireResult::NotSignalled;
    // An auto-reset event is used up by the acquire that sees it, so one Set lets one waiter
    // through; a manual-reset event stays signalled until Reset.
    if (!m_manualReset)
        m_signalled = false;
    return AcquireResult::Acquired;
}

// Fits both kinds: TryAcquire succeeds only on a signalled event, so true is the state it found.
void LocalEvent::UndoAcquire() { m_signalled = true; }

bool LocalEvent::Set()
{
    lum::MutexLock guard(WaitMutex());
    m_signalled = true;
    WakeWaitersLocked(this);
    return true;
}

bool LocalEvent::Reset()
{
    lum::MutexLock guard(WaitMutex());
    m_signalled = false;
    return true;
}

AcquireResult LocalSemaphore::TryAcquire()
{
    if (m_count <= 0)
        return AcquireResult::NotSignalled;
    --m_count;
    return AcquireResult::Acquired;
}

void LocalSemaphore::UndoAcquire() { ++m_count; }

bool LocalSemaphore::Release(LONG count, LONG* previous)
{
    if (count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    lum::MutexLock guard(WaitMutex());
    // Compared by subtraction because m_count + count could overflow a LONG. With a maximum of 10
    // and a count of 8, releasing 3 fails since 3 > 2, and nothing is added.
    if (count > m_maximum - m_count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
    }
    if (previous)
        *previous = m_count;
    m_count += count;
    WakeWaitersLocked(this);
    return true;
}

AcquireResult LocalMutex::TryAcquire()
{
    ThreadObject* self = CurrentThreadObject().get();
    // The owner never waits for its own mutex; each further acquire needs a Release of its own.
    if (m_owner == self) {
        ++m_recursion;
        return AcquireResult::Acquired;
    }
    if (m_owner)
        return AcquireResult::NotSignalled;
    m_owner = self;
    m_recursion = 1;
    // weak_from_this is empty unless a shared_ptr owns the mutex, so a LocalMutex has to be
    // created through make_shared, as CreateMutexA does.
    self->AddOwnedMutex(weak_from_this());
    if (m_abandoned) {
        // Cleared here and put back by UndoAcquire: until a wait really takes
        // the mutex, the next one must still hear that it was abandoned.
        m_abandoned = false;
        m_undoRestoresAbandoned = true;
        return AcquireResult::Abandoned;
    }
    // Dropped so that undoing this acquire cannot bring back an abandonment an earlier wait has
    // already reported.
    m_undoRestoresAbandoned = false;
    return AcquireResult::Acquired;
}

void LocalMutex::UndoAcquire()
{
    // Undoing a nested acquire only lowers the count, say from 2 to 1, and the thread stays the
    // owner.
    if (--m_recursion > 0)
        return;
    m_owner->RemoveOwnedMutex(this);
    m_owner = nullptr;
    m_abandoned = m_undoRestoresAbandoned;
}

bool LocalMutex::Release()
{
    ThreadObject* self = CurrentThreadObject().get();
    lum::MutexLock guard(WaitMutex());
    if (m_owner != self) {
        SetLastError(ERROR_NOT_OWNER);
        return false;
    }
    // After three acquires the first two Releases leave 2 and 1; the third reaches 0, frees the
    // mutex and wakes waiters.
    if (--m_recursion == 0) {
        self->RemoveOwnedMutex(this);
        m_owner = nullptr;
        WakeWaitersLocked(this);
    }
    return true;
}

// Frees the mutex at whatever depth it was held, and the flag makes the next TryAcquire answer
// Abandoned. Unlike Release, it leaves the thread's list of owned mutexes alone.
void LocalMutex::OwnerEnded()
{
    m_owner = nullptr;
    m_recursion = 0;
    m_abandoned = true;
    WakeWaitersLocked(this);
}

namespace {

template <class T>
std::shared_ptr<T> ObjectFromHandle(HANDLE handle)
{
    auto object = LookupHandleAs<T>(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

HANDLE Publish(std::shared_ptr<KernelObject> object, DWORD lastError)
{
    HANDLE handle = NewHandle(std::move(object));
    // A success must overwrite the last error too, since callers of the Create functions read it
    // afterwards to learn whether the object already existed. On failure the error is left as it
    // is.
    if (handle)
        SetLastError(lastError);
    return handle;
}

bool HasName(LPCSTR name) { return name && *name; }

} // namespace
} // namespace lum::kernel

using namespace lum::kernel;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (HasName(name))
        return CreateNamedEvent(name, manualReset != FALSE, initialState != FALSE);
    return Publish(std::make_shared<LocalEvent>(manualReset != FALSE, initialState != FALSE), ERROR_SUCCESS);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamedObject(name, NamedKind::Event); }

BOOL SetEvent(HANDLE handle)
{
    auto event = ObjectFromHandle<EventObject>(handle);
    return event && event->Set() ? TRUE : FALSE;
}

BOOL ResetEvent(HANDLE handle)
{
    auto event = ObjectFromHandle<EventObject>(handle);
    return event && event->Reset() ? TRUE : FALSE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (HasName(name))
        return CreateNamedSemaphore(name, initialCount, maximumCount);
    return Publish(std::make_shared<LocalSemaphore>(initialCount, maximumCount), ERROR_SUCCESS);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) { return OpenNamedObject(name, NamedKind::Semaphore); }

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LPLONG previousCount)
{
    auto semaphore = ObjectFromHandle<SemaphoreObject>(handle);
    return semaphore && semaphore->Release(releaseCount, previousCount) ? TRUE : FALSE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    if (HasName(name))
        return CreateNamedMutex(name, initialOwner != FALSE);
    auto mutex = std::make_shared<LocalMutex>();
    if (initialOwner) {
        // No other thread can reach the new mutex yet, but TryAcquire requires this lock.
        lum::MutexLock guard(WaitMutex());
        mutex->TryAcquire();
    }
    return Publish(mutex, ERROR_SUCCESS);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamedObject(name, NamedKind::Mutex); }

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = ObjectFromHandle<MutexObject>(handle);
    return mutex && mutex->Release() ? TRUE : FALSE;
}

DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitOn, DWORD milliseconds, BOOL)
{
    auto object = LookupHandle(toSignal);
    bool signalled = false;
    if (auto event = std::dynamic_pointer_cast<EventObject>(object))
        signalled = event->Set();
    else if (auto mutex = std::dynamic_pointer_cast<MutexObject>(object))
        signalled = mutex->Release();
    else if (auto semaphore = std::dynamic_pointer_cast<SemaphoreObject>(object))
        signalled = semaphore->Release(1, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    // The wait starts only after a successful signal; a mutex the caller does not own, or a full
    // semaphore, ends here with the error its Release set.
    if (!signalled)
        return WAIT_FAILED;
    return WaitForSingleObject(toWaitOn, milliseconds);
}
