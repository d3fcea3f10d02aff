/*
 * Paints picture cells and folder cells with their captions, in a thumbnail look and a details
 * look. Layout stores the cell and picture rectangles, and the Draw functions pass them, moved if
 * need be, to Paint. The picture cell works from the inside out: thumbnail, shadows and caption
 * are each excluded from the clip region once painted, so the next fill cannot cover them. The
 * folder cell works from back to front instead: background, folder shape, previews, then text
 * without a fill. The column helpers measure with the font selected in the device context, so the
 * caption font must be selected before they are called.
 */
#include "render/RenderCellCaption.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForFolder.h"

#include "afxgdi.h"
#include "duzo_image.h"
#include "gdi.h"
#include "uikit/FontManager.h"
#include "uikit/UITheme.h"

#include <algorithm>
#include <string>

namespace {

// DT_NOPREFIX shows an ampersand in a file name as it is. DT_BOTTOM and DT_VCENTER take effect
// only together with DT_SINGLELINE.
constexpr UINT kSelectedFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_BOTTOM | DT_SINGLELINE;
constexpr UINT kUnselectedFlags = DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE;
constexpr int kNameLineHeight = 15;

// The row of name, size and date beside the picture in the details look.
struct DetailColumns {
    RECT name;
    RECT size;
    RECT date;
};

int TextHeight(HDC dc)
{
    SIZE extent {};
    // Measures whichever font is selected in the device context at the time.
    GetTextExtentPoint32(dc, "Ag", 2, &extent);
    return extent.cy;
}

// The row's vertical extent beside the picture, for a text of height h.
void DetailRowSpan(const RECT& picture, int h, LONG& top, LONG& bottom)
{
    top = picture.top + (picture.bottom - picture.top - h) / 2;
    // For a picture from 10 to 110 and a text height of 16, top is 10 + 84 / 2 = 52 and bottom is
    // 52 + 74 / 2 = 89.
    bottom = top + (h + picture.bottom - top) / 2;
}

DetailColumns CaptionColumns(HDC dc, const RECT& cell, const RECT& picture, bool intoImage)
{
    LONG top = 0;
    LONG bottom = 0;
    DetailRowSpan(picture, TextHeight(dc), top, bottom);
    DetailColumns columns {};
    if (!intoImage) {
        // These columns depend on the picture alone: with its right edge at 100, the name spans
        // 120 to 200, the size 200 to 280 and the date 280 to 460.
        columns.name = RECT { picture.right + 20, top, picture.right + 100, bottom };
        columns.size = RECT { picture.right + 100, top, picture.right + 180, bottom };
        columns.date = RECT { picture.right + 180, top, picture.right + 360, bottom };
        return columns;
    }
    // Here the name takes the room the cell leaves. With cell.right at 800 it ends at 492, the
    // size spans 497 to 597 and the date starts at 617; with cell.right at 400 the result would be
    // 92, so 150 is used.
    const LONG nameRight = std::max<LONG>(150, cell.right - 308);
    columns.name = RECT { picture.right + 20, top, nameRight, bottom };
    columns.size = RECT { nameRight + 5, top, nameRight + 105, bottom };
    columns.date = RECT { columns.size.left + 120, top, columns.size.right + 220, bottom };
    return columns;
}

DetailColumns FolderColumns(HDC dc, const RECT& picture)
{
    LONG top = 0;
    LONG bottom = 0;
    DetailRowSpan(picture, TextHeight(dc), top, bottom);
    DetailColumns columns {};
    columns.name = RECT { picture.right + 20, top, picture.right + 250, bottom };
    // The columns adjoin: with the picture's right edge at 100, the name spans 120 to 350, the
    // size 350 to 430 and the date 430 to 610.
    columns.size = RECT { columns.name.left + 230, top, columns.name.right + 230 - 150, bottom };
    columns.date = RECT { columns.size.right, top, columns.size.right + 180, bottom };
    return columns;
}

void DrawLine(HDC dc, const std::string& text, RECT rect, UINT flags)
{
    // The rectangle is a copy because DrawText takes a pointer it may write through.
    if (!text.empty())
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
}

// Fills the text rectangle, writes the name (and in the details look size
// and date) and frames it with dots when not selected.
void PaintCaption(HDC dc, const RECT& text, const DetailColumns* details, const RECT& nameLine, WrapCore* item,
                  BOOL selected, UINT alignment)
{
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    HBRUSH brush = CreateSolidBrush(selected ? ThemeSelect : CellColor::White);
    // Where the text rectangle overlaps a thumbnail or shadow already excluded from the clip
    // region, this fill leaves those pixels alone.
    FillRect(dc, &text, brush);
    DeleteObject(brush);
    const COLORREF oldColor = SetTextColor(dc, selected ? CellColor::White : CellText::Color());
    const UINT flags = (selected ? kSelectedFlags : kUnselectedFlags) | alignment;
    if (item) {
        DrawLine(dc, item->GetName(), details ? details->name : nameLine, flags);
        if (details) {
            DrawLine(dc, item->GetSizeText(), details->size, flags);
            DrawLine(dc, item->GetDateText(), details->date, flags);
        }
    }
    if (!selected)
        DrawDottedFrame(dc, text, CellColor::DottedFrame);
    // Comes after the last drawing call, because text or dots drawn later would be clipped away.
    ExcludeClipRect(dc, text.left, text.top, text.right, text.bottom);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

} // namespace

COLORREF CellText::Color()
{
    return DialogTextColor;
}

// ---- the captioned cell

void RenderCellCaption::PrepareCaptionText()
{
    // The first caption drawn loads the font's engine and makes the glyphs
    // of each character it shows: 10-30 ms for the 56 cells of a first
    // screen on a loaded machine, in one frame of the listing. Both looks'
    // flags are drawn, in both colours, once per thread (fonts are resolved
    // per thread); the captions then draw as they would later.
    static thread_local bool prepared = false;
    if (prepared)
        return;
    // Set before the work starts, so a thread that finds no font or gets no scratch image does not
    // try again with every call.
    prepared = true;
    CFont* font = FontManager::Instance()->GetFont();
    if (!font || !font->GetSafeHandle())
        return;
    static const char kSample[] = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz _-.,()[]+&'~#@!%=";
    TImage scratch;
    if (!scratch.Create(1024, 24, 24))
        return;
    HDC dc = scratch.GetDC();
    if (!dc)
        return;
    const RECT line { 0, 0, 1024, 24 };
    RECT text = line;
    HGDIOBJ oldFont = SelectObject(dc, font->GetSafeHandle());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, CellText::Color());
    // The - 1 leaves the terminating zero out of the text.
    DrawText(dc, kSample, static_cast<int>(sizeof kSample - 1), &text, kUnselectedFlags | DT_CENTER);
    SetTextColor(dc, CellColor::White);
    text = line;
    DrawText(dc, kSample, static_cast<int>(sizeof kSample - 1), &text, kSelectedFlags | DT_CENTER);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    // The old font goes back in before the device context is released, so the shared font is not
    // left selected in it.
    SelectObject(dc, oldFont);
    scratch.ReleaseDC();
}

RECT RenderCellCaption::PictureRectFor(const RECT& rect) const
{
    // A thumbnail cell of 0, 0, 200, 200 gives 21, 16, 179, 174. A details row of 0, 0, 600, 60
    // first gives 13, 13, 587, 47, and squaring then pulls the right edge in to 47.
    return SquareRect(m_details ? DeflatedRect(rect, 13, 13, 13, 13) : DeflatedRect(rect, 21, 16, 21, 26));
}

RECT RenderCellCaption::NameLineFor(const RECT& rect)
{
    RECT line = TextRectFor(rect);
    line.top = line.bottom - kNameLineHeight;
    return line;
}

void RenderCellCaption::Layout(const RECT* rect)
{
    if (!rect)
        return;
    // The cell is not marked dirty here; Step notices the new place by comparing m_target with
    // m_last.
    m_target = *rect;
    m_picture = PictureRectFor(*rect);
}

void RenderCellCaption::SetCurrentRect(const RECT* rect)
{
    if (!rect)
        return;
    m_current = *rect;
    m_currentPicture = PictureRectFor(*rect);
}

RECT* RenderCellCaption::GetHitRect()
{
    // Computed anew because Step rewrites m_picture from its own margins, and SetDetails switches
    // the look without a new layout.
    m_picture = PictureRectFor(m_target);
    return &m_picture;
}

int RenderCellCaption::Draw(CDC* dc, const RECT* clip, const POINT*, BOOL)
{
    // Cleared even if the cell turns out to lie outside the clip rectangle or there is no device
    // context.
    m_dirty = FALSE;
    if (!dc) {
        // Calls the manager directly and not through DrawThumbnail, so m_drawn stays as it is and
        // the first real paint still tries the thumbnail.
        if (m_item && m_item->GetManager())
            m_item->GetManager()->DrawItem(m_item->GetId(), nullptr, m_picture, nullptr);
        return 0;
    }
    RECT visible;
    if (clip && !IntersectRect(&visible, &m_target, clip))
        return 0;
    return Paint(dc->GetSafeHdc(), nullptr, m_target, m_picture);
}

int RenderCellCaption::DrawToImage(TImage* target, const RECT*, int, int)
{
    return target ? Paint(nullptr, target, m_target, m_picture) : 0;
}

int RenderCellCaption::DrawToImageAt(TImage* target, const POINT* origin, const RECT*, int, int)
{
    if (!target || !origin)
        return 0;
    // A target at left 300 drawn at origin 10 shifts by -290. The picture is derived from the
    // moved cell, and the stored rectangles stay as they are.
    const RECT cell = OffsetRectBy(m_target, origin->x - m_target.left, origin->y - m_target.top);
    return Paint(nullptr, target, cell, PictureRectFor(cell));
}

// Callers pass either a device context or an image, with null for the other; an image supplies its
// own device context.
int RenderCellCaption::Paint(HDC dc, TImage* image, const RECT& cell, const RECT& picture)
{
    const bool intoImage = image != nullptr;
    if (intoImage) {
        ServeSecondImageRequest(picture);
        dc = image->GetDC();
        if (!dc)
            return 0;
    }
    // In a back buffer the clip region is restored at the end, so this cell's exclusions do not
    // limit the next one. On a device context they must remain, because the grid fills its
    // background around them.
    const int saved = intoImage ? SaveDC(dc) : 0;
    if (WantsThumbnail()) {
        RECT out {};
        if (intoImage)
            DrawThumbnailIntoImage(image, picture, &out);
        else
            DrawThumbnail(dc, picture, &out);
        if (!IsRectEmpty(&out)) {
            m_imageReady = TRUE; // it is there: later paints draw it again
            // Without this the shifted shadow rectangles below would paint over the picture.
            ExcludeClipRect(dc, out.left, out.top, out.right, out.bottom);
            if (!m_selected && intoImage) {
                // Along the right and bottom edges only.
                FillAndExclude(dc, RECT { out.right, out.top + 2, out.right + 2, out.bottom + 2 }, CellColor::Shadow);
                FillAndExclude(dc, RECT { out.left + 2, out.bottom, out.right, out.bottom + 2 }, CellColor::Shadow);
                FillAndExclude(dc, RECT { out.right + 2, out.top + 4, out.right + 4, out.bottom + 4 }, CellColor::ShadowOuter);
                FillAndExclude(dc, RECT { out.left + 4, out.bottom + 2, out.right + 2, out.bottom + 4 }, CellColor::ShadowOuter);
            } else if (!m_selected) {
                // Whole rectangles are enough here, since the clip region leaves only their right
                // and bottom edges. The inner shadow must come first, or the outer one would take
                // its pixels.
                FillAndExclude(dc, OffsetRectBy(out, 2, 2), CellColor::Shadow);
                FillAndExclude(dc, OffsetRectBy(out, 4, 4), CellColor::ShadowOuter);
            }
        }
    }
    // Painted whether or not a thumbnail was drawn, so a cell still waiting for its picture shows
    // its caption.
    PaintTexts(dc, cell, picture, intoImage);
    if (intoImage)
        RestoreDC(dc, saved);
    return 1;
}

void RenderCellCaption::PaintTexts(HDC dc, const RECT& cell, const RECT& picture, bool intoImage)
{
    // Selected only for measuring the columns; PaintCaption selects the font again for itself.
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    DetailColumns columns {};
    if (m_details)
        columns = CaptionColumns(dc, cell, picture, intoImage);
    SelectObject(dc, oldFont);
    // Into a back buffer the details look is left-aligned.
    const UINT alignment = (intoImage && m_details) ? 0 : DT_CENTER;
    PaintCaption(dc, TextRectFor(cell), m_details ? &columns : nullptr, NameLineFor(cell), m_item.Get(), m_selected,
                 alignment);
}

// ---- the folder cell

RECT RenderCellFolder::PictureRectFor(const RECT& rect) const
{
    // A cell of 0, 0, 200, 200 gives 26, 21, 173, 168: the height of 147 sets the width.
    return SquareRect(m_details ? DeflatedRect(rect, 18, 18, 11, 11) : DeflatedRect(rect, 26, 21, 26, 32));
}

void RenderCellFolder::Layout(const RECT* rect)
{
    if (!rect)
        return;
    m_target = *rect;
    m_picture = PictureRectFor(*rect);
}

void RenderCellFolder::SetCurrentRect(const RECT* rect)
{
    if (!rect)
        return;
    m_current = *rect;
    m_currentPicture = PictureRectFor(*rect);
}

int RenderCellFolder::HitTest(const POINT* point, int mode)
{
    // The quadrant test and a null point go to the base. Any other mode tests the stored picture
    // rectangle directly.
    if (mode == CellHit::Quadrant || !point)
        return RenderCell::HitTest(point, mode);
    return PtInRect(&m_picture, *point) ? TRUE : FALSE;
}

int RenderCellFolder::DrawToImage(TImage* target, const RECT*, int, int)
{
    return target ? Paint(target, m_target, m_picture) : 0;
}

int RenderCellFolder::DrawToImageAt(TImage* target, const POINT* origin, const RECT*, int, int)
{
    if (!target || !origin)
        return 0;
    const RECT cell = OffsetRectBy(m_target, origin->x - m_target.left, origin->y - m_target.top);
    return Paint(target, cell, PictureRectFor(cell));
}

int RenderCellFolder::Paint(TImage* image, const RECT& cell, const RECT& picture)
{
    HDC dc = image->GetDC();
    if (!dc)
        return 0;
    const int saved = SaveDC(dc);
    HBRUSH background = CreateSolidBrush(m_selected ? ThemeSelect : CellColor::White);
    // Covers the whole cell, so each paint starts afresh and everything after it must be drawn
    // again.
    FillRect(dc, &cell, background);
    DeleteObject(background);

    const RECT text = RenderCellCaption::TextRectFor(cell);
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const DetailColumns columns = FolderColumns(dc, picture);
    SelectObject(dc, oldFont);

    // The folder shape, then the previews on it, then the caption around both.
    const LONG l = text.left, t = text.top, r = text.right, b = text.bottom;
    const LONG m = l + (r - l) / 2;
    // For a text rectangle of 0, 0, 200, 200 the tab runs along y = 6 from x = 19 to 100 and
    // slopes to (106, 9); the body reaches (187, 177). Both looks keep points 4, 5 and 6 as top
    // right, bottom right and bottom left, which the edge line below relies on.
    const POINT thumbnailLook[7] = { { l + 13, t + 12 }, { l + 19, t + 6 }, { m, t + 6 },       { m + 6, t + 9 },
                                     { r - 13, t + 9 },  { r - 13, b - 23 }, { l + 13, b - 23 } };
    const POINT detailsLook[7] = { { l + 4, t + 10 },  { l + 10, t + 6 }, { l + 20, t + 6 }, { l + 26, t + 9 },
                                   { l + 45, t + 9 }, { l + 45, b - 3 }, { l + 4, b - 3 } };
    const POINT* shape = m_details ? detailsLook : thumbnailLook;
    HPEN pen = CreatePen(PS_SOLID, 1, 0xB1B8B6);
    HBRUSH fill = CreateSolidBrush(0xEBEBED);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Polygon(dc, shape, 7);
    if (!m_selected) {
        // Follows the bottom and right edges one pixel further out with the same pen, which
        // thickens them.
        MoveToEx(dc, shape[6].x + 1, shape[6].y + 1, nullptr);
        LineTo(dc, shape[5].x + 1, shape[5].y + 1);
        LineTo(dc, shape[4].x + 1, shape[4].y + 1);
    }
    // The old brush and pen must be selected back first, because GDI objects should not be deleted
    // while a device context holds them.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);

    // Null for a missing item or one of another kind; the cell then shows the bare shape with its
    // caption, and m_drawn is left alone.
    auto* folder = dynamic_cast<WrapCoreForFolder*>(m_item.Get());
    if (folder) {
        const LONG cx = picture.left + (picture.right - picture.left) / 2;
        const LONG cy = picture.top + (picture.bottom - picture.top) / 2;
        // The quarters leave a gap of 4 pixels: a picture from 0 to 100 has its centre at 50, so
        // they span 0 to 48 and 52 to 100.
        const RECT quadrants[4] = { { picture.left, picture.top, cx - 2, cy - 2 },
                                    { cx + 2, picture.top, picture.right, cy - 2 },
                                    { picture.left, cy + 2, cx - 2, picture.bottom },
                                    { cx + 2, cy + 2, picture.right, picture.bottom } };
        const WrapCoreList& previews = folder->GetPreviews();
        // There are four quadrants, so kMaxPreviews must not exceed 4. A null preview leaves its
        // quarter empty, and the others keep their places.
        for (int i = 0; i < previews.Count() && i < WrapCoreForFolder::kMaxPreviews; ++i) {
            WrapCore* preview = previews.At(i);
            RECT out {};
            if (preview && preview->GetManager())
                preview->GetManager()->DrawItemIntoImage(preview->GetId(), image, quadrants[i], &out);
        }
        m_drawn = TRUE;
    }

    // The caption: the name line (or the details row) on the folder's card,
    // framed with dots when not selected. The shape stays: no fill here.
    oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, m_selected ? CellColor::White : CellText::Color());
    // Without DT_CENTER the details look is left-aligned, so each text starts at the left edge of
    // its column.
    const UINT flags = (m_selected ? kSelectedFlags : kUnselectedFlags) | (m_details ? 0 : DT_CENTER);
    if (m_item) {
        DrawLine(dc, m_item->GetName(), m_details ? columns.name : RenderCellCaption::NameLineFor(cell), flags);
        if (m_details) {
            DrawLine(dc, m_item->GetSizeText(), columns.size, flags);
            DrawLine(dc, m_item->GetDateText(), columns.date, flags);
        }
    }
    if (!m_selected)
        DrawDottedFrame(dc, text, CellColor::DottedFrame);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    RestoreDC(dc, saved);
    return 1;
}
