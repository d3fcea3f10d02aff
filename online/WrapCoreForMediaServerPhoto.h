// A photo of a media server in a listing: its file is downloaded into the
// container's cache folder the first time its thumbnail is made, and stays
// there.
#pragma once

#include "render/WrapCoreForImage.h"

#include <string>

class WrapCoreForMediaServerPhoto : public WrapCoreForImage {
public:
    WrapCoreForMediaServerPhoto(const char* nodeUri, const char* cachePath, HWND owner, DataCacheManager* manager,
                                const char* resourceUrl, int chunkSize, const char* serverName);

    int GetItemType() const override { return ItemType::MediaServerPhoto; }
    const char* GetNodeName() const { return m_nodeUri.c_str(); }
    // On the render worker: downloads the file when it is missing (letting go
    // of the suite's source mutex meanwhile, so that a stalled server holds up
    // neither other thumbnails nor other programs), then makes the thumbnail.
    BOOL CreateThumbnail() override;
    BOOL LoadThumbnailCache() override;
    BOOL IsReady() override;

private:
    // True when the local file is there (downloaded now or before).
    bool Fetch();

    const std::string m_nodeUri;
    const std::string m_resourceUrl;
    const int m_chunkSize;
    const std::string m_serverName;
};
