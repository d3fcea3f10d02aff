// Attaching the input of two threads, possibly of two processes.
//
// Windows lets only the thread with the input hand the foreground to another,
// which is why a program attaches to the foreground thread first. Here each
// thread keeps its own focus, active window and key state, and
// SetForegroundWindow is honoured from any thread or process, so there is no
// shared input state to set up: attaching only checks that both threads exist.
#include "kernel_handles.h"
#include "user.h"

#include <string>
#include <unistd.h>

namespace {

bool ThreadExists(DWORD threadId)
{
    // Thread ids are the kernel's, unique across processes; each has its /proc entry.
    return threadId != 0 && access(("/proc/" + std::to_string(threadId)).c_str(), F_OK) == 0;
}

} // namespace

BOOL AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL)
{
    if (idAttach == idAttachTo || !ThreadExists(idAttach) || !ThreadExists(idAttachTo)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
