#include "kernel/NamedObjects.h"

#include "kernel/FileSpace.h"
#include "kernel/NamedFile.h"
#include "kernel/SyncObjects.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <cerrno>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::kernel {
namespace {

// The state every process maps. The locks are robust: a process that dies
// holding one hands the next taker EOWNERDEAD instead of a dead lock.
struct NamedSyncState {
    NamedHeader header;
    pthread_mutex_t lock;      // guards the fields below it
    pthread_mutex_t ownership; // mutex: held by the owning thread for as long as it owns the mutex
    uint32_t abandonedPending; // mutex: abandoned, and no taker has been told yet
    uint32_t manualReset;      // event
    uint32_t signalled;        // event
    int32_t count;             // semaphore
    int32_t maximum;           // semaphore
};

size_t StateSize()
{
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (sizeof(NamedSyncState) + page - 1) / page * page;
}

bool InitRobustMutex(pthread_mutex_t* mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int error = pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return error == 0;
}

// Holds the state lock; a holder that died mid-update left whole integers
// behind, so the state is used as it is.
class StateLock {
public:
    explicit StateLock(NamedSyncState* state) : m_state(state)
    {
        if (pthread_mutex_lock(&m_state->lock) == EOWNERDEAD)
            pthread_mutex_consistent(&m_state->lock);
    }
    ~StateLock() { pthread_mutex_unlock(&m_state->lock); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    NamedSyncState* m_state;
};

// The mapping and the flock that keeps the object in existence.
class NamedState {
public:
    NamedState(const NamedFile& file, NamedSyncState* state) : m_fd(file.fd), m_path(file.path), m_state(state) { }
    ~NamedState()
    {
        if (!m_keepMapped)
            munmap(m_state, StateSize());
        // The lock is let go explicitly: a mapping that stays keeps the open
        // file, and with it the lock, alive past close().
        CloseNamedFile(m_fd, m_path);
    }
    NamedSyncState* operator->() const { return m_state; }
    NamedSyncState* get() const { return m_state; }
    // The robust list of a thread of this process may still point into the
    // mapping: unmapping it would leave that list dangling.
    void KeepMapped() { m_keepMapped = true; }

private:
    int m_fd;
    std::string m_path;
    NamedSyncState* m_state;
    bool m_keepMapped { false };
};

class NamedMutex final : public MutexObject, public AbandonableMutex, public std::enable_shared_from_this<NamedMutex> {
public:
    NamedMutex(const NamedFile& file, NamedSyncState* state) : m_state(file, state) { }
    ~NamedMutex() override
    {
        if (m_owner || m_ownerEnded)
            m_state.KeepMapped();
    }
    bool NeedsPolling() const override { return true; }

    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override
    {
        ThreadObject* self = CurrentThreadObject().get();
        if (m_owner == self) {
            ++m_recursion;
            return AcquireResult::Acquired;
        }
        if (m_owner)
            return AcquireResult::NotSignalled;
        int error = pthread_mutex_trylock(&m_state->ownership);
        bool abandoned = false;
        if (error == EOWNERDEAD) {
            pthread_mutex_consistent(&m_state->ownership);
            abandoned = true;
        } else if (error != 0) {
            return AcquireResult::NotSignalled;
        }
        m_ownerEnded = false;
        {
            StateLock lock(m_state.get());
            if (m_state->abandonedPending) {
                m_state->abandonedPending = 0;
                abandoned = true;
            }
        }
        m_owner = self;
        m_recursion = 1;
        m_tookAbandoned = abandoned;
        self->AddOwnedMutex(weak_from_this());
        return abandoned ? AcquireResult::Abandoned : AcquireResult::Acquired;
    }

    void UndoAcquire() REQUIRES(WaitMutex()) override
    {
        if (--m_recursion > 0)
            return;
        if (m_tookAbandoned) {
            StateLock lock(m_state.get());
            m_state->abandonedPending = 1;
        }
        Disown();
    }

    bool Release() override
    {
        ThreadObject* self = CurrentThreadObject().get();
        lum::MutexLock guard(WaitMutex());
        if (m_owner != self) {
            SetLastError(ERROR_NOT_OWNER);
            return false;
        }
        if (--m_recursion == 0) {
            Disown();
            WakeWaitersLocked(this);
        }
        return true;
    }

    // The owning thread is ending; its robust list marks the lock when it is
    // gone, and the next taker hears of it then.
    void OwnerEnded() REQUIRES(WaitMutex()) override
    {
        m_owner = nullptr;
        m_recursion = 0;
        m_ownerEnded = true;
    }

private:
    void Disown() REQUIRES(WaitMutex())
    {
        m_owner->RemoveOwnedMutex(this);
        m_owner = nullptr;
        pthread_mutex_unlock(&m_state->ownership);
    }

    NamedState m_state;
    ThreadObject* m_owner GUARDED_BY(WaitMutex()) { nullptr };
    DWORD m_recursion GUARDED_BY(WaitMutex()) { 0 };
    bool m_tookAbandoned GUARDED_BY(WaitMutex()) { false };
    bool m_ownerEnded GUARDED_BY(WaitMutex()) { false };
};

class NamedEvent final : public EventObject {
public:
    NamedEvent(const NamedFile& file, NamedSyncState* state) : m_state(file, state) { }
    bool NeedsPolling() const override { return true; }

    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override
    {
        StateLock lock(m_state.get());
        if (!m_state->signalled)
            return AcquireResult::NotSignalled;
        if (!m_state->manualReset)
            m_state->signalled = 0;
        return AcquireResult::Acquired;
    }
    void UndoAcquire() REQUIRES(WaitMutex()) override
    {
        StateLock lock(m_state.get());
        m_state->signalled = 1;
    }
    bool Set() override
    {
        {
            StateLock lock(m_state.get());
            m_state->signalled = 1;
        }
        WakeWaiters(this);
        return true;
    }
    bool Reset() override
    {
        StateLock lock(m_state.get());
        m_state->signalled = 0;
        return true;
    }

private:
    NamedState m_state;
};

class NamedSemaphore final : public SemaphoreObject {
public:
    NamedSemaphore(const NamedFile& file, NamedSyncState* state) : m_state(file, state) { }
    bool NeedsPolling() const override { return true; }

    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override
    {
        StateLock lock(m_state.get());
        if (m_state->count <= 0)
            return AcquireResult::NotSignalled;
        --m_state->count;
        return AcquireResult::Acquired;
    }
    void UndoAcquire() REQUIRES(WaitMutex()) override
    {
        StateLock lock(m_state.get());
        ++m_state->count;
    }
    bool Release(LONG count, LONG* previous) override
    {
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        {
            StateLock lock(m_state.get());
            if (count > m_state->maximum - m_state->count) {
                SetLastError(ERROR_TOO_MANY_POSTS);
                return false;
            }
            if (previous)
                *previous = m_state->count;
            m_state->count += count;
        }
        WakeWaiters(this);
        return true;
    }

private:
    NamedState m_state;
};

std::shared_ptr<KernelObject> MakeObject(NamedKind kind, const NamedFile& file, NamedSyncState* state)
{
    switch (kind) {
    case NamedKind::Mutex: return std::make_shared<NamedMutex>(file, state);
    case NamedKind::Event: return std::make_shared<NamedEvent>(file, state);
    case NamedKind::Semaphore: return std::make_shared<NamedSemaphore>(file, state);
    default: return nullptr;
    }
}

bool IsKind(const std::shared_ptr<KernelObject>& object, NamedKind kind)
{
    switch (kind) {
    case NamedKind::Mutex: return std::dynamic_pointer_cast<NamedMutex>(object) != nullptr;
    case NamedKind::Event: return std::dynamic_pointer_cast<NamedEvent>(object) != nullptr;
    case NamedKind::Semaphore: return std::dynamic_pointer_cast<NamedSemaphore>(object) != nullptr;
    default: return false;
    }
}

// Opens or creates `name` as `kind`; fill() sets a new state's kind fields.
// `created` tells the caller whether the object is new.
HANDLE OpenOrCreate(const char* name, NamedKind kind, bool create, void (*fill)(NamedSyncState*, const void*),
                    const void* arguments, std::shared_ptr<KernelObject>* made = nullptr)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    lum::MutexLock registry(NamedRegistryMutex());
    if (auto existing = FindNamedObject(name)) {
        if (!IsKind(existing, kind)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        HANDLE handle = NewHandle(existing);
        if (handle)
            SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    }

    const size_t size = StateSize();
    NamedFile file;
    bool opened = OpenNamedFile(name, create, [&](int fd) {
        // Written through the mapping below: its blocks are had first, so
        // that a full runtime folder fails the creation instead of killing
        // the process.
        if (!ReserveFileSpace(fd, static_cast<off_t>(size))) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        auto* state = static_cast<NamedSyncState*>(memory);
        bool ready = InitRobustMutex(&state->lock) && InitRobustMutex(&state->ownership);
        state->header.kind = static_cast<uint32_t>(kind);
        fill(state, arguments);
        // Written last: a state without the magic is not one.
        __atomic_store_n(&state->header.magic, kNamedMagic, __ATOMIC_RELEASE);
        munmap(memory, size);
        if (!ready)
            SetLastError(ERROR_GEN_FAILURE);
        return ready;
    }, file);
    if (!opened)
        return nullptr;

    struct stat st;
    void* memory = MAP_FAILED;
    if (fstat(file.fd, &st) == 0 && static_cast<size_t>(st.st_size) >= size)
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    auto* state = static_cast<NamedSyncState*>(memory);
    if (memory == MAP_FAILED || __atomic_load_n(&state->header.magic, __ATOMIC_ACQUIRE) != kNamedMagic
        || state->header.kind != static_cast<uint32_t>(kind)) {
        // Another kind of object (a mapping) or not one of ours.
        if (memory != MAP_FAILED)
            munmap(memory, size);
        CloseNamedFile(file.fd, file.path);
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<KernelObject> object = MakeObject(kind, file, state);
    RememberNamedObject(name, object);
    if (made)
        *made = object;
    HANDLE handle = NewHandle(object);
    if (handle)
        SetLastError(file.created || !create ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

} // namespace

HANDLE CreateNamedMutex(const char* name, bool initialOwner)
{
    std::shared_ptr<KernelObject> made;
    HANDLE handle = OpenOrCreate(name, NamedKind::Mutex, true, [](NamedSyncState*, const void*) { }, nullptr, &made);
    // An existing mutex is not taken, whatever the caller asked.
    if (handle && made && initialOwner && GetLastError() == ERROR_SUCCESS) {
        lum::MutexLock guard(WaitMutex());
        std::static_pointer_cast<NamedMutex>(made)->TryAcquire();
        SetLastError(ERROR_SUCCESS);
    }
    return handle;
}

HANDLE CreateNamedEvent(const char* name, bool manualReset, bool signalled)
{
    struct Arguments {
        bool manualReset, signalled;
    } arguments { manualReset, signalled };
    return OpenOrCreate(name, NamedKind::Event, true, [](NamedSyncState* state, const void* raw) {
        auto* given = static_cast<const Arguments*>(raw);
        state->manualReset = given->manualReset;
        state->signalled = given->signalled;
    }, &arguments);
}

HANDLE CreateNamedSemaphore(const char* name, LONG initialCount, LONG maximumCount)
{
    struct Arguments {
        LONG count, maximum;
    } arguments { initialCount, maximumCount };
    return OpenOrCreate(name, NamedKind::Semaphore, true, [](NamedSyncState* state, const void* raw) {
        auto* given = static_cast<const Arguments*>(raw);
        state->count = given->count;
        state->maximum = given->maximum;
    }, &arguments);
}

HANDLE OpenNamedObject(const char* name, NamedKind kind)
{
    return OpenOrCreate(name, kind, false, [](NamedSyncState*, const void*) { }, nullptr);
}

} // namespace lum::kernel
