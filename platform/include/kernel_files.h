// Files, folders, paths and volumes. Paths are native POSIX paths in UTF-8;
// the separator is '/'. The root of a volume is its mount point.
#pragma once

#include "wintypes.h"
#include "winerror.h"

// Defined with the synchronisation calls; CreateFile ignores it.
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Access rights.
#define DELETE 0x00010000
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_EA 0x0008
#define FILE_WRITE_EA 0x0010
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100

// Share modes.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Creation dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes. Read-only is "no write permission bits"; hidden, system and
// archive are the FAT attributes on FAT volumes and are otherwise not kept.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

// Flags of CreateFile. Overlapped handles complete every call at once.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
// A symbolic link at the path is not followed: the call fails
// (ERROR_CANT_RESOLVE_FILENAME) rather than open or create what the link names.
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

struct OVERLAPPED {
    ULONG_PTR Internal { 0 };
    ULONG_PTR InternalHigh { 0 }; // bytes transferred
    DWORD Offset { 0 };
    DWORD OffsetHigh { 0 };
    HANDLE hEvent { nullptr }; // not signalled: calls complete before they return
};
using LPOVERLAPPED = OVERLAPPED*;

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// With an OVERLAPPED, reads or writes at its offset without moving the file pointer.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
BOOL FlushFileBuffers(HANDLE file);

// Last-write time is the modification time. The creation time is kept in the
// extended attribute "user.lumarchive.creationtime" when one was set, else it
// is the birth time, else the modification time.
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// A null time, or one of 0 or 0xFFFFFFFF in both halves, leaves that time as it is.
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes { 0 };
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber { 0 };
    DWORD nFileSizeHigh { 0 };
    DWORD nFileSizeLow { 0 };
    DWORD nNumberOfLinks { 0 };
    DWORD nFileIndexHigh { 0 };
    DWORD nFileIndexLow { 0 };
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);

DWORD GetFileAttributes(LPCSTR fileName);
// Sets read-only (by the permission bits) and, on FAT volumes, hidden, system
// and archive; other bits are accepted and ignored. Names never change.
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel };
struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes { 0 };
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh { 0 };
    DWORD nFileSizeLow { 0 };
};
using LPWIN32_FILE_ATTRIBUTE_DATA = WIN32_FILE_ATTRIBUTE_DATA*;
BOOL GetFileAttributesEx(LPCSTR fileName, GET_FILEEX_INFO_LEVELS level, LPVOID info);

// Folder listing. The last component of the pattern may hold * and ?, matched
// as on Windows ("*.*" is every name, "?" also matches nothing before a dot or
// at the end) without regard to ASCII case; the folder part is an exact path.
// A last component without wildcards names one entry exactly. Entries come in
// name order: "." and ".." first, then without regard to ASCII case.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes { 0 };
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh { 0 };
    DWORD nFileSizeLow { 0 };
    DWORD dwReserved0 { 0 };
    DWORD dwReserved1 { 0 };
    CHAR cFileName[MAX_PATH] {};
    CHAR cAlternateFileName[14] {}; // always empty: there are no short names
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATA*;
HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findData);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA findData);
BOOL FindClose(HANDLE find);
// True when a name matches a Windows wildcard pattern as FindFirstFile matches it.
bool MatchesWildcard(LPCSTR pattern, LPCSTR name);

BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR pathName);
// Fails with ERROR_ACCESS_DENIED for a read-only file and with
// ERROR_SHARING_VIOLATION while this process holds the file open without
// FILE_SHARE_DELETE, as on Windows.
BOOL DeleteFile(LPCSTR fileName);

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008
BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName);
BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
// Copies the contents and the last-write time; the copy is a new file, so its
// creation time is the time of the copy.
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);

// Lexically absolute: the current folder joined with a relative name, "." and
// ".." resolved and repeated separators folded; no link is followed.
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// There are no 8.3 names: both answer the path itself when it exists.
DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);
DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD bufferLength);
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR pathName);

// The user's private temporary folder: "$XDG_CACHE_HOME/lumarchive/temp/"
// (mode 0700, created on demand), with its final '/'. It lasts across
// restarts so that caches kept there survive.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
// "<path>/<first three characters of prefix><hex unique>.TMP"; with unique 0
// a new empty file is created under a number not yet taken and that number
// is answered. The buffer holds MAX_PATH bytes.
UINT GetTempFileName(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);

// Volumes. Any path names the volume it lies on (the longest mount point that
// is a prefix of the lexically absolute path).
#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6
UINT GetDriveType(LPCSTR rootPathName);

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_READ_ONLY_VOLUME 0x00080000
// The serial comes from the filesystem's UUID (a FAT "1A2B-3C4D" UUID gives
// 0x1A2B3C4D), else from its statfs id folded to 32 bits; the label from
// /dev/disk/by-label; the filesystem name as Windows names it where there is
// one ("FAT32", "exFAT", "NTFS", "CDFS", "UDF"), else the kernel's name.
BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize,
                          LPDWORD volumeSerialNumber, LPDWORD maximumComponentLength,
                          LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer, DWORD fileSystemNameSize);
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                        PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);
// The mount point of the path's volume with a final '/'.
BOOL GetVolumePathName(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength);
// The mounted volumes that hold files (block devices, network and RAM
// filesystems; not /proc, /sys, /dev, /run other than /run/media), each mount
// point with its final '/' and a terminating zero, then one more zero. Answers
// the length without the last zero, or the size needed when it does not fit.
DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer);
// The length of the "drive" part of a path: the mount point of its volume
// without a final '/' (so 0 for the root filesystem); the rest of the path
// begins with '/' (or is empty for the mount point itself). Matching is by
// the path's text, so a card keeps its identity under any mount point. -1 for
// a path that is not absolute: it names no volume, like a network path.
int GetPathDriveLength(LPCSTR path);

namespace lum {
// Replaces a whole file (the file a link names, not the link) in one step: the bytes
// go to a temporary name beside it, are flushed, and renamed over it, keeping its
// permissions (0644 for a new file). FALSE leaves the old file as it was.
bool ReplaceFileContents(const char* path, const void* bytes, size_t size);

// CreateFile of a new file that only its owner may read or write (0600), for
// reading and writing with the given sharing: created exclusively and never
// through a link, so it fails (ERROR_FILE_EXISTS) when anything, a link
// included, has the name.
HANDLE CreatePrivateFile(const char* path, DWORD shareMode);

// Why the program may not keep its own files (settings, data) in the folder,
// in words ("it belongs to another user", ...); null when it may: the folder
// exists (a link to a folder is followed), belongs to the user and no one else
// may write to it.
const char* PrivateFolderProblem(const char* path);
// Makes the folder and its missing parents, each open to its owner only (0700);
// folders that exist are left as they are. True when the folder exists after.
bool CreatePrivateFolder(const char* path);

// Whether the open file belongs to the user the program runs as; FALSE for a
// handle that is not an open file.
BOOL IsFileOwnedByCurrentUser(HANDLE file);

// Opens an existing regular file (the file a link names) for reading, and
// nothing else: a FIFO or device named like a photo is refused at once
// (errno ENODEV, EISDIR for a folder) rather than blocking the caller in the
// open or being read without end. A blocking, close-on-exec descriptor for
// the caller to close, or -1 with errno set.
int OpenRegularFile(const char* path);
}
