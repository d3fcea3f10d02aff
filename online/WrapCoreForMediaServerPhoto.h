// A photo of a media server in a listing: its file is downloaded into the
// container's cache folder the first time its thumbnail is asked for, and
// stays there.
#pragma once

#include "render/WrapCoreForImage.h"

#include <atomic>
#include <string>

class WrapCoreForMediaServerPhoto : public WrapCoreForImage {
public:
    WrapCoreForMediaServerPhoto(const char* nodeUri, const char* cachePath, HWND owner, DataCacheManager* manager,
                                const char* resourceUrl, int chunkSize, const char* serverName);

    int GetItemType() const override { return ItemType::MediaServerPhoto; }
    const char* GetNodeName() const { return m_nodeUri.c_str(); }
    // On the render worker. Without the local file, hands its download to
    // the server's download thread (VespraManager::QueueDownload), which asks
    // for the thumbnail again when it ends: the worker never waits for a
    // server. With the file, makes the thumbnail; after a failed download
    // the thumbnail fails (and the next request tries again).
    void RequestThumbnail() override;
    BOOL CreateThumbnail() override;
    BOOL LoadThumbnailCache() override;
    BOOL IsReady() override;

private:
    enum Download { kNoDownload, kDownloading, kDownloadFailed };

    // True when the local file is there, with its size and times taken.
    bool TakeFileFacts();
    // False when the download could not be handed over (no media-server
    // manager runs).
    bool StartDownload();

    const std::string m_nodeUri;
    const std::string m_resourceUrl;
    const int m_chunkSize;
    const std::string m_serverName;
    std::atomic<int> m_download { kNoDownload };
};
