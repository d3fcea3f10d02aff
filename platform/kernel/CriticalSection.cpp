#include "kernel_sync.h"

#include <mutex>
#include <new>

namespace {

// The struct in the public header is opaque storage for this.
using SectionLock = std::recursive_mutex;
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
void EnterCriticalSection(LPCRITICAL_SECTION section) { Lock(section).lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return Lock(section).try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { Lock(section).unlock(); }
