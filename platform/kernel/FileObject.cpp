/*
 * Keeps two process-wide, mutex-guarded lists that decide whether a file may be opened, moved or
 * deleted. The first groups live opens by device and inode: RegisterOpen checks a new open against
 * them and records it, and ReleaseOpen takes it out again and reports when the last one of a
 * delete-pending file has gone. FileObject's destructor makes that second call and removes the
 * file by name if told to. The second list holds paths in use, stored with links resolved, which
 * PathInUseAtOrBelow searches.
 */
#include "kernel/FileObject.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace lum::kernel {
namespace {

struct OpenRecord {
    DWORD access { 0 };
    DWORD share { 0 };
};

// An entry exists only while it has opens. Once set, deletePending stays until the last of them is
// released, even if the open that set it goes earlier.
struct OpenFile {
    FileId id;
    std::vector<OpenRecord> opens;
    bool deletePending { false };
};

struct OpenFileTable {
    lum::Mutex lock;
    std::vector<OpenFile> files GUARDED_BY(lock); // few files are open at once
};

OpenFileTable& Files()
{
    static OpenFileTable* table = new OpenFileTable; // outlives static destructors
    return *table;
}

// Execute access counts as reading, so it needs FILE_SHARE_READ from the other opens.
bool Reads(DWORD access) { return access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA); }
bool Writes(DWORD access) { return access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA); }
bool Deletes(DWORD access) { return access & (GENERIC_ALL | DELETE); }

// An open for attributes only (no read, write or delete access) takes no part
// in sharing, either way.
bool Conflicts(const OpenRecord& a, const OpenRecord& b)
{
    // Tests one direction only: what `a` does against what `b` allows. Callers need both orders
    // for a full answer.
    return (Reads(a.access) && !(b.share & FILE_SHARE_READ)) || (Writes(a.access) && !(b.share & FILE_SHARE_WRITE))
        || (Deletes(a.access) && !(b.share & FILE_SHARE_DELETE));
}

// The pointer leads into the vector, so it holds only under the lock and until an entry is added
// or erased.
OpenFile* Find(OpenFileTable& table, const FileId& id) REQUIRES(table.lock)
{
    for (auto& file : table.files)
        if (file.id == id)
            return &file;
    return nullptr;
}

// `given` is what a release is matched by; `resolved` is what lookups compare, so a link changed
// later does not alter the hold.
struct HeldPath {
    std::string given;
    std::string resolved; // as it was when held
};

struct PathsInUse {
    lum::Mutex lock;
    std::vector<HeldPath> paths GUARDED_BY(lock); // one entry per hold
};

PathsInUse& HeldPaths()
{
    static PathsInUse* held = new PathsInUse; // outlives static destructors
    return *held;
}

// The path with its links resolved, or the path as given when it does not
// resolve.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

void HoldPathInUse(const std::string& path)
{
    if (path.empty())
        return;
    // Resolved before the lock is taken, so no thread waits on the file system.
    HeldPath entry { path, Resolved(path) };
    auto& held = HeldPaths();
    lum::MutexLock guard(held.lock);
    held.paths.push_back(std::move(entry));
}

void ReleasePathInUse(const std::string& path)
{
    if (path.empty())
        return;
    auto& held = HeldPaths();
    lum::MutexLock guard(held.lock);
    for (auto it = held.paths.begin(); it != held.paths.end(); ++it) {
        if (it->given == path) {
            // Only one entry goes: a path held twice is still in use after one release.
            held.paths.erase(it);
            return;
        }
    }
}

std::string PathInUseAtOrBelow(const std::string& path)
{
    if (path.empty())
        return {};
    std::string item = path;
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    // The item's folder resolved, its own name kept: a link is moved or
    // deleted itself, never what it points to.
    const size_t slash = item.rfind('/');
    if (slash != std::string::npos && item != "/") {
        const std::string folder = Resolved(slash == 0 ? "/" : item.substr(0, slash));
        // With the root as folder, "/x" stays "/x" instead of becoming "//x".
        item = (folder == "/" ? "" : folder) + item.substr(slash);
    }
    auto& held = HeldPaths();
    lum::MutexLock guard(held.lock);
    for (const HeldPath& entry : held.paths) {
        const std::string& inUse = entry.resolved;
        if (inUse == item)
            return inUse;
        // The character after the prefix must be a slash: "/a/b" covers "/a/b/c" but not "/a/bc".
        const bool below = item == "/" ? inUse.size() > 1
                                       : inUse.size() > item.size() && inUse.compare(0, item.size(), item) == 0
                                           && inUse[item.size()] == '/';
        if (below)
            return inUse;
    }
    return {};
}

bool RegisterOpen(const FileId& id, DWORD access, DWORD share, bool deleteOnClose)
{
    OpenRecord record { access | (deleteOnClose ? DWORD(DELETE) : 0), share };
    // Full sharing makes an attributes-only open pass when it is the `b` of Conflicts; as `a` it
    // has no access to object to.
    if (!Reads(record.access) && !Writes(record.access) && !Deletes(record.access))
        record.share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto& table = Files();
    lum::MutexLock guard(table.lock);
    OpenFile* file = Find(table, id);
    if (file) {
        for (const auto& other : file->opens) {
            // A new writer that shares everything still fails against a reader that shares only
            // reading, which the first call finds; the second finds the reverse.
            if (Conflicts(record, other) || Conflicts(other, record)) {
                SetLastError(ERROR_SHARING_VIOLATION);
                return false;
            }
        }
    } else {
        table.files.push_back(OpenFile { id, {}, false });
        file = &table.files.back();
    }
    file->opens.push_back(record);
    if (deleteOnClose)
        file->deletePending = true;
    return true;
}

bool ReleaseOpen(const FileId& id, DWORD access, DWORD share, bool deleteOnClose)
{
    // Must repeat RegisterOpen's adjustments exactly, or the record would not be found below.
    DWORD recorded = access | (deleteOnClose ? DWORD(DELETE) : 0);
    if (!Reads(recorded) && !Writes(recorded) && !Deletes(recorded))
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto& table = Files();
    lum::MutexLock guard(table.lock);
    OpenFile* file = Find(table, id);
    if (!file)
        return false;
    for (auto it = file->opens.begin(); it != file->opens.end(); ++it) {
        // Equal records are interchangeable, so whichever comes first may go.
        if (it->access == recorded && it->share == share) {
            file->opens.erase(it);
            break;
        }
    }
    if (!file->opens.empty())
        return false;
    // Read before the erase, which invalidates `file`.
    bool remove = file->deletePending;
    table.files.erase(table.files.begin() + (file - table.files.data()));
    return remove;
}

// Opens for attributes only never count here, as they were recorded with full sharing.
bool IsOpenWithoutDeleteSharing(const FileId& id)
{
    auto& table = Files();
    lum::MutexLock guard(table.lock);
    if (OpenFile* file = Find(table, id))
        for (const auto& open : file->opens)
            if (!(open.share & FILE_SHARE_DELETE))
                return true;
    return false;
}

void SetLastErrorForPath(const char* path, int err)
{
    if (err == ENOENT && path) {
        std::string folder(path);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        auto slash = folder.rfind('/');
        // The parent folder: "a/b/" gives "a", "/x" gives "/", and a bare name gives the current
        // folder.
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return;
        }
    }
    SetLastErrorFromErrno(err);
}

// Registers nothing itself: the destructor releases an open with these same values, so
// RegisterOpen must already have succeeded with them.
FileObject::FileObject(int fd, std::string path, FileId id, DWORD access, DWORD share, bool deleteOnClose)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_id(id)
    , m_access(access)
    , m_share(share)
    , m_deleteOnClose(deleteOnClose)
{
}

FileObject::~FileObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (ReleaseOpen(m_id, m_access, m_share, m_deleteOnClose)) {
        // Only if the name still names this file: it may have been replaced.
        struct stat st;
        // lstat looks at the name itself, so a link now standing there is compared by its own
        // inode, not its target's.
        if (lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_id.device && st.st_ino == m_id.inode)
            S_ISDIR(st.st_mode) ? ::rmdir(m_path.c_str()) : ::unlink(m_path.c_str());
    }
}

// Answers from the access asked for at opening, not from the descriptor's mode.
bool FileObject::canRead() const { return Reads(m_access); }
bool FileObject::canWrite() const { return Writes(m_access); }

} // namespace lum::kernel
