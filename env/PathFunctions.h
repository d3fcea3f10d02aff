// Free path functions on native paths: '/' separates folders, and a file name
// splits into base name and extension at its last dot. Texts are UTF-8, so no
// byte of a multibyte character is ever taken for a separator.
#pragma once

#include "kernel_files.h"
#include "wintypes.h"

#include <string>

// The path with '/' appended unless it already ends in one; "" gives "/".
std::string AddBackslash(const char* path);
// The path with one final '/' removed.
std::string RemoveBackslash(const char* path);
// The file name without folder and extension.
std::string GetFileBaseName(const char* path);
// Points into the path at the file name (with its extension).
const char* GetFileNamePtr(const char* path);
// Points into the path at the extension with its dot, or at the terminator.
const char* GetFileExtPtr(const char* path);
// The folder part with its final '/', or "".
std::string GetDirectoryPart(const char* path);
// Folder and name followed by the extension: none for a null extension, an
// extension starting with '.' as it is, any other with '.' in front.
std::string ChangeFileExt(const char* path, const char* ext);
// The text holds one of \ / : * ? " < > | (names must also be valid on the
// FAT memory cards that photos come from).
BOOL HasInvalidFileNameChar(const char* text);
// The name is "." or "..".
BOOL IsDotDirectory(const char* name);

// A file's size and last write time: what tells that a picture made of the
// file, or a change meant for it, was of an earlier state of it.
struct FileVersion {
    ULONGLONG size { 0 };
    FILETIME written {};
    bool operator==(const FileVersion& other) const
    {
        return size == other.size && written.dwLowDateTime == other.written.dwLowDateTime
            && written.dwHighDateTime == other.written.dwHighDateTime;
    }
};
// False when the file cannot be looked at (it is gone).
bool GetFileVersion(const char* path, FileVersion* version);

// The "drive" of a path: the mount point of its volume without a final '/'
// ("" for the root filesystem and for relative paths).
std::string GetDrivePart(const char* path);
// Every missing folder of the path is created, the last one included; FALSE
// when a file stands in the way (ERROR_ALREADY_EXISTS) or a folder cannot be
// made, the level that failed leaving its cause as the last error
// (ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_DISK_FULL, ...; none for a
// cause the user cannot mend).
BOOL CreateDirectories(const char* path);
// Both name one existing file or folder (links and spellings resolved); FALSE
// when either does not exist.
BOOL IsSameShortPath(const char* a, const char* b);
// Both are absolute paths on the same mounted volume.
BOOL IsSameDrive(const char* a, const char* b);
// The path is the root (mount point) of its volume.
BOOL IsDriveRootPath(const char* path);
// FindNextFile, repeated while it fails with ERROR_MORE_DATA.
BOOL FindNextFileRetry(HANDLE find, WIN32_FIND_DATA* data);
