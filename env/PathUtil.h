// Path tests and folder operations on native paths ('/' separated, compared byte
// for byte as the filesystem does). Callers construct one on the stack.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class PathUtil {
public:
    virtual ~PathUtil() = default;

    // Both name the same path, ignoring one final '/' on each.
    BOOL IsSamePath(const char* a, const char* b) const;
    // The path lies strictly inside the folder.
    BOOL IsSubPath(const char* folder, const char* path) const;
    BOOL EndsWithBackslash(const char* path) const;
    BOOL HasInvalidFileNameChar(const char* text) const;
    BOOL IsDotDirectory(const char* name) const;

    // As CreateDirectories (env/PathFunctions.h).
    BOOL CreateDirectories(const char* path) const;
    // Both lie on the same mounted volume.
    BOOL IsSameVolume(const char* a, const char* b) const;
    // A file or folder of that name exists (one final '/' ignored).
    BOOL Exists(const char* path) const;
    // With allowUndo the items go to the trash; otherwise they are removed,
    // folders with their contents. The desktop has no confirmation to show, so
    // silent changes nothing. An item whose volume's trash folder may not be
    // used stays where it is, and a message box says why.
    BOOL DeletePath(const char* path, BOOL allowUndo, BOOL silent) const;
    BOOL DeletePaths(const std::vector<std::string>& paths, BOOL allowUndo, BOOL silent) const;
    // The volume of the path is removable (a memory card, a USB disk) or optical.
    BOOL IsRemovableOrCdRom(const char* path) const;
    // The volume of the path answers (its medium is present).
    BOOL IsVolumeReady(const char* path) const;
    // Media code of the n-th mounted volume (1 = the first): 1 fixed disk, 2
    // removable, remote, optical or RAM, 0 none of these.
    int GetDriveMediaType(int drive) const;
    // Creates "<base>/<name>", or the first free "<name>(n)" for n = 1..9999,
    // and answers its path in the buffer.
    BOOL CreateUniqueFolder(const char* base, const char* name, char* buffer, size_t size = MAX_PATH) const;

    // The path's volume has an identifier, creating an identifier file on a
    // removable, fixed or RAM volume that has no serial number.
    BOOL EnsureVolumeId(const char* path) const;
    // A key naming the path's volume (its identifier; buffer of 261 bytes).
    BOOL GetVolumeKey(const char* path, char* buffer) const;

    // The relative path from the folder to the path ("../x/y"), climbing at most to
    // the root. FALSE when the result does not fit the buffer.
    BOOL GetRelativePath(const char* folder, const char* path, char* buffer, size_t size = MAX_PATH) const;
    static std::string GetRelativePath(const std::string& folder, const std::string& path);
};
