#include "kernel/FileMapping.h"

#include "kernel/FileSpace.h"
#include "kernel/NamedFile.h"
#include "kernel_handles.h"
#include "kernel_sync.h"
#include "checked_mutex.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum::kernel {
namespace {

// The header of a named mapping's file: what another process needs to map the
// same bytes.
struct NamedMappingState {
    NamedHeader header;
    uint32_t fileBacked;
    uint32_t writable;
    uint64_t size;
    uint64_t device; // of the backing file, to check that the path still names it
    uint64_t inode;
    char path[PATH_MAX];
};

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

size_t HeaderSize() { return (sizeof(NamedMappingState) + PageSize() - 1) / PageSize() * PageSize(); }

struct View {
    std::shared_ptr<FileMappingObject> mapping; // a view keeps its mapping, and a named one's existence
    size_t length { 0 };
};

struct Views {
    lum::Mutex lock;
    std::map<uintptr_t, View> byBase GUARDED_BY(lock);
};

Views& AllViews()
{
    static Views* views = new Views;
    return *views;
}

bool MappingFail(DWORD error)
{
    SetLastError(error);
    return false;
}

// Opens the backing file that a named mapping's header names; it must still be
// the same file.
int OpenBackingFile(const NamedMappingState& state)
{
    if (strnlen(state.path, sizeof state.path) == sizeof state.path)
        return -1;
    int fd = open(state.path, (state.writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_dev != state.device || st.st_ino != state.inode) {
        close(fd);
        return -1;
    }
    return fd;
}

// Fills `mapping` from an existing named mapping's file.
bool AdoptNamed(int nameFd, FileMappingObject& mapping)
{
    NamedMappingState state {};
    if (pread(nameFd, &state, sizeof state, 0) != static_cast<ssize_t>(sizeof state) || state.header.magic != kNamedMagic
        || state.header.kind != static_cast<uint32_t>(NamedKind::Mapping))
        return MappingFail(ERROR_INVALID_HANDLE);
    mapping.size = state.size;
    mapping.writable = state.writable != 0;
    if (state.fileBacked) {
        mapping.dataFd = OpenBackingFile(state);
        if (mapping.dataFd < 0)
            return MappingFail(ERROR_FILE_NOT_FOUND);
        mapping.dataOffset = 0;
    } else {
        mapping.dataFd = fcntl(nameFd, F_DUPFD_CLOEXEC, 0);
        if (mapping.dataFd < 0)
            return MappingFail(ErrorFromErrno(errno));
        mapping.dataOffset = static_cast<off_t>(HeaderSize());
    }
    return true;
}

// Describes `mapping` (data already set up) in a new named mapping's file.
bool InitialiseNamed(int nameFd, const FileMappingObject& mapping, bool fileBacked)
{
    auto state = std::make_unique<NamedMappingState>();
    state->header.kind = static_cast<uint32_t>(NamedKind::Mapping);
    state->fileBacked = fileBacked;
    state->writable = mapping.writable;
    state->size = mapping.size;
    if (fileBacked) {
        struct stat st;
        std::string link = "/proc/self/fd/" + std::to_string(mapping.dataFd);
        ssize_t length = readlink(link.c_str(), state->path, sizeof state->path - 1);
        if (length <= 0 || fstat(mapping.dataFd, &st) != 0)
            return MappingFail(ERROR_INVALID_HANDLE);
        state->path[length] = '\0';
        state->device = st.st_dev;
        state->inode = st.st_ino;
    }
    // The data of a mapping without a file lives in this file, written
    // through the mapping: its blocks are had now, or a full runtime folder
    // would kill the process at its first write.
    off_t total = static_cast<off_t>(HeaderSize() + (fileBacked ? 0 : mapping.size));
    if (!ReserveFileSpace(nameFd, total))
        return MappingFail(ErrorFromErrno(errno));
    // The magic last: a header without it is not a mapping's.
    state->header.magic = 0;
    if (pwrite(nameFd, state.get(), sizeof *state, 0) != static_cast<ssize_t>(sizeof *state))
        return MappingFail(ErrorFromErrno(errno));
    uint32_t magic = kNamedMagic;
    if (pwrite(nameFd, &magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic))
        return MappingFail(ErrorFromErrno(errno));
    return true;
}

LPVOID MapView(HANDLE handle, DWORD access, uint64_t offset, SIZE_T bytes, LPVOID base)
{
    auto mapping = LookupHandleAs<FileMappingObject>(handle);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (offset % PageSize() != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    if (offset > mapping->size || (bytes == 0 && offset == mapping->size) || bytes > mapping->size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytes ? bytes : static_cast<size_t>(mapping->size - offset);
    bool copy = (access & FILE_MAP_COPY) && !(access & FILE_MAP_WRITE);
    bool write = (access & FILE_MAP_WRITE) || copy;
    if (write && !copy && !mapping->writable && !mapping->copyOnWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int protection = PROT_READ | (write ? PROT_WRITE : 0);
    int flags = (copy || mapping->copyOnWrite ? MAP_PRIVATE : MAP_SHARED) | (base ? MAP_FIXED_NOREPLACE : 0);
    void* memory = mmap(base, length, protection, flags, mapping->dataFd, mapping->dataOffset + static_cast<off_t>(offset));
    if (memory == MAP_FAILED || (base && memory != base)) {
        if (memory != MAP_FAILED)
            munmap(memory, length);
        SetLastError(base ? ERROR_INVALID_ADDRESS : ErrorFromErrno(errno));
        return nullptr;
    }
    lum::MutexLock guard(AllViews().lock);
    AllViews().byBase[reinterpret_cast<uintptr_t>(memory)] = View { mapping, length };
    return memory;
}

} // namespace

FileMappingObject::~FileMappingObject()
{
    if (dataFd >= 0)
        close(dataFd);
    CloseNamedFile(nameFd, namePath);
}

} // namespace lum::kernel

using namespace lum::kernel;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name)
{
    auto mapping = std::make_shared<FileMappingObject>();
    switch (protect & 0xFF) {
    case PAGE_READONLY: break;
    case PAGE_READWRITE: mapping->writable = true; break;
    case PAGE_WRITECOPY: mapping->copyOnWrite = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    const bool fileBacked = file != INVALID_HANDLE_VALUE;
    const bool named = name && *name;

    // Held for a named mapping's look-up and creation, which must be one step;
    // an unnamed one takes it too (the same path, and the analysis sees one lock).
    lum::MutexLock registry(NamedRegistryMutex());
    if (named) {
        if (auto existing = FindNamedObject(name)) {
            if (!std::dynamic_pointer_cast<FileMappingObject>(existing)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = NewHandle(existing);
            if (handle)
                SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }

    // The data of a new mapping; for a named one only used when it is new.
    if (fileBacked) {
        auto object = LookupHandle(file);
        int fd = object ? object->FileDescriptor() : -1;
        if (fd < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        int mode = fcntl(fd, F_GETFL);
        if (mapping->writable && (mode & O_ACCMODE) != O_RDWR) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
        uint64_t fileSize = static_cast<uint64_t>(st.st_size);
        if (size == 0)
            size = fileSize;
        if (size == 0) {
            SetLastError(ERROR_FILE_INVALID);
            return nullptr;
        }
        if (size > fileSize) {
            // As on Windows, a writable mapping larger than its file grows the file.
            if (!mapping->writable) {
                SetLastError(ERROR_FILE_INVALID);
                return nullptr;
            }
            // With its blocks: a file only lengthened would be written
            // through the mapping into holes that a full disk cannot fill,
            // and the process killed (SIGBUS) instead of told.
            if (!ReserveFileSpace(fd, static_cast<off_t>(size))) {
                SetLastErrorFromErrno(errno);
                return nullptr;
            }
        }
        // Our own descriptor: the mapping outlives the file handle.
        mapping->dataFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    } else {
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        if (!named) {
            mapping->dataFd = memfd_create("lumarchive-mapping", MFD_CLOEXEC);
            if (mapping->dataFd >= 0 && ftruncate(mapping->dataFd, static_cast<off_t>(size)) != 0) {
                SetLastErrorFromErrno(errno);
                return nullptr;
            }
        }
    }
    if ((fileBacked || !named) && mapping->dataFd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    mapping->size = size;

    if (named) {
        NamedFile nameFile;
        bool opened = OpenNamedFile(name, true, [&](int fd) {
            if (!fileBacked)
                mapping->dataOffset = static_cast<off_t>(HeaderSize());
            return InitialiseNamed(fd, *mapping, fileBacked);
        }, nameFile);
        if (!opened)
            return nullptr;
        mapping->nameFd = nameFile.fd;
        mapping->namePath = nameFile.path;
        if (nameFile.created) {
            if (!fileBacked)
                mapping->dataFd = fcntl(nameFile.fd, F_DUPFD_CLOEXEC, 0);
        } else {
            // Another process made it first: its file and size win, as they do on Windows.
            if (mapping->dataFd >= 0)
                close(mapping->dataFd);
            mapping->dataFd = -1;
            if (!AdoptNamed(nameFile.fd, *mapping))
                return nullptr;
        }
        if (mapping->dataFd < 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
        RememberNamedObject(name, mapping);
        HANDLE handle = NewHandle(mapping);
        if (handle)
            SetLastError(nameFile.created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        return handle;
    }
    HANDLE handle = NewHandle(mapping);
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingA(DWORD, BOOL, LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    lum::MutexLock registry(NamedRegistryMutex());
    if (auto existing = FindNamedObject(name)) {
        if (!std::dynamic_pointer_cast<FileMappingObject>(existing)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return NewHandle(existing);
    }
    NamedFile nameFile;
    if (!OpenNamedFile(name, false, [](int) { return false; }, nameFile))
        return nullptr;
    auto mapping = std::make_shared<FileMappingObject>();
    mapping->nameFd = nameFile.fd;
    mapping->namePath = nameFile.path;
    if (!AdoptNamed(nameFile.fd, *mapping))
        return nullptr;
    RememberNamedObject(name, mapping);
    HANDLE handle = NewHandle(mapping);
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes)
{
    return MapView(mapping, desiredAccess, (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow, bytes, nullptr);
}

LPVOID MapViewOfFileEx(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes, LPVOID base)
{
    return MapView(mapping, desiredAccess, (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow, bytes, base);
}

BOOL UnmapViewOfFile(LPCVOID base)
{
    View view;
    {
        lum::MutexLock guard(AllViews().lock);
        auto found = AllViews().byBase.find(reinterpret_cast<uintptr_t>(base));
        if (found == AllViews().byBase.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        view = std::move(found->second);
        AllViews().byBase.erase(found);
    }
    munmap(const_cast<void*>(base), view.length);
    return TRUE; // the mapping goes with `view` when this was its last user
}

BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes)
{
    auto address = reinterpret_cast<uintptr_t>(base);
    uintptr_t viewStart = 0, viewEnd = 0;
    {
        lum::MutexLock guard(AllViews().lock);
        auto found = AllViews().byBase.upper_bound(address);
        if (found != AllViews().byBase.begin()) {
            --found;
            viewStart = found->first;
            viewEnd = found->first + found->second.length;
        }
    }
    if (address < viewStart || address >= viewEnd) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    uintptr_t start = address / PageSize() * PageSize();
    uintptr_t end = bytes == 0 || bytes > viewEnd - address ? viewEnd : address + bytes;
    if (msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
