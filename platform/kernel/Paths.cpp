// Calls on paths: attributes, folders, deleting, moving, copying, the current
// folder and full paths.
#include "kernel/CopyHook.h"
#include "kernel/FileInfo.h"
#include "kernel/FileObject.h"
#include "kernel/FileTimeConvert.h"
#include "kernel/TextResult.h"

#include "kernel_files.h"
#include "kernel_handles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lum::kernel;

namespace {

std::atomic<CopyHook> g_copyHook { nullptr };

bool StatFollowing(const char* path, struct stat& st)
{
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    return stat(path, &st) == 0;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(PATH_MAX);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// rename that fails with EEXIST when the target exists.
int RenameNoReplace(const char* from, const char* to)
{
    int rc = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // The filesystem has no RENAME_NOREPLACE: test, then rename.
        struct stat st {};
        if (lstat(to, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        rc = rename(from, to);
    }
    return rc;
}

// Copies the whole of `in` to `out`, in the kernel where it can (no trip
// through this process's memory), else through a buffer; `copied` counts.
// The kernel's copy is for regular files that say their size: others (a
// pseudo file of size 0) are read to their end.
bool CopyBytes(int in, int out, bool inKernel, off_t& copied, const char* from, CopyHook hook)
{
    while (inKernel) {
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Not offered between these files: the buffer below, from where the
        // kernel stopped (both offsets moved together).
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        break;
    }
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t written = 0; written < n;) {
            ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            written += w;
        }
        copied += n;
        if (hook)
            hook(from, copied);
    }
}

// Copies contents, permission bits and times; the caller has checked the
// target. With keepCreation the creation time moves along (a move, not a copy).
bool CopyContents(const char* from, const char* to, bool failIfExists, bool keepCreation)
{
    // Files only: a folder, and a FIFO or device named like a photo (which
    // would block the copy or never end), are refused.
    int in = lum::OpenRegularFile(from);
    if (in < 0) {
        if (errno == EISDIR || errno == ENODEV)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastErrorForPath(from, errno);
        return false;
    }
    struct stat st {};
    fstat(in, &st);
    // Written under a temporary name and renamed, so that a failed copy never
    // leaves a half file under the target's name.
    std::string temp = std::string(to) + ".lumcopy-XXXXXX";
    int out = mkstemp(temp.data());
    if (out < 0) {
        SetLastErrorForPath(to, errno);
        ::close(in);
        return false;
    }
    errno = 0;
    off_t copied = 0;
    const CopyHook hook = g_copyHook.load();
    if (hook)
        hook(from, 0);
    bool ok = CopyBytes(in, out, st.st_size > 0 && !hook, copied, from, hook);
    // A source cut or grown while it was read is no copy of it: the temporary
    // file never gets the target's name.
    if (ok && st.st_size > 0) {
        struct stat now {};
        if (fstat(in, &now) != 0 || now.st_size != copied || now.st_size != st.st_size) {
            ok = false;
            errno = EIO;
        }
    }
    int err = errno;
    if (ok) {
        // A move keeps the file's mode. A copy is a new file of the user's,
        // with the mode new files get (the temporary's 0600 would keep it
        // private, the source's may be a card's mount option), read-only
        // when the source is.
        mode_t mode = st.st_mode & 07777;
        if (!keepCreation)
            mode = (st.st_mode & S_IWUSR) ? NewFileMode() : (NewFileMode() & ~mode_t(0222));
        fchmod(out, mode);
        timespec times[2] = { st.st_atim, st.st_mtim };
        futimens(out, times);
        if (keepCreation)
            StoreCreationTime({ out, nullptr }, CreationTimeOf({ in, nullptr }, st));
        if (::close(out) != 0) {
            ok = false;
            err = errno;
        }
    } else {
        ::close(out);
    }
    ::close(in);
    if (ok) {
        if (failIfExists) {
            if (RenameNoReplace(temp.c_str(), to) != 0) {
                err = errno;
                ok = false;
            }
        } else if (rename(temp.c_str(), to) != 0) {
            err = errno;
            ok = false;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            SetLastErrorForPath(to, err);
    }
    return ok;
}

} // namespace

DWORD GetFileAttributes(LPCSTR fileName)
{
    struct stat st {};
    if (!StatFollowing(fileName, st)) {
        SetLastErrorForPath(fileName, errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf({ -1, fileName }, st);
}

BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (level != GetFileExInfoStandard || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (!StatFollowing(fileName, st)) {
        SetLastErrorForPath(fileName, errno);
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    FillAttributesAndTimes({ -1, fileName }, st, *data);
    data->nFileSizeHigh = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    data->nFileSizeLow = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(st.st_size);
    return TRUE;
}

BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes)
{
    struct stat st {};
    if (!StatFollowing(fileName, st)) {
        SetLastErrorForPath(fileName, errno);
        return FALSE;
    }
    FileRef ref { -1, fileName };
    if (IsOnFatVolume(ref)) {
        // The FAT driver keeps read-only in the attribute byte too.
        DWORD fat = attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        if (!SetFatAttributes(ref, fat)) {
            SetLastErrorFromErrno(errno);
            return FALSE;
        }
        return TRUE;
    }
    // Folders keep their write bits: read-only on a folder means nothing to Windows either.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~mode_t(0222);
    } else if (!(mode & 0222)) {
        mode_t mask = umask(0);
        umask(mask);
        mode |= (0222 & ~mask) | S_IWUSR;
    }
    if (mode != (st.st_mode & 07777) && chmod(fileName, mode) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES /*security*/)
{
    if (!pathName || !*pathName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(pathName, 0777) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else
            SetLastErrorFromErrno(err);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR pathName)
{
    if (!pathName || rmdir(pathName) != 0) {
        int err = pathName ? errno : ENOENT;
        if (err == ENOTEMPTY || err == EEXIST)
            SetLastError(ERROR_DIR_NOT_EMPTY);
        else if (err == ENOTDIR)
            SetLastError(ERROR_DIRECTORY);
        else
            SetLastErrorForPath(pathName, err);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFile(LPCSTR fileName)
{
    struct stat st {};
    if (!fileName || lstat(fileName, &st) != 0) {
        SetLastErrorForPath(fileName, fileName ? errno : ENOENT);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & 0222))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (IsOpenWithoutDeleteSharing({ st.st_dev, st.st_ino })) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (unlink(fileName) != 0) {
        SetLastErrorForPath(fileName, errno);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags)
{
    if (!existingFileName || !newFileName || !*newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat from {};
    if (lstat(existingFileName, &from) != 0) {
        SetLastErrorForPath(existingFileName, errno);
        return FALSE;
    }
    const bool replace = flags & MOVEFILE_REPLACE_EXISTING;
    int rc = replace ? rename(existingFileName, newFileName) : RenameNoReplace(existingFileName, newFileName);
    if (rc == 0)
        return TRUE;
    int err = errno;
    if (err == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && !S_ISDIR(from.st_mode)) {
        if (!CopyContents(existingFileName, newFileName, !replace, true))
            return FALSE;
        if (unlink(existingFileName) != 0) {
            int unlinkErr = errno;
            unlink(newFileName); // the move did not happen: leave one file, not two
            SetLastErrorFromErrno(unlinkErr);
            return FALSE;
        }
        return TRUE;
    }
    if (err == EEXIST || (err == ENOTEMPTY && !replace))
        SetLastError(ERROR_ALREADY_EXISTS);
    else if (err == EISDIR || err == ENOTEMPTY)
        SetLastError(ERROR_ACCESS_DENIED);
    else
        SetLastErrorForPath(newFileName, err);
    return FALSE;
}

BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName)
{
    return MoveFileEx(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists)
{
    if (!existingFileName || !newFileName || !*newFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat from {}, to {};
    if (stat(existingFileName, &from) != 0) {
        SetLastErrorForPath(existingFileName, errno);
        return FALSE;
    }
    if (stat(newFileName, &to) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (from.st_dev == to.st_dev && from.st_ino == to.st_ino) {
            SetLastError(ERROR_SHARING_VIOLATION); // copying a file onto itself
            return FALSE;
        }
        if (S_ISDIR(to.st_mode) || !(to.st_mode & 0222)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    return CopyContents(existingFileName, newFileName, failIfExists, false) ? TRUE : FALSE;
}

DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string input = fileName;
    if (input[0] != '/')
        input = CurrentDirectory() + "/" + input;
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= input.size()) {
        size_t next = input.find('/', pos);
        if (next == std::string::npos)
            next = input.size();
        std::string part = input.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string full;
    for (const auto& part : parts)
        full += "/" + part;
    // A final separator stays: it says the name is a folder.
    bool trailing = input.back() == '/' || input.ends_with("/.") || input.ends_with("/..");
    if (full.empty() || trailing)
        full += "/";
    DWORD result = CopyTextOrNeededSize(full, buffer, bufferLength);
    if (result < bufferLength && filePart) {
        size_t slash = full.rfind('/');
        *filePart = slash + 1 < full.size() ? buffer + slash + 1 : nullptr;
    }
    return result;
}

DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength)
{
    struct stat st {};
    if (!StatFollowing(longPath, st)) {
        SetLastErrorForPath(longPath, errno);
        return 0;
    }
    return CopyTextOrNeededSize(longPath, shortPath, bufferLength);
}

DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength)
{
    return GetShortPathName(shortPath, longPath, bufferLength);
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer)
{
    std::string current = CurrentDirectory();
    if (current.empty()) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    return CopyTextOrNeededSize(current, buffer, bufferLength);
}

BOOL SetCurrentDirectory(LPCSTR pathName)
{
    if (!pathName || chdir(pathName) != 0) {
        int err = pathName ? errno : ENOENT;
        SetLastError(err == ENOTDIR ? ERROR_DIRECTORY : err == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

void lum::kernel::SetCopyHook(CopyHook hook)
{
    g_copyHook.store(hook);
}
