// Private to the platform layer: the object behind every kernel HANDLE.
//
// A handle is a small number naming a slot of a process-wide table (never 0 and
// never INVALID_HANDLE_VALUE); the slot keeps a shared reference to the object,
// so an object lives while any handle to it is open or any operation still uses
// it. Each facility (files, events, threads, mappings, ...) derives its own
// object from KernelObject and finds it again with LookupHandleAs<T>.
#pragma once

#include "wintypes.h"

#include <memory>

namespace lum::kernel {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Called when the last handle to the object is closed (the object may still
    // live on while an operation holds a reference to it).
    virtual void OnLastHandleClosed() { }
    // The open file behind the object (a file handle answers its descriptor),
    // for facilities that work on the file itself, such as file mappings; -1
    // for objects without one. The object keeps ownership of the descriptor.
    virtual int FileDescriptor() const { return -1; }
};

// Pseudo-handles for the current process and thread, as GetCurrentProcess and
// GetCurrentThread answer them; never stored in the table.
inline HANDLE const kCurrentProcessPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
inline HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

// Stores the object and answers a new handle to it (nullptr when the table is full).
HANDLE NewHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Removes the handle from the table. Answers false (ERROR_INVALID_HANDLE) for a
// handle that is not open.
bool CloseKernelHandle(HANDLE handle);

// Turns an errno value into the Windows error code the program tests for.
DWORD ErrorFromErrno(int err);
// SetLastError(ErrorFromErrno(err)).
void SetLastErrorFromErrno(int err);

} // namespace lum::kernel
