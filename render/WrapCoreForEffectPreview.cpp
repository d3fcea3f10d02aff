/*
 * Makes a preview by running a private copy of a sample picture through the installed filter, or
 * by drawing the sample as it is when no filter is chosen or installed. SetSourceImage swaps the
 * sample under m_lock; CreateThumbnail takes a reference under the same lock and then works
 * without it. The filter function and id are atomics, each read once per thumbnail.
 */
#include "render/WrapCoreForEffectPreview.h"

#include "duzo_image.h"
#include "gdi.h"

#include <atomic>

namespace {

std::atomic<WrapCoreForEffectPreview::FilterProc> g_filter { nullptr };

} // namespace

void WrapCoreForEffectPreview::SetFilterProc(FilterProc proc) { g_filter.store(proc); }

WrapCoreForEffectPreview::WrapCoreForEffectPreview(const char* path, HWND owner, DataCacheManager* manager, BOOL)
    : WrapCoreForImage(path, owner, manager, FALSE)
{
}

void WrapCoreForEffectPreview::SetSourceImage(const TImage* image)
{
    SetTried(false);
    // The pixels are copied before the lock is taken; a thumbnail in the making keeps the older
    // sample alive through its own reference.
    std::shared_ptr<const TImage> copy = image ? std::make_shared<TImage>(*image) : nullptr;
    lum::MutexLock guard(m_lock);
    m_source = std::move(copy);
}

BOOL WrapCoreForEffectPreview::CreateThumbnail()
{
    if (!BeginCreate())
        return FALSE;
    std::shared_ptr<const TImage> source;
    {
        lum::MutexLock guard(m_lock);
        source = m_source;
    }
    if (!source || !source->IsValid())
        return FALSE;
    // The filter scales its strength by how far the sample is reduced from
    // the photo it stands for (16.16 fixed point).
    const LONG realWidth = source->FindInt32("real_width", 0);
    // A sample 160 wide of a photo 4000 wide gives 160 * 65536 / 4000 = 2621, about 0.04. The
    // 64-bit product matters: a width of 32768 would already overflow 32 bits.
    const int32_t scale = realWidth > 0
        ? static_cast<int32_t>(static_cast<long long>(source->GetWidth()) * 65536 / realWidth)
        : 65536;
    auto thumbnail = std::make_shared<TImage>();
    if (!thumbnail->Create(source->GetWidth(), source->GetHeight(), 24))
        return FALSE;
    const int filter = GetFilterId();
    // The filter reads its source through a non-const picture; this copy is ours.
    TImage sample(*source);
    const FilterProc apply = g_filter.load();
    if (filter == kNoFilter || !apply) {
        HDC dc = thumbnail->GetDC();
        if (dc)
            sample.Blt(dc, 0, 0, SRCCOPY);
        thumbnail->ReleaseDC();
    } else {
        apply(static_cast<uint32_t>(filter), &sample, thumbnail.get(), scale);
    }
    thumbnail->SetNoHandleMode(1);
    SetThumbnail(std::move(thumbnail));
    return TRUE;
}
