// The named mutex whose existence tells the suite's programs that the shared
// database is being initialised or converted. Nobody waits on it.
#pragma once

#include "wintypes.h"

class ConvertingMutex {
public:
    ConvertingMutex() = default;
    ConvertingMutex(const ConvertingMutex&) = delete;
    ConvertingMutex& operator=(const ConvertingMutex&) = delete;
    ~ConvertingMutex() { Release(); }

    // 1 while another holder exists; leaves no handle open.
    static BOOL IsConverting();
    // 0 when a handle is held already or another holder exists.
    BOOL Acquire();
    BOOL Release();

private:
    HANDLE m_handle { nullptr };
};
