// Private to the window system: the handle table shared by every process of
// the user on one desktop, and the facts it publishes about top-level windows.
//
// A handle is a slot of one table mapped by all processes (low 16 bits: the
// slot, high 16 bits: its generation), so a handle names one window among all
// running programs, and a destroyed window's handle stays invalid until its
// slot's generation wraps. A slot records its owner process (pid and start
// time, so that a reused pid is not mistaken for the owner); a slot whose
// owner is gone counts as free, however the owner ended. Top-level windows
// also have a record with their class, title, styles, owner and properties,
// which is what another process sees of them.
//
// The owning process keeps its fast local table for its own windows
// (Window.cpp); this table only answers for windows of other processes.
#pragma once

#include "wintypes.h"
#include "checked_mutex.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lum::user {

struct Window;
lum::RecursiveMutex& TreeLock();

// What another process may learn of a window of another process. Records
// exist for top-level windows only; for a child, `hasRecord` is false and only
// the owner fields are set.
struct ForeignWindow {
    HWND handle { nullptr };
    DWORD processId { 0 };
    uint64_t processStart { 0 }; // the owner's start time, part of its channel's name
    DWORD threadId { 0 };
    bool hasRecord { false };
    bool messageOnly { false };
    DWORD style { 0 };
    DWORD exStyle { 0 };
    HWND owner { nullptr };
    HWND lastActivePopup { nullptr };
    std::string className;
    std::string title;
    std::vector<std::pair<std::string, int64_t>> props; // keys as NameKey folds them
};

// Whether the shared table is in use (decided once; when it cannot be made,
// handles are numbered per process as before).
bool SharedTableInUse();

// Takes a free slot for a new window of the calling process and thread;
// answers false when the table is not in use or full.
bool SharedAllocHandle(DWORD threadId, WORD* index, WORD* generation);
// Frees the slot (and record) of one of this process's windows.
void SharedFreeHandle(HWND hwnd);
// Writes what other processes see of a top-level window of this process
// (call with TreeLock held, after any change of its class, title, styles,
// owner or properties); `raise` puts it in front of the shared z-order.
void PublishWindow(const Window& window, bool raise = false) REQUIRES(TreeLock());

// The live window of another process behind `hwnd`, if there is one.
bool LookUpForeignWindow(HWND hwnd, ForeignWindow* facts = nullptr);
// The live top-level windows of other processes (message-only ones when
// asked), front first.
std::vector<ForeignWindow> ForeignTopLevels(bool messageOnly = false);

// This process's start time as the table records it.
uint64_t ProcessStartTime();
// The folder of the table and of the processes' channels (private to the user).
std::string SharedWindowFolder();

} // namespace lum::user
