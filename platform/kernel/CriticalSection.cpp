#include "kernel_sync.h"

#include "checked_mutex.h"

#include <new>

namespace {

// The struct in the public header is opaque storage for this.
using SectionLock = lum::RecursiveMutex;
static_assert(sizeof(SectionLock) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(SectionLock) <= alignof(CRITICAL_SECTION));

SectionLock& Lock(LPCRITICAL_SECTION section) { return *std::launder(reinterpret_cast<SectionLock*>(section->opaque)); }

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) { new (section->opaque) SectionLock; }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD)
{
    InitializeCriticalSection(section);
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { Lock(section).~SectionLock(); }
// Entering and leaving are separate calls, as the interface wants: the lock
// analysis cannot pair them (code of our own uses lum::Mutex instead).
void EnterCriticalSection(LPCRITICAL_SECTION section) NO_THREAD_SAFETY_ANALYSIS { Lock(section).Lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) NO_THREAD_SAFETY_ANALYSIS
{
    return Lock(section).TryLock() ? TRUE : FALSE;
}
void LeaveCriticalSection(LPCRITICAL_SECTION section) NO_THREAD_SAFETY_ANALYSIS { Lock(section).Unlock(); }
