/*
 * Implements the Windows thread calls, with sleeping, yielding and id queries, on POSIX threads.
 * CreateThread makes a ThreadObject and its handle, starts ThreadMain and waits until the new
 * thread has published its id. ThreadMain then holds until the suspend count is zero, runs the
 * start routine and calls Finish, which wakes the waiters; AfterSatisfiedWait joins the thread.
 * Threads started elsewhere get their object from CurrentThreadObject and finish through the
 * destructor of their thread_local slot. SetThreadPriority takes WaitMutex() while holding
 * m_startLock, so code that holds WaitMutex() must not take m_startLock.
 */
#include "kernel/Thread.h"

#include "kernel_handles.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace lum::kernel {
namespace {

// Live threads by id, for OpenThread.
struct ThreadRegistry {
    lum::Mutex lock;
    // Weak, so that the registry does not keep an object alive; OpenThread has to cope with an
    // entry that has expired.
    std::map<DWORD, std::weak_ptr<ThreadObject>> threads GUARDED_BY(lock);
};

ThreadRegistry& Threads()
{
    static ThreadRegistry* registry = new ThreadRegistry; // outlives static destructors and detached threads
    return *registry;
}

void Register(const std::shared_ptr<ThreadObject>& thread)
{
    lum::MutexLock guard(Threads().lock);
    Threads().threads[thread->m_tid] = thread;
}

void Unregister(const ThreadObject* thread)
{
    lum::MutexLock guard(Threads().lock);
    auto found = Threads().threads.find(thread->m_tid);
    // The system reuses thread ids, so the entry may by now belong to a newer thread. It goes only
    // if it has expired or still names this very object.
    if (found != Threads().threads.end() && (found->second.expired() || found->second.lock().get() == thread))
        Threads().threads.erase(found);
}

// Keeps the calling thread's object; for threads the layer did not start, its
// destruction at thread exit is what marks the thread ended.
struct CurrentThreadSlot {
    std::shared_ptr<ThreadObject> object;
    // True for an object made by CurrentThreadObject. ThreadMain leaves it false, because it calls
    // Finish itself with the real exit code.
    bool adopted { false };
    ~CurrentThreadSlot()
    {
        if (object && adopted)
            object->Finish(0);
    }
};
thread_local CurrentThreadSlot t_current;

// Thrown through the thread's own frames by ExitThread so that destructors run.
struct ThreadExitRequest {
    DWORD exitCode;
};

struct StartInfo {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE start { nullptr };
    LPVOID parameter { nullptr };
};

int NiceOffset(int priority)
{
    // Windows priorities rise with urgency while nice values fall, hence the reversed signs.
    // THREAD_PRIORITY_NORMAL takes the default, 0.
    switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -15;
    default: return 0;
    }
}

bool ValidPriority(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL: return true;
    default: return false;
    }
}

// The process's nice value when the layer first looked: thread priorities are
// relative to it, so a program started with `nice` keeps its threads' order.
int ProcessNice()
{
    static const int nice = [] {
        // getpriority may properly return -1, so only errno tells a failure from a value, and it
        // must be cleared first.
        errno = 0;
        int value = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno ? 0 : value;
    }();
    return nice;
}

void ApplyPriority(DWORD tid, int priority)
{
    // On Linux setpriority with a thread id changes that one thread. With a process nice of 5,
    // HIGHEST gives 5 - 10 = -5, and IDLE gives 5 + 19 = 24, clamped to 19.
    int nice = std::clamp(ProcessNice() + NiceOffset(priority), -20, 19);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && nice < ProcessNice()) {
        // Raising needs CAP_SYS_NICE; the thread keeps the process's priority.
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), ProcessNice());
    }
}

void* ThreadMain(void* raw)
{
    std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(raw));
    // A reference of its own, so that the object outlasts info, which is released before Finish.
    std::shared_ptr<ThreadObject> thread = info->thread;
    {
        // The id and the join handle are stored before m_tidKnown is set, as the creator goes on
        // once it sees that flag. The creator and a suspended thread share one condition variable,
        // so each waits in a loop on its own condition. Publishing the id before waiting lets
        // CreateThread return for a suspended thread too.
        lum::MutexLock lock(thread->m_startLock);
        thread->m_tid = static_cast<DWORD>(gettid());
        thread->SetJoinable(pthread_self());
        thread->m_tidKnown = true;
        thread->m_startChanged.NotifyAll();
        while (thread->m_suspendCount != 0)
            thread->m_startChanged.Wait(thread->m_startLock);
    }
    t_current.object = thread;
    DWORD exitCode = 0;
    try {
        exitCode = info->start(info->parameter);
    } catch (const ThreadExitRequest& request) {
        exitCode = request.exitCode;
    }
    info.reset();
    Unregister(thread.get());
    // Finish wakes the waiters while this thread still has its thread-local data to destroy; the
    // join in AfterSatisfiedWait covers that remainder.
    thread->Finish(exitCode);
    t_current.object.reset();
    return nullptr;
}

} // namespace

void ThreadObject::RemoveOwnedMutex(const AbandonableMutex* mutex)
{
    // Entries whose mutex is already gone are swept out in the same pass, so the list does not
    // collect dead references.
    std::erase_if(m_ownedMutexes, [&](const std::weak_ptr<AbandonableMutex>& owned) {
        auto locked = owned.lock();
        return !locked || locked.get() == mutex;
    });
}

void ThreadObject::Finish(DWORD exitCode)
{
    // The flag, the exit code and the hand-over of mutexes change under one lock, so a waiter
    // cannot see an ended thread with an old exit code. m_ended is set before the wake-up because
    // TryAcquire tests it. A second call returns early and leaves the first exit code in place.
    lum::MutexLock guard(WaitMutex());
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = exitCode;
    for (auto& owned : m_ownedMutexes)
        if (auto mutex = owned.lock())
            mutex->OwnerEnded();
    m_ownedMutexes.clear();
    WakeWaitersLocked(this);
}

void ThreadObject::SetJoinable(pthread_t thread)
{
    lum::MutexLock guard(m_joinLock);
    m_pthread = thread;
    m_joinable = true;
}

void ThreadObject::AfterSatisfiedWait()
{
    // The lock is held across the join, so a second waiter blocks here until the thread is gone
    // and then finds m_joinable false. A thread that waited on itself is turned away, since it
    // cannot join itself.
    lum::MutexLock guard(m_joinLock);
    if (!m_joinable || pthread_equal(m_pthread, pthread_self()))
        return;
    pthread_join(m_pthread, nullptr);
    m_joinable = false;
}

ThreadObject::~ThreadObject()
{
    // The last reference may be the thread's own, as it ends.
    if (m_joinable)
        pthread_detach(m_pthread);
}

std::shared_ptr<ThreadObject> CurrentThreadObject()
{
    // Adopts a thread that ThreadMain did not start. The slot holds the reference until thread
    // exit, when its destructor calls Finish(0).
    if (!t_current.object) {
        auto thread = std::make_shared<ThreadObject>();
        thread->m_tid = static_cast<DWORD>(gettid());
        {
            lum::MutexLock lock(thread->m_startLock); // nobody else has the object yet
            thread->m_tidKnown = true;
        }
        t_current.object = thread;
        t_current.adopted = true;
        Register(thread);
    }
    return t_current.object;
}

std::shared_ptr<Waitable> CurrentThreadWaitable() { return CurrentThreadObject(); }

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE handle)
{
    // The pseudo handle means whichever thread is calling, so it is resolved here and not looked
    // up.
    if (handle == kCurrentThreadPseudoHandle)
        return CurrentThreadObject();
    auto thread = LookupHandleAs<ThreadObject>(handle);
    if (!thread)
        SetLastError(ERROR_INVALID_HANDLE);
    return thread;
}

} // namespace lum::kernel

using namespace lum::kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    {
        lum::MutexLock lock(thread->m_startLock); // nobody else has the object yet
        thread->m_suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
        // A new thread inherits its creator's nice value; Windows starts it at normal.
        thread->m_priority = THREAD_PRIORITY_NORMAL;
    }
    // The handle comes before the thread, so that running out of handles cannot leave a thread
    // running that the caller knows nothing of.
    HANDLE handle = NewHandle(thread);
    if (!handle)
        return nullptr;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Zero keeps the default stack size; a request below PTHREAD_STACK_MIN is raised to it,
    // because pthread_attr_setstacksize refuses less.
    if (stackSize > 0)
        pthread_attr_setstacksize(&attributes, std::max<size_t>(stackSize, PTHREAD_STACK_MIN));
    // ThreadMain takes ownership of info once pthread_create succeeds; on failure it is still ours
    // to delete.
    auto* info = new StartInfo { thread, start, parameter };
    pthread_t id;
    int error = pthread_create(&id, &attributes, ThreadMain, info);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error code and does not set errno.
    if (error != 0) {
        delete info;
        CloseKernelHandle(handle);
        SetLastErrorFromErrno(error);
        return nullptr;
    }
    {
        // m_tid may be read only after this wait, because the new thread fills it in.
        lum::MutexLock lock(thread->m_startLock);
        while (!thread->m_tidKnown)
            thread->m_startChanged.Wait(thread->m_startLock);
    }
    Register(thread);
    ApplyPriority(thread->m_tid, THREAD_PRIORITY_NORMAL);
    if (threadId)
        *threadId = thread->m_tid;
    return handle;
}

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned initFlags, unsigned* threadId)
{
    // The run-time's start routine has the same shape as the kernel's.
    static_assert(sizeof(unsigned) == sizeof(DWORD));
    DWORD id = 0;
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize,
                                 start, argument, initFlags, &id);
    if (!handle) {
        // Callers of this function look at errno, so the last error is translated: a null start
        // routine gives EINVAL.
        errno = GetLastError() == ERROR_INVALID_PARAMETER ? EINVAL : EAGAIN;
        return 0;
    }
    if (threadId)
        *threadId = id;
    return reinterpret_cast<uintptr_t>(handle);
}

void ExitThread(DWORD exitCode)
{
    // The exception unwinds to the catch in ThreadMain, which passes the code to Finish. Frames in
    // between must let it through: a catch-all that does not rethrow would keep the thread
    // running.
    if (t_current.object && !t_current.adopted)
        throw ThreadExitRequest { exitCode };
    // A thread the layer did not start: end it the POSIX way; its object ends
    // with it (exit code 0 is all such a thread can report).
    pthread_exit(nullptr);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

HANDLE OpenThread(DWORD, BOOL, DWORD threadId)
{
    std::shared_ptr<ThreadObject> thread;
    {
        // The weak reference is turned into a strong one under the lock; the handle is made after
        // the lock is released. An unknown id and an expired entry both end as
        // ERROR_INVALID_PARAMETER.
        lum::MutexLock guard(Threads().lock);
        auto found = Threads().threads.find(threadId);
        if (found != Threads().threads.end())
            thread = found->second.lock();
    }
    if (!thread) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewHandle(thread);
}

DWORD ResumeThread(HANDLE handle)
{
    auto thread = ThreadFromHandle(handle);
    if (!thread)
        return static_cast<DWORD>(-1);
    lum::MutexLock lock(thread->m_startLock);
    // Answers the count from before the call. For a thread created suspended the first call
    // returns 1 and releases ThreadMain; a second returns 0 and changes nothing.
    DWORD previous = thread->m_suspendCount;
    if (previous > 0 && --thread->m_suspendCount == 0)
        thread->m_startChanged.NotifyAll();
    return previous;
}

BOOL SetThreadPriority(HANDLE handle, int priority)
{
    if (!ValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto thread = ThreadFromHandle(handle);
    if (!thread)
        return FALSE;
    lum::MutexLock lock(thread->m_startLock);
    thread->m_priority = priority;
    {
        // The id of an ended thread may already belong to another, so an ended thread gets its
        // priority recorded but no setpriority call.
        lum::MutexLock waits(WaitMutex());
        if (thread->Ended())
            return TRUE;
    }
    ApplyPriority(thread->m_tid, priority);
    return TRUE;
}

int GetThreadPriority(HANDLE handle)
{
    auto thread = ThreadFromHandle(handle);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    lum::MutexLock lock(thread->m_startLock);
    // The value last asked for, even if the system refused to raise the thread's nice value.
    return thread->m_priority;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode)
{
    auto thread = ThreadFromHandle(handle);
    if (!thread)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // ExitCode answers STILL_ACTIVE until Finish has run.
    lum::MutexLock guard(WaitMutex());
    *exitCode = thread->ExitCode();
    return TRUE;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

DWORD GetThreadId(HANDLE handle)
{
    auto thread = ThreadFromHandle(handle);
    return thread ? thread->m_tid : 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // pause returns after each handled signal, hence the loop.
    if (milliseconds == INFINITE) {
        for (;;)
            pause();
    }
    // 1500 ms becomes 1 s and 500000000 ns. When a signal interrupts nanosleep, it writes the time
    // left back into rest, so the loop sleeps just the remainder.
    timespec rest { static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L };
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) { }
}

BOOL SwitchToThread()
{
    sched_yield();
    // sched_yield does not tell whether another thread ran, so the answer is a fixed TRUE.
    return TRUE;
}

DWORD GetCurrentProcessorNumber()
{
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : static_cast<DWORD>(cpu);
}
