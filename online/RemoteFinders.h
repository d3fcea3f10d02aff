// The finders of the two remote locations: an online album ("YRK://" and the
// album's id) and a media-server container ("QV://" server "\" object id).
// They register with the browser's finder factory when the online services
// start (RegisterRemoteFinders).
#pragma once

#include "render/WrapCoreFinder.h"

#include <string>

class WrapCoreFinderYrkFolder : public WrapCoreFinder {
public:
    explicit WrapCoreFinderYrkFolder(const char* albumId);
    // Shows items already held (the viewer's own list); no album.
    explicit WrapCoreFinderYrkFolder(const WrapCoreList& items);

    int StartToFind(HWND window, DataCacheManager* manager) override;
    BOOL IsRemote() override { return TRUE; }
    BOOL CanAcceptDrop() override { return !m_invitation; }
    DROPEFFECT DragOver(COleDataObject*, DWORD, int, int) override { return DROPEFFECT_COPY; }
    int Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT allowed, int x, int y, int* handled) override;
    BOOL CanPaste() override;
    void Paste(int* handled) override;
    DROPEFFECT DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int flag) override;
    void OnOnlineItemReady(int itemNumber) override;
    int GetFinderType() override { return FinderType::OnlineAlbum; }
    // An album is listed afresh only when it is opened again.
    void Refresh(WrapCoreFinder*) override { }
    BOOL SortAscending(RenderCell** first, RenderCell** last, int mode) override;
    BOOL SortDescending(RenderCell** last, RenderCell** first, int mode) override;

    // The album cache folder: "VLYrkCache" in the temporary folder.
    static std::string CacheFolder();

private:
    std::string m_albumId;
    bool m_invitation { false };
};

class WrapCoreFinderMediaServer : public WrapCoreFinder {
public:
    explicit WrapCoreFinderMediaServer(const char* uri);

    int StartToFind(HWND window, DataCacheManager* manager) override;
    BOOL IsRemote() override { return TRUE; }
    BOOL CanAcceptDrop() override { return TRUE; }
    DROPEFFECT DragOver(COleDataObject*, DWORD, int, int) override { return DROPEFFECT_COPY; }
    int Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT allowed, int x, int y, int* handled) override;
    BOOL CanPaste() override;
    void Paste(int* handled) override;
    DROPEFFECT DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int flag) override;
    int GetFinderType() override { return FinderType::MediaServer; }
    // Items whose photo the container no longer lists go to the removed queue.
    void Refresh(WrapCoreFinder* finder) override;
};

// Fills the finder factory's slots for the two remote locations.
void RegisterRemoteFinders();
