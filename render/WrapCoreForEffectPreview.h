// A picker preview of an image filter: a small sample picture run through
// the filter (or shown as it is for filter -1), so the user sees what each
// effect does before choosing it.
#pragma once

#include "render/WrapCoreForImage.h"

class WrapCoreForEffectPreview : public WrapCoreForImage {
public:
    static constexpr int kNoFilter = -1;

    // Never uses the disk cache: the picture is not the file's.
    WrapCoreForEffectPreview(const char* path, HWND owner, DataCacheManager* manager, BOOL diskCache);

    BOOL CreateThumbnail() override;

    // Both mark the thumbnail to be made again; the picker then calls
    // ResetThumbnail. The image is copied (null clears it).
    void SetSourceImage(const TImage* image) EXCLUDES(m_lock);
    void SetFilterId(int id) { m_filterId.store(id); }
    int GetFilterId() const { return m_filterId.load(); }

private:
    std::atomic<int> m_filterId { kNoFilter };
    std::shared_ptr<const TImage> m_source GUARDED_BY(m_lock);
};
