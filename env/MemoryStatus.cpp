/*
 * Fills one shared memory snapshot when Instance is first called; the getters read that stored
 * copy afterwards.
 */
#include "env/MemoryStatus.h"

MemoryStatus* MemoryStatus::Instance()
{
    static MemoryStatus instance;
    return &instance;
}

void MemoryStatus::Refresh(MEMORYSTATUS* status)
{
    if (!status)
        return;
    *status = MEMORYSTATUS {};
    status->dwLength = sizeof(MEMORYSTATUS);
    GlobalMemoryStatus(status);
}
