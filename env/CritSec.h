// A bare critical section (re-entrant for its owning thread).
#pragma once

#include "kernel_sync.h"

class CritSec : public CRITICAL_SECTION {
public:
    CritSec() { InitializeCriticalSection(this); }
    ~CritSec() { DeleteCriticalSection(this); }
    CritSec(const CritSec&) = delete;
    CritSec& operator=(const CritSec&) = delete;

    // Waits until the section is free, so the answer is always TRUE; each Lock needs its own
    // Unlock, nested ones in the same thread included.
    BOOL Lock()
    {
        EnterCriticalSection(this);
        return TRUE;
    }
    BOOL Unlock()
    {
        LeaveCriticalSection(this);
        return TRUE;
    }
};
