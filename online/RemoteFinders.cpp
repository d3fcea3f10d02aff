/*
 * Lists the photos of an online album or a media-server container as browser items, and turns
 * files dropped or pasted there into uploads. A finder is made from an album id or a URI;
 * StartToFind then stores the window and manager, which later steps use, adds one item per photo
 * and ends with FinishListing. For an album only the first thumbnail file is asked for during
 * listing, and OnOnlineItemReady carries on from there as files arrive. Paste goes through Drop,
 * which checks the whole set of files before a modal dialog uploads them. RegisterRemoteFinders
 * must run before the factory can make either finder.
 */
#include "online/RemoteFinders.h"

#include "online/GlimmerpostService.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "online/WrapCoreForMediaServerPhoto.h"
#include "online/WrapCoreForOnlinePhoto.h"
#include "render/DataCacheManager.h"
#include "render/UIWrapCoreProgressDlg.h"
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/WrapCoreForImage.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "kernel.h"
#include "resources/online_ids.h"
#include "user.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// A path that stat cannot read counts as no folder, so AcceptedFiles goes on to judge it by its
// image type.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ClipboardOffersFilesOrBitmap()
{
    COleDataObject clipboard;
    if (!clipboard.AttachClipboard())
        return false;
    return clipboard.IsDataAvailable(CF_HDROP) || clipboard.IsDataAvailable(CF_DIB);
}

CWnd* FinderMainWindow()
{
    return AfxGetMainWnd();
}

// The dropped files whose image type is one of `types`; false (nothing) when
// the drop also holds folders or other files.
bool AcceptedFiles(COleDataObject* data, std::initializer_list<int> types, std::vector<std::string>* accepted)
{
    // The loop runs on after a mismatch, so the list can hold some paths even when the result is
    // false. Both Drop methods return in that case without using it.
    bool mixed = false;
    for (const std::string& path : DroppedFilePaths(data)) {
        if (IsFolder(path)) {
            mixed = true;
            continue;
        }
        const int type = TImageGenerator::GetImageType(path.c_str());
        if (std::find(types.begin(), types.end(), type) == types.end()) {
            mixed = true;
            continue;
        }
        accepted->push_back(path);
    }
    return !mixed;
}

void ShowMessage(UINT id)
{
    AfxMessageBox(id, MB_OK);
}

} // namespace

// --- album -----------------------------------------------------------------------------

WrapCoreFinderYrkFolder::WrapCoreFinderYrkFolder(const char* albumId)
{
    // A null id becomes an empty one, for which StartToFind returns 0 and lists nothing. The
    // invitation flag is read here only, so it stays false when the album is not known yet.
    m_albumId = albumId ? albumId : "";
    SetUri(("YRK://" + m_albumId).c_str());
    if (GlimmerpostService* service = GlimmerpostService::Instance()) {
        if (GlimmerpostAlbum* album = service->FindAlbumByID(m_albumId.c_str())) {
            SetDisplayName(album->GetName());
            m_invitation = album->IsInvitation();
        }
    }
}

WrapCoreFinderYrkFolder::WrapCoreFinderYrkFolder(const WrapCoreList& items)
{
    // The items stay the lister's (user value, manager); the finder holds a
    // reference of its own to each, and finds them when one becomes ready.
    for (int i = 0; i < items.Count(); ++i) {
        m_allItems.Add(items.At(i));
        QueueFound(items.At(i));
    }
}

std::string WrapCoreFinderYrkFolder::CacheFolder()
{
    char buffer[MAX_PATH] {};
    GetTempPath(sizeof buffer, buffer);
    std::string folder = buffer;
    // The slash is added only where it is missing: "/tmp" and "/tmp/" both give "/tmp/VLYrkCache".
    // An empty path gets none, which leaves a relative name instead of one in the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "VLYrkCache";
}

// Returns 0 only for a finder without an album id. An album that is not found or fails to refresh
// still gives 1, with an empty listing. Window and manager are stored before that test because
// OnOnlineItemReady and Drop read them later.
int WrapCoreFinderYrkFolder::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    if (m_albumId.empty())
        return 0;
    GlimmerpostService* service = GlimmerpostService::Instance();
    GlimmerpostAlbum* album = service ? service->FindAlbumByID(m_albumId.c_str()) : nullptr;
    int count = 0;
    CWnd* main = FinderMainWindow();
    if (album && album->RefreshPhotos(main ? main->GetSafeHwnd() : nullptr, &count) == 0) {
        const std::string folder = CacheFolder();
        std::vector<GlimmerpostPhoto*> photos;
        for (int i = 0; i < count; ++i) {
            GlimmerpostPhoto* photo = album->PhotoAt(i);
            if (photo && photo->IsStillImage())
                photos.push_back(photo);
        }
        // Listed by name: the items have no path to be ordered by.
        std::stable_sort(photos.begin(), photos.end(), [](GlimmerpostPhoto* a, GlimmerpostPhoto* b) {
            // strcmp orders by bytes, so "Zoo" comes before "apple". Equal captions keep the
            // album's order because the sort is stable.
            return strcmp(a->GetCaption(), b->GetCaption()) < 0;
        });
        WrapCoreForOnlinePhoto* first = nullptr;
        for (GlimmerpostPhoto* photo : photos) {
            auto* item = new WrapCoreForOnlinePhoto(photo, window, manager, folder.c_str());
            // The mask keeps the low 32 bits before widening, so a size held as a negative number
            // does not turn into a huge 64-bit one: -1 becomes 4294967295.
            item->SetFileSize(static_cast<ULONGLONG>(photo->GetFileSize() & 0xFFFFFFFF));
            AddListedItem(item);
            if (!first)
                first = item;
        }
        // Clearing comes before the first request, so that it cannot take the new request away
        // with the old ones.
        service->ClearDownloadQueue();
        if (first)
            first->RequestThumbnailFile();
    }
    FinishListing();
    return 1;
}

// The item number is ignored. The item is found by the short id of the current download, compared
// without regard to case, or else it is the first one that lacks a thumbnail but has a usable
// file.
void WrapCoreFinderYrkFolder::OnOnlineItemReady(int)
{
    GlimmerpostService* service = GlimmerpostService::Instance();
    std::string current;
    if (service)
        service->GetCurrentDownloadID(current);
    WrapCoreForOnlinePhoto* chosen = nullptr;
    WrapCoreForOnlinePhoto* firstWaiting = nullptr;
    for (int i = 0; i < m_allItems.Count(); ++i) {
        WrapCore* item = m_allItems.At(i);
        // The static_cast below relies on this test, since a finder made over held items may be
        // given other item types.
        if (item->GetItemType() != ItemType::OnlinePhoto)
            continue;
        auto* online = static_cast<WrapCoreForOnlinePhoto*>(item);
        const char* shortId = online->GetPhoto() ? online->GetPhoto()->GetShortID() : nullptr;
        if (!current.empty() && shortId && strcasecmp(shortId, current.c_str()) == 0) {
            chosen = online;
            // A match on the id ends the search and wins over a waiting item met earlier, which is
            // why finding firstWaiting does not stop the loop.
            break;
        }
        if (!firstWaiting && !online->HasThumbnail() && online->IsThumbnailFileUsable())
            firstWaiting = online;
    }
    if (!chosen)
        chosen = firstWaiting;
    if (!chosen)
        return;
    if (chosen->IsThumbnailFileUsable()) {
        chosen->CreateThumbnail();
        // A finder made over held items shows through its owner's window,
        // which repaints on the notice itself.
        if (m_window)
            PostMessage(m_window, WM_THUMBNAIL_READY, static_cast<WPARAM>(chosen->GetId()),
                        reinterpret_cast<LPARAM>(this));
        chosen->RequestThumbnail();
    } else if (service && chosen->GetPhoto()) {
        // This branch serves an item matched by id whose file is not usable yet; a waiting item
        // had already passed that test when it was picked.
        service->QueueDownload(TRUE, chosen->GetPhoto(), chosen->GetThumbnailFile().c_str(), chosen->GetOwner(),
                               nullptr, nullptr);
    }
}

// Returns 0 when the data holds no file paths, and 1 once the drop has been dealt with, even by
// refusing it. *handled is set to 1 when nothing was taken and to 0 after the upload step; it may
// be null, as Paste passes it.
int WrapCoreFinderYrkFolder::Drop(COleDataObject* data, DROPEFFECT, DROPEFFECT, int, int, int* handled)
{
    if (DroppedFilePaths(data).empty())
        return 0;
    std::vector<std::string> files;
    const bool clean = AcceptedFiles(data, { DUZO_IMAGE_GIF, DUZO_IMAGE_JPEG, DUZO_IMAGE_BMP }, &files);
    // One folder or file of another type refuses the whole drop, so nothing is uploaded in part.
    if (!clean) {
        ShowMessage(IDS_ALBUM_DROP_MIXED);
        if (handled)
            *handled = 1;
        return 1;
    }
    if (files.empty()) {
        if (handled)
            *handled = 1;
        return 1;
    }
    WrapCoreList uploads;
    for (const std::string& path : files) {
        auto* item = new WrapCoreForImage(path.c_str(), m_window, m_manager, FALSE);
        // The item is tied to this finder before the manager gets it.
        item->SetUserValue(reinterpret_cast<LPARAM>(this));
        if (m_manager)
            m_manager->AddItem(item, m_window);
        uploads.Add(item);
    }
    GlimmerpostService* service = GlimmerpostService::Instance();
    if (GlimmerpostAlbum* album = service ? service->FindAlbumByID(m_albumId.c_str()) : nullptr) {
        // The dialog is given the address of the local list, which outlives it because DoModal
        // returns only when the dialog has ended.
        UIWrapCoreProgressDlg dialog(&uploads, album, FinderMainWindow());
        CString text;
        text.LoadString(IDS_ALBUM_UPLOAD_MESSAGE);
        dialog.SetMessageText(text);
        dialog.DoModal();
    }
    if (handled)
        *handled = 0;
    return 1;
}

BOOL WrapCoreFinderYrkFolder::CanPaste()
{
    // && binds tighter than ?:, so an invitation gives FALSE without the clipboard being opened.
    return !m_invitation && ClipboardOffersFilesOrBitmap() ? TRUE : FALSE;
}

void WrapCoreFinderYrkFolder::Paste(int*)
{
    COleDataObject clipboard;
    if (clipboard.AttachClipboard())
        Drop(&clipboard, DROPEFFECT_COPY, DROPEFFECT_COPY, kPastePosition, kPastePosition, nullptr);
}

DROPEFFECT WrapCoreFinderYrkFolder::DoDragDrop(WrapCoreList* selected, WrapCoreList*, COleDataSource* source, int)
{
    return DragAsVirtualFiles(selected, dynamic_cast<VLOleDataSourceForDelayRendering*>(source));
}

BOOL WrapCoreFinderYrkFolder::SortAscending(RenderCell** first, RenderCell** last, int mode)
{
    // By path means by name here: the items have no path of their own.
    return WrapCoreFinder::SortAscending(first, last, mode == SortMode::Path ? SortMode::Name : mode);
}

BOOL WrapCoreFinderYrkFolder::SortDescending(RenderCell** last, RenderCell** first, int mode)
{
    // The same replacement as in SortAscending; the two must agree, or reversing the order would
    // sort by another key.
    return WrapCoreFinder::SortDescending(last, first, mode == SortMode::Path ? SortMode::Name : mode);
}

// --- media server ------------------------------------------------------------------------

WrapCoreFinderMediaServer::WrapCoreFinderMediaServer(const char* uri)
{
    SetUri(uri);
    if (MediaNode* node = VespraManager::Instance()->FindNode(uri))
        SetDisplayName(node->GetTitle());
}

int WrapCoreFinderMediaServer::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    const char* uri = GetUri();
    if (!uri)
        return 0;
    VespraManager* media = VespraManager::Instance();
    MediaNode* node = media->FindNode(uri);
    if (node && node->IsContainer()) {
        auto* container = static_cast<MediaContainerNode*>(node);
        const std::string root = std::string("QV://") + container->GetServerName() + "\\0";
        // Asked once, before the lock: it asks the server.
        const BOOL deletable = container->IsWritable() ? TRUE : FALSE;
        std::vector<MediaItemNode*> children;
        // Held to the end of this block, because the children are plain pointers into the
        // container and are read while the items are made. FinishListing runs after it is
        // released.
        lum::MutexLock hold(container->GetLock());
        container->GetItemsLocked(&children);
        for (MediaItemNode* child : children) {
            // Asked anew for each child, since the notice can arrive during the listing. Once it
            // names this server's root the rest is skipped, while items already added stay.
            if (media->GetNotifiedURI() == root)
                break;
            auto* item = new WrapCoreForMediaServerPhoto(child->GetURI(), child->GetCachePath(), window, manager,
                                                         child->GetResourceURL(), child->GetDownloadChunkSize(),
                                                         child->GetServerName());
            item->SetCopyAllowed(child->GetCopyAllowed() ? TRUE : FALSE);
            item->SetDeleteAllowed(deletable);
            item->BuildDateText();
            AddListedItem(item);
        }
    }
    FinishListing();
    return 1;
}

void WrapCoreFinderMediaServer::Refresh(WrapCoreFinder*)
{
    VespraManager* media = VespraManager::Instance();
    // Walks backwards so that erasing entry i does not shift the entries still to be visited.
    for (int i = m_allItems.Count() - 1; i >= 0; --i) {
        WrapCore* item = m_allItems.At(i);
        const auto* photo = dynamic_cast<const WrapCoreForMediaServerPhoto*>(item);
        if (!photo || media->FindNode(photo->GetNodeName()))
            continue;
        // Queued before the list drops its entry, while the list still refers to the item.
        QueueRemoved(item);
        m_allItems.Erase(m_allItems.Begin() + i);
    }
}

// Follows the same return and *handled rules as the album's Drop, but also takes PNG and TIFF
// files.
int WrapCoreFinderMediaServer::Drop(COleDataObject* data, DROPEFFECT, DROPEFFECT, int, int, int* handled)
{
    if (DroppedFilePaths(data).empty())
        return 0;
    std::vector<std::string> files;
    const bool clean = AcceptedFiles(
        data, { DUZO_IMAGE_PNG, DUZO_IMAGE_GIF, DUZO_IMAGE_TIFF, DUZO_IMAGE_JPEG, DUZO_IMAGE_BMP }, &files);
    if (!clean) {
        ShowMessage(IDS_MEDIA_DROP_MIXED);
        if (handled)
            *handled = 1;
        return 1;
    }
    if (files.empty()) {
        if (handled)
            *handled = 1;
        return 1;
    }
    // The dialog keeps a pointer to the file list, which its worker thread reads. The list is
    // declared first and so is destroyed after the dialog, whose destructor waits for the worker.
    MediaServerUploadDlg dialog(&files, GetUri(), FinderMainWindow());
    CString text;
    text.LoadString(IDS_MEDIA_UPLOAD_MESSAGE);
    dialog.SetDestinationText(text);
    dialog.DoModal();
    if (handled)
        *handled = 0;
    return 1;
}

BOOL WrapCoreFinderMediaServer::CanPaste()
{
    return ClipboardOffersFilesOrBitmap() ? TRUE : FALSE;
}

void WrapCoreFinderMediaServer::Paste(int*)
{
    COleDataObject clipboard;
    if (clipboard.AttachClipboard())
        Drop(&clipboard, DROPEFFECT_COPY, DROPEFFECT_COPY, kPastePosition, kPastePosition, nullptr);
}

DROPEFFECT WrapCoreFinderMediaServer::DoDragDrop(WrapCoreList* selected, WrapCoreList*, COleDataSource* source, int)
{
    return DragAsVirtualFiles(selected, dynamic_cast<VLOleDataSourceForDelayRendering*>(source));
}

void RegisterRemoteFinders()
{
    SetOnlineAlbumFinderMaker([](const char* albumId) -> WrapCoreFinder* {
        // When there is no memory for the finder, nothrow makes the maker return null instead of
        // throwing.
        return new (std::nothrow) WrapCoreFinderYrkFolder(albumId);
    });
    SetMediaServerFinderMaker([](const char* uri) -> WrapCoreFinder* {
        return new (std::nothrow) WrapCoreFinderMediaServer(uri);
    });
}
