// Where the thumbnail cache file of a source image lives, and whether it is
// still valid. Under one hidden root, each source folder gets a hidden
// subfolder named by a number ("%08x", from 1); the folder map "FWDIR.MAP"
// ties folder keys to numbers in 324-byte records {320-byte key padded with
// zeros, 32-bit little-endian number}, only ever appended. A folder key is the
// volume's identifier followed by the folder's path below the volume's mount
// point, so a memory card finds its cache again under any mount point. A cache
// file "<number>/<source file name>.fwc" is valid only while its creation and
// last-write times equal its source's.
//
// One DiskCache serves the process: the render worker asks for names and
// validity, the user-interface thread removes cache files of changed sources.
// Every public operation takes m_lock once for its whole run and works through
// private "...Locked" helpers that require it.
#pragma once

#include "render/MappedFile.h"
#include "env/Mutex.h"
#include "wintypes.h"

#include <array>
#include <string>

class DiskCache {
public:
    // Key field of a folder map record: text, a zero byte, zeros.
    static constexpr size_t kKeyFieldSize = 320;
    static constexpr size_t kMaxKeyLength = kKeyFieldSize - 1;
    static constexpr size_t kRecordSize = kKeyFieldSize + 4;
    static constexpr int kRecentFolderCount = 8;
    static constexpr int kFixedDriveCount = 26;
    static constexpr const char* kMapFileName = "FWDIR.MAP";
    static constexpr const char* kCacheFileExtension = ".fwc";

    DiskCache() = default;
    virtual ~DiskCache();
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // Replaces the root: creates the folder (one level), opens the folder map
    // (created when missing) and hides both. TRUE when a root was stored.
    BOOL SetRoot(const char* root) EXCLUDES(m_lock);
    // Unmaps the folder map and forgets the root.
    void Close() EXCLUDES(m_lock);
    std::string GetRoot() const EXCLUDES(m_lock);

    // The cache file name of a source file. With create, the source folder gets
    // its number and cache folder when it has none, and the name is answered
    // whether or not the file exists (FALSE without an out name). Without
    // create, TRUE only for an existing cache file whose times still match the
    // source's; a stale one is deleted.
    BOOL GetCacheName(std::string* name, const char* sourcePath, BOOL create) EXCLUDES(m_lock);
    BOOL HasValidCache(const char* sourcePath) EXCLUDES(m_lock);
    // TRUE when a valid cache file existed and was deleted; callers that
    // delete, rename, move or change a source file call it.
    BOOL RemoveCacheFile(const char* sourcePath) EXCLUDES(m_lock);

    // The number of a source folder (path with its final '/'): 0 when it has
    // none and create is not set (or no key can be made), -1 when one could not
    // be added.
    int GetFolderNumber(const char* sourceFolder, BOOL create) EXCLUDES(m_lock);
    int AddFolder(const char* sourceFolder) EXCLUDES(m_lock);
    // The smallest number that neither names an existing folder of the root
    // nor is held by a record of the map (whose folder was deleted or could
    // not be made).
    int FirstFreeFolderNumber() EXCLUDES(m_lock);
    BOOL MakeFolderKey(std::string& key, const char* folderPath) EXCLUDES(m_lock);
    // The identifier of the path's volume (kVolumeIdSize bytes). Identifiers of
    // fixed volumes are asked once; removable media are asked every time.
    BOOL GetVolumeKey(const char* path, char* id) EXCLUDES(m_lock);

protected:
    // The volume layer, replaced by tests that stand in folders for volumes;
    // called with m_lock held, so it must not call back into the cache.
    // The length of the path's mount point (0 for the root filesystem, -1 for
    // a path on no volume).
    virtual int GetDriveLength(const char* path);
    virtual DWORD QueryVolumeId(const char* path, char* id);
    virtual UINT QueryDriveType(const char* root);
    // The filesystem device an existing path lies on.
    virtual BOOL QueryDevice(const char* path, unsigned long long& device);

private:
    struct RecentFolder {
        std::string key;
        int number { 0 };
    };
    struct FixedDrive {
        std::string root; // the mount point, as GetDriveLength cuts it
        std::string id;
        unsigned long long device { 0 }; // of a folder seen on it
    };

    void CloseLocked() REQUIRES(m_lock);
    BOOL SetRootLocked(const std::string& root) REQUIRES(m_lock);
    BOOL GetCacheNameLocked(std::string* name, const char* sourcePath, BOOL create) REQUIRES(m_lock);
    int GetFolderNumberLocked(const char* sourceFolder, BOOL create) REQUIRES(m_lock);
    int AddFolderLocked(const char* sourceFolder) REQUIRES(m_lock);
    int FirstFreeFolderNumberLocked() REQUIRES(m_lock);
    BOOL MakeFolderKeyLocked(std::string& key, const char* folderPath) REQUIRES(m_lock);
    BOOL FindVolumeLocked(const char* path, int& driveLength, char* id) REQUIRES(m_lock);
    void RememberLocked(const std::string& root, const std::string& id, unsigned long long device) REQUIRES(m_lock);
    int FindInMapLocked(const std::string& key) REQUIRES(m_lock);
    std::string FolderPathLocked(int number) const REQUIRES(m_lock);
    static bool SameKey(const char* a, size_t aLength, const std::string& b);

    mutable lum::Mutex m_lock;
    std::string m_root GUARDED_BY(m_lock);
    MappedFile m_map GUARDED_BY(m_lock);
    std::array<RecentFolder, kRecentFolderCount> m_recent GUARDED_BY(m_lock);
    int m_nextRecent GUARDED_BY(m_lock) { 0 };
    std::array<FixedDrive, kFixedDriveCount> m_fixedDrives GUARDED_BY(m_lock);
};
