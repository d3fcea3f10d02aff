/*
 * Draws a picture in one of two forms taken from the same loaded image: a reduced thumbnail
 * blended like a stamp, or the metafile bytes in m_vector played as vectors. BuildThumbnail fills
 * both under the thumbnail lock, ResetImage drops the bytes after the base class's reset, and Draw
 * picks the form by IsFullResolution and by whether m_vector holds anything.
 */
#include "editor/VectorImageMaterial.h"

#include "editor/CanvasMapper.h"
#include "editor/PictureMaterial.h"

#include "duzo_emf.h"
#include "gdi.h"
#include "kernel_system.h"

namespace lum::editor {

void VectorImageMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    bool toComposite)
{
    if (!canvas || !canvas->HasDirtyRect())
        return;
    if (IsFullResolution()) {
        // A thumbnail without bytes means the loaded picture had no metafile, so it is not loaded
        // again on each draw.
        if (m_vector.empty() && !GetThumbnail())
            BuildThumbnail();
        if (!m_vector.empty())
            return DrawVector(canvas, cx, cy, w, h, toComposite);
    }
    StampMaterial::BlendInto(canvas, cx, cy, w, h, angle, toComposite, GetDrawingImage());
}

void VectorImageMaterial::DrawVector(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h,
    bool toComposite) const
{
    TImage* target = toComposite ? canvas->GetCompositeImage() : canvas->GetWorkingImage();
    RECT clip;
    if (!target || !GetDirtyPixels(canvas, &clip))
        return;
    POINT centre { cx, cy };
    canvas->LogicalToView(&centre, 1);
    // Sizes are scaled by MulDiv alone, since the canvas's LogicalToView also shifts by the view
    // origin.
    const LONG W = MulDiv(w, canvas->GetViewWidth(), canvas->GetLogicalWidth());
    const LONG H = MulDiv(h, canvas->GetViewHeight(), canvas->GetLogicalHeight());
    // Right and bottom are left and top plus the full size, so an odd size loses no pixel: centre
    // 10 and W 5 give 8 to 13.
    const RECT box { centre.x - W / 2, centre.y - H / 2, centre.x - W / 2 + W, centre.y - H / 2 + H };
    TImageEMF vector;
    vector.AddItem("enhanced_meta_file", m_vector.data(), m_vector.size(), TObject::kItemBytes);
    HDC dc = target->GetDC();
    if (!dc)
        return;
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    vector.DrawVector(dc, &box);
    SelectClipRgn(dc, nullptr);
    target->ReleaseDC();
}

Material* VectorImageMaterial::Clone() const
{
    auto* copy = new VectorImageMaterial;
    copy->SetSource(GetPath().c_str(), false);
    return copy;
}

void VectorImageMaterial::BuildThumbnail()
{
    lum::MutexLock hold(GetThumbnailLock());
    std::unique_ptr<TImage> image = LoadPreviewImage();
    m_vector.clear();
    size_t size = 0;
    // The bytes are copied out before the image is moved into ReduceNearest below.
    if (const void* bytes = image ? image->FindItem("enhanced_meta_file", &size) : nullptr)
        m_vector.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    SetThumbnail(StampMaterial::ReduceNearest(std::move(image)));
}

void VectorImageMaterial::ResetImage()
{
    MaterialImage::ResetImage();
    m_vector.clear();
}

} // namespace lum::editor
