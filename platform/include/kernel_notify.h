// Change notifications of a folder: a handle that becomes signalled (for
// WaitForSingleObject and friends) when something in the folder changes.
#pragma once

#include "wintypes.h"

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020
#define FILE_NOTIFY_CHANGE_CREATION 0x00000040
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100

// INVALID_HANDLE_VALUE when the folder cannot be watched (missing, not a
// folder, no access, or ERROR_INVALID_PARAMETER for an empty filter). The
// folder itself being removed or moved away always signals.
HANDLE FindFirstChangeNotification(LPCSTR path, BOOL watchSubtree, DWORD filter);
// Clears the signal to wait for the next change (one that came in the
// meantime signals at once). FALSE with ERROR_FILE_NOT_FOUND once the folder
// is gone: nothing more will come.
BOOL FindNextChangeNotification(HANDLE change);
BOOL FindCloseChangeNotification(HANDLE change);
