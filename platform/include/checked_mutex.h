// The program's own locks, written so that the compiler checks the rules about
// them, in every layer (the platform's areas include this header, the folders
// above env/Mutex.h, which stands for it): a member says
// which lock guards it (GUARDED_BY), a function says which
// lock its caller holds (REQUIRES) or must not hold (EXCLUDES), and Clang's
// thread-safety analysis (-Wthread-safety, run by the tests) reports every
// access without the lock. Other compilers ignore the annotations.
//
// A function that must run under a lock the analysis cannot follow (a lock
// taken by a caller through a pointer it cannot see) opens with AssertHeld(),
// which stops the program when the calling thread does not hold the lock and
// tells the analysis that it does.
//
// Prefer Mutex and private "...Locked" helpers that REQUIRE it to a recursive
// lock; RecursiveMutex is for a lock whose holders nest by design.
//
// CondVar, the condition variable for Mutex, is in checked_condvar.h, so that
// a file that only locks does not read the standard library's clocks.
#pragma once

#include <atomic>
#include <mutex>
#include <pthread.h>

#if defined(__clang__)
#define LUM_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define LUM_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) LUM_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY LUM_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) LUM_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) LUM_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) LUM_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) LUM_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) LUM_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) LUM_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LUM_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) LUM_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) LUM_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) LUM_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) LUM_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS LUM_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace lum {

class CondVar;

// A plain (not re-entrant) lock that knows the thread holding it.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE()
    {
        m_mutex.lock();
        m_owner.store(pthread_self(), std::memory_order_relaxed);
    }
    bool TryLock() TRY_ACQUIRE(true)
    {
        if (!m_mutex.try_lock())
            return false;
        m_owner.store(pthread_self(), std::memory_order_relaxed);
        return true;
    }
    void Unlock() RELEASE()
    {
        m_owner.store(kNoOwner, std::memory_order_relaxed);
        m_mutex.unlock();
    }
    // True when the calling thread holds the lock. Only the holder stores its
    // own id, and it clears it before letting go, so no other thread can read
    // its own id here.
    bool IsHeld() const { return m_owner.load(std::memory_order_relaxed) == pthread_self(); }
    // Stops the program unless the calling thread holds the lock.
    void AssertHeld() const ASSERT_CAPABILITY(this);

    // For standard lock types (std::unique_lock, std::scoped_lock).
    void lock() ACQUIRE() { Lock(); }
    bool try_lock() TRY_ACQUIRE(true) { return TryLock(); }
    void unlock() RELEASE() { Unlock(); }

private:
    friend class CondVar;
    // A running thread's id is never 0 (it is the address of its control block).
    static constexpr pthread_t kNoOwner = 0;
    std::mutex m_mutex;
    std::atomic<pthread_t> m_owner { kNoOwner };
};

// A lock that its holder may take again; it is free once every Lock had its Unlock.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Lock() ACQUIRE()
    {
        m_mutex.lock();
        if (m_depth++ == 0)
            m_owner.store(pthread_self(), std::memory_order_relaxed);
    }
    bool TryLock() TRY_ACQUIRE(true)
    {
        if (!m_mutex.try_lock())
            return false;
        if (m_depth++ == 0)
            m_owner.store(pthread_self(), std::memory_order_relaxed);
        return true;
    }
    void Unlock() RELEASE()
    {
        if (--m_depth == 0)
            m_owner.store(kNoOwner, std::memory_order_relaxed);
        m_mutex.unlock();
    }
    bool IsHeld() const { return m_owner.load(std::memory_order_relaxed) == pthread_self(); }
    void AssertHeld() const ASSERT_CAPABILITY(this);

    void lock() ACQUIRE() { Lock(); }
    bool try_lock() TRY_ACQUIRE(true) { return TryLock(); }
    void unlock() RELEASE() { Unlock(); }

private:
    static constexpr pthread_t kNoOwner = 0;
    std::recursive_mutex m_mutex;
    std::atomic<pthread_t> m_owner { kNoOwner };
    int m_depth { 0 }; // touched only by the holder
};

// Holds a lock for its scope. Unlock and Lock let a scope leave the lock for a
// while (to wait or to call out); the destructor unlocks only a held lock.
template <class M> class SCOPED_CAPABILITY BasicLock {
public:
    explicit BasicLock(M& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~BasicLock() RELEASE()
    {
        if (m_locked)
            m_mutex.Unlock();
    }
    BasicLock(const BasicLock&) = delete;
    BasicLock& operator=(const BasicLock&) = delete;

    void Unlock() RELEASE()
    {
        m_locked = false;
        m_mutex.Unlock();
    }
    void Lock() ACQUIRE()
    {
        m_mutex.Lock();
        m_locked = true;
    }

private:
    M& m_mutex;
    bool m_locked { true };
};

using MutexLock = BasicLock<Mutex>;
using RecursiveMutexLock = BasicLock<RecursiveMutex>;

} // namespace lum
