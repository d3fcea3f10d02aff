// Kernel handles and the calling thread's last error.
#pragma once

#include "wintypes.h"
#include "winerror.h"

DWORD GetLastError();
void SetLastError(DWORD error);

// Closes any kernel handle: file, find, event, mutex, semaphore, thread, mapping.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// Within this process only: the source and target processes must be GetCurrentProcess().
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);

HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
