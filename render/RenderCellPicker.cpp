/*
 * Paints the picker tiles from front to back: the picture first, then its dark frame, the pad and,
 * for a selected tile, the rest of the cell. Each painted area is taken out of the clip region, so
 * the larger fill that follows colours only what is left around it. Subclasses change the result
 * through the virtual picture, pad and colour methods, while Draw() keeps the order.
 */
#include "render/RenderCellPicker.h"

#include "render/DataCacheManager.h"
#include "uikit/SkinImage.h"

#include "afxgdi.h"
#include "duzo_image.h"
#include "gdi.h"
#include "user.h"

#include <string>

void RenderCellPicker::Layout(const RECT* rect)
{
    if (!rect)
        return;
    m_target = *rect;
    m_picture = DeflatedRect(*rect, m_margins.left, m_margins.top, m_margins.right, m_margins.bottom);
}

// Negative margins grow the rectangle. With margins of 4, 3, 4, 3 a 100 by 80 cell has its picture
// at 4, 3 to 96, 77 and its pad at 2, 1 to 98, 79.
RECT RenderCellPicker::PadRect() const
{
    return DeflatedRect(m_picture, -2, -2, -2, -2);
}

void RenderCellPicker::DrawPicture(HDC dc, RECT* out)
{
    DrawThumbnail(dc, m_picture, out);
}

int RenderCellPicker::Draw(CDC* dc, const RECT*, const POINT*, BOOL)
{
    m_dirty = FALSE;
    if (!dc) {
        if (m_item && m_item->GetManager())
            m_item->GetManager()->DrawItem(m_item->GetId(), nullptr, m_picture, nullptr);
        return 0;
    }
    HDC hdc = dc->GetSafeHdc();
    const RECT pad = PadRect();
    if (!m_item) {
        // Filling and excluding the pad here keeps an empty tile's pad grey even when selected,
        // since the later pad fill finds nothing left to paint.
        FillAndExclude(hdc, pad, PadColor());
    } else if (WantsThumbnail()) {
        RECT out {};
        DrawPicture(hdc, &out);
        if (!IsRectEmpty(&out)) {
            m_imageReady = TRUE;
            ExcludeClipRect(hdc, out.left, out.top, out.right, out.bottom);
            const RECT frame = DeflatedRect(out, -1, -1, -1, -1);
            if (HasDarkFrame() && frame.right - frame.left > 2)
                FillAndExclude(hdc, frame, kDarkFrame);
        }
    }
    FillAndExclude(hdc, pad, m_selected && PadShowsSelection() ? m_frameColor : PadColor());
    if (m_selected)
        FillAndExclude(hdc, m_target, m_frameColor);
    return 1;
}

// The inset leaves room for the dark frame, which Draw() puts one pixel outside the picture,
// within the pad rectangle.
void RenderCellEffect::DrawPicture(HDC dc, RECT* out)
{
    DrawThumbnail(dc, DeflatedRect(m_picture, 1, 1, 1, 1), out);
}

RenderCellPenType::RenderCellPenType() : RenderCellPicker(RECT { 4, 3, 4, 3 }, kSelectedFrame) { }

// Defined here, where TImage is a complete type, as the unique_ptr member needs for deletion.
RenderCellPenType::~RenderCellPenType() = default;

void RenderCellPenType::LoadEraserOverlay(BOOL load)
{
    m_eraser.reset();
    if (!load)
        return;
    auto picture = std::make_unique<TImage>();
    if (LoadSkinImage(*picture, "Eraser.bmp"))
        m_eraser = std::move(picture);
}

void RenderCellPenType::DrawPicture(HDC dc, RECT* out)
{
    if (!m_eraser) {
        RenderCellPicker::DrawPicture(dc, out);
        return;
    }
    DrawThumbnail(dc, DeflatedRect(m_picture, kEraserWidth, 0, 0, 0), out);
    // The eraser's strip left of the pen, one pixel above and left of the picture.
    const RECT strip { m_picture.left - 1, m_picture.top - 1, m_picture.left - 1 + kEraserWidth, m_picture.bottom };
    HBRUSH brush = CreateSolidBrush(kDarkFrame);
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
    const RECT inner = DeflatedRect(strip, 1, 1, 1, 1);
    m_eraser->Blt(dc, inner.left, inner.top, 0, 0, inner.right - inner.left, inner.bottom - inner.top, SRCCOPY);
    // Draw() excludes only the rectangle returned in out, so the strip must exclude itself or the
    // pad fill would cover it.
    ExcludeClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
}
