// Threads, thread-local storage, synchronisation objects, waits, interlocked
// operations and file mappings.
//
// Named mutexes, events, semaphores and file mappings are shared between the
// processes of one user; a named object exists while some live process holds
// a handle to it. See platform/README.md for how.
#pragma once

#include "wintypes.h"
#include "winerror.h"

struct SECURITY_ATTRIBUTES {
    DWORD nLength { sizeof(SECURITY_ATTRIBUTES) };
    LPVOID lpSecurityDescriptor { nullptr };
    BOOL bInheritHandle { FALSE };
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// ---- Waits -----------------------------------------------------------------

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Any: the signalled object of lowest index wins. All: every object is taken
// at once, or none.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
// Signals (sets an event, releases a mutex or one semaphore count) and waits.
DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitOn, DWORD milliseconds, BOOL alertable);

// ---- Threads -----------------------------------------------------------------

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define SYNCHRONIZE 0x00100000u
#define THREAD_ALL_ACCESS 0x001FFFFFu
#define THREAD_QUERY_INFORMATION 0x0040u
#define THREAD_SET_INFORMATION 0x0020u

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The run-time library's thread start: the same as CreateThread; answers the
// handle, or 0 with errno set.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned initFlags, unsigned* threadId);
[[noreturn]] void _endthreadex(unsigned exitCode);
[[noreturn]] void ExitThread(DWORD exitCode);

// A handle to a running thread of this process by its id (ERROR_INVALID_PARAMETER when none).
HANDLE OpenThread(DWORD desiredAccess, BOOL inheritHandle, DWORD threadId);

// Answers the previous suspend count, or (DWORD)-1 on failure. Only a thread
// started with CREATE_SUSPENDED can be held: threads are stopped cooperatively.
DWORD ResumeThread(HANDLE thread);

// Per-thread nice values: idle 19, lowest +10, below normal +5, above normal -5,
// highest -10, time critical -15, relative to the process. Raising above the
// process's own priority needs a privilege; without it the thread keeps the
// process's priority and the call still succeeds.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The kernel's thread id: unique among the running threads of the machine.
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentProcessId();

void Sleep(DWORD milliseconds);
BOOL SwitchToThread();
// The processor the calling thread runs on at this moment (it may move soon after).
DWORD GetCurrentProcessorNumber();

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// ---- Critical sections -------------------------------------------------------

// Re-entrant. Opaque storage, so that this header needs no threads header.
struct CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// ---- Events, semaphores, mutexes ---------------------------------------------

// With a name, Create* answers the existing object (GetLastError() ==
// ERROR_ALREADY_EXISTS) or a new one (ERROR_SUCCESS); a name taken by an object
// of another kind fails with ERROR_INVALID_HANDLE. Open* fails with
// ERROR_FILE_NOT_FOUND when no live process holds the object.
#define EVENT_ALL_ACCESS 0x001F0003u
#define EVENT_MODIFY_STATE 0x0002u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define MUTEX_MODIFY_STATE 0x0001u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
#define SEMAPHORE_MODIFY_STATE 0x0002u

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
HANDLE OpenSemaphoreA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fails with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fails with ERROR_NOT_OWNER unless the calling thread owns the mutex.
BOOL ReleaseMutex(HANDLE mutex);

#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateSemaphore CreateSemaphoreA
#define OpenSemaphore OpenSemaphoreA
#define CreateMutex CreateMutexA
#define OpenMutex OpenMutexA

// ---- File mappings -----------------------------------------------------------

// Over a file handle, or over INVALID_HANDLE_VALUE for memory backed by no
// file. A named mapping is shared with the other processes of the user and
// exists while some live process has it open (a handle or a view); opening it
// maps the same file, or the same memory.
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u
#define PAGE_WRITECOPY 0x08u
#define SEC_RESERVE 0x04000000u
#define SEC_COMMIT 0x08000000u

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
#define CreateFileMapping CreateFileMappingA
#define OpenFileMapping OpenFileMappingA

// The offset must be a multiple of the page size (ERROR_MAPPED_ALIGNMENT);
// bytes 0 maps to the end of the mapping. A view keeps its mapping alive after
// the mapping's handle is closed.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
// At `base` when that range is free, else ERROR_INVALID_ADDRESS; null base as MapViewOfFile.
LPVOID MapViewOfFileEx(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes,
                       LPVOID base);
BOOL UnmapViewOfFile(LPCVOID base);
// Writes the view's changed pages to its file; bytes 0 to the end of the view.
BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes);

// ---- Where named objects live ------------------------------------------------

namespace lum {
// Null while named objects can be shared; otherwise the folder that should
// hold them ("$XDG_RUNTIME_DIR/lumarchive-objects", or a per-user folder in
// /tmp without a runtime folder), which is not the user's own private folder
// (another user made it, or it is open to others). Named objects are then
// refused (ERROR_ACCESS_DENIED); unnamed ones work as ever.
const char* UnusableNamedObjectFolder();
} // namespace lum

// ---- Interlocked operations (sequentially consistent) -----------------------

inline LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Answers the value before the addition.
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *destination == comparand; answers the value before.
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
