// The user's temporary folder and temporary file names.
#include "kernel/FileObject.h"
#include "kernel/TextResult.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_system.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace lum::kernel;

namespace {

std::string CacheHome()
{
    // A relative path is ignored, as it would move with the current directory.
    if (const char* cache = getenv("XDG_CACHE_HOME"); cache && *cache == '/')
        return cache;
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.cache";
}

bool MakeFolders(const std::string& path, mode_t mode)
{
    // Creates each level in turn, /a and then /a/b. Starting at 1 steps over the leading slash,
    // which would give an empty prefix. A level that already exists is no error.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// The folder must be ours and private: a folder another user could write to
// would let them plant files the program later trusts.
bool EnsurePrivateFolder(const std::string& folder)
{
    if (!MakeFolders(folder, 0700))
        return false;
    struct stat st {};
    // lstat does not follow a link, so a symbolic link in the folder's place fails the directory
    // test below.
    if (lstat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        errno = EACCES;
        return false;
    }
    // A folder that was there before may be open to others, and mkdir's mode is subject to the
    // umask, so the mode is corrected here.
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer)
{
    std::string folder = CacheHome() + "/lumarchive/temp";
    if (!EnsurePrivateFolder(folder)) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    // The trailing slash lets callers append a file name directly.
    return CopyTextOrNeededSize(folder + "/", buffer, bufferLength);
}

UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName)
{
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = pathName;
    if (folder.empty())
        folder.push_back('.');
    if (folder.back() != '/')
        folder += '/';
    std::string prefix = prefixString ? std::string(prefixString).substr(0, 3) : std::string();
    // Only three characters of the prefix and the low 16 bits of the number are used: abcdef with
    // 0x12345 gives abc2345.TMP.
    auto nameFor = [&](UINT number) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return folder + prefix + hex + ".TMP";
    };
    // With a number from the caller the name is only put together; no file is created or looked
    // for.
    if (unique != 0) {
        std::string name = nameFor(unique);
        // MAX_PATH includes the terminating zero, so a name of exactly that length is already too
        // long.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::strcpy(tempFileName, name.c_str());
        return unique & 0xFFFF;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Numbers run on from the tick count, as on Windows, skipping 0.
    static std::atomic<UINT> next { 0 };
    // Two threads may read the same start, but O_EXCL lets only one create a given name and the
    // other moves on to the next number.
    UINT start = next.load();
    if (start == 0)
        start = GetTickCount();
    // Tries each 16-bit number once, wrapping from 0xFFFF past 0 to 1.
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT number = (start + i) & 0xFFFF;
        if (number == 0)
            continue;
        std::string name = nameFor(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            next.store(number + 1);
            std::strcpy(tempFileName, name.c_str());
            return number;
        }
        // Only a taken name is worth another number; errors such as a missing write permission
        // would come back each time.
        if (errno != EEXIST) {
            SetLastErrorForPath(name.c_str(), errno);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
