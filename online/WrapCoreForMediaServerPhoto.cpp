/*
 * Fetches a media server's photo into a local file and makes its thumbnail from that file.
 * RequestThumbnail goes straight to the base class when the file exists; otherwise it moves
 * m_download to kDownloading and StartDownload queues a job. The job stores its outcome in
 * m_download and queues the thumbnail again, so the next RequestThumbnail finds either the file or
 * the failure to report.
 */
#include "online/WrapCoreForMediaServerPhoto.h"

#include "online/RemotePictures.h"
#include "online/VespraManager.h"
#include "render/DataCacheManager.h"

#include "kernel.h"
#include "media_servers.h"

#include <sys/stat.h>

WrapCoreForMediaServerPhoto::WrapCoreForMediaServerPhoto(const char* nodeUri, const char* cachePath, HWND owner,
                                                         DataCacheManager* manager, const char* resourceUrl,
                                                         int chunkSize, const char* serverName)
    : WrapCoreForImage(cachePath, owner, manager, FALSE),
      m_nodeUri(nodeUri ? nodeUri : ""),
      m_resourceUrl(resourceUrl ? resourceUrl : ""),
      m_chunkSize(chunkSize),
      m_serverName(serverName ? serverName : "")
{
}

bool WrapCoreForMediaServerPhoto::TakeFileFacts()
{
    const char* path = GetPath();
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!path || !GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return false;
    // The size comes in two 32-bit halves, and the high one is widened before the shift: high 1
    // and low 5 give 4294967301.
    SetFileSize((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    SetFileTimes(data.ftCreationTime, data.ftLastWriteTime);
    return true;
}

BOOL WrapCoreForMediaServerPhoto::IsReady()
{
    struct stat info {};
    return GetPath() && stat(GetPath(), &info) == 0;
}

void WrapCoreForMediaServerPhoto::RequestThumbnail()
{
    if (IsReady()) {
        WrapCore::RequestThumbnail();
        return;
    }
    int state = kNoDownload;
    // One request alone wins this exchange, so the photo is not queued again while its job is
    // pending. When the exchange fails, state receives the value found.
    if (m_download.compare_exchange_strong(state, kDownloading)) {
        if (StartDownload())
            return;
        state = kDownloadFailed;
    }
    if (state == kDownloading)
        return; // asked again when it ends
    // Reached after a failed job or a refused hand-over. Going back to kNoDownload lets a later
    // request start a new download.
    m_download = kNoDownload;
    // Marked tried, so that only a reset asks again.
    BeginCreate();
    if (IsRegistered())
        Notify(WM_THUMBNAIL_FAILED, true);
}

bool WrapCoreForMediaServerPhoto::StartDownload()
{
    DataCacheManager* manager = GetManager();
    const char* path = GetPath();
    if (!manager || !path)
        return false;
    const int id = GetId();
    const bool queued = VespraManager::QueueDownload(
        m_serverName, [manager, id, url = m_resourceUrl, file = std::string(path), size = m_chunkSize,
                       server = m_serverName](VespraManager& media, const std::atomic<bool>& stop) {
            // An item that left the table while it waited (its listing was
            // left) is not downloaded.
            WrapCoreRef held = manager->GetItem(id);
            // The job carries the id, not the item, and looks it up when it runs; held then keeps
            // the item for the length of the download.
            auto* item = dynamic_cast<WrapCoreForMediaServerPhoto*>(held.Get());
            if (!item)
                return;
            // The same photo shown again (its folder entered again, the
            // viewer) is the same file: once one download brought it, the
            // ones queued after it take that copy.
            struct stat info {};
            const bool present = stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
            const int status = present ? lum::media::kOpDone
                : stop.load()          ? lum::media::kOpFailed
                                       : media.Download(url.c_str(), file.c_str(), size, server.c_str(), &stop);
            // The outcome is stored before the thumbnail is queued: a request that still saw
            // kDownloading would return and leave the photo without a thumbnail.
            item->m_download = status == lum::media::kOpDone ? kNoDownload : kDownloadFailed;
            manager->QueueThumbnail(id);
        });
    return queued;
}

BOOL WrapCoreForMediaServerPhoto::CreateThumbnail()
{
    const bool present = TakeFileFacts();
    if (present)
        BuildDateText();
    // BeginCreate comes first in the test, so the attempt is marked even when the file is absent.
    if (!BeginCreate() || !present)
        return FALSE;
    std::shared_ptr<const TImage> thumbnail = MakeRemoteThumbnail(GetPath(), kThumbnailBox, kThumbnailBox);
    if (!thumbnail)
        return FALSE;
    SetThumbnail(std::move(thumbnail));
    return TRUE;
}

BOOL WrapCoreForMediaServerPhoto::LoadThumbnailCache()
{
    if (!TakeFileFacts())
        return FALSE;
    return WrapCoreForImage::LoadThumbnailCache();
}
