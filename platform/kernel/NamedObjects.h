// Private to the platform layer: mutexes, events and semaphores shared by name
// between the processes of one user.
//
// Each name is a small state file in the user's runtime folder, mapped into
// every process that holds a handle. A process holds a shared flock on the file
// while it has the object open, so "the object exists" is "someone holds a
// shared lock"; a creator that gets the exclusive lock knows that nobody does
// and initialises the state afresh. Within a process all handles to one name
// share one object.
#pragma once

#include "wintypes.h"

#include <string>

namespace lum::kernel {

enum class NamedKind : uint32_t { Mutex = 1, Event = 2, Semaphore = 3, Mapping = 4 };

// Each answers a new handle, with the last error ERROR_ALREADY_EXISTS when the
// object existed and ERROR_SUCCESS when it was made; null with the last error on
// failure (ERROR_INVALID_HANDLE when the name belongs to another kind).
HANDLE CreateNamedMutex(const char* name, bool initialOwner);
HANDLE CreateNamedEvent(const char* name, bool manualReset, bool signalled);
HANDLE CreateNamedSemaphore(const char* name, LONG initialCount, LONG maximumCount);
// Null with ERROR_FILE_NOT_FOUND when no live process holds the object.
HANDLE OpenNamedObject(const char* name, NamedKind kind);

// The folder of the named objects' files (created 0700 on first use) and the
// file of one name: every byte outside [A-Za-z0-9._-] is escaped as %XX, so
// any name (with '/', spaces or a leading dot) is one safe file name.
std::string NamedObjectFolder();
std::string NamedObjectPath(const char* name);

} // namespace lum::kernel
