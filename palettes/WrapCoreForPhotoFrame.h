// A picker preview of a photo frame: a sample picture drawn in the frame of
// one kind (and index, for the frame library's frames) by the editor's data
// store. Without a sample the item answers success with no picture, so the
// grid shows an empty cell rather than a failure.
#pragma once

#include "render/WrapCoreForImage.h"

#include <cstdint>
#include <memory>

class WrapCoreForPhotoFrame : public WrapCoreForImage {
public:
    // Never uses the disk cache: the picture is not a file's.
    WrapCoreForPhotoFrame(int32_t frameKind, uint32_t frameIndex, HWND owner, DataCacheManager* manager);

    BOOL CreateThumbnail() override;

    // Marks the thumbnail to be made again; the picker then calls
    // ResetThumbnail. The image is copied (null clears it).
    void SetSourceImage(const TImage* image) EXCLUDES(m_lock);
    int32_t GetFrameKind() const { return m_frameKind; }
    uint32_t GetFrameIndex() const { return m_frameIndex; }

private:
    const int32_t m_frameKind;
    const uint32_t m_frameIndex;
    std::shared_ptr<const TImage> m_sample GUARDED_BY(m_lock);
};
