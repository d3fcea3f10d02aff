// Private to the platform layer: the Windows view of a file's metadata
// (attributes and the three times), shared by handles, paths and listings.
#pragma once

#include "wintypes.h"

#include <sys/stat.h>

namespace lum::kernel {

// The extended attribute that keeps a creation time set by SetFileTime: the
// FILETIME as 8 little-endian bytes.
inline constexpr const char* kCreationTimeAttribute = "user.lumarchive.creationtime";

// Either fd is an open descriptor of the file or it is -1 and path names it.
struct FileRef {
    int fd { -1 };
    const char* path { nullptr };
};

// The stored creation time, else the birth time, else the modification time.
FILETIME CreationTimeOf(FileRef file, const struct stat& st);
// False (with errno) when the filesystem keeps no user attributes.
bool StoreCreationTime(FileRef file, const FILETIME& creation);

bool IsOnFatVolume(FileRef file);
// The FAT attribute byte (read-only, hidden, system, directory, archive carry
// Windows' own numbers); false when the file is not on a FAT volume.
bool GetFatAttributes(FileRef file, DWORD& attributes);
bool SetFatAttributes(FileRef file, DWORD attributes);

DWORD AttributesOf(FileRef file, const struct stat& st);

// The mode a new file of this process gets: 0666 less the umask. Read
// without changing the umask, which other threads may be creating files under.
mode_t NewFileMode();

struct FileTimes {
    FILETIME creation;
    FILETIME lastAccess;
    FILETIME lastWrite;
};
FileTimes TimesOf(FileRef file, const struct stat& st);

// Sets the attributes and the three times, which the find data, the attribute
// data and the handle information keep under the same names.
template <typename Info>
void FillAttributesAndTimes(FileRef file, const struct stat& st, Info& info)
{
    const FileTimes times = TimesOf(file, st);
    info.dwFileAttributes = AttributesOf(file, st);
    info.ftCreationTime = times.creation;
    info.ftLastAccessTime = times.lastAccess;
    info.ftLastWriteTime = times.lastWrite;
}

} // namespace lum::kernel
