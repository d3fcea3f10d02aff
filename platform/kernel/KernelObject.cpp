/*
 * Keeps the process's kernel objects as shared references in one locked table and hands out small
 * numbers as their handles. NewHandle fills a slot, LookupHandle answers a reference that stays
 * good after the lock is released, and CloseKernelHandle empties the slot and queues it for reuse.
 * DuplicateHandle combines these three to give one object a second handle. The last error lives
 * apart from the table, one value per thread, and ErrorFromErrno translates errno values into the
 * codes stored there.
 */
#include "kernel/KernelObject.h"

#include "kernel_handles.h"
#include "checked_mutex.h"

#include <cerrno>
#include <vector>

namespace lum::kernel {
namespace {

// Handles look like Windows handles: multiples of 4 from 4 upward. A closed
// slot is reused only after the others, so a stale handle rarely names a new
// object by accident.
struct HandleTable {
    lum::Mutex lock;
    std::vector<std::shared_ptr<KernelObject>> slots GUARDED_BY(lock);
    std::vector<size_t> freeSlots GUARDED_BY(lock); // oldest first
    // Entries before this index have already been reused; the waiting ones run from here to the
    // end of freeSlots.
    size_t freeHead GUARDED_BY(lock) { 0 };
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // outlives every static destructor
    return *table;
}

constexpr size_t kMaxHandles = 1u << 24;

// Slot 0 becomes handle 4 and slot 1 becomes 8, so no slot ever yields a null handle.
HANDLE SlotToHandle(size_t slot) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((slot + 1) * 4)); }

bool HandleToSlot(HANDLE handle, size_t& slot)
{
    auto value = reinterpret_cast<uintptr_t>(handle);
    // The multiple-of-4 test also turns away the pseudo-handles, whose values are -1 and -2.
    if (value == 0 || value % 4 != 0 || value / 4 > kMaxHandles)
        return false;
    slot = value / 4 - 1;
    return true;
}

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

HANDLE NewHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Table();
    lum::MutexLock guard(table.lock);
    size_t slot;
    // A slot is reused only while more than 64 are waiting, so a closed handle's number rests
    // until at least 64 others have been closed after it.
    if (table.freeHead < table.freeSlots.size() && table.freeSlots.size() - table.freeHead > 64) {
        slot = table.freeSlots[table.freeHead++];
        // Cuts off the used front of the queue only once it is long and makes up more than half,
        // so the cost of moving the rest is spread over many calls.
        if (table.freeHead > 4096 && table.freeHead * 2 > table.freeSlots.size()) {
            table.freeSlots.erase(table.freeSlots.begin(), table.freeSlots.begin() + static_cast<ptrdiff_t>(table.freeHead));
            table.freeHead = 0;
        }
        table.slots[slot] = std::move(object);
    } else {
        if (table.slots.size() >= kMaxHandles) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        slot = table.slots.size();
        table.slots.push_back(std::move(object));
    }
    return SlotToHandle(slot);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    size_t slot;
    if (!HandleToSlot(handle, slot))
        return nullptr;
    HandleTable& table = Table();
    lum::MutexLock guard(table.lock);
    if (slot >= table.slots.size())
        return nullptr;
    // A closed slot holds an empty pointer, so it answers null just like a number that was never
    // issued. No error is set here; DuplicateHandle sets its own.
    return table.slots[slot];
}

bool CloseKernelHandle(HANDLE handle)
{
    size_t slot;
    std::shared_ptr<KernelObject> object;
    if (HandleToSlot(handle, slot)) {
        HandleTable& table = Table();
        lum::MutexLock guard(table.lock);
        if (slot < table.slots.size() && table.slots[slot]) {
            // Moving the reference out lets the object's destructor run after the lock is gone.
            object = std::move(table.slots[slot]);
            table.slots[slot].reset();
            table.freeSlots.push_back(slot);
        }
    }
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Outside the table lock: closing may wake waiters or join threads.
    if (object.use_count() == 1)
        object->OnLastHandleClosed();
    return true;
}

// Several errno values share one code, so the mapping cannot be turned back. Unlisted values
// become ERROR_GEN_FAILURE, as EIO does.
DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY: return ERROR_BUSY;
    case EAGAIN: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case ENODEV:
    case ENXIO: return ERROR_NOT_READY;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ERROR_GEN_FAILURE;
    }
}

void SetLastErrorFromErrno(int err) { SetLastError(ErrorFromErrno(err)); }

} // namespace lum::kernel

DWORD GetLastError() { return lum::kernel::t_lastError; }
void SetLastError(DWORD error) { lum::kernel::t_lastError = error; }

BOOL CloseHandle(HANDLE handle) { return lum::kernel::CloseKernelHandle(handle) ? TRUE : FALSE; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target,
                     DWORD /*desiredAccess*/, BOOL /*inheritHandle*/, DWORD options)
{
    using namespace lum::kernel;
    if (sourceProcess != kCurrentProcessPseudoHandle || targetProcess != kCurrentProcessPseudoHandle || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HANDLE copy = NewHandle(object);
    if (!copy)
        return FALSE;
    // The source is closed only once the copy exists, so a failed copy leaves the source open.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseKernelHandle(source);
    *target = copy;
    return TRUE;
}

HANDLE GetCurrentProcess() { return lum::kernel::kCurrentProcessPseudoHandle; }
HANDLE GetCurrentThread() { return lum::kernel::kCurrentThreadPseudoHandle; }
