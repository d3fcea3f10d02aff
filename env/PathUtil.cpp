/*
 * Compares paths as text, works out relative paths, and creates, deletes and examines folders and
 * volumes. The comparisons drop one final '/' and then check that a match ends at a folder
 * boundary. Questions about a volume first turn the path into its mount point through
 * MountPointOf, where an empty result means that there is no answer. The class keeps no data of
 * its own, so its methods can be called in any order. Several of them only pass the call on to the
 * free functions of the same name.
 */
#include "env/PathUtil.h"

#include "env/PathFunctions.h"
#include "env/VolumeId.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "shell.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string WithoutFinalSlash(const char* path)
{
    std::string s(path ? path : "");
    if (!s.empty() && s.back() == '/')
        s.pop_back();
    return s;
}

// Whether `prefix` names `path` or one of its ancestor folders.
bool IsFolderPrefix(const std::string& prefix, const std::string& path)
{
    // Once the texts match, the path is at least as long as the prefix, so reading the byte after
    // the prefix stays within the string. That byte keeps "/a" from counting as a folder of "/ab".
    if (path.compare(0, prefix.size(), prefix) != 0)
        return false;
    return path.size() == prefix.size() || path[prefix.size()] == '/' || (!prefix.empty() && prefix.back() == '/');
}

}

BOOL PathUtil::IsSamePath(const char* a, const char* b) const
{
    if (!a || !b)
        return FALSE;
    return WithoutFinalSlash(a) == WithoutFinalSlash(b) ? TRUE : FALSE;
}

BOOL PathUtil::IsSubPath(const char* folder, const char* path) const
{
    if (!folder || !path)
        return FALSE;
    const std::string f = WithoutFinalSlash(folder);
    const std::string p = WithoutFinalSlash(path);
    // The length test comes first, so that p[f.size()] exists and a folder is not inside itself.
    // The root is reduced to "" here and still contains "/x", whose first byte is '/'.
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/' ? TRUE : FALSE;
}

BOOL PathUtil::EndsWithBackslash(const char* path) const
{
    return path && *path && path[std::strlen(path) - 1] == '/' ? TRUE : FALSE;
}

BOOL PathUtil::HasInvalidFileNameChar(const char* text) const { return ::HasInvalidFileNameChar(text); }

BOOL PathUtil::IsDotDirectory(const char* name) const { return ::IsDotDirectory(name); }

std::string PathUtil::GetRelativePath(const std::string& folderIn, const std::string& path)
{
    // Climb from the folder one level at a time until it is an ancestor of the
    // path. The climb ends at the root ("/" for absolute folders, "" for relative
    // ones), so a path that shares nothing with the folder cannot loop forever.
    std::string folder = folderIn;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::string up;
    // For folder "/a/b" and path "/a/c/d" one step up leaves "/a", which is an ancestor. The rest
    // of the path after "/a/" is "c/d", so the result is "../c/d".
    while (!IsFolderPrefix(folder, path)) {
        const size_t slash = folder.find_last_of('/');
        if (folder.empty() || folder == "/")
            break;
        up += "../";
        if (slash == std::string::npos)
            folder.clear();
        else
            folder.erase(slash == 0 ? 1 : slash);
    }
    // Stays 0 when no common folder was found, so the whole path follows the steps up: from "a/b"
    // to "c" gives "../../c".
    size_t rest = 0;
    if (IsFolderPrefix(folder, path)) {
        // A path equal to the folder leaves nothing after this, and the result is an empty text.
        rest = folder.size();
        if (rest < path.size() && path[rest] == '/')
            ++rest;
    }
    std::string result = up + path.substr(rest);
    return result;
}

BOOL PathUtil::GetRelativePath(const char* folder, const char* path, char* buffer, size_t size) const
{
    if (!folder || !path || !buffer || size == 0)
        return FALSE;
    const std::string result = GetRelativePath(std::string(folder), std::string(path));
    // The terminator needs a byte as well. On failure the buffer holds an empty text, not a
    // shortened path that would name something else.
    if (result.size() + 1 > size) {
        buffer[0] = 0;
        return FALSE;
    }
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return TRUE;
}

namespace {

std::string MountPointOf(const char* path)
{
    char mount[4096];
    if (!path || *path != '/' || !GetVolumePathName(path, mount, sizeof mount))
        return {};
    return mount;
}

BOOL CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return FALSE;
    if (text.size() + 1 > size) {
        buffer[0] = 0;
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return TRUE;
}

}

BOOL PathUtil::CreateDirectories(const char* path) const { return ::CreateDirectories(path); }

BOOL PathUtil::IsSameVolume(const char* a, const char* b) const
{
    const std::string va = MountPointOf(a);
    // Two paths without a mount point both give "", which must not pass for one shared volume.
    return !va.empty() && va == MountPointOf(b) ? TRUE : FALSE;
}

BOOL PathUtil::Exists(const char* path) const
{
    if (!path || !*path)
        return FALSE;
    std::string p = path;
    // The size test keeps "/" itself from becoming an empty path.
    if (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return GetFileAttributes(p.c_str()) != INVALID_FILE_ATTRIBUTES ? TRUE : FALSE;
}

BOOL PathUtil::DeletePath(const char* path, BOOL allowUndo, BOOL silent) const
{
    if (!path)
        return FALSE;
    return DeletePaths(std::vector<std::string> { path }, allowUndo, silent);
}

BOOL PathUtil::DeletePaths(const std::vector<std::string>& paths, BOOL allowUndo, BOOL silent) const
{
    if (paths.empty())
        return FALSE;
    // One item that fails or is refused turns the answer to FALSE, but the remaining items are
    // still handled.
    BOOL all = TRUE;
    std::string list;
    for (const std::string& path : paths) {
        if (path.empty() || RemoveBackslash(path.c_str()).empty()) {
            all = FALSE; // never the root
            continue;
        }
        if (allowUndo) {
            // The shell takes a list in which each path ends with a null byte and one more null
            // byte ends the list, added after the loop.
            list += path;
            list += '\0';
        } else {
            std::error_code ec;
            // The count is 0 when nothing of that name existed, so a missing item counts as a
            // failure too.
            if (std::filesystem::remove_all(path, ec) == 0 || ec)
                all = FALSE;
        }
    }
    // Empty after direct removal, which is finished by now, or when every item was refused.
    if (list.empty())
        return all;
    list += '\0';
    // One operation for all, so that the user is asked once (unless silent)
    // and told once which stay where they are and why.
    SHFILEOPSTRUCT op {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>(FOF_ALLOWUNDO | (silent ? FOF_NOCONFIRMATION | FOF_SILENT : 0));
    if (SHFileOperation(&op) != 0)
        all = FALSE;
    return all;
}

BOOL PathUtil::IsRemovableOrCdRom(const char* path) const
{
    const std::string root = MountPointOf(path);
    if (root.empty())
        return FALSE;
    const UINT type = GetDriveType(root.c_str());
    return type == DRIVE_REMOVABLE || type == DRIVE_CDROM ? TRUE : FALSE;
}

BOOL PathUtil::IsVolumeReady(const char* path) const
{
    const std::string root = MountPointOf(path);
    // Only success matters here, so no volume details are requested.
    return !root.empty() && GetVolumeInformation(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0) ? TRUE
                                                                                                                  : FALSE;
}

int PathUtil::GetDriveMediaType(int drive) const
{
    if (drive < 1)
        return 0;
    // The first call only asks for the size. The names then come one after another, each with its
    // terminator, and an empty name ends them.
    const DWORD needed = GetLogicalDriveStrings(0, nullptr);
    std::vector<char> list(needed + 2, 0);
    if (GetLogicalDriveStrings(static_cast<DWORD>(list.size()), list.data()) == 0)
        return 0;
    const char* root = list.data();
    // Each step passes one name and its terminator, so drive 3 skips two names. A number beyond
    // the last volume stops at the empty name and gives 0.
    for (int i = 1; *root && i < drive; ++i)
        root += std::strlen(root) + 1;
    if (!*root)
        return 0;
    switch (GetDriveType(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_REMOTE:
    case DRIVE_CDROM:
    case DRIVE_RAMDISK: return 2;
    case DRIVE_FIXED: return 1;
    default: return 0;
    }
}

BOOL PathUtil::CreateUniqueFolder(const char* base, const char* name, char* buffer, size_t size) const
{
    if (!base || !name)
        return FALSE;
    const std::string stem = AddBackslash(base) + name;
    std::string candidate = stem;
    // CreateDirectory itself is the test, so two callers never get one folder.
    for (int n = 0; n <= 9999; ++n) {
        if (n > 0)
            candidate = stem + "(" + std::to_string(n) + ")";
        if (CreateDirectory(candidate.c_str(), nullptr))
            return CopyOut(candidate, buffer, size);
        // Another cause, such as a base folder that does not exist, would fail for each number
        // alike, so the search ends.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

BOOL PathUtil::EnsureVolumeId(const char* path) const
{
    char id[kVolumeIdSize];
    // An identifier that can already be read is kept; a file is created only when there is none.
    if (GetVolumeId(path, id))
        return TRUE;
    const std::string root = MountPointOf(path);
    if (root.empty())
        return FALSE;
    // Removable (2), fixed (3) and RAM (6) drives: the types with the value-2 bit.
    if (!(GetDriveType(root.c_str()) & 2))
        return FALSE;
    // Another program may have written one in the meantime.
    return CreateVolumeIdFile(path) || GetVolumeId(path, id) ? TRUE : FALSE;
}

BOOL PathUtil::GetVolumeKey(const char* path, char* buffer) const
{
    return buffer && GetVolumeId(path, buffer) ? TRUE : FALSE;
}
