// The finders of folders of the file system: WrapCoreFinderFolder lists a
// folder (an absolute path) with its image files and sub-folders;
// WrapCoreFinderPhotoFolder ("PF://" and a folder) lists image files only.
// Both re-read the folder when the view asks (a changed file keeps its item
// but gets a new thumbnail, a vanished one is queued as removed, a new one is
// queued as found), copy or move files dropped or pasted on them, paste a
// bitmap from the clipboard as a new JPEG, and offer dragged items to other
// programs as a file list.
#pragma once

#include "render/WrapCoreFinder.h"

#include <string>

class WrapCoreFinderFolder : public WrapCoreFinder {
public:
    // Null makes an empty finder that lists nothing.
    explicit WrapCoreFinderFolder(const char* path);

    int StartToFind(HWND window, DataCacheManager* manager) override;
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
    void Refresh(WrapCoreFinder* finder) override;

    // The first free "DP%04d.jpg" in the folder (from 1 up); empty when none is free.
    std::string NextPastedBitmapName() const;
    // Writes a device-independent bitmap (header, palette, pixels) as that
    // JPEG; the path written, or empty when nothing could be written.
    std::string SaveBitmapAsJpeg(const BYTE* dib, size_t size) const;

protected:
    struct EmptyTag { };
    explicit WrapCoreFinderFolder(EmptyTag) { }

    // Lists every entry of the folder that the finder shows; with `fresh`
    // only those not listed yet, as a re-read makes them.
    void ListFolder(const char* folder, bool subFolders, bool fresh);
    // Re-reads the folder: sub-folders only when the finder lists them.
    void RefreshFolder(const char* folder, bool subFolders);

    std::string m_folder;
    bool m_hasFolder { false };
    BOOL m_diskCache { TRUE };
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
