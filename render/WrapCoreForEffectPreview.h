// A picker preview of an image filter: a small sample picture run through
// the filter (or shown as it is for filter -1), so the user sees what each
// effect does before choosing it.
//
// The filters are the image-adjustment host's, which lives above the
// renderer: the program installs the host's filter function at start-up
// (SetFilterProc); without one a preview shows its sample unchanged.
#pragma once

#include "render/WrapCoreForImage.h"

#include <cstdint>

class WrapCoreForEffectPreview : public WrapCoreForImage {
public:
    static constexpr int kNoFilter = -1;

    // Runs filter `code` on source into destination at `scale` (16.16 fixed
    // point); 0 or less when it did not run, destination then a copy of source.
    using FilterProc = int (*)(uint32_t code, TImage* source, TImage* destination, int32_t scale);
    // Set before the first preview is made and cleared after the last (the
    // render worker calls it); null: no filter.
    static void SetFilterProc(FilterProc proc);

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
