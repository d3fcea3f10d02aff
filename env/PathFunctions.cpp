/*
 * Takes native paths apart and rebuilds them as text, and asks the system about files, folders and
 * volumes. The text functions rest on NameStart, which finds the last '/', so an extension is
 * looked for only in the file name and a dot in a folder name does not count. The volume tests
 * compare the mount points that VolumeOf obtains. CreateDirectories reports through its result and
 * the last error, so a caller has to read that error before another system call replaces it.
 */
#include "env/PathFunctions.h"

#include "env/ReplaceFile.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "winerror.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// A path ending in '/' gives a pointer to the terminator, which is an empty name.
const char* NameStart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool IsExistingFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributes(path.c_str());
    // The value for a failed query has the directory bit set too, so it is ruled out before the
    // bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}

std::string AddBackslash(const char* path)
{
    std::string result(path ? path : "");
    if (result.empty() || result.back() != '/')
        result += '/';
    return result;
}

std::string RemoveBackslash(const char* path)
{
    std::string result(path ? path : "");
    if (!result.empty() && result.back() == '/')
        result.pop_back();
    return result;
}

const char* GetFileNamePtr(const char* path)
{
    return path ? NameStart(path) : nullptr;
}

const char* GetFileExtPtr(const char* path)
{
    if (!path)
        return nullptr;
    const char* name = NameStart(path);
    const char* dot = std::strrchr(name, '.');
    // Without a dot the answer is the terminator, not null, so callers can use it as the end of a
    // range. In ".profile" the whole name counts as the extension.
    return dot ? dot : name + std::strlen(name);
}

std::string GetFileBaseName(const char* path)
{
    if (!path)
        return {};
    const char* name = NameStart(path);
    // The copy runs up to the last dot: "a/b.tar.gz" gives "b.tar".
    return std::string(name, GetFileExtPtr(path));
}

std::string GetDirectoryPart(const char* path)
{
    if (!path)
        return {};
    return std::string(path, NameStart(path));
}

std::string ChangeFileExt(const char* path, const char* ext)
{
    if (!path)
        return {};
    std::string result(path, GetFileExtPtr(path));
    if (ext) {
        // An empty extension text is not null and does not begin with a dot, so "b.jpg" becomes
        // "b.".
        if (*ext != '.')
            result += '.';
        result += ext;
    }
    return result;
}

BOOL HasInvalidFileNameChar(const char* text)
{
    return text && std::strpbrk(text, "\\/:*?\"<>|") ? TRUE : FALSE;
}

BOOL IsDotDirectory(const char* name)
{
    return name && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) ? TRUE : FALSE;
}

bool GetFileVersion(const char* path, FileVersion* version)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!path || !*path || !GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    // The high half is widened before the shift, because a 32-bit value cannot be shifted by 32
    // bits.
    version->size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    version->written = data.ftLastWriteTime;
    return true;
}

namespace {

std::string VolumeOf(const char* path)
{
    char mount[4096];
    // A relative path gets an empty volume, which the callers treat as no match.
    if (!path || *path != '/' || !GetVolumePathName(path, mount, sizeof mount))
        return {};
    return mount;
}

}

std::string GetDrivePart(const char* path)
{
    if (!path)
        return {};
    const int length = GetPathDriveLength(path);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

BOOL CreateDirectories(const char* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string p = path;
    // Every prefix ending before a '/' (the root itself excluded), then the
    // whole path. The level that fails leaves its own cause as the last error
    // (a full disk, a folder that cannot be written or searched, a card that
    // is write-protected), which the caller's message names.
    for (size_t i = 1; i <= p.size(); ++i) {
        // For "/a/b/" the prefixes handled are "/a" and "/a/b". A doubled '/' yields a prefix that
        // ends in '/', which is skipped below.
        if (i < p.size() && p[i] != '/')
            continue;
        const std::string prefix = p.substr(0, i);
        if (prefix.back() != '/') {
            struct stat st {};
            if (::stat(prefix.c_str(), &st) != 0) {
                if (errno != ENOENT) {
                    lum::NoteWriteFailure(errno);
                    return FALSE;
                }
                // Another thread or program may create it at the same moment.
                if (::mkdir(prefix.c_str(), 0777) != 0) {
                    // Saved at once, because the folder test below may change errno.
                    const int error = errno;
                    if (error == EEXIST && !IsExistingFolder(prefix)) {
                        SetLastError(ERROR_ALREADY_EXISTS);
                        return FALSE;
                    }
                    if (error != EEXIST) {
                        lum::NoteWriteFailure(error);
                        return FALSE;
                    }
                }
            } else if (!S_ISDIR(st.st_mode)) {
                // A file of that name stands where the folder has to be.
                SetLastError(ERROR_ALREADY_EXISTS);
                return FALSE;
            }
        }
        if (i + 1 == p.size()) // a final '/' ends the walk
            break;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL IsSameShortPath(const char* a, const char* b)
{
    struct stat sa {}, sb {};
    if (!a || !b || ::stat(a, &sa) != 0 || ::stat(b, &sb) != 0)
        return FALSE;
    // An inode number is unique only within its device, so both have to agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? TRUE : FALSE;
}

BOOL IsSameDrive(const char* a, const char* b)
{
    const std::string va = VolumeOf(a);
    return !va.empty() && va == VolumeOf(b) ? TRUE : FALSE;
}

BOOL IsDriveRootPath(const char* path)
{
    if (!path || *path != '/')
        return FALSE;
    const std::string trimmed = std::string(path) == "/" ? "/" : RemoveBackslash(path);
    const std::string volume = VolumeOf(path);
    // "/media/card" and "/media/card/" are both compared in the form with one final '/'.
    return !volume.empty() && AddBackslash(trimmed.c_str()) == volume ? TRUE : FALSE;
}

BOOL FindNextFileRetry(HANDLE find, WIN32_FIND_DATA* data)
{
    for (;;) {
        if (FindNextFile(find, data))
            return TRUE;
        // Any other error ends the loop, the normal end of the listing included.
        if (GetLastError() != ERROR_MORE_DATA)
            return FALSE;
    }
}
