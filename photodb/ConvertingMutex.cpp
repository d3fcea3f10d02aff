/*
 * Signals through the mere existence of a named kernel object, so holding the flag means keeping a
 * handle open.
 */
#include "photodb/ConvertingMutex.h"

#include "kernel.h"
#include "winerror.h"

namespace {
const char kName[] = "VELK_FWS20Converting";
}

BOOL ConvertingMutex::IsConverting()
{
    HANDLE handle = CreateMutexA(nullptr, TRUE, kName);
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (handle)
        CloseHandle(handle);
    return existed ? 1 : 0;
}

BOOL ConvertingMutex::Acquire()
{
    if (m_handle)
        return 0;
    HANDLE handle = CreateMutexA(nullptr, TRUE, kName);
    if (!handle)
        return 0;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Opening an existing mutex also yields a handle, which would keep the name alive after
        // its holder's Release.
        CloseHandle(handle);
        return 0;
    }
    m_handle = handle;
    return 1;
}

BOOL ConvertingMutex::Release()
{
    if (!m_handle)
        return 0;
    // The name disappears with its last open handle.
    CloseHandle(m_handle);
    m_handle = nullptr;
    return 1;
}
