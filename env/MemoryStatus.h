// One snapshot of the machine's memory, taken at the first request.
#pragma once

#include "kernel_system.h"

class MemoryStatus {
public:
    static MemoryStatus* Instance();

    SIZE_T GetTotalPhys() const { return m_status.dwTotalPhys; }
    SIZE_T GetAvailPhys() const { return m_status.dwAvailPhys; }
    SIZE_T GetTotalPageFile() const { return m_status.dwTotalPageFile; }
    SIZE_T GetAvailPageFile() const { return m_status.dwAvailPageFile; }
    // At most 128 MiB of physical memory.
    BOOL IsSmallPhysicalMemory() const { return IsSmallPhysicalMemory(m_status); }
    // At most 320 MiB of page file.
    BOOL IsSmallPageFile() const { return IsSmallPageFile(m_status); }
    static BOOL IsSmallPhysicalMemory(const MEMORYSTATUS& status) { return status.dwTotalPhys <= 134217728u; }
    static BOOL IsSmallPageFile(const MEMORYSTATUS& status) { return status.dwTotalPageFile <= 335544320u; }
    // Fills the record afresh.
    static void Refresh(MEMORYSTATUS* status);

private:
    MemoryStatus() { Refresh(&m_status); }
    MEMORYSTATUS m_status {};
};
