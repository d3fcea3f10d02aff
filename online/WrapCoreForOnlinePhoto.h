// A photo of an online album in a listing. Its small thumbnail file is
// fetched through the service's download queue; its full image only when the
// item is made ready (the batch dialog) or decoded whole. Local files live
// under the album cache folder, named from the photo's id made safe.
#pragma once

#include "render/WrapCore.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class GlimmerpostPhoto;

class WrapCoreForOnlinePhoto : public WrapCore {
public:
    static constexpr int kThumbnailBox = 72;
    // Thumbnail requests after which the item gives up and shows what it has.
    static constexpr int kMaxRequests = 4;

    // The item's path is its local file "<cacheFolder>/<id>/<caption><ext>"
    // (the folder is made now), where the full image goes when the item is
    // made ready; the thumbnail file lies in the cache folder.
    WrapCoreForOnlinePhoto(GlimmerpostPhoto* photo, HWND owner, DataCacheManager* manager, const char* cacheFolder);

    int GetItemType() const override { return ItemType::OnlinePhoto; }
    GlimmerpostPhoto* GetPhoto() const { return m_photo; }
    // The local file of the photo in the cache folder; none without a photo
    // or a folder.
    static std::optional<std::string> LocalPath(GlimmerpostPhoto* photo, const char* cacheFolder);
    const std::string& GetThumbnailFile() const { return m_thumbnailFile; }
    // 0 when the thumbnail file is there or has been asked for; 1 when the
    // item gives up (after kMaxRequests) or the service refused.
    int RequestThumbnailFile();
    // The thumbnail file exists, or the item stopped asking for it.
    bool IsThumbnailFileUsable() const;

    BOOL IsReady() override;
    int MakeReady(ItemProgressProc progress, void* context) override;
    BOOL CreateThumbnail() override;
    TImage* GetFullImage(ItemProgressProc progress = nullptr, void* context = nullptr) override;

    // Ids and extensions as they may appear in a file name: letters, digits,
    // '-' and '_' (anything else becomes '_'); the extension only from a
    // fixed list of image extensions (".jpg" otherwise).
    static std::string SafeId(const std::string& id);
    static std::string SafeExtension(const std::string& url);

private:
    static int OnDownloadProgress(int value, int status, void* context);
    // The thumbnail file is there and not older than the service's photo.
    bool ThumbnailFileCurrent();

    // A share of the photo's record where the album holds it shared: the
    // album may list its photos anew (or be dropped) while the item is still
    // shown, fetched or given a thumbnail on other threads.
    const std::shared_ptr<GlimmerpostPhoto> m_keep;
    GlimmerpostPhoto* const m_photo;
    std::string m_cacheFolder;
    // Named once, before the item is shared: the render worker asks for the
    // file while the main thread's finder reads its name.
    const std::string m_thumbnailFile;
    std::string m_localPath;
    std::atomic<int> m_requests { 0 };
    ItemProgressProc m_progress { nullptr };
    void* m_progressContext { nullptr };
};
