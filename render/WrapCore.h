// The reference-counted item behind every thumbnail the program shows: an
// image file, a folder, a texture, a metafile picture, ... An item knows its
// source, its display texts, its id in the render manager, its thumbnail and
// an optional larger second image, and the windows to tell when its thumbnail
// is ready (WM_THUMBNAIL_READY / WM_THUMBNAIL_FAILED, wParam = id, lParam =
// the user value, posted to the owner window first, then to each listener).
//
// Counting: an item starts at 0; every keeper (the manager's table, a list, a
// queued command, a window holding what DataCacheManager::GetItem answered)
// holds one reference. The manager's table holds the last reference of a
// registered item: the release that leaves only the table's reference drops
// the item from the table, which deletes it.
//
// Threads: the render worker runs RequestThumbnail, MakeSecondImage and
// SaveThumbnailCache, its helpers PrepareThumbnail and its reader
// ReadAheadThumbnail (of an item whose command waits, never of one the worker
// is using); everything else runs on the user-interface thread. The
// item lock guards what both sides touch (the pictures, the listener list, the
// photo date and its text, the second image's size); the worker builds a new
// picture outside it and only hands it over under it. A window that changes an
// item the worker may be using (ResetThumbnail after the file changed, for
// one) holds a RenderThreadSuspender while it does so.
#pragma once

#include "photodb/RecordRef.h"

#include "env/Mutex.h"
#include "wintypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class DataCacheManager;
class TImage;
struct BITMAPINFOHEADER;

// Item type codes (WrapCore::GetItemType): grids choose their cell by them and
// finders sort by them.
namespace ItemType {
constexpr int Image = 0x1001;         // an image file, a texture, a picker preview
constexpr int FolderPreview = 0x1002; // an image file inside a folder item's preview
constexpr int OnlinePhoto = 0x1003;
constexpr int MediaServerPhoto = 0x1004;
constexpr int FileIcon = 0x100C;      // a file that is not a known image, shown by its icon
constexpr int MetaFile = 5;
constexpr int Folder = 0x10001;
constexpr int ContainerBit = 0x10000;
} // namespace ItemType

// Progress of WrapCore::MakeReady and of full-image fetches: (done, total,
// context); a nonzero answer asks the work to stop.
using ItemProgressProc = int (*)(DWORD done, DWORD total, void* context);

class WrapCore {
public:
    // The count starts at 0: whoever keeps the item adds its reference.
    WrapCore(const char* path, HWND owner, DataCacheManager* manager);
    virtual ~WrapCore();
    WrapCore(const WrapCore&) = delete;
    WrapCore& operator=(const WrapCore&) = delete;

    // ---- the kinds' operations (the base's behaviour unless a kind says otherwise)

    // Writes the thumbnail cache file (render worker, cache-write command).
    virtual BOOL SaveThumbnailCache();
    // Draws the thumbnail (or the second image, chosen by size) fitted and
    // centred in the cell into a 24-bit target. FALSE without a picture or target.
    virtual BOOL DrawIntoImage(TImage* target, const RECT& cell, RECT* out);
    // Draws the second image, else the thumbnail, fitted and centred in the
    // cell. Without a thumbnail queues one (once) and answers FALSE.
    virtual BOOL DrawIntoDC(HDC dc, const RECT& cell, RECT* out);
    // The thumbnail's rectangle fitted and centred in the cell.
    virtual BOOL CalcFitRect(const RECT& cell, RECT* out);
    // Render worker, make-thumbnail command: reads the cache file or makes the
    // thumbnail, and tells the windows. (Also called MakeThumbnail.)
    virtual void RequestThumbnail();
    virtual FILETIME GetPhotoDate();
    virtual void SetUserValue(LPARAM value);
    // A newly decoded full-size picture owned by the caller, or null.
    virtual TImage* GetFullImage(ItemProgressProc progress = nullptr, void* context = nullptr);
    // Makes the item usable; 0 when done, another code otherwise.
    virtual int MakeReady(ItemProgressProc progress, void* context);
    virtual BOOL IsReady();
    virtual int GetItemType() const = 0;
    // TRUE when the second image is (being) made for this size already;
    // otherwise stores it and queues a make-second-image command.
    virtual BOOL SetCellSize(int width, int height);
    // Render worker, make-second-image command.
    virtual void MakeSecondImage();
    // Reads the valid thumbnail cache file into the thumbnail and photo date.
    virtual BOOL LoadThumbnailCache();
    // Makes the thumbnail from the source (render worker).
    virtual BOOL CreateThumbnail() = 0;
    // Makes ahead, on a helper thread beside the worker, what CreateThumbnail
    // will take instead of making it itself (a decoded picture); it touches
    // nothing else. Kinds that have nothing to make ahead answer false.
    virtual bool CanPrepareThumbnail() const { return false; }
    virtual void PrepareThumbnail() { }
    // Reads ahead, on the reader thread, the source CreateThumbnail will
    // decode, so that the decoding threads find it in the system's file cache
    // rather than wait for the disk. True when that made what PrepareThumbnail
    // would (a picture that took no decode of the whole source: a camera
    // photo's embedded thumbnail); it touches nothing else.
    virtual bool ReadAheadThumbnail() { return false; }

    // ---- counting
    LONG AddRef();
    // Deletes the item at 0; the release that leaves only the manager's
    // table reference drops the item from the table (which deletes it).
    LONG Release();
    LONG GetRefCount() const { return m_refs.load(); }

    // ---- render requests
    void RaisePriority();
    // Drops both pictures, the flags, the photo date and its text, and cancels
    // the item's queued commands: the next draw asks for a new thumbnail.
    void ResetThumbnail();

    // The thumbnail's header and bits; null without a thumbnail. Valid on the
    // user-interface thread until ResetThumbnail.
    const BITMAPINFOHEADER* GetBitmapInfoHeader() const;
    const BYTE* GetThumbnailBits() const;
    std::shared_ptr<const TImage> GetThumbnail() const EXCLUDES(m_lock);
    std::shared_ptr<const TImage> GetSecondImage() const EXCLUDES(m_lock);
    bool HasThumbnail() const EXCLUDES(m_lock);

    // ---- texts and facts
    const char* GetPath() const { return m_hasPath ? m_path.c_str() : nullptr; }
    const char* GetName() const { return m_name.c_str(); }
    // "1,465 KB": kilobytes rounded up, grouped by the user's thousands separator.
    void SetFileSize(ULONGLONG size) EXCLUDES(m_lock);
    ULONGLONG GetFileSize() const { return m_fileSize.load(); }
    std::string GetSizeText() const EXCLUDES(m_lock);
    // The photo date as the user's short date and the time without seconds;
    // asks GetPhotoDate when the date is still zero; stays empty without one.
    void BuildDateText();
    std::string GetDateText() const EXCLUDES(m_lock);
    // The photo date as stored (zero until read), without asking the source.
    FILETIME GetStoredPhotoDate() const EXCLUDES(m_lock);
    void SetPhotoDate(const FILETIME& date) EXCLUDES(m_lock);
    void SetFileTimes(const FILETIME& creation, const FILETIME& lastWrite);
    FILETIME GetCreationTime() const { return m_creationTime; }
    FILETIME GetLastWriteTime() const { return m_lastWriteTime; }
    // The file's size and last-write time now against those the item knows:
    // another program that put another picture under the photo's name leaves
    // a thumbnail (and a cache file) of the one before. When they differ the
    // item takes the new ones and drops both, so that the next draw makes a
    // new thumbnail, and answers true. An item that knew no time takes the
    // file's. User-interface thread.
    bool ForgetIfFileChanged();

    int GetId() const { return m_id.load(); }
    DataCacheManager* GetManager() const { return m_manager; }
    HWND GetOwner() const { return m_owner; }
    LPARAM GetUserValue() const { return m_userValue.load(); }

    // ---- windows told about the thumbnail, each at most once
    BOOL AddListener(HWND window) EXCLUDES(m_lock);
    BOOL RemoveListener(HWND window) EXCLUDES(m_lock);

    BOOL IsDeleteAllowed() const { return m_deleteAllowed; }
    BOOL IsCopyAllowed() const { return m_copyAllowed; }
    void SetDeleteAllowed(BOOL allowed) { m_deleteAllowed = allowed; }
    void SetCopyAllowed(BOOL allowed) { m_copyAllowed = allowed; }

    bool IsQueued() const { return m_queued.load(); }
    bool IsTried() const { return m_tried.load(); }
    BOOL GetDiskCacheFlag() const { return m_diskCache; }

protected:
    friend class DataCacheManager; // gives the id

    // Posts to the owner window, and to the listeners when asked.
    void Notify(UINT message, bool listenersToo, LPARAM lParam) EXCLUDES(m_lock);
    void Notify(UINT message, bool listenersToo) { Notify(message, listenersToo, GetUserValue()); }
    // Still in the manager's table: fresh results are told only then.
    bool IsRegistered() const;
    void QueueCacheWrite();

    // The usual start of CreateThumbnail: false when the thumbnail was tried
    // already (it is marked tried now) or exists.
    bool BeginCreate();
    void SetThumbnail(std::shared_ptr<const TImage> picture) EXCLUDES(m_lock);
    void SetSecondImage(std::shared_ptr<const TImage> picture) EXCLUDES(m_lock);
    // The cell size the second image is wanted for (0, 0 without one).
    SIZE GetSecondImageSize() const EXCLUDES(m_lock);
    // Keeps a second image made on the worker (none: it failed) and tells the
    // owner window; a new one is also a reason to write the cache file, which
    // writes nothing while a valid one exists.
    void DeliverSecondImage(std::shared_ptr<const TImage> picture);
    void SetDateText(std::string text) EXCLUDES(m_lock);

    void SetTried(bool tried) { m_tried.store(tried); }
    void SetDiskCacheFlag(BOOL flag) { m_diskCache = flag; }
    void SetName(std::string name) { m_name = std::move(name); }

    // The item lock: guards what the worker and the windows share, and the
    // picker kinds' source data.
    mutable lum::Mutex m_lock;

private:
    void SetId(int id) { m_id.store(id); }
    void AskForThumbnail();

    std::atomic<LONG> m_refs { 0 };
    const HWND m_owner;
    const std::string m_path; // empty without one
    const bool m_hasPath;
    std::string m_name;       // set at construction, or by a kind before registration
    std::atomic<int> m_id { -1 };
    DataCacheManager* const m_manager;
    std::atomic<LPARAM> m_userValue { 0 };
    FILETIME m_creationTime {};  // set by the maker before the item is shared
    FILETIME m_lastWriteTime {};
    std::atomic<ULONGLONG> m_fileSize { 0 };
    std::atomic<bool> m_queued { false };
    std::atomic<bool> m_tried { false };
    BOOL m_diskCache { TRUE };
    BOOL m_deleteAllowed { TRUE };
    BOOL m_copyAllowed { TRUE };

    std::string m_sizeText GUARDED_BY(m_lock);
    std::string m_dateText GUARDED_BY(m_lock);
    FILETIME m_photoDate GUARDED_BY(m_lock) {};
    std::shared_ptr<const TImage> m_thumbnail GUARDED_BY(m_lock);
    std::shared_ptr<const TImage> m_secondImage GUARDED_BY(m_lock);
    SIZE m_secondImageSize GUARDED_BY(m_lock) {};
    std::vector<HWND> m_listeners GUARDED_BY(m_lock);
};

// A counted reference to an item: it holds one reference while it lives.
using WrapCoreRef = RecordRef<WrapCore>;

// A photo of an online album or a media server: its path is the local copy,
// which is fetched only when wanted, so a missing file is no photo gone.
inline bool IsRemotePhoto(const WrapCore* item)
{
    return item && (item->GetItemType() == ItemType::OnlinePhoto || item->GetItemType() == ItemType::MediaServerPhoto);
}

// The fitted, centred rectangle of a picture w x h in a cell (integer
// arithmetic: the picture fills the cell's height when w x H < h x W, else its
// width). FALSE for an empty picture.
BOOL FitIntoCell(LONG w, LONG h, const RECT& cell, RECT* out);
// "%u KB" of the size in kilobytes rounded up, digits grouped in threes by the
// user locale's thousands separator.
std::string MakeSizeText(ULONGLONG size);
