/*
 * Makes a picker's frame preview from a sample picture. SetSourceImage stores a private copy and
 * clears the tried mark; CreateThumbnail later draws the framed sample and keeps the result.
 */
#include "palettes/WrapCoreForPhotoFrame.h"

#include "editor/EditDataStore.h"

#include "duzo_image.h"

WrapCoreForPhotoFrame::WrapCoreForPhotoFrame(int32_t frameKind, uint32_t frameIndex, HWND owner,
    DataCacheManager* manager)
    : WrapCoreForImage(nullptr, owner, manager, FALSE), m_frameKind(frameKind), m_frameIndex(frameIndex)
{
}

void WrapCoreForPhotoFrame::SetSourceImage(const TImage* image)
{
    SetTried(false);
    std::shared_ptr<const TImage> copy = image ? std::make_shared<TImage>(*image) : nullptr;
    lum::MutexLock guard(m_lock);
    m_sample = std::move(copy);
}

BOOL WrapCoreForPhotoFrame::CreateThumbnail()
{
    if (IsTried())
        return FALSE;
    if (!BeginCreate())
        return TRUE; // the picture is there already
    // The shared pointer keeps this sample alive after the lock is released, so SetSourceImage may
    // replace m_sample while the preview is drawn.
    std::shared_ptr<const TImage> sample;
    {
        lum::MutexLock guard(m_lock);
        sample = m_sample;
    }
    if (!sample)
        return TRUE;
    std::unique_ptr<TImage> preview
        = lum::editor::EditDataStore::RenderFramePreview(m_frameKind, m_frameIndex, sample.get());
    if (preview) {
        preview->SetNoHandleMode(1);
        SetThumbnail(std::shared_ptr<const TImage>(std::move(preview)));
    }
    return TRUE;
}
