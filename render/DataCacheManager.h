// The render manager: every registered item in a table whose index is the
// item's id, the two command queues with their worker (RenderScheduler), and
// the disk cache of thumbnail files.
//
// Ids are never reused within a process: a dropped item leaves its slot
// empty. GetItem answers a counted reference, so a window that looks an id up
// keeps the item alive while it uses it, whatever the worker drops meanwhile.
//
// Locks: the table has a lock of its own, apart from the queue lock, because
// the worker drops items when deleting a finished command releases the
// next-to-last reference. No item is released while the table lock is held.
#pragma once

#include "render/DiskCache.h"
#include "render/RenderScheduler.h"
#include "render/WrapCore.h"

#include "env/Mutex.h"
#include "wintypes.h"

#include <deque>
#include <string>
#include <vector>

class TImage;

class DataCacheManager {
public:
    // The disk cache's root: `cacheRoot`, or null for the user's "CachePath"
    // setting (written there when missing).
    explicit DataCacheManager(const char* cacheRoot = nullptr);
    // Stops the worker (the queued commands are deleted unexecuted), deletes
    // every item still in the table, highest id first, whatever its count,
    // and closes the disk cache.
    ~DataCacheManager();
    DataCacheManager(const DataCacheManager&) = delete;
    DataCacheManager& operator=(const DataCacheManager&) = delete;

    // The next id, stored in the item, with the table's reference; -1 for no
    // item. A window given is added to the item's listeners.
    int AddItem(WrapCore* item, HWND window = nullptr) EXCLUDES(m_tableLock);
    // The item in that slot with a reference for the caller; none for an
    // empty slot or an id outside the table.
    WrapCoreRef GetItem(int id) const EXCLUDES(m_tableLock);
    // Gives back the table's reference and empties the slot.
    void DropItem(int id) EXCLUDES(m_tableLock);
    // The slot holds this item (the item is still registered).
    bool HoldsItem(int id, const WrapCore* item) const EXCLUDES(m_tableLock);
    int GetTableSize() const EXCLUDES(m_tableLock);

    // Nothing for an id without an item; a cache write for an empty slot is
    // queued without an item and does nothing.
    void QueueThumbnail(int id);
    void QueueSecondImage(int id);
    void QueueCacheWrite(int id);
    void CancelItemCommands(int id);
    // FALSE for an empty slot.
    BOOL RaisePriority(int id);
    // The items' commands moved to the front, the first named first.
    void RaisePriorities(const std::vector<const WrapCore*>& items);
    // When a command is queued, waits until none is, at most `milliseconds`;
    // FALSE when one is still queued then. The command being executed does
    // not count.
    BOOL WaitIdle(DWORD milliseconds);

    // The grid cells draw through these: nothing for an empty slot or cell.
    void DrawItem(int id, HDC dc, const RECT& cell, RECT* out);
    void DrawItemIntoImage(int id, TImage* target, const RECT& cell, RECT* out);

    void LockSourceMutex(BOOL lock) { m_scheduler.LockSourceMutex(lock); }
    BOOL IsBusy() const { return m_scheduler.IsBusy(); }

    RenderScheduler& GetScheduler() { return m_scheduler; }
    DiskCache& GetDiskCache() { return m_diskCache; }

    static constexpr const char* kCachePathValue = "CachePath";
    static constexpr const char* kDefaultCacheFolder = "VLDataCache";
    // "CachePath" of the user's suite settings; when missing or empty, the
    // "VLDataCache" folder in the temporary-files folder, written back.
    static std::string ReadCachePath();

private:
    RenderScheduler m_scheduler; // first built: its worker runs from the start
    mutable lum::Mutex m_tableLock;
    // One reference each, by id. A deque: a vector grown by the listing of a
    // large folder was copied to one twice its size inside one slice of the
    // interface thread (a megabyte of new memory at 131,072 items).
    std::deque<WrapCore*> m_table GUARDED_BY(m_tableLock);
    DiskCache m_diskCache;
};

// The process's render manager, built on first use (which starts the worker).
// At exit (std::exit or a return from main) its worker stops before any
// static object is destroyed; queued commands are dropped.
DataCacheManager* GetDataCacheManager();
// Ends it: the application shell calls this at exit, after the folder watcher
// and before the photo database's manager. Safe when none was built.
void DestroyDataCacheManager();

// Holds the render worker between two commands for its scope: takes the
// source mutex (after the command being executed), then waits up to 500 ms
// while the worker still reports busy (a command paused without the mutex).
class RenderThreadSuspender {
public:
    explicit RenderThreadSuspender(DataCacheManager* manager = GetDataCacheManager());
    ~RenderThreadSuspender();
    RenderThreadSuspender(const RenderThreadSuspender&) = delete;
    RenderThreadSuspender& operator=(const RenderThreadSuspender&) = delete;

    static constexpr DWORD kBusyWaitMs = 500;

private:
    DataCacheManager* m_manager;
};
