// A second start of the program hands its command line to the first instance
// and ends: it finds the first instance's main window by the window property
// named after the executable, brings it to the front and, when it has
// arguments and that window is enabled, writes them to the hand-off file
// "<per-user data folder>/<thread id, %08x>_SharedFile" and posts
// WM_SECOND_INSTANCE_ARGS (lParam = its thread id). The first instance reads
// the file, deletes it and acts on the line.
#pragma once

#include "app/CommandLine.h"

namespace second_start {

// The hand-off file of a sending thread.
CString HandOffPath(DWORD threadId);

// Looks three times, 100 ms apart, through the top-level windows in z-order
// for one carrying the property with a non-zero value, of the process
// `processId` when it is not 0 (the instance running this start's library);
// null when none.
HWND FindFirstInstance(const char* propertyName, DWORD processId = 0);

// What the second start does; FALSE when no first instance was found. The
// arguments are dropped (TRUE all the same) when the window is disabled or the
// hand-off file cannot be written.
BOOL HandOver(const LumarchiveCommandLineInfo& line, const char* propertyName, DWORD processId = 0);

// Writes the line to a new file at `path` (any file already there is replaced
// by a new one, never written through).
BOOL WriteHandOff(const LumarchiveCommandLineInfo& line, const char* path);
// Reads and deletes the hand-off file of the sending thread. FALSE (the file
// deleted all the same when it was there) when it cannot be read, belongs to
// another user, or holds a field longer than allowed or than the file.
BOOL ReadHandOff(DWORD threadId, LumarchiveCommandLineInfo& line);

} // namespace second_start
