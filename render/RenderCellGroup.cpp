/*
 * Lays out and paints a device tile. Layout() must run first, because painting and hit tests work
 * from the rectangles it stores. Draw() goes back to front: white ground and dotted frame,
 * thumbnails, device picture, button and texts, and last it takes the whole cell out of the clip
 * region. The kind decides which of these appear; the selected flag and the hot state choose the
 * look of picture and button. Group items live in three lists that share one index: the item, its
 * redraw value and whether it was drawn.
 */
#include "render/RenderCellGroup.h"

#include "render/DataCacheManager.h"

#include "afxgdi.h"
#include "afxstr.h"
#include "gdi.h"
#include "resources/render_grid_ids.h"
#include "uikit/FontManager.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UITheme.h"
#include "user.h"

namespace {

// These margins come off the cell's four edges, so the picture area grows with the cell, while
// kButton is an offset from the top left corner and keeps its 72 by 17 pixels.
constexpr RECT kPictureMargins { 16, 9, 16, 36 };
constexpr RECT kButton { 17, 77, 89, 94 };
constexpr POINT kPictureAt { 8, 10 };
constexpr int kNameLeft = 98;
constexpr int kNameTop = 20;
constexpr int kNameBottom = 37;
constexpr int kCountsLineOffset = 15;
constexpr int kAllCountLineOffset = 19;

void FillWhite(HDC dc, const RECT& rect)
{
    HBRUSH brush = CreateSolidBrush(CellColor::White);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Returns a std::string because the CString that owns the formatted text ends with this function.
std::string CountText(UINT id, int first, int second)
{
    CString text;
    text.Format(id, first, second);
    return static_cast<LPCSTR>(text);
}

} // namespace

// Two rows of two slots, 25 by 25 pixels each, filled left to right and then down. Draw() stops
// after four items; a fifth stays in the list without a slot.
const RECT RenderCellGroup::kThumbnailSlots[4] = { { 27, 17, 52, 42 }, { 56, 17, 81, 42 }, { 27, 43, 52, 68 }, { 56, 43, 81, 68 } };

RenderCellGroup::RenderCellGroup() = default;

RenderCellGroup::~RenderCellGroup() = default;

void RenderCellGroup::Layout(const RECT* rect)
{
    if (!rect)
        return;
    m_target = *rect;
    m_picture = DeflatedRect(*rect, kPictureMargins.left, kPictureMargins.top, kPictureMargins.right, kPictureMargins.bottom);
    m_button = OffsetRectBy(kButton, rect->left, rect->top);
}

// A null point goes to the base class together with the quadrant test, so the code below can
// dereference the point.
int RenderCellGroup::HitTest(const POINT* point, int mode)
{
    if (!point || mode == CellHit::Quadrant)
        return RenderCell::HitTest(point, mode);
    if (mode == 1)
        return HasButton() && PtInRect(&m_button, *point) ? TRUE : FALSE;
    return PtInRect(&m_picture, *point) ? TRUE : FALSE;
}

// Reaches only the items already in the list, since AddItem() registers no window: add the items
// first. Items the window already owns are skipped.
void RenderCellGroup::SetNotifyWindow(HWND window)
{
    RenderCell::SetNotifyWindow(window);
    for (const WrapCoreRef& item : m_groupItems)
        if (item && window && item->GetOwner() != window)
            item->AddListener(window);
}

void RenderCellGroup::SetCounts(int first, int second)
{
    m_counts[0] = first;
    m_counts[1] = second;
    m_dirty = TRUE;
}

// The three pointers are stored in the order DrawDevicePicture() indexes them: 0 normal, 1 hot, 2
// hot and selected. The pixels are not copied, so they must stay valid as long as the cell paints.
void RenderCellGroup::SetStyleA(const GroupPicture& picture)
{
    m_styles[0] = Picture { picture.header, true, { picture.normal, picture.hot, picture.hotSelected } };
}

void RenderCellGroup::SetStyleB(const GroupPicture& picture)
{
    m_styles[1] = Picture { picture.header, true, { picture.normal, picture.hot, picture.hotSelected } };
}

// The three lists must grow together, because Draw() reads m_values and m_itemsDrawn at the item's
// index without a range check.
void RenderCellGroup::AddItem(WrapCore* item)
{
    if (!item)
        return;
    m_groupItems.Add(item);
    m_values.push_back(0);
    m_itemsDrawn.push_back(FALSE);
}

WrapCore* RenderCellGroup::GetItem(int index) const
{
    return index >= 0 && index < m_groupItems.Count() ? m_groupItems.At(index) : nullptr;
}

void RenderCellGroup::SetItemValue(int index, int value)
{
    if (index >= 0 && index < static_cast<int>(m_values.size()))
        m_values[static_cast<size_t>(index)] = value;
}

int RenderCellGroup::Draw(CDC* dc, const RECT*, const POINT* cursor, BOOL)
{
    m_dirty = FALSE;
    if (!dc) {
        // Without a device context the cache manager is still asked for the first four pictures,
        // with the slots left relative to the cell, and the return value is 0 instead of 1.
        for (int i = 0; i < m_groupItems.Count() && i < 4; ++i)
            if (WrapCore* item = m_groupItems.At(i); item->GetManager())
                item->GetManager()->DrawItem(item->GetId(), nullptr, kThumbnailSlots[i], nullptr);
        return 0;
    }
    HDC hdc = dc->GetSafeHdc();
    // Painted back to front; the whole cell is excluded at the end.
    FillWhite(hdc, m_target);
    DrawDottedFrame(hdc, DeflatedRect(m_target, 7, 7, 7, 7), CellColor::DottedFrame);
    if (m_kind == 0) {
        for (int i = 0; i < m_groupItems.Count() && i < 4; ++i) {
            WrapCore* item = m_groupItems.At(i);
            const size_t at = static_cast<size_t>(i);
            // An item without a thumbnail is passed to the manager once; after that it is skipped
            // until it has a thumbnail or its value is nonzero. Draw() does not reset the value,
            // so a nonzero one keeps the item drawing until SetItemValue() puts it back to 0.
            if (m_values[at] == 0 && m_itemsDrawn[at] && !item->HasThumbnail())
                continue;
            RECT out {};
            if (item->GetManager())
                item->GetManager()->DrawItem(item->GetId(), hdc, OffsetRectBy(kThumbnailSlots[i], m_target.left, m_target.top), &out);
            m_itemsDrawn[at] = TRUE;
        }
    }
    DrawDevicePicture(hdc, m_state == 1);
    if (HasButton())
        DrawButton(dc, cursor);
    DrawTexts(hdc);
    // Whatever is drawn later through this device context leaves the tile untouched. This has to
    // come last, or the tile would clip its own painting.
    ExcludeClipRect(hdc, m_target.left, m_target.top, m_target.right, m_target.bottom);
    return 1;
}

// The pixels come from the style of the cell's kind, but the size on screen comes from style A
// whenever it is set, so a kind 1 picture is stretched to the size of the kind 0 picture. A
// selected tile that is not hot shows the normal pixels.
void RenderCellGroup::DrawDevicePicture(HDC dc, bool hot)
{
    const Picture& look = m_styles[m_kind == 0 ? 0 : 1];
    const Picture& size = m_styles[0].set ? m_styles[0] : look;
    if (!look.set)
        return;
    const BYTE* pixels = look.pixels[hot ? (m_selected ? 2 : 1) : 0];
    if (!pixels)
        return;
    BITMAPINFO info {};
    info.bmiHeader = look.header;
    const int width = size.header.biWidth;
    // A DIB with its top row first has a negative height, so the sign is dropped before the value
    // is used as a size.
    const int height = size.header.biHeight < 0 ? -size.header.biHeight : size.header.biHeight;
    const int sourceHeight = look.header.biHeight < 0 ? -look.header.biHeight : look.header.biHeight;
    StretchDIBits(dc, m_target.left + kPictureAt.x, m_target.top + kPictureAt.y, width, height, 0, 0, look.header.biWidth,
                  sourceHeight, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
}

// The button counts as pressed only while the cursor is over it and the cell is selected; with a
// null cursor it is neither hot nor pressed.
void RenderCellGroup::DrawButton(CDC* dc, const POINT* cursor)
{
    const bool hot = cursor && PtInRect(&m_button, *cursor);
    const bool pressed = hot && m_selected;
    UIFramePainter painter(0);
    const CRect button(m_button);
    painter.DrawButton(dc, button, FALSE, pressed, hot);
    CString label;
    label.LoadString(IDS_DEVICE_IMPORT);
    CRect text = UIFramePainter::GetFaceRect(button, pressed);
    HDC hdc = dc->GetSafeHdc();
    HGDIOBJ oldFont = SelectObject(hdc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(hdc, hot ? AccentColor : DialogTextColor);
    DrawText(hdc, label, -1, &text, DT_PATH_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(hdc, oldColor);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
}

void RenderCellGroup::DrawTexts(HDC dc)
{
    HGDIOBJ oldFont = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, DialogTextColor);
    RECT name = DeflatedRect(RECT { m_target.left + kNameLeft, m_target.top + kNameTop, m_target.right - 8, m_target.top + kNameBottom }, 1, 1, 1, 1);
    SIZE extent {};
    GetTextExtentPoint32(dc, m_name.c_str(), static_cast<int>(m_name.size()), &extent);
    // The counts are drawn only when the name fits its line. In a cell 250 pixels wide the line
    // runs from 99 to 241, so a name up to 142 pixels wide fits.
    if (extent.cx <= name.right - name.left) {
        DrawText(dc, m_name.c_str(), -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (m_kind == 0) {
            // The name line spans 21 to 36 from the cell's top, which puts the counts at 36 to 51
            // and the total, shown only when the two numbers differ, at 55 to 70.
            RECT counts = OffsetRectBy(name, 0, kCountsLineOffset);
            counts.right -= 4;
            const std::string first = CountText(IDS_DEVICE_COUNTS, m_counts[0], m_counts[1]);
            DrawText(dc, first.c_str(), -1, &counts, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (m_counts[0] != m_counts[1]) {
                RECT all = OffsetRectBy(counts, 0, kAllCountLineOffset);
                const std::string second = CountText(IDS_DEVICE_ALL_COUNT, m_counts[1], 0);
                DrawText(dc, second.c_str(), -1, &all, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
        }
    } else {
        FillWhite(dc, name);
        DrawText(dc, m_name.c_str(), -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}
