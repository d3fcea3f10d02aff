#include "kernel/NamedObjects.h"

#include "kernel_handles.h"

namespace lum::kernel {

HANDLE CreateNamedMutex(const char*, bool) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }
HANDLE CreateNamedEvent(const char*, bool, bool) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }
HANDLE CreateNamedSemaphore(const char*, LONG, LONG) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }
HANDLE OpenNamedObject(const char*, NamedKind) { SetLastError(ERROR_NOT_SUPPORTED); return nullptr; }

} // namespace lum::kernel
