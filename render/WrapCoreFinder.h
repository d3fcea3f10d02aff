// A finder turns one location of the browser (a keyword, a photo folder, a
// calendar period, a folder, an album, a media-server container) into items
// for one view. The view hands it its window and the render manager
// (StartToFind); the finder lists the location, registers each item with the
// manager, queues it and posts WM_ITEMS_FOUND (wParam 1) to the view, which
// takes the queued items (TakeFound) and builds its cells. A finder of a
// large folder queues only the first part at once and posts ItemsFound::More
// for each further part, which it queues at the view's next Refresh. While
// the location is shown the finder re-reads it (Refresh: new items on the
// found queue, vanished ones on the removed queue), answers the view's drag,
// drop and paste questions, sorts its cells and names the location.
//
// Ownership: the view that received a finder owns it and deletes it when the
// location changes (StopFinding first). Each list holds one reference to each
// of its items.
//
// Threads: finders live on the user-interface thread (a folder finder's
// listing thread only makes items and hands them over). The found and removed
// queues have a lock each all the same; an operation holds at most one of
// them at a time.
#pragma once

#include "render/WrapCoreList.h"

#include "afxole.h"
#include "env/Mutex.h"
#include "wintypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class DataCacheManager;
class RenderCell;
class VLOleDataSourceForDelayRendering;

// Values of WrapCoreFinder::GetFinderType.
namespace FinderType {
constexpr int Folder = 0x100001;
constexpr int Keyword = 0x110008;
constexpr int Calendar = 0x110009;
constexpr int PhotoFolder = 2;
constexpr int OnlineAlbum = 0x10003;
constexpr int MediaServer = 0x10004;
// A location whose contents a drop or paste changes: the view asks the
// browser to read it again afterwards.
constexpr int ContainerBit = 0x10000;
// A location of the photo library (folder, keyword, calendar).
constexpr int LibraryBit = 0x100000;
} // namespace FinderType

// Sort modes of SortAscending and SortDescending.
namespace SortMode {
constexpr int Path = 1;
constexpr int CreationTime = 2;
constexpr int LastWriteTime = 3;
constexpr int PhotoDate = 4;
constexpr int FileSize = 5;
constexpr int Name = 6;
} // namespace SortMode

// Values of WM_ITEMS_FOUND's wParam.
namespace ItemsFound {
constexpr WPARAM Changed = 0; // the folder watcher saw a change
constexpr WPARAM Listed = 1; // a listing (or its first part) is queued
constexpr WPARAM More = 2; // a further part of a listing is ready: Refresh queues it
} // namespace ItemsFound

// Where Paste passes its position to Drop.
constexpr int kPastePosition = -1000;

class WrapCoreFinder {
public:
    WrapCoreFinder() = default;
    virtual ~WrapCoreFinder();
    WrapCoreFinder(const WrapCoreFinder&) = delete;
    WrapCoreFinder& operator=(const WrapCoreFinder&) = delete;

    // Lists the location for the window and posts WM_ITEMS_FOUND (1, 0); 1
    // when it listed, 0 when it had nothing to list.
    virtual int StartToFind(HWND window, DataCacheManager* manager) = 0;
    // Appends the found queue, or its first `most` items, to the destination
    // and takes them off it; TRUE when at least one item moved. FALSE for a
    // null destination.
    virtual BOOL TakeFound(WrapCoreList* destination, size_t most = SIZE_MAX) EXCLUDES(m_foundLock);
    // Whether found items wait to be taken.
    BOOL HasFound() const EXCLUDES(m_foundLock);
    virtual BOOL TakeRemoved(WrapCoreList* destination) EXCLUDES(m_removedLock);
    // The items are not local files: the view refuses to cut them.
    virtual BOOL IsRemote() = 0;
    virtual BOOL CanAcceptDrop() = 0;
    // Drags the selected items out of the location; `all` is tested for null only.
    virtual DROPEFFECT DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int flag);
    // Acts on dropped or pasted data. *handled becomes nonzero when the finder
    // brought the view up to date itself. A paste passes kPastePosition twice
    // and no handled pointer.
    virtual int Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT allowed, int x, int y, int* handled);
    // The effect the location offers for dragged files.
    virtual DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, int x, int y);
    virtual BOOL CanPaste();
    virtual void Paste(int* handled);
    virtual void OnOnlineItemReady(int itemNumber);
    // The listed folder for the folder finders; null otherwise.
    virtual const char* GetPath();
    virtual int GetFinderType() = 0;
    virtual const char* GetDisplayName();
    // Sorts the cells [first, last) by their items in a mode of SortMode; FALSE
    // for another mode.
    virtual BOOL SortAscending(RenderCell** first, RenderCell** last, int mode);
    // The same range given end first, left in the reverse order.
    virtual BOOL SortDescending(RenderCell** last, RenderCell** first, int mode);
    // Merges the cells [middle, last) (a part of a listing, or found items)
    // into [first, middle), which stand in the order of the mode and
    // direction, leaving the whole as a sort of it would; *firstMoved gets
    // the index from first of the first cell not where it stood. Costs a sort
    // of the part at most and searches by its size, plus one copy of the
    // pointers. FALSE when the finder does not sort (the view then sorts all).
    virtual BOOL MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, BOOL descending,
                             size_t* firstMoved);
    // The order the view shows the items in: a finder that lists in parts on
    // a thread of its own sorts each part so before handing it over.
    virtual void SetListOrder(int, BOOL) { }
    // Counts the times the finder changed what an item sorts by (a date read
    // after the item was handed over, a file's new size or time): cells
    // merged into an order taken before such a change would not stand as a
    // sort gives, so the view sorts them all again when the count moved.
    unsigned GetKeyChanges() const { return m_keyChanges; }
    // Re-reads the location (the view passes the finder itself).
    virtual void Refresh(WrapCoreFinder* finder);
    // The items the location holds as far as known: with a listing still
    // going on, those it started from.
    virtual size_t GetExpectedCount() const { return static_cast<size_t>(m_allItems.Count()); }
    // Whether a re-read done in slices has some left, and goes on with its
    // next slice (answering whether some is left after it).
    virtual BOOL HasRefreshLeft() const { return FALSE; }
    virtual BOOL ContinueRefresh() { return FALSE; }

    // Ends a listing still going on (the view calls it before it deletes
    // the finder); the base lists inside StartToFind and has nothing to stop.
    virtual BOOL StopFinding() { return TRUE; }
    // TRUE while parts of the listing are still to come.
    virtual BOOL IsFinding() { return FALSE; }
    // Replaces the select paths by copies of the texts; null leaves none.
    void SetSelectPaths(const std::vector<std::string>* paths);
    // Null until the first SetSelectPaths.
    const std::vector<std::string>* GetSelectPaths() const { return m_selectPaths ? &*m_selectPaths : nullptr; }
    // The drag of items that are not local files: a "FileGroupDescriptor"
    // block naming each item, and "FileContents" rendered on demand from the
    // items kept by the source.
    DROPEFFECT DragAsVirtualFiles(WrapCoreList* items, VLOleDataSourceForDelayRendering* source);

    HWND GetWindow() const { return m_window; }
    DataCacheManager* GetManager() const { return m_manager; }
    // The location text; null for an empty finder.
    const char* GetUri() const { return m_hasUri ? m_uri.c_str() : nullptr; }
    BOOL GetIncludeSubFolders() const { return m_includeSubFolders; }
    void SetIncludeSubFolders(BOOL include) { m_includeSubFolders = include; }
    const WrapCoreList& GetAllItems() const { return m_allItems; }

protected:
    void SetUri(const char* uri);
    void SetDisplayName(const char* name);
    // Registers a listed item: user value, manager, all-items list and found queue.
    void AddListedItem(WrapCore* item) EXCLUDES(m_foundLock);
    // Orders the found queue as sort mode 1 does.
    void SortFound() EXCLUDES(m_foundLock);
    // Orders the found queue, then posts WM_ITEMS_FOUND (ItemsFound::Listed).
    void FinishListing() EXCLUDES(m_foundLock);
    void QueueRemoved(WrapCore* item) EXCLUDES(m_removedLock);
    void QueueFound(WrapCore* item) EXCLUDES(m_foundLock);
    void NoteKeysChanged() { ++m_keyChanges; }

    HWND m_window { nullptr };
    DataCacheManager* m_manager { nullptr };
    WrapCoreList m_allItems; // user-interface thread

private:
    mutable lum::Mutex m_foundLock;
    WrapCoreList m_found GUARDED_BY(m_foundLock);
    mutable lum::Mutex m_removedLock;
    WrapCoreList m_removed GUARDED_BY(m_removedLock);
    std::string m_uri;
    bool m_hasUri { false };
    std::string m_displayName;
    bool m_hasDisplayName { false };
    BOOL m_includeSubFolders { TRUE };
    std::optional<std::vector<std::string>> m_selectPaths;
    unsigned m_keyChanges { 0 }; // user-interface thread
};

// The ordering of the sort modes over items: a strict weak ordering; FALSE
// from SortCells for a mode outside 1 to 6.
bool ItemSortsBefore(const WrapCore* a, const WrapCore* b, int mode);
// The list's order in a direction: ItemSortsBefore ascending, its reverse
// descending, except by shooting date, where the undated items stay last.
bool ItemOrderBefore(const WrapCore* a, const WrapCore* b, int mode, bool descending);
BOOL SortCells(RenderCell** first, RenderCell** last, int mode, bool descending);
// MergeSorted of the finders that sort with SortCells.
BOOL MergeCells(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, bool descending,
                size_t* firstMoved);
