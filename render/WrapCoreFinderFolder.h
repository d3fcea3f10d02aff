// The finders of folders of the file system: WrapCoreFinderFolder lists a
// folder (an absolute path) with its image files and sub-folders;
// WrapCoreFinderPhotoFolder ("PF://" and a folder) lists image files only.
// Both re-read the folder when the view asks (a changed file keeps its item
// but gets a new thumbnail, a vanished one is queued as removed, a new one is
// queued as found), copy or move files dropped or pasted on them, paste a
// bitmap from the clipboard as a new JPEG, and offer dragged items to other
// programs as a file list.
//
// Listing: the folder's names are read and ordered (sub-folders first, then
// by path without regard to case); the first kListedAtOnce entries are listed
// inside StartToFind, so that the first screen shows at once; a listing
// thread makes the items of the rest (reading each file's type and date),
// sorts each part in the view's order (SetListOrder) and the finder queues
// them in parts at the view's Refresh, for the view to merge into its cells. Listed in parts, the
// first part's dates are read by the listing thread first (they arrive with
// its first part), and the re-read after the listing is made by that thread:
// the user-interface thread reads no photo's Exif and no whole folder.
#pragma once

#include "render/WrapCoreFinder.h"

#include <memory>
#include <string>

class FolderListing;
struct FolderSnapshot;

class WrapCoreFinderFolder : public WrapCoreFinder {
public:
    // Null makes an empty finder that lists nothing.
    explicit WrapCoreFinderFolder(const char* path);
    ~WrapCoreFinderFolder() override;

    // Entries listed inside StartToFind; the listing thread makes the rest.
    static constexpr size_t kListedAtOnce = 200;

    int StartToFind(HWND window, DataCacheManager* manager) override;
    BOOL StopFinding() override;
    BOOL IsFinding() override { return m_listing != nullptr; }
    size_t GetExpectedCount() const override;
    BOOL HasRefreshLeft() const override;
    BOOL ContinueRefresh() override;
    BOOL IsRemote() override { return FALSE; }
    BOOL CanAcceptDrop() override { return TRUE; }
    DROPEFFECT DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int flag) override;
    int Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT allowed, int x, int y, int* handled) override;
    DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL CanPaste() override;
    void Paste(int* handled) override;
    const char* GetPath() override { return m_hasFolder ? m_folder.c_str() : nullptr; }
    int GetFinderType() override { return FinderType::Folder; }
    BOOL SortAscending(RenderCell** first, RenderCell** last, int mode) override;
    BOOL SortDescending(RenderCell** last, RenderCell** first, int mode) override;
    BOOL MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, BOOL descending,
                     size_t* firstMoved) override;
    void Refresh(WrapCoreFinder* finder) override;
    void SetListOrder(int mode, BOOL descending) override;

    // The first free "DP%04d.jpg" in the folder (from 1 up); empty when none is free.
    std::string NextPastedBitmapName() const;
    // Writes a device-independent bitmap (header, palette, pixels) as that
    // JPEG; the path written, or empty when nothing could be written.
    std::string SaveBitmapAsJpeg(const BYTE* dib, size_t size) const;

protected:
    struct EmptyTag { };
    explicit WrapCoreFinderFolder(EmptyTag);

    // Lists the folder: the first entries at once, the rest on the listing
    // thread; posts WM_ITEMS_FOUND (ItemsFound::Listed).
    void StartListing(bool subFolders);
    // Queues what the listing thread has made; once it has ended, re-reads
    // the folder as a refresh does (files may have come and gone meanwhile).
    void TakeListed(bool subFolders);
    // Queues the entries of the folder that the finder shows and has not
    // listed yet, as a re-read makes them.
    void ListNewEntries(const char* folder, bool subFolders);
    // Re-reads the folder: sub-folders only when the finder lists them.
    void RefreshFolder(const char* folder, bool subFolders);
    // The re-read after a listing, against the folder as the listing thread
    // read it at its end (m_snapshot): vanished items queued as removed,
    // changed ones given up their picture. A slice of the items at a time:
    // Refresh and ContinueRefresh go on with the rest.
    void CompareWithSnapshot();
    // A file that changed keeps its item, with its new size and time; its
    // thumbnail and cache file (and with them its shooting date) go.
    void ForgetChangedPicture(WrapCore* item, ULONGLONG size, const FILETIME& written);

    std::string m_folder;
    bool m_hasFolder { false };
    std::unique_ptr<FolderListing> m_listing;
    std::unique_ptr<FolderSnapshot> m_snapshot;
    size_t m_compared { 0 }; // the items of m_allItems compared with m_snapshot
    // The view's order (SetListOrder), in which the listing thread sorts each
    // part; 0: none told, the parts stand by path.
    int m_listMode { 0 };
    bool m_listDescending { false };
};

class WrapCoreFinderPhotoFolder : public WrapCoreFinderFolder {
public:
    explicit WrapCoreFinderPhotoFolder(const char* uri);

    int StartToFind(HWND window, DataCacheManager* manager) override;
    int GetFinderType() override { return FinderType::PhotoFolder; }
    void Refresh(WrapCoreFinder* finder) override;
};

// The paths of a CF_HDROP list in the data; empty when there is none.
std::vector<std::string> DroppedFilePaths(COleDataObject* data);
// The drag of local files to other programs: the selected items as CF_HDROP
// and "Shell IDList Array", copy or move. 0 when a list or the source is missing.
DROPEFFECT DragItemsAsFiles(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source);
