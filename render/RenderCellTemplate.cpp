/*
 * Paints two cells with fixed inner layouts: a template with three lines of text, and a photo with
 * a copy count and two arrow buttons. In both, Layout() stores the cell rectangle from which the
 * other positions follow, and Draw() paints back to front, then excludes the whole cell from the
 * clip region. Without a device context, Draw() only passes the item to its cache manager and
 * returns 0. The photo cell's count, selection and button flags are changed between paints by its
 * other methods, which mark it dirty.
 */
#include "render/RenderCellTemplate.h"

#include "render/DataCacheManager.h"

#include "afxgdi.h"
#include "afxstr.h"
#include "gdi.h"
#include "resources/render_grid_ids.h"
#include "uikit/FontManager.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UITheme.h"
#include "user.h"

#include <algorithm>

namespace {

constexpr RECT kTemplatePicture { 30, 7, 114, 126 };
constexpr int kTextsTop = 135;
constexpr int kTextLine = 15;

constexpr RECT kPhotoPicture { 12, 9, 94, 85 };
// The buttons span 101 to 115 and 116 to 130. PtInRect leaves out the bottom edge, so a point at
// 115 hits neither of them.
constexpr RECT kFirstButton { 68, 101, 89, 115 };
constexpr RECT kSecondButton { 68, 116, 89, 130 };
constexpr RECT kCountRect { 16, 141, 36, 161 };
constexpr RECT kBadge { 16, 102, 66, 131 };
constexpr COLORREF kBadgeFrame = 0x757575;

void Fill(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Frame(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

// Selects the caption font, a transparent background mode and a text colour for as long as the
// object lives, and puts the old ones back in the destructor. Copying is deleted because a second
// object would restore the same state again. The device context must outlive it.
class TextState {
public:
    TextState(HDC dc, COLORREF color) : m_dc(dc)
    {
        m_font = SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
        m_mode = SetBkMode(dc, TRANSPARENT);
        m_color = SetTextColor(dc, color);
    }
    ~TextState()
    {
        SetTextColor(m_dc, m_color);
        SetBkMode(m_dc, m_mode);
        SelectObject(m_dc, m_font);
    }
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_font;
    int m_mode;
    COLORREF m_color;
};

} // namespace

// ---- the template cell

void RenderCellTemplate::Layout(const RECT* rect)
{
    if (!rect)
        return;
    m_target = *rect;
    // The picture keeps its 84 by 119 pixels whatever the size of the cell; only its position
    // follows the cell.
    m_picture = OffsetRectBy(kTemplatePicture, rect->left, rect->top);
}

int RenderCellTemplate::Draw(CDC* dc, const RECT*, const POINT* cursor, BOOL pressed)
{
    m_dirty = FALSE;
    if (!dc) {
        if (m_item && m_item->GetManager())
            m_item->GetManager()->DrawItem(m_item->GetId(), nullptr, m_picture, nullptr);
        return 0;
    }
    HDC hdc = dc->GetSafeHdc();
    // Back to front; the whole cell is excluded at the end.
    Fill(hdc, m_target, CellColor::White);
    // The layers shrink toward the picture: background 8 pixels beyond it, highlight 6, thin frame
    // 1. Each must be painted before the next smaller one, or it would cover it.
    Fill(hdc, DeflatedRect(m_picture, -8, -8, -8, -8), kBackground);
    const bool over = cursor && PtInRect(&m_picture, *cursor);
    // The chosen template keeps its mark when the cursor is elsewhere, so a
    // user coming back to the grid sees which one is in use.
    if (over || m_selected) {
        const RECT highlight = DeflatedRect(m_picture, -6, -6, -6, -6);
        Fill(hdc, highlight, m_selected ? ThemeSelect : kBackground);
        // The outline shows under the cursor except while an unselected template is being pressed.
        // On a selected template it has the same colour as the fill, so it makes no visible
        // difference.
        if (over && !(pressed && !m_selected)) {
            // PS_INSIDEFRAME keeps all three pixels of the pen within the highlight rectangle, and
            // the null brush leaves the fill just painted as it is.
            HPEN pen = CreatePen(PS_INSIDEFRAME, 3, ThemeSelect);
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
            Rectangle(hdc, highlight.left, highlight.top, highlight.right, highlight.bottom);
            // The old pen must be back in the device context before the new one is deleted.
            SelectObject(hdc, oldBrush);
            SelectObject(hdc, oldPen);
            DeleteObject(pen);
        }
    }
    if (m_item) {
        if (WantsThumbnail()) {
            RECT out {};
            DrawThumbnail(hdc, m_picture, &out);
            // An empty rectangle means no picture was drawn, and the cell is then not marked
            // ready. The frame below is drawn either way, around the picture's full area.
            if (!IsRectEmpty(&out))
                m_imageReady = TRUE;
        }
        Frame(hdc, DeflatedRect(m_picture, -1, -1, -1, -1), FrameColor);
    }

    // The text block under the picture: second, third and first text.
    const LONG top = m_target.top + kTextsTop;
    // Three lines of 15 pixels take 135 to 180 from the cell's top; in a shorter cell the block
    // ends at the cell's bottom edge.
    const RECT block { m_target.left, top, m_target.right, std::min<LONG>(top + 3 * kTextLine, m_target.bottom) };
    const RECT inner = DeflatedRect(block, 7, 1, 7, 1);
    // The inner fill goes over this one and leaves a strip of 2 pixels on the left and right,
    // which the border then encloses one pixel further out.
    Fill(hdc, DeflatedRect(inner, -2, 0, -2, 0), kTextBackground);
    Fill(hdc, inner, kInnerFill);
    Frame(hdc, DeflatedRect(inner, -3, -1, -3, -1), kBorder);
    TextState text(hdc, DialogTextColor);
    // Indices into m_texts from the top line down. Only the top line, m_texts[1], is inset and
    // shortened with an ellipsis.
    const int order[3] = { 1, 2, 0 };
    for (int line = 0; line < 3; ++line) {
        RECT row { inner.left, top + line * kTextLine, inner.right, top + (line + 1) * kTextLine };
        const std::string& value = m_texts[order[line]];
        UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        if (line == 0) {
            row = DeflatedRect(row, 5, 1, 5, 1);
            flags |= DT_END_ELLIPSIS;
        }
        DrawText(hdc, value.c_str(), -1, &row, flags);
    }
    ExcludeClipRect(hdc, m_target.left, m_target.top, m_target.right, m_target.bottom);
    return 1;
}

// ---- the photo-selection cell

void RenderCellPhotoSelect::Layout(const RECT* rect)
{
    if (!rect)
        return;
    m_target = *rect;
    // The cell rectangle is stored first because the slot constants count from the cell's corner.
    m_picture = Relative(kPhotoPicture);
}

// Modes 0 to 4 test the picture, first button, second button, count area and badge; other modes
// hit nothing. The areas are worked out at each call, so they follow the latest Layout().
int RenderCellPhotoSelect::HitTest(const POINT* point, int mode)
{
    if (!point || mode == CellHit::Quadrant)
        return RenderCell::HitTest(point, mode);
    RECT area {};
    switch (mode) {
    case 0: area = m_picture; break;
    case 1: area = Relative(kFirstButton); break;
    case 2: area = Relative(kSecondButton); break;
    case 3: area = Relative(kCountRect); break;
    case 4: area = Relative(kBadge); break;
    default: return FALSE;
    }
    return PtInRect(&area, *point) ? TRUE : FALSE;
}

// Going from 1 to 0 also deselects the photo and releases both buttons, so a count of 0 reached
// here never leaves the cell selected. At 0 the count stays as it is.
void RenderCellPhotoSelect::DecrementCount()
{
    if (m_count > 1) {
        --m_count;
    } else if (m_count == 1) {
        m_count = 0;
        SetSelected(FALSE);
        m_buttons[0] = m_buttons[1] = FALSE;
    }
    m_dirty = TRUE;
}

RECT RenderCellPhotoSelect::GetCountRect() const
{
    return Relative(kCountRect);
}

void RenderCellPhotoSelect::SetButtonState(int button, BOOL pressed)
{
    // The mask keeps the index at 0 or 1. These are not the hit modes: the first button is mode 1
    // but index 0, so a mode passed in unchanged would set the other button.
    m_buttons[button & 1] = pressed;
    m_dirty = TRUE;
}

int RenderCellPhotoSelect::Draw(CDC* dc, const RECT*, const POINT*, BOOL)
{
    m_dirty = FALSE;
    if (!dc) {
        // The same inset as in the painting below, so both requests are for 74 by 72 pixels.
        if (m_item && m_item->GetManager())
            m_item->GetManager()->DrawItem(m_item->GetId(), nullptr, DeflatedRect(m_picture, 4, 2, 4, 2), nullptr);
        return 0;
    }
    HDC hdc = dc->GetSafeHdc();
    const COLORREF back = m_selected ? ThemeSelect : CellColor::White;
    Fill(hdc, m_target, CellColor::White);
    DrawDottedFrame(hdc, DeflatedRect(m_target, 7, 7, 7, 7), CellColor::DottedFrame);
    Fill(hdc, m_picture, back);
    if (m_item && WantsThumbnail()) {
        RECT out {};
        DrawThumbnail(hdc, DeflatedRect(m_picture, 4, 2, 4, 2), &out);
        if (!IsRectEmpty(&out)) {
            m_imageReady = TRUE;
            if (!m_selected) {
                // The shadow shows only beside the picture; the clip comes back after.
                const int saved = SaveDC(hdc);
                ExcludeClipRect(hdc, out.left, out.top, out.right, out.bottom);
                // For a picture at 20, 15 to 80, 75 the inner shadow reaches 82, 77 and the outer
                // one 84, 79, which leaves two bands of 2 pixels along the right and bottom. The
                // inner one goes first because each fill shuts out the next.
                FillAndExclude(hdc, OffsetRectBy(out, 2, 2), CellColor::Shadow);
                FillAndExclude(hdc, OffsetRectBy(out, 4, 4), CellColor::ShadowOuter);
                RestoreDC(hdc, saved);
            }
        }
    }
    UIFramePainter painter(0);
    for (int button = 0; button < 2; ++button) {
        const CRect rect(Relative(button == 0 ? kFirstButton : kSecondButton));
        // Drawn as the spin controls draw theirs: the pressed look while held,
        // and the arrow in the cell's own colour (the painter's is near white
        // and vanished on the light face).
        const BOOL pressed = m_buttons[button];
        DrawSchemeCell(dc, rect, FALSE, pressed, FALSE);
        painter.DrawArrow(dc, rect, button == 0 ? UIFramePainter::Up : UIFramePainter::Down, pressed,
                          SchemeCellArrowColor(FALSE, pressed, FALSE));
    }
    const RECT badge = Relative(kBadge);
    Fill(hdc, badge, back);
    Frame(hdc, badge, kBadgeFrame);
    // Stays empty for an unselected photo, whose badge is then just a framed white box.
    CString count;
    if (m_selected)
        count.Format(IDS_PRINT_COPIES, m_count);
    {
        TextState text(hdc, m_selected ? CellColor::White : DialogTextColor);
        RECT inside = DeflatedRect(badge, 2, 1, 3, 1);
        DrawText(hdc, count, -1, &inside, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    ExcludeClipRect(hdc, m_target.left, m_target.top, m_target.right, m_target.bottom);
    return 1;
}
