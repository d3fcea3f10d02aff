// CreateFile and the calls on a file handle.
#include "kernel/FileInfo.h"
#include "kernel/FileObject.h"
#include "kernel/FileTimeConvert.h"

#include "kernel_files.h"
#include "kernel_handles.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lum::kernel;

namespace {

// Share modes between processes: each open holds read locks on marker bytes
// far past any real data, one byte per access it has and one per access it
// denies. A new open first tests for locks on the bytes that would conflict.
// Open file description locks belong to the descriptor, so handles of one
// process see each other too. Filesystems without locks simply skip this.
constexpr off_t kShareLockBase = LLONG_MAX - 16;
enum ShareByte { kHasRead, kHasWrite, kHasDelete, kDeniesRead, kDeniesWrite, kDeniesDelete };

struct flock ShareLock(short type, int byte)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kShareLockBase + byte;
    fl.l_len = 1;
    return fl;
}

bool LockHeld(int fd, int byte)
{
    struct flock fl = ShareLock(F_WRLCK, byte);
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

void TakeLock(int fd, int byte)
{
    struct flock fl = ShareLock(F_RDLCK, byte);
    fcntl(fd, F_OFD_SETLK, &fl);
}

bool LockShareMode(int fd, bool reads, bool writes, bool deletes, DWORD share)
{
    bool deniesRead = !(share & FILE_SHARE_READ), deniesWrite = !(share & FILE_SHARE_WRITE),
         deniesDelete = !(share & FILE_SHARE_DELETE);
    if ((reads && LockHeld(fd, kDeniesRead)) || (writes && LockHeld(fd, kDeniesWrite))
        || (deletes && LockHeld(fd, kDeniesDelete)) || (deniesRead && LockHeld(fd, kHasRead))
        || (deniesWrite && LockHeld(fd, kHasWrite)) || (deniesDelete && LockHeld(fd, kHasDelete)))
        return false;
    const std::pair<bool, int> bytes[] = { { reads, kHasRead }, { writes, kHasWrite }, { deletes, kHasDelete },
        { deniesRead, kDeniesRead }, { deniesWrite, kDeniesWrite }, { deniesDelete, kDeniesDelete } };
    for (auto [wanted, byte] : bytes)
        if (wanted)
            TakeLock(fd, byte);
    return true;
}

std::shared_ptr<FileObject> LookupFile(HANDLE handle)
{
    auto file = LookupHandleAs<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// The file of a handle opened with the access a call needs (canRead or
// canWrite); ERROR_ACCESS_DENIED when it lacks it.
std::shared_ptr<FileObject> LookupFileFor(HANDLE handle, bool (FileObject::*allowed)() const)
{
    auto file = LookupFile(handle);
    if (file && !((*file).*allowed)()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// Moves count bytes through step (a read or a write at the file position, or at
// the overlapped offset when one is given), retrying interrupted calls. With
// zeroEnds (reads) a call that moves nothing is the end of the file. Counts what
// was moved in done, also on failure, and reports an overlapped call's result in
// its structure once all went well.
template <typename Step>
bool TransferAll(const FileObject& file, DWORD count, LPOVERLAPPED overlapped, DWORD& done, bool zeroEnds, Step step)
{
    off_t start = overlapped ? static_cast<off_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset) : 0;
    while (done < count) {
        off_t offset = start + done;
        ssize_t n = step(file.fd(), done, count - done, overlapped ? &offset : nullptr);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastErrorFromErrno(errno == EBADF ? EACCES : errno);
            return false;
        }
        if (n == 0 && zeroEnds)
            break;
        done += static_cast<DWORD>(n);
    }
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = done;
    }
    return true;
}

// fstat for the calls that report on an open file, with the error set for them.
bool StatOpenFile(const FileObject& file, struct stat& st)
{
    if (fstat(file.fd(), &st) == 0)
        return true;
    SetLastErrorFromErrno(errno);
    return false;
}

} // namespace

namespace {

// CreateFile, with the permissions a file it creates gets.
HANDLE OpenFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, DWORD creationDisposition,
                DWORD flagsAndAttributes, mode_t createMode)
{
    if (!fileName || !*fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING) {
        SetLastError(fileName && *fileName ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = desiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
    const bool writes = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    const bool deleteOnClose = flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    const bool deletes = deleteOnClose || (desiredAccess & (DELETE | GENERIC_ALL));
    if (creationDisposition == TRUNCATE_EXISTING && !writes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    const bool noFollow = flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT;
    struct stat before {};
    bool existed = (noFollow ? lstat(fileName, &before) : stat(fileName, &before)) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        // Folders open only for their metadata, and only when asked to.
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || writes
            || (creationDisposition != OPEN_EXISTING && creationDisposition != OPEN_ALWAYS)) {
            SetLastError(creationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }

    // Files and folders only: a FIFO or device on a card or in a photo folder
    // would block the open, or never end when read. (A link not to be followed
    // is refused by the open, in its own words.)
    if (existed && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode) && !S_ISLNK(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    // Read-only means read-only, also for a process that permissions would let write.
    if (existed && writes && S_ISREG(before.st_mode) && !(before.st_mode & 0222)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    // Non-blocking for the open alone: a FIFO put in the file's place after the
    // look above must not hold the caller; it is refused by its type below.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
    }
    if (existed && S_ISDIR(before.st_mode))
        flags = (flags & ~O_CREAT) | O_RDONLY | O_DIRECTORY;
    else if (writes)
        flags |= O_RDWR; // readable as well, so that the share-mode locks can be taken
    else
        flags |= O_RDONLY;
    if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
        flags |= O_DSYNC;
    if (noFollow)
        flags |= O_NOFOLLOW;
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? (createMode & 0444) : createMode;

    int fd = ::open(fileName, flags, mode);
    if (fd < 0 && errno == EACCES && writes && !reads) {
        fd = ::open(fileName, (flags & ~O_RDWR) | O_WRONLY, mode);
    } else if (fd < 0 && errno == EACCES && !reads && !writes) {
        fd = ::open(fileName, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW)); // metadata only
    }
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST && creationDisposition == CREATE_NEW)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastErrorForPath(fileName, err);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    fstat(fd, &st);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool created = !existed || (existed && (before.st_dev != st.st_dev || before.st_ino != st.st_ino)
                                && creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING);
    FileId id { st.st_dev, st.st_ino };

    if (!RegisterOpen(id, desiredAccess, shareMode, deleteOnClose)) {
        ::close(fd);
        if (created)
            ::unlink(fileName);
        return INVALID_HANDLE_VALUE;
    }
    if (!(flags & O_PATH) && (reads || writes || deletes) && !LockShareMode(fd, reads, writes, deletes, shareMode)) {
        ::close(fd);
        ReleaseOpen(id, desiredAccess, shareMode, deleteOnClose);
        if (created)
            ::unlink(fileName);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    // Truncate only now that the share check has passed.
    if (!created && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING)
        && st.st_size != 0 && ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        ReleaseOpen(id, desiredAccess, shareMode, deleteOnClose);
        SetLastErrorFromErrno(err);
        return INVALID_HANDLE_VALUE;
    }
    if (created && (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) && IsOnFatVolume({ fd, nullptr }))
        SetFatAttributes({ fd, nullptr },
                         (flagsAndAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_ARCHIVE);

    auto object = std::make_shared<FileObject>(fd, fileName, id, desiredAccess, shareMode, deleteOnClose);
    HANDLE handle = NewHandle(object);
    if (!handle)
        return INVALID_HANDLE_VALUE;
    // Windows reports an existing file that OPEN_ALWAYS or CREATE_ALWAYS met.
    bool reportExisting = !created && (creationDisposition == OPEN_ALWAYS || creationDisposition == CREATE_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

} // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES /*security*/,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    return OpenFile(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes, 0666);
}

HANDLE lum::CreatePrivateFile(const char* path, DWORD shareMode)
{
    return OpenFile(path, GENERIC_READ | GENERIC_WRITE, shareMode, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, 0600);
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    if (bytesRead)
        *bytesRead = 0;
    auto file = LookupFileFor(handle, &FileObject::canRead);
    if (!file)
        return FALSE;
    auto* out = static_cast<char*>(buffer);
    DWORD done = 0;
    bool ok = TransferAll(*file, bytesToRead, overlapped, done, true, [out](int fd, DWORD at, DWORD count, off_t* offset) {
        return offset ? pread(fd, out + at, count, *offset) : ::read(fd, out + at, count);
    });
    if (bytesRead)
        *bytesRead = done;
    if (ok && overlapped && done == 0 && bytesToRead > 0) {
        SetLastError(ERROR_HANDLE_EOF);
        return FALSE;
    }
    return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    auto file = LookupFileFor(handle, &FileObject::canWrite);
    if (!file)
        return FALSE;
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    bool ok = TransferAll(*file, bytesToWrite, overlapped, done, false, [in](int fd, DWORD at, DWORD count, off_t* offset) {
        return offset ? pwrite(fd, in + at, count, *offset) : ::write(fd, in + at, count);
    });
    if (bytesWritten)
        *bytesWritten = done;
    return ok ? TRUE : FALSE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : moveMethod == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t base = whence == SEEK_SET ? 0 : lseek(file->fd(), 0, whence);
    if (base < 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (distance.QuadPart < 0 && base + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t position = lseek(file->fd(), base + distance.QuadPart, SEEK_SET);
    if (position < 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    if (newPosition)
        newPosition->QuadPart = position;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    LARGE_INTEGER move;
    move.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) | static_cast<DWORD>(distance))
                                 : static_cast<LONGLONG>(distance);
    LARGE_INTEGER position;
    if (!SetFilePointerEx(handle, move, &position, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = position.u.HighPart;
    else if (position.QuadPart > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A low part that happens to be INVALID_SET_FILE_POINTER is told apart by a zero last error.
    SetLastError(ERROR_SUCCESS);
    return position.u.LowPart;
}

BOOL SetEndOfFile(HANDLE handle)
{
    auto file = LookupFileFor(handle, &FileObject::canWrite);
    if (!file)
        return FALSE;
    off_t position = lseek(file->fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->fd(), position) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    struct stat st {};
    if (!StatOpenFile(*file, st))
        return FALSE;
    if (size)
        size->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size))
        return INVALID_FILE_SIZE;
    if (fileSizeHigh)
        *fileSizeHigh = static_cast<DWORD>(size.u.HighPart);
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (fsync(file->fd()) != 0 && errno != EINVAL && errno != EBADF) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    struct stat st {};
    if (!StatOpenFile(*file, st))
        return FALSE;
    if (creation)
        *creation = CreationTimeOf({ file->fd(), nullptr }, st);
    if (lastAccess)
        *lastAccess = TimespecToFileTime(st.st_atim);
    if (lastWrite)
        *lastWrite = TimespecToFileTime(st.st_mtim);
    return TRUE;
}

namespace {
// Windows leaves a time alone for a null pointer and for the values 0 and all ones.
bool Given(const FILETIME* ft)
{
    if (!ft)
        return false;
    uint64_t v = FileTimeToU64(*ft);
    return v != 0 && v != ~uint64_t(0);
}
} // namespace

BOOL SetFileTime(HANDLE handle, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    auto file = LookupFile(handle);
    if (!file)
        return FALSE;
    if (Given(lastAccess) || Given(lastWrite)) {
        timespec times[2];
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_nsec = UTIME_OMIT;
        if (Given(lastAccess))
            times[0] = FileTimeToTimespec(*lastAccess);
        if (Given(lastWrite))
            times[1] = FileTimeToTimespec(*lastWrite);
        if (futimens(file->fd(), times) != 0) {
            std::string proc = "/proc/self/fd/" + std::to_string(file->fd());
            if (utimensat(AT_FDCWD, proc.c_str(), times, 0) != 0) {
                SetLastErrorFromErrno(errno);
                return FALSE;
            }
        }
    }
    // A filesystem without user attributes (FAT, some network shares) cannot
    // keep a creation time apart from its own; that is not an error.
    if (Given(creation) && !StoreCreationTime({ file->fd(), nullptr }, *creation)
        && errno != ENOTSUP && errno != EOPNOTSUPP) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info)
{
    auto file = LookupFile(handle);
    if (!file || !info)
        return FALSE;
    struct stat st {};
    if (!StatOpenFile(*file, st))
        return FALSE;
    FillAttributesAndTimes({ file->fd(), nullptr }, st, *info);
    DWORD serial = 0;
    if (!GetVolumeInformation(file->path().c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        serial = static_cast<DWORD>(st.st_dev); // the name has gone: still one number per volume
    info->dwVolumeSerialNumber = serial;
    info->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    info->nFileSizeLow = static_cast<DWORD>(st.st_size);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
    info->nFileIndexLow = static_cast<DWORD>(st.st_ino);
    return TRUE;
}

BOOL lum::IsFileOwnedByCurrentUser(HANDLE handle)
{
    auto file = LookupFile(handle);
    struct stat st {};
    return file && StatOpenFile(*file, st) && st.st_uid == getuid();
}
