// Private to the platform layer: the object behind a file HANDLE, and the
// process-wide table of open files that enforces share modes between our own
// handles.
#pragma once

#include "kernel/KernelObject.h"

#include <string>
#include <sys/types.h>

namespace lum::kernel {

// The identity of a file on disk.
struct FileId {
    dev_t device { 0 };
    ino_t inode { 0 };
    bool operator==(const FileId&) const = default;
};

class FileObject final : public KernelObject {
public:
    FileObject(int fd, std::string path, FileId id, DWORD access, DWORD share, bool deleteOnClose);
    // Closes the descriptor and, when this was the last open of a file marked
    // delete-on-close, removes it.
    ~FileObject() override;

    int fd() const { return m_fd; }
    int FileDescriptor() const override { return m_fd; }
    const std::string& path() const { return m_path; }
    bool canRead() const;
    bool canWrite() const;

private:
    int m_fd { -1 };
    std::string m_path;
    FileId m_id;
    DWORD m_access { 0 };
    DWORD m_share { 0 };
    bool m_deleteOnClose { false };
};

// Share-mode bookkeeping. Answers false (ERROR_SHARING_VIOLATION) when an open
// with this access and share mode conflicts with one this process holds;
// otherwise records it until ReleaseOpen.
bool RegisterOpen(const FileId& id, DWORD access, DWORD share, bool deleteOnClose);
// Forgets one open; answers true when it was the last one of a file that must
// now be deleted.
bool ReleaseOpen(const FileId& id, DWORD access, DWORD share, bool deleteOnClose);
// True when this process holds the file open without FILE_SHARE_DELETE.
bool IsOpenWithoutDeleteSharing(const FileId& id);

// Files held in use for as long as the process has them open through other
// means than a file handle (a database engine's file): like a file opened
// without FILE_SHARE_DELETE, such a file, and every folder above it, may not be
// moved, renamed or deleted while it is held. Counted: each hold is released
// once.
void HoldPathInUse(const std::string& path);
void ReleasePathInUse(const std::string& path);
// A path held in use that is `path` itself or lies below it (an existing file
// or folder, compared with links resolved), or empty when there is none.
std::string PathInUseAtOrBelow(const std::string& path);

// Sets the last error for a failed call on a path: ENOENT becomes
// ERROR_PATH_NOT_FOUND when the folder of the path is missing too.
void SetLastErrorForPath(const char* path, int err);

} // namespace lum::kernel
