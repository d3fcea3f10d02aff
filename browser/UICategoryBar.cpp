/*
 * Draws a row of category tabs and tells the parent window which one was clicked. Layout works out
 * a rectangle for each tab, and a timer eases the tabs toward their places and repaints a back
 * buffer while something moves or the layout is marked dirty; painting merely copies that buffer.
 * Selecting, resizing and clicking all go through Layout, so a change shows on the next timer
 * tick. One tooltip serves the whole bar and asks for its text according to the tab under the
 * cursor.
 */
#include "browser/UICategoryBar.h"

#include "uikit/SkinImage.h"

#include "afxmsg.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "gdi.h"
#include "kernel.h"
#include "uikit/FontManager.h"
#include "uikit/GdiObjectSelector.h"
#include "uikit/ScopedGdiObject.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Frame 1 of the icon strip for the normal state, frame 2 for the selected one.
constexpr int kIconMap[UIImageStrip::kSlots] = { 1, 2, 0, 0, 0, 0, 0 };
constexpr int kNormalSlot = 0;
constexpr int kSelectedSlot = 1;
constexpr int kLabelIndent = 10;
// Added to the measured text width to give a tab's natural width. It is a fixed allowance for icon
// and indents and does not follow the real icon's size.
constexpr int kIconRoom = 50;

LONG HalfStep(LONG current, LONG target)
{
    const LONG distance = target - current;
    // Half the distance is covered per tick, and the last pixel whole, since 1 / 2 would be 0 and
    // never arrive. A distance of 10 shrinks to 5, 3, 2, 1 and 0.
    if (distance > 1 || distance < -1)
        return distance / 2;
    return distance;
}

// The font belongs to the FontManager and must not be deleted here. Measuring and drawing both use
// it, so the widths found in GetSize fit the text that Draw puts out.
HFONT InterfaceFont()
{
    return static_cast<HFONT>(*FontManager::Instance()->GetFont());
}

} // namespace

// ---- one tab

UICategoryItem::UICategoryItem(const char* label, const char* name, const char* iconPath)
    : m_label(label ? label : ""), m_name(name ? name : ""), m_iconPath(iconPath ? iconPath : "")
{
    struct stat status {};
    if (!m_iconPath.empty() && ::stat(m_iconPath.c_str(), &status) == 0) {
        m_icon = std::make_unique<UIImageStrip>();
        m_icon->Load(m_iconPath.c_str(), kIconMap);
    } else if (!m_iconPath.empty()) {
        // Without the suite's picture the program's own of the same name.
        const size_t slash = m_iconPath.find_last_of('/');
        const std::string fileName = slash == std::string::npos ? m_iconPath : m_iconPath.substr(slash + 1);
        // The bitmap holds two frames, one above the other, so it needs at least two rows; Draw
        // takes the upper half for a normal tab and the lower half for the selected one.
        if (LoadBitmapResourceImage(m_ownIcon, fileName.c_str()) && m_ownIcon.GetHeight() >= 2)
            m_hasOwnIcon = TRUE;
    }
}

// Each edge moves by itself, so a tab can slide and change its width at once. The answer is FALSE
// once all four edges have arrived.
BOOL UICategoryItem::Animate()
{
    const LONG left = HalfStep(m_current.left, m_target.left);
    const LONG top = HalfStep(m_current.top, m_target.top);
    const LONG right = HalfStep(m_current.right, m_target.right);
    const LONG bottom = HalfStep(m_current.bottom, m_target.bottom);
    m_current.left += left;
    m_current.top += top;
    m_current.right += right;
    m_current.bottom += bottom;
    return left || top || right || bottom;
}

// Tests the rectangle as drawn now, not the one the tab is heading for, so a click during a slide
// hits what the user sees. PtInRect leaves out the right and bottom edges, so neighbours share no
// pixel.
UICategoryItem* UICategoryItem::HitTest(POINT point) { return ::PtInRect(&m_current, point) ? this : nullptr; }

BOOL UICategoryItem::GetSize(int* width, int* height)
{
    // The text is measured on the first call and the result kept. A tab with an empty label is
    // never measured: it stays 0 wide and the answer is FALSE.
    if (!m_label.empty() && m_width == 0 && m_height == 0) {
        ScopedGdiObject screen(CreateCompatibleDC(nullptr));
        HDC dc = screen.Get();
        GdiObjectSelector font(dc, InterfaceFont());
        SIZE extent {};
        if (GetTextExtentPoint32(dc, m_label.c_str(), static_cast<int>(m_label.size()), &extent)) {
            m_width = extent.cx + kIconRoom;
            m_height = extent.cy;
        }
    }
    if (width)
        *width = m_width;
    if (height)
        *height = m_height;
    return m_width != 0 && m_height != 0;
}

void UICategoryItem::Draw(TImage& backBuffer)
{
    HDC dc = backBuffer.GetDC();
    if (!dc)
        return;
    // The bottom is not inset: the face runs over the base line that Redraw drew first, and the
    // border ends up on three sides only.
    RECT face = m_current;
    face.left += 1;
    face.top += 1;
    face.right -= 1;
    {
        GdiObjectSelector font(dc, InterfaceFont());
        const COLORREF faceColor = m_selected ? UICategoryBar::kSelectedFaceColor : UICategoryBar::kFaceColor;
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, faceColor);
        ScopedGdiObject brush(CreateSolidBrush(faceColor));
        FillRect(dc, &face, brush.Get());

        int labelLeft = face.left + kLabelIndent;
        const int slot = m_selected ? kSelectedSlot : kNormalSlot;
        if (m_icon && m_icon->GetFrameBits(slot)) {
            const int iconWidth = m_icon->GetWidth();
            const int iconHeight = m_icon->GetFrameHeight();
            // The margin that centres the icon vertically also serves as its distance from the
            // left: a tab 30 high with an icon 20 high puts it 5 pixels in from both edges.
            const int margin = (m_current.bottom - m_current.top - iconHeight) / 2;
            StretchDIBits(dc, m_current.left + margin, m_current.top + margin, iconWidth, iconHeight, 0, 0, iconWidth,
                          iconHeight, m_icon->GetFrameBits(slot), m_icon->GetBitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
            labelLeft = face.left + iconWidth + kLabelIndent;
        } else if (m_hasOwnIcon) {
            const int iconWidth = m_ownIcon.GetWidth();
            const int iconHeight = m_ownIcon.GetHeight() / 2;
            const int margin = (m_current.bottom - m_current.top - iconHeight) / 2;
            m_ownIcon.Blt(dc, m_current.left + margin, m_current.top + margin, 0, slot == kSelectedSlot ? iconHeight : 0,
                          iconWidth, iconHeight, SRCCOPY);
            labelLeft = face.left + iconWidth + kLabelIndent;
        }
        int natural = 0;
        GetSize(&natural, nullptr);
        // An unselected tab squeezed below its natural width shows just its icon. The selected one
        // keeps its label, cut with an ellipsis if need be.
        if (m_selected || m_current.right - m_current.left >= natural) {
            RECT text { labelLeft, face.top, face.right, face.bottom };
            DrawText(dc, m_label.c_str(), static_cast<int>(m_label.size()), &text,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    // The border: what is left of the current rectangle around the face.
    ExcludeClipRect(dc, face.left, face.top, face.right, face.bottom);
    ScopedGdiObject border(CreateSolidBrush(UICategoryBar::kBorderColor));
    FillRect(dc, &m_current, border.Get());
    // Shuts this tab's area to whatever is drawn after it, so where sliding tabs overlap the
    // earlier one stays on top. ItemAt searches in the same order, so clicks agree with the
    // picture.
    ExcludeClipRect(dc, m_current.left, m_current.top, m_current.right, m_current.bottom);
}

// ---- the bar

IMPLEMENT_DYNAMIC(UICategoryBar, CWnd)

BEGIN_MESSAGE_MAP(UICategoryBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

UICategoryBar::UICategoryBar() = default;

UICategoryBar::~UICategoryBar() = default;

BOOL UICategoryBar::Create(const RECT& rect, int height, CWnd* parent, UINT id)
{
    // Stored before the window is made, because OnCreate runs inside CWnd::Create and sizes the
    // back buffer by it.
    m_height = height;
    if (height == 0)
        return FALSE;
    return CWnd::Create(nullptr, "Shell Category Select Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Adding a tab does not lay out the bar; the new tab gets its place at the next Layout, from
// SelectByName, a resize or a click.
BOOL UICategoryBar::AddItem(const char* label, const char* name, const char* iconPath)
{
    m_items.push_back(std::make_unique<UICategoryItem>(label, name, iconPath));
    return TRUE;
}

int UICategoryBar::SelectByName(const char* name)
{
    // The comparison ignores case. A null or unknown name leaves no tab selected, and tabs sharing
    // the name are all selected. The parent is not told, unlike after a click.
    for (const auto& item : m_items)
        item->SetSelected(name && strcasecmp(item->GetName().c_str(), name) == 0);
    Layout();
    return 0;
}

UICategoryItem* UICategoryBar::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

UICategoryItem* UICategoryBar::ItemAt(POINT point) const
{
    for (const auto& item : m_items)
        if (UICategoryItem* hit = item->HitTest(point))
            return hit;
    return nullptr;
}

void UICategoryBar::Layout()
{
    if (!m_hWnd || m_items.empty())
        return;
    CRect client;
    GetClientRect(&client);
    const int available = client.Width();
    const int count = GetItemCount();
    std::vector<int> widths;
    int sum = 0;
    int selectedSum = 0;
    int selectedCount = 0;
    for (const auto& item : m_items) {
        int width = 0;
        item->GetSize(&width, nullptr);
        widths.push_back(width);
        sum += width;
        if (item->IsSelected()) {
            selectedSum += width;
            ++selectedCount;
        }
    }
    // When the tabs do not fit, selected ones keep their natural width and the others share the
    // rest evenly: with 300 pixels and four tabs of 90, one selected, the other three get (300 -
    // 90) / 3 = 70. If the selected tabs alone fill the bar, all get the same width. The divisor
    // cannot be 0, as it is used only for an unselected tab.
    if (sum >= available) {
        for (int i = 0; i < count; ++i) {
            if (selectedSum < available) {
                if (!m_items[static_cast<size_t>(i)]->IsSelected())
                    widths[static_cast<size_t>(i)] = (available - selectedSum) / (count - selectedCount);
            } else {
                widths[static_cast<size_t>(i)] = available / count;
            }
        }
    }
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int width = widths[static_cast<size_t>(i)];
        m_items[static_cast<size_t>(i)]->SetRect(RECT { x, 0, x + width, client.Height() });
        x += width;
    }
    // Forces one repaint even if no tab has to move, as when only the selection's colour changes.
    m_layoutDirty = TRUE;
}

int UICategoryBar::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // As wide as the screen, so that resizing the bar within that width needs no new buffer.
    m_backBuffer.Create(GetSystemMetrics(SM_CXSCREEN), m_height, DUZO_PF_24BIT);
    if (BYTE* bits = m_backBuffer.GetBits())
        std::memset(bits, 0xFF, m_backBuffer.GetSize());
    m_timer = SetTimer(kTimerId, kTimerMilliseconds, nullptr);
    if (m_tooltips) {
        DWORD style = TTS_ALWAYSTIP;
        if (AppEnv::Instance()->HasComCtl580())
            style |= TTS_BALLOON;
        if (!m_tooltip.Create(this, style))
            return -1;
        CRect client;
        GetClientRect(&client);
        // A provisional area; OnSize stretches the tool over the whole client area. The text is
        // left to a callback, answered in OnNotify.
        const CRect tool(client.left, client.top, 100, 100);
        m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &tool, 1);
        m_tooltip.SetDelayTime(TTDT_INITIAL, 100);
    }
    return 0;
}

void UICategoryBar::OnDestroy()
{
    m_items.clear();
    // It points into the list just cleared, so it must go with it.
    m_pressed = nullptr;
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    if (m_tooltip.m_hWnd)
        m_tooltip.DestroyWindow();
    CWnd::OnDestroy();
}

void UICategoryBar::Redraw()
{
    if (BYTE* bits = m_backBuffer.GetBits())
        std::memset(bits, 0xFF, m_backBuffer.GetSize());
    CRect client;
    GetClientRect(&client);
    if (HDC dc = m_backBuffer.GetDC()) {
        // Lifts the clipping that the tabs' Draw calls left behind in the previous round;
        // otherwise their areas would stay shut to new drawing.
        SelectClipRgn(dc, nullptr);
        ScopedGdiObject pen(CreatePen(PS_SOLID, 1, kBorderColor));
        GdiObjectSelector select(dc, pen.Get());
        MoveToEx(dc, client.left, client.bottom - 1, nullptr);
        LineTo(dc, client.right, client.bottom - 1);
    }
    for (const auto& item : m_items)
        item->Draw(m_backBuffer);
    m_backBuffer.ReleaseDC();
    InvalidateRect(nullptr, FALSE);
    m_layoutDirty = FALSE;
}

void UICategoryBar::OnTimer(UINT_PTR id)
{
    if (id == kTimerId) {
        BOOL moved = FALSE;
        // The bitwise form calls Animate on every tab; a short-circuiting test would stop at the
        // first one that moved and hold up the rest.
        for (const auto& item : m_items)
            moved |= item->Animate();
        if (moved || m_layoutDirty)
            Redraw();
    }
    CWnd::OnTimer(id);
}

void UICategoryBar::OnPaint()
{
    CPaintDC dc(this);
    m_backBuffer.Blt(dc.GetSafeHdc(), 0, 0, SRCCOPY);
}

// OnPaint covers the window from the buffer, so erasing first would only cause flicker.
BOOL UICategoryBar::OnEraseBkgnd(CDC*) { return TRUE; }

void UICategoryBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout();
    if (m_tooltips && m_tooltip.m_hWnd) {
        CRect client;
        GetClientRect(&client);
        // The tool number must match the one given to AddTool in OnCreate.
        m_tooltip.SetToolRect(this, 1, &client);
    }
}

void UICategoryBar::OnLButtonDown(UINT flags, CPoint point)
{
    m_pressed = ItemAt(point);
    CWnd::OnLButtonDown(flags, point);
}

void UICategoryBar::OnLButtonUp(UINT flags, CPoint point)
{
    // A click counts only if the button is released over the tab where it was pressed; dragging
    // off the tab cancels it.
    if (m_pressed && m_pressed->HitTest(point)) {
        UICategoryItem* chosen = m_pressed;
        for (const auto& item : m_items)
            item->SetSelected(item.get() == chosen);
        // The name handed over is the tab's own string, valid only while the tab lives; a parent
        // that needs it beyond the call, or that destroys the bar while handling it, must copy it
        // first.
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessage(parent, WM_CATEGORY_CHOSEN, reinterpret_cast<WPARAM>(chosen->GetName().c_str()), 0);
        // The parent may have destroyed the bar meanwhile.
        if (m_hWnd)
            Layout();
    }
    CWnd::OnLButtonUp(flags, point);
}

BOOL UICategoryBar::PreTranslateMessage(MSG* msg)
{
    if (m_tooltips && m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd) && msg->message >= WM_MOUSEFIRST
        && msg->message <= 0x209) {
        POINT point = msg->pt;
        ScreenToClient(&point);
        // The bar is a single tool, so the control would not notice a move from one tab to the
        // next. Switching it off and on once the cursor leaves the remembered tab drops the old
        // tip and lets it ask for text again.
        if (!::PtInRect(&m_tooltipRect, point)) {
            m_tooltip.Activate(FALSE);
            m_tooltip.Activate(TRUE);
        }
        m_tooltip.RelayEvent(msg);
    }
    return CWnd::PreTranslateMessage(msg);
}

BOOL UICategoryBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_tooltip.m_hWnd && header->hwndFrom == m_tooltip.m_hWnd && header->code == TTN_NEEDTEXT) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        POINT cursor {};
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        // The empty rectangle and empty text stand when the cursor is over no tab: no tip appears,
        // and the next mouse message starts the tip afresh.
        m_tooltipRect = RECT {};
        info->szText[0] = '\0';
        if (UICategoryItem* item = ItemAt(cursor)) {
            m_tooltipRect = item->GetTargetRect();
            // A label longer than the structure's own buffer is cut to fit, still ending in a
            // zero.
            std::snprintf(info->szText, sizeof(info->szText), "%s", item->GetLabel().c_str());
        }
        info->lpszText = info->szText;
        *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
