/*
 * Tests threads, thread-local slots and the waitable objects of kernel.h by driving them from real
 * threads. A typical case creates an object, starts a thread that gets a pointer to data on the
 * test's stack, waits for that thread's handle and only then reads what it left behind. Results
 * come back through that shared data or as the thread's exit code. Waits of zero milliseconds
 * serve as probes of an object's state, but a successful probe also takes an auto-reset event, a
 * semaphore count or a mutex, so the order of the checks matters.
 */
#include "kernel.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Generous: the machine may be loaded.
constexpr DWORD kThreadWait = 20000;

// Closes a handle at the end of the scope; null is skipped, so a failed create needs no special
// case. The implicit conversions let it be initialised from a create call and passed where a
// HANDLE is expected. It must not be copied, since both copies would close the same handle.
struct ThreadHandleOwner {
    HANDLE h { nullptr };
    ThreadHandleOwner(HANDLE handle) : h(handle) { }
    ~ThreadHandleOwner()
    {
        if (h)
            CloseHandle(h);
    }
    operator HANDLE() const { return h; }
};

// Hands the parameter back as the exit code, cut to 32 bits, so a test can check that both travel
// through intact.
DWORD ReturnParameter(LPVOID parameter) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter)); }

// Records through a caller's flag that its destructor ran.
struct Marker {
    bool* destroyed;
    ~Marker() { *destroyed = true; }
};

// Ends the thread from inside a function that still has a live local. ExitThread does not return,
// so no return statement follows, and the flag is set only if the stack is unwound on the way out.
DWORD ExitEarly(LPVOID parameter)
{
    Marker marker { static_cast<bool*>(parameter) };
    ExitThread(7);
}

// Stores the id as the thread itself sees it, to be compared with the one the creator was given.
unsigned RuntimeStart(void* parameter)
{
    *static_cast<DWORD*>(parameter) = GetCurrentThreadId();
    return 99;
}

} // namespace

TEST(KernelThreads, SuspendedStartExitCodeAndWaitableHandle)
{
    DWORD id = 0;
    // Starting suspended makes the checks before ResumeThread independent of timing: the thread
    // cannot end before they run.
    ThreadHandleOwner thread = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t { 42 }), CREATE_SUSPENDED, &id);
    ASSERT_NE(thread.h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), id);

    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT) << "a suspended thread has not run";

    // ResumeThread returns the suspend count from before the call: 1 for the suspended thread
    // here, and 0 further down once it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    ASSERT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Waiting on a thread does not use up its signal, unlike an auto-reset event.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << "an ended thread stays signalled";
    EXPECT_EQ(ResumeThread(thread), 0u);
}

TEST(KernelThreads, ExitThreadRunsDestructorsAndRuntimeStartGivesId)
{
    bool destroyed = false;
    ThreadHandleOwner early = CreateThread(nullptr, 0, ExitEarly, &destroyed, 0, nullptr);
    // The thread writes to a local of this test, so the flag may be read only after this wait.
    ASSERT_EQ(WaitForSingleObject(early, kThreadWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(early, &code);
    EXPECT_EQ(code, 7u);
    EXPECT_TRUE(destroyed);

    DWORD seen = 0;
    unsigned id = 0;
    // _beginthreadex returns an integer rather than a HANDLE, hence the cast; the handle is closed
    // like any other.
    ThreadHandleOwner runtime = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RuntimeStart, &seen, 0, &id));
    ASSERT_NE(runtime.h, nullptr);
    ASSERT_EQ(WaitForSingleObject(runtime, kThreadWait), WAIT_OBJECT_0);
    GetExitCodeThread(runtime, &code);
    EXPECT_EQ(code, 99u);
    EXPECT_EQ(seen, id);
}

TEST(KernelThreads, PrioritiesAreRecordedAndBadValuesRefused)
{
    DWORD id = 0;
    // The thread stays suspended, and therefore alive, while its priorities are changed and read
    // back.
    ThreadHandleOwner thread = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, &id);
    errno = 0;
    // The expected values are relative to the nice value the test process itself was started with.
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    struct Case {
        int priority;
        int niceOffset;
    };
    for (const Case& c : { Case { THREAD_PRIORITY_IDLE, 19 }, Case { THREAD_PRIORITY_BELOW_NORMAL, 5 },
                           Case { THREAD_PRIORITY_NORMAL, 0 }, Case { THREAD_PRIORITY_ABOVE_NORMAL, -5 } }) {
        EXPECT_TRUE(SetThreadPriority(thread, c.priority)) << c.priority << ": raising without privilege still succeeds";
        EXPECT_EQ(GetThreadPriority(thread), c.priority);
        // With a process nice of 0, below normal gives 5. With 10, idle would give 29 and is
        // clamped to 19, the weakest value Linux has.
        int expected = std::clamp(processNice + c.niceOffset, -20, 19);
        // The id doubles as the Linux thread id, so this reads the nice value of that one thread.
        int actual = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
        // Lowering a priority needs no privilege and must take effect exactly. Raising it may be
        // denied, in which case the nice value stays at the process's while GetThreadPriority
        // still reports the requested one.
        if (c.niceOffset >= 0)
            EXPECT_EQ(actual, expected) << c.priority;
        else
            EXPECT_TRUE(actual == expected || actual == processNice) << c.priority << ": raised, or left at the process's";
    }

    // A second, separate handle to the same thread, which its owner closes on its own.
    ThreadHandleOwner opened = OpenThread(SYNCHRONIZE, FALSE, id);
    ASSERT_NE(opened.h, nullptr) << "a running thread can be opened by its id";
    EXPECT_EQ(GetThreadId(opened), id);
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(opened, kThreadWait), WAIT_OBJECT_0) << "the opened handle is signalled at the end too";
    // The two handles above are still open here, so it is the end of the thread that makes its id
    // unusable, not the closing of handles.
    EXPECT_EQ(OpenThread(SYNCHRONIZE, FALSE, id), nullptr) << "an ended thread cannot be opened";
}

TEST(KernelThreads, ProcessorNumberIsWhereTheThreadRuns)
{
    cpu_set_t allowed;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
    // Pinned to each allowed processor in turn (at most a few), the thread finds itself there.
    int tried = 0;
    // Stops after three processors to keep the test short on large machines.
    for (int cpu = 0; cpu < CPU_SETSIZE && tried < 3; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        EXPECT_EQ(GetCurrentProcessorNumber(), static_cast<DWORD>(cpu));
        ++tried;
    }
    // The test runs on the main test thread, so the mask must be widened again for the tests that
    // follow.
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed), 0);
    // Fails if the loop found no processor to pin to and so checked nothing.
    EXPECT_GT(tried, 0);
}

TEST(KernelThreads, TlsValuesArePerThreadAndClearedByFree)
{
    DWORD index = TlsAlloc();
    ASSERT_NE(index, TLS_OUT_OF_INDEXES);
    int mine = 0;
    ASSERT_TRUE(TlsSetValue(index, &mine));

    // seenBefore starts as a non-null dummy, so a null found later proves that the thread really
    // read an empty slot.
    struct Probe {
        DWORD index;
        void* seenBefore { reinterpret_cast<void*>(1) };
        void* seenAfter { nullptr };
    } probe { index };
    // The new thread must see null although the creator has already stored a value under the same
    // index, and its own store must leave the creator's value alone.
    ThreadHandleOwner thread = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* seen = static_cast<Probe*>(p);
        seen->seenBefore = TlsGetValue(seen->index);
        TlsSetValue(seen->index, p);
        seen->seenAfter = TlsGetValue(seen->index);
        return 0;
    }, &probe, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, kThreadWait), WAIT_OBJECT_0);
    EXPECT_EQ(probe.seenBefore, nullptr);
    EXPECT_EQ(probe.seenAfter, &probe);
    EXPECT_EQ(TlsGetValue(index), &mine);

    ASSERT_TRUE(TlsFree(index));
    EXPECT_EQ(TlsGetValue(index), nullptr);
    // Null alone is ambiguous: after TlsFree it comes with ERROR_INVALID_PARAMETER, while an
    // allocated but empty slot gives null with ERROR_SUCCESS, as checked below.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, index);
    EXPECT_EQ(TlsGetValue(again), nullptr) << "a reused index starts empty";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    TlsFree(again);
}

TEST(KernelSync, CriticalSectionIsReentrantAndExcludesOtherThreads)
{
    // Static, so that the thread lambda, which must be captureless to serve as a start routine,
    // can reach it.
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    ASSERT_TRUE(TryEnterCriticalSection(&section)) << "the owner enters again";

    // Tries to enter from a fresh thread and returns 1 if it got in, 0 if not. A 2 would mean that
    // no exit code was fetched.
    auto otherTries = [] {
        ThreadHandleOwner thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
            if (!TryEnterCriticalSection(&section))
                return 0;
            LeaveCriticalSection(&section);
            return 1;
        }, nullptr, 0, nullptr);
        WaitForSingleObject(thread, kThreadWait);
        DWORD entered = 2;
        GetExitCodeThread(thread, &entered);
        return entered;
    };
    // The section was entered twice, so this first leave still keeps other threads out; only the
    // second lets them in.
    LeaveCriticalSection(&section);
    EXPECT_EQ(otherTries(), 0u) << "still held once";
    LeaveCriticalSection(&section);
    EXPECT_EQ(otherTries(), 1u);
    DeleteCriticalSection(&section);
}

TEST(KernelSync, WaitAnyPicksLowestSignalledIndex)
{
    ThreadHandleOwner events[3] = { CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr),
                         CreateEvent(nullptr, TRUE, FALSE, nullptr) };
    HANDLE handles[3] = { events[0], events[1], events[2] };
    struct Case {
        std::vector<int> signalled;
        DWORD expected;
    };
    // The case { 2, 0 } sets the higher event first and still expects index 0: position in the
    // array decides, not the order of signalling.
    for (const Case& c : { Case { {}, WAIT_TIMEOUT }, Case { { 2 }, WAIT_OBJECT_0 + 2 },
                           Case { { 1, 2 }, WAIT_OBJECT_0 + 1 }, Case { { 0, 1, 2 }, WAIT_OBJECT_0 },
                           Case { { 2, 0 }, WAIT_OBJECT_0 } }) {
        // Manual-reset events keep their state after a wait, so each case has to clear what the
        // previous one set.
        for (HANDLE h : handles)
            ResetEvent(h);
        for (int i : c.signalled)
            SetEvent(handles[i]);
        EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), c.expected) << "signalled: " << c.signalled.size();
    }
}

TEST(KernelSync, WaitAllTakesEverythingOrNothing)
{
    // Two of the three objects start out available and only the gate is closed, so a wait for all
    // must time out without taking the other two.
    ThreadHandleOwner autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    ThreadHandleOwner semaphore = CreateSemaphore(nullptr, 1, 5, nullptr);
    ThreadHandleOwner gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE all[3] = { autoEvent, semaphore, gate };

    EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 30), WAIT_TIMEOUT);
    // This check itself takes the event, which is why it is set again right after.
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0) << "a failed wait-all consumes nothing";
    SetEvent(autoEvent);
    LONG previous = -1;
    // The previous count of 1 shows that nothing was taken. The release raises it to 2, and the
    // wait below brings it back to 1 for the second half.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1) << "a failed wait-all took no count";
    WaitForSingleObject(semaphore, 0);

    // The last object becomes signalled while another thread waits for all.
    struct Shared {
        HANDLE* all;
        DWORD result { 0 };
    } shared { all };
    ThreadHandleOwner waiter = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        auto* given = static_cast<Shared*>(p);
        given->result = WaitForMultipleObjects(3, given->all, TRUE, kThreadWait);
        return 0;
    }, &shared, 0, nullptr);
    // Works whether or not the waiter has started waiting yet, since the gate stays open once set.
    SetEvent(gate);
    ASSERT_EQ(WaitForSingleObject(waiter, kThreadWait), WAIT_OBJECT_0);
    EXPECT_EQ(shared.result, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT) << "the auto-reset event was taken";
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT) << "the semaphore count was taken";
    EXPECT_EQ(WaitForSingleObject(gate, 0), WAIT_OBJECT_0) << "a manual-reset event stays set";
}

TEST(KernelSync, WaitErrors)
{
    ThreadHandleOwner event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE twice[2] = { event, event };
    // The same handle twice is refused only when waiting for all; waiting for any accepts it and
    // returns the first index.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);

    HANDLE bogus = reinterpret_cast<HANDLE>(uintptr_t { 0x7ffc });
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
}

TEST(KernelSync, AutoResetEventReleasesOneWaiterPerSet)
{
    ThreadHandleOwner event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Counts the wake-ups, so the test can wait for the first one without knowing which thread it
    // was.
    ThreadHandleOwner woke = CreateSemaphore(nullptr, 0, 10, nullptr);
    struct Shared {
        HANDLE event, woke;
    } shared { event, woke };
    auto body = [](LPVOID p) -> DWORD {
        auto* given = static_cast<Shared*>(p);
        if (WaitForSingleObject(given->event, kThreadWait) != WAIT_OBJECT_0)
            return 1;
        ReleaseSemaphore(given->woke, 1, nullptr);
        return 0;
    };
    ThreadHandleOwner a = CreateThread(nullptr, 0, body, &shared, 0, nullptr);
    ThreadHandleOwner b = CreateThread(nullptr, 0, body, &shared, 0, nullptr);

    // If neither thread is waiting yet, the event stays set until the first one arrives, so no
    // start-up delay is needed.
    SetEvent(event);
    ASSERT_EQ(WaitForSingleObject(woke, kThreadWait), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the one wake-up consumed the signal";
    HANDLE threads[2] = { a, b };
    // Waiting for both handles times out while either thread is still blocked, whichever of them
    // was woken.
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, 0), WAIT_TIMEOUT) << "the other waiter still waits";

    SetEvent(event);
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, kThreadWait), WAIT_OBJECT_0);
    for (HANDLE t : threads) {
        // Starts at a value the body never returns, so a failed fetch is not mistaken for success.
        DWORD code = 5;
        GetExitCodeThread(t, &code);
        EXPECT_EQ(code, 0u);
    }
}

TEST(KernelSync, SemaphoreCountsAndRefusesOverflow)
{
    ThreadHandleOwner semaphore = CreateSemaphore(nullptr, 2, 3, nullptr);
    LONG previous = -1;
    // Adding 2 to a count of 2 would pass the maximum of 3. The whole release is refused: no part
    // of it is added and previous is not written.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 2);
    // The count is now 3, so exactly three waits succeed and the fourth times out.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 10), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
}

TEST(KernelSync, MutexIsRecursiveOwnedAndAbandonedWhenItsThreadEnds)
{
    // Created already owned, so the wait below is the second acquisition and two releases are
    // needed.
    ThreadHandleOwner mutex = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "the owner takes it again";

    // The last error belongs to the thread that caused it, so the helper thread passes its own
    // back as its exit code; 0 means the release succeeded.
    auto releaseFromOtherThread = [](HANDLE m) {
        ThreadHandleOwner thread = CreateThread(nullptr, 0, [](LPVOID held) -> DWORD {
            if (ReleaseMutex(static_cast<HANDLE>(held)))
                return 0;
            return GetLastError();
        }, m, 0, nullptr);
        WaitForSingleObject(thread, kThreadWait);
        DWORD code = 0;
        GetExitCodeThread(thread, &code);
        return code;
    };
    EXPECT_EQ(releaseFromOtherThread(mutex), static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex)) << "released as often as taken";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends owning the mutex abandons it: the next waiter learns so, once.
    ThreadHandleOwner holder = CreateThread(nullptr, 0, [](LPVOID m) -> DWORD {
        // Takes the mutex and ends without releasing it; the exit code is the result of the wait.
        return WaitForSingleObject(static_cast<HANDLE>(m), kThreadWait);
    }, mutex.h, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(holder, kThreadWait), WAIT_OBJECT_0);
    ThreadHandleOwner event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE both[2] = { mutex, event };
    // The event is set too, but the mutex has the lower index, so the result is WAIT_ABANDONED_0
    // plus 0. The wait still grants ownership, which is why a release follows and the next wait is
    // an ordinary one.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kThreadWait), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(KernelSync, SignalObjectAndWaitAndInterlocked)
{
    ThreadHandleOwner mutex = CreateMutex(nullptr, TRUE, nullptr);
    ThreadHandleOwner event = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    // Releases the owned mutex and then waits for the event, which is already set, so a timeout of
    // zero is enough.
    EXPECT_EQ(SignalObjectAndWait(mutex, event, 0, FALSE), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(mutex)) << "SignalObjectAndWait released it";

    // Increment and decrement return the new value, the exchanges the old one. The value goes 5,
    // 6, 5, 9, 12, stays 12 when compared with 0, and becomes 1 when compared with 12.
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 0), 12) << "no store when the comparand differs";
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
    int a = 0, b = 0;
    PVOID pointer = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
    EXPECT_EQ(pointer, &b);
}
