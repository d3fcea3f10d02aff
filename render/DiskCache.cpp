#include "render/DiskCache.h"

#include "env/FolderFunctions.h"
#include "env/VolumeId.h"
#include "kernel_files.h"
#include "kernel_sync.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

// Whole seconds: the times of a cache file are copied from its source, but
// some filesystems keep them more coarsely than others.
ULONGLONG Seconds(const FILETIME& time)
{
    return ((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000000ULL;
}

// The path lies on or below the mount point ("" for the root filesystem).
bool IsBelow(const char* path, const std::string& root)
{
    return std::strncmp(path, root.c_str(), root.size()) == 0 && (path[root.size()] == '/' || !path[root.size()]);
}

bool ReadStatus(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA& status)
{
    return GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &status) != FALSE;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

void MakeHiddenFolder(const std::string& path)
{
    CreateDirectory(path.c_str(), nullptr);
    SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

// An exclusive lock on the folder map for as long as the object lives. The
// programs of one user share the root: each adds a folder under the lock, so
// that no two take the same free number or write their records at the same
// place. Where the filesystem has no locks, adding goes on without.
class MapLock {
public:
    explicit MapLock(const std::string& map) : m_fd(::open(map.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~MapLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets go of the lock
    }
    MapLock(const MapLock&) = delete;
    MapLock& operator=(const MapLock&) = delete;

private:
    int m_fd;
};

// Hands each sound record of the map to `each` (its key field, the key's
// length and its number) from the start, until `each` answers true or a
// record is cut short. A damaged record (no terminator, a number no folder
// can have) is passed over, so that its folder can still get a record that
// works.
template <typename Each> void WalkRecords(MappedFile& map, Each each)
{
    char field[DiskCache::kKeyFieldSize];
    BYTE number[4];
    map.Seek(0);
    while (map.Read(DiskCache::kKeyFieldSize, field) == static_cast<LONGLONG>(DiskCache::kKeyFieldSize)
           && map.Read(sizeof number, number) == static_cast<LONGLONG>(sizeof number)) {
        const size_t length = ::strnlen(field, DiskCache::kKeyFieldSize);
        const DWORD value = number[0] | (number[1] << 8) | (number[2] << 16) | (static_cast<DWORD>(number[3]) << 24);
        if (length < DiskCache::kKeyFieldSize && value > 0 && value <= 0x7FFFFFFF
            && each(static_cast<const char*>(field), length, static_cast<int>(value)))
            return;
    }
}

}

DiskCache::~DiskCache()
{
    Close();
}

BOOL DiskCache::SetRoot(const char* root)
{
    lum::MutexLock lock(m_lock);
    return SetRootLocked(root ? root : "");
}

BOOL DiskCache::SetRootLocked(const std::string& root)
{
    CloseLocked();
    // Folder numbers belong to one root's map.
    m_recent = {};
    m_nextRecent = 0;
    if (root.empty())
        return FALSE;
    m_root = root;
    MakeHiddenFolder(m_root);
    const std::string map = Join(m_root, kMapFileName);
    m_map.Open(map.c_str(), "rw");
    SetFileAttributes(map.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return TRUE;
}

void DiskCache::Close()
{
    lum::MutexLock lock(m_lock);
    CloseLocked();
}

void DiskCache::CloseLocked()
{
    m_map.Close();
    m_root.clear();
}

std::string DiskCache::GetRoot() const
{
    lum::MutexLock lock(m_lock);
    return m_root;
}

BOOL DiskCache::GetCacheName(std::string* name, const char* sourcePath, BOOL create)
{
    lum::MutexLock lock(m_lock);
    return GetCacheNameLocked(name, sourcePath, create);
}

BOOL DiskCache::GetCacheNameLocked(std::string* name, const char* sourcePath, BOOL create)
{
    if (m_root.empty() || !sourcePath)
        return FALSE;
    const char* slash = std::strrchr(sourcePath, '/');
    if (!slash || !slash[1])
        return FALSE;
    const std::string folder(sourcePath, slash + 1);
    // The cache may have been cleared while the program runs. Without the
    // root, the root and a new map are made again before a name is given
    // out (the default root lies in the temporary-files folder, which asking
    // for it makes again), and folders are added to that map, so that the
    // next program finds their files; a folder it knows gets its numbered
    // folder back.
    if (create && !DirectoryExists(m_root.c_str())) {
        char temporary[MAX_PATH];
        GetTempPath(sizeof temporary, temporary);
        const std::string root = m_root;
        SetRootLocked(root);
    }
    const int number = GetFolderNumberLocked(folder.c_str(), create);
    if (number > 0 && create && !DirectoryExists(FolderPathLocked(number).c_str()))
        MakeHiddenFolder(FolderPathLocked(number));
    if (number <= 0)
        return FALSE;
    const std::string cacheName = Join(FolderPathLocked(number), std::string(slash + 1) + kCacheFileExtension);
    if (create) {
        if (!name)
            return FALSE;
        *name = cacheName;
        return TRUE;
    }

    WIN32_FILE_ATTRIBUTE_DATA cache, source;
    if (!ReadStatus(cacheName, cache) || (cache.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    if (!ReadStatus(sourcePath, source) || Seconds(cache.ftLastWriteTime) != Seconds(source.ftLastWriteTime)
        || Seconds(cache.ftCreationTime) != Seconds(source.ftCreationTime)) {
        DeleteFile(cacheName.c_str());
        return FALSE;
    }
    if (name)
        *name = cacheName;
    return TRUE;
}

BOOL DiskCache::HasValidCache(const char* sourcePath)
{
    lum::MutexLock lock(m_lock);
    return !m_root.empty() && GetCacheNameLocked(nullptr, sourcePath, FALSE);
}

BOOL DiskCache::RemoveCacheFile(const char* sourcePath)
{
    lum::MutexLock lock(m_lock);
    std::string name;
    return GetCacheNameLocked(&name, sourcePath, FALSE) && DeleteFile(name.c_str());
}

int DiskCache::GetFolderNumber(const char* sourceFolder, BOOL create)
{
    lum::MutexLock lock(m_lock);
    return GetFolderNumberLocked(sourceFolder, create);
}

int DiskCache::GetFolderNumberLocked(const char* sourceFolder, BOOL create)
{
    std::string key;
    if (m_root.empty() || !MakeFolderKeyLocked(key, sourceFolder))
        return 0;
    for (const RecentFolder& recent : m_recent) {
        if (recent.number > 0 && SameKey(recent.key.data(), recent.key.size(), key))
            return recent.number;
    }
    const int number = FindInMapLocked(key);
    if (number > 0) {
        m_recent[m_nextRecent] = { key, number };
        m_nextRecent = (m_nextRecent + 1) % kRecentFolderCount;
        const std::string folder = FolderPathLocked(number);
        if (!DirectoryExists(folder.c_str()))
            MakeHiddenFolder(folder);
        return number;
    }
    return create ? AddFolderLocked(sourceFolder) : 0;
}

int DiskCache::AddFolder(const char* sourceFolder)
{
    lum::MutexLock lock(m_lock);
    return AddFolderLocked(sourceFolder);
}

int DiskCache::AddFolderLocked(const char* sourceFolder)
{
    std::string key;
    if (m_root.empty() || !MakeFolderKeyLocked(key, sourceFolder))
        return -1;
    // Another program of the suite may have appended since the map was
    // mapped: map it again, so that its records are seen and not overwritten.
    // From here to the new folder's record the map is locked: a program
    // adding a folder at the same moment waits, then sees the record and the
    // folder made here.
    const std::string map = Join(m_root, kMapFileName);
    const MapLock locked(map);
    m_map.Open(map.c_str(), "rw");
    if (const int number = FindInMapLocked(key); number > 0) {
        MakeHiddenFolder(FolderPathLocked(number));
        return number;
    }
    const int number = FirstFreeFolderNumberLocked();
    if (number <= 0)
        return -1;

    BYTE record[kRecordSize] {};
    std::memcpy(record, key.data(), key.size());
    for (int i = 0; i < 4; ++i)
        record[kKeyFieldSize + i] = static_cast<BYTE>(static_cast<DWORD>(number) >> (8 * i));
    // One write for the whole record, placed after the last whole record: an
    // append cut short by a crash is overwritten instead of shifting every
    // record after it.
    LONGLONG end = m_map.GetSize();
    end = end > 0 ? end - end % static_cast<LONGLONG>(kRecordSize) : 0;
    m_map.Seek(end);
    if (m_map.Write(kRecordSize, record) != static_cast<LONGLONG>(kRecordSize))
        return -1;
    MakeHiddenFolder(FolderPathLocked(number));
    return number;
}

int DiskCache::FirstFreeFolderNumber()
{
    lum::MutexLock lock(m_lock);
    return FirstFreeFolderNumberLocked();
}

int DiskCache::FirstFreeFolderNumberLocked()
{
    if (m_root.empty())
        return -1;
    // A number the map still gives a folder stays that folder's even when its
    // cache folder was deleted: shared, one folder's IMG_0001.JPG would read
    // the other's cache file as its own.
    std::unordered_set<int> recorded;
    WalkRecords(m_map, [&recorded](const char*, size_t, int number) {
        recorded.insert(number);
        return false;
    });
    for (int number = 1; number > 0; ++number) {
        if (!recorded.count(number) && !DirectoryExists(FolderPathLocked(number).c_str()))
            return number;
        SwitchToThread();
    }
    return -1;
}

BOOL DiskCache::MakeFolderKey(std::string& key, const char* folderPath)
{
    lum::MutexLock lock(m_lock);
    return MakeFolderKeyLocked(key, folderPath);
}

BOOL DiskCache::MakeFolderKeyLocked(std::string& key, const char* folderPath)
{
    if (!folderPath)
        return FALSE;
    if (::strncasecmp(folderPath, "VF://", 5) == 0) {
        key = folderPath;
    } else {
        int driveLength = -1;
        char id[kVolumeIdSize] {};
        if (!FindVolumeLocked(folderPath, driveLength, id) || driveLength < 0)
            return FALSE;
        key = std::string(id) + (folderPath + driveLength);
    }
    // A longer key would not fit its record; cutting it would let two folders
    // share one key, so such a folder goes without a cache.
    return key.size() <= kMaxKeyLength ? TRUE : FALSE;
}

BOOL DiskCache::GetVolumeKey(const char* path, char* id)
{
    lum::MutexLock lock(m_lock);
    int driveLength = -1;
    return FindVolumeLocked(path, driveLength, id);
}

BOOL DiskCache::FindVolumeLocked(const char* path, int& driveLength, char* id)
{
    driveLength = -1;
    if (!path || !id)
        return FALSE;
    if (path[0] != '/')
        return QueryVolumeId(path, id) != 0 ? TRUE : FALSE;

    // Finding a path's mount point means reading the system's mount table,
    // which costs far more than the rest of a lookup; a folder on the device
    // of a fixed volume already seen, below its mount point, lies on it.
    unsigned long long device = 0;
    const bool onDevice = QueryDevice(path, device) != FALSE;
    const FixedDrive* known = nullptr;
    for (const FixedDrive& drive : m_fixedDrives) {
        if (onDevice && !drive.id.empty() && drive.device == device && IsBelow(path, drive.root)
            && (!known || drive.root.size() > known->root.size()))
            known = &drive;
    }
    if (!known) {
        driveLength = GetDriveLength(path);
        if (driveLength < 0)
            return FALSE;
        const std::string root(path, static_cast<size_t>(driveLength));
        // A path that does not exist can only go by its mount point.
        for (const FixedDrive& drive : m_fixedDrives) {
            if (!onDevice && !drive.id.empty() && drive.root == root)
                known = &drive;
        }
        if (!known) {
            if (!QueryVolumeId(path, id))
                return FALSE;
            // Removable media are asked every time: another card may sit there now.
            if (QueryDriveType((root + "/").c_str()) == DRIVE_FIXED)
                RememberLocked(root, id, onDevice ? device : 0);
            return TRUE;
        }
    }
    driveLength = static_cast<int>(known->root.size());
    std::memcpy(id, known->id.c_str(), known->id.size() + 1);
    return TRUE;
}

void DiskCache::RememberLocked(const std::string& root, const std::string& id, unsigned long long device)
{
    for (FixedDrive& drive : m_fixedDrives) {
        if (drive.id.empty()) {
            drive = { root, id, device };
            return;
        }
    }
}

int DiskCache::GetDriveLength(const char* path)
{
    return GetPathDriveLength(path);
}

DWORD DiskCache::QueryVolumeId(const char* path, char* id)
{
    return GetVolumeId(path, id);
}

UINT DiskCache::QueryDriveType(const char* root)
{
    return GetDriveType(root);
}

BOOL DiskCache::QueryDevice(const char* path, unsigned long long& device)
{
    struct stat status {};
    if (::stat(path, &status) != 0)
        return FALSE;
    device = status.st_dev;
    return TRUE;
}

int DiskCache::FindInMapLocked(const std::string& key)
{
    int found = 0;
    WalkRecords(m_map, [&](const char* field, size_t length, int number) {
        if (!SameKey(field, length, key))
            return false;
        found = number;
        return true;
    });
    return found;
}

std::string DiskCache::FolderPathLocked(int number) const
{
    char name[16];
    std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(number));
    return Join(m_root, name);
}

bool DiskCache::SameKey(const char* a, size_t aLength, const std::string& b)
{
    return aLength == b.size() && ::strncasecmp(a, b.data(), aLength) == 0;
}
