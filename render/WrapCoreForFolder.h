// A sub-folder in a listing: its thumbnail is made of up to four of its image
// files, each a preview item registered with the manager, which the folder
// cell draws.
#pragma once

#include "render/WrapCoreList.h"

class WrapCoreForFolder : public WrapCore {
public:
    static constexpr int kMaxPreviews = 4;

    // Lists the folder (in listing order, files only) and makes a preview item
    // for each of its first four images.
    WrapCoreForFolder(const char* folderPath, HWND owner, DataCacheManager* manager);
    ~WrapCoreForFolder() override;

    int GetItemType() const override { return ItemType::Folder; }
    // Tells the owner window only: the previews make their own thumbnails.
    void RequestThumbnail() override;
    // TRUE the first time, FALSE afterwards; no picture is made.
    BOOL CreateThumbnail() override;
    // Also handed to every preview.
    void SetUserValue(LPARAM value) override;
    BOOL SaveThumbnailCache() override { return FALSE; }
    BOOL LoadThumbnailCache() override { return FALSE; }

    const WrapCoreList& GetPreviews() const { return m_previews; }

private:
    WrapCoreList m_previews;
};
