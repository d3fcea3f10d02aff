/*
 * Draws the row of page cells and the bar around it, and turns clicks into page choices. The
 * selector keeps the entries, the current page and the first visible entry; LayoutCells derives
 * the cell rectangles from these, and painting and hit tests use the rectangles, so a change of
 * the row needs a new layout first. A choice travels upwards as a posted message, from the
 * selector to the bar and from there, with the bar's own handle, to its parent. Each layout also
 * calls UpdateButtons, so the four buttons follow the selector, and their clicks come back to it
 * through OnCommand.
 */
#include "print/ui/UIPageNavBar.h"

#include "print/ui/PrintMessages.h"
#include "resources/print_ids.h"

#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMemDC.h"
#include "uikit/UITheme.h"

#include "duzo_image.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kButtonWidth = 22;
constexpr int kButtonHeight = 24;
constexpr int kInner = 49; // a page button, a scroll button and a pixel in from each side

struct CellLook {
    COLORREF frame;
    COLORREF fill;
};
// Indexed by the state DrawCell works out: 0 at rest, 1 under the mouse, 2 current or pressed.
constexpr CellLook kLooks[3] = {
    { RGB(60, 108, 75), RGB(255, 255, 255) },
    { RGB(144, 135, 252), RGB(218, 218, 254) },
    { RGB(124, 99, 248), RGB(181, 179, 237) },
};

void FillSolid(CDC& dc, const CRect& rect, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc.GetSafeHdc(), &rect, brush);
    ::DeleteObject(brush);
}

// Fills the whole rectangle with the frame colour and then the inside, one pixel smaller on each
// side; what stays of the first fill is the frame.
void FrameAndFill(CDC& dc, const CRect& rect, COLORREF frame, COLORREF fill)
{
    FillSolid(dc, rect, frame);
    CRect inside = rect;
    inside.DeflateRect(1, 1);
    FillSolid(dc, inside, fill);
}

// The rectangle is taken by value because DrawText wants one it may write to. An int needs at most
// 11 characters and the closing zero, so 16 are enough.
void DrawNumber(CDC& dc, int number, CRect rect)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    ::DrawText(dc.GetSafeHdc(), text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

// ---- the selector

BEGIN_MESSAGE_MAP(UIPageSelector, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

BOOL UIPageSelector::Create(const RECT& rect, UIPageNavBar* bar, UINT id)
{
    // Set before the window exists: creating it brings a size message, and the layout done there
    // already calls the bar's UpdateButtons.
    m_bar = bar;
    return CWnd::Create(AfxRegisterWndClass(0), "UIPageSelector", WS_CHILD | WS_VISIBLE, rect, bar, id);
}

// Entries may be added before the window exists: the client area then counts as empty and no cell
// is laid out until a size message comes.
void UIPageSelector::AddEntry(int number, int second)
{
    m_entries.emplace_back(number, second);
    Changed();
}

// The cells stand for consecutive entries, so with 3 as the first visible entry the cell at index
// 2 is entry 5. A point in a gap between cells gives -1.
int UIPageSelector::EntryAt(CPoint point) const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].PtInRect(point))
            return m_firstVisible + int(i);
    return -1;
}

// Places cells until one would start beyond the right edge, so the last may be cut. One number
// takes 18 pixels, two take 35, with 4 between cells. In a width of 100, ten single entries give
// cells starting at 6, 28, 50, 72 and 94; x ends at 116 and the row overflows.
void UIPageSelector::LayoutCells()
{
    m_cells.clear();
    CRect client(0, 0, 0, 0);
    if (m_hWnd)
        GetClientRect(&client);
    int x = m_firstVisible == 0 ? 6 : 2;
    for (int i = m_firstVisible; i < GetEntryCount() && x < client.right; ++i) {
        const int width = m_entries[i].second == -1 ? 18 : 35;
        m_cells.emplace_back(x, 1, x + width, 21);
        x += width + 4;
    }
    // Eight or fewer free pixels after the last cell count as overflow. Four single entries in a
    // width of 100 end at 90, so x is 94, and 98 is below 100: no overflow.
    m_overflow = x + 4 >= client.right ? TRUE : FALSE;
    if (m_bar)
        m_bar->UpdateButtons();
}

void UIPageSelector::Changed()
{
    LayoutCells();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIPageSelector::SelectPage(int index)
{
    // The inner max keeps the upper bound at 0 for an empty row, since std::clamp needs it not
    // below the lower one. On the last of five pages NextPage asks for 5 and gets 4, the current
    // page, so nothing happens.
    index = std::clamp(index, 0, std::max(0, GetEntryCount() - 1));
    if (index == m_current || GetEntryCount() == 0)
        return;
    m_pressed = -1;
    m_current = index;
    m_trail.assign(1, m_firstVisible);
    LayoutCells();
    KeepCurrentInView();
    // Posted, so the bar acts on it only after this method is done. The value is the index of the
    // entry, not the number shown in its cell.
    if (m_hWnd)
        GetParent()->PostMessage(WM_PRINT_PAGE_SELECTED, WPARAM(m_current), LPARAM(m_hWnd));
    Changed();
}

// Steps forward lead through 0, 1, 3, 5 and steps back from 5 through 3, 1, 0. With ten single
// entries in a width of 100, choosing entry 4 finds it in the last of five cells; the row moves on
// to 1, shows entries 1 to 5, and 4 is no longer the last.
void UIPageSelector::KeepCurrentInView()
{
    // The current page in view, and never in the last (maybe cut) cell.
    while (m_current < m_firstVisible) {
        m_firstVisible = std::max(0, m_firstVisible - 2);
        m_trail.push_back(m_firstVisible);
    }
    // The forward test reads m_overflow and the number of cells, which hold only for the position
    // they were laid out at.
    LayoutCells();
    while (m_overflow && !m_cells.empty() && m_current >= m_firstVisible + int(m_cells.size()) - 1) {
        m_firstVisible = m_firstVisible == 0 ? 1 : m_firstVisible + 2;
        m_trail.push_back(m_firstVisible);
        LayoutCells();
    }
}

// Moves the row alone: the current page stays chosen even when it scrolls out of sight, and
// nothing is posted.
void UIPageSelector::ScrollForward()
{
    if (!m_overflow)
        return;
    m_firstVisible = m_firstVisible == 0 ? 1 : m_firstVisible + 2;
    Changed();
}

void UIPageSelector::ScrollBack()
{
    if (m_firstVisible <= 0)
        return;
    m_firstVisible = std::max(0, m_firstVisible - 2);
    Changed();
}

void UIPageSelector::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A narrower window (the print window made smaller) would leave the
    // current page out of sight, a wider one empty room at the right while
    // pages before the first visible one are hidden: the row follows, the
    // current page kept in view.
    LayoutCells();
    // No overflow means room at the right, so earlier pages are taken in until the row is full or
    // starts at 0. That can push the current page into the last cell, which KeepCurrentInView then
    // puts right.
    while (m_firstVisible > 0 && !m_overflow) {
        m_firstVisible = std::max(0, m_firstVisible - 2);
        LayoutCells();
    }
    m_trail.assign(1, m_firstVisible);
    KeepCurrentInView();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Being shown starts the row again at the first page, without a message to the parent.
void UIPageSelector::OnShowWindow(BOOL show, UINT status)
{
    CWnd::OnShowWindow(show, status);
    if (show) {
        m_current = 0;
        m_firstVisible = 0;
        LayoutCells();
    }
}

void UIPageSelector::UpdateHover(CPoint point)
{
    const int entry = EntryAt(point);
    if (entry != m_hover) {
        m_hover = entry;
        Invalidate(FALSE);
    }
}

void UIPageSelector::OnMouseMove(UINT, CPoint point)
{
    UpdateHover(point);
    // Setting a timer with the same id restarts it, so the check comes 100 ms after the last move.
    SetTimer(kHoverTimer, 100, nullptr);
}

void UIPageSelector::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer)
        return;
    // The mouse may have left without a move inside: look where it is now.
    POINT cursor {};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    UpdateHover(client.PtInRect(cursor) ? CPoint(cursor) : CPoint(-1, -1));
    // One look is enough; the next move inside sets the timer again.
    KillTimer(kHoverTimer);
}

void UIPageSelector::OnLButtonDown(UINT, CPoint point)
{
    const int entry = EntryAt(point);
    if (entry >= 0) {
        m_pressed = entry;
        Invalidate(FALSE);
    }
}

// A page is chosen only when the button is released on the cell it was pressed on. Unlike
// SelectPage, this posts for the current page too, and it does not scroll, as the clicked cell is
// in sight.
void UIPageSelector::OnLButtonUp(UINT, CPoint point)
{
    const int entry = EntryAt(point);
    const int pressed = m_pressed;
    m_pressed = -1;
    if (entry >= 0 && entry == pressed) {
        m_current = entry;
        // No layout is done here, so the buttons must be told of the new page directly.
        if (m_bar)
            m_bar->UpdateButtons();
        GetParent()->PostMessage(WM_PRINT_PAGE_SELECTED, WPARAM(m_current), LPARAM(m_hWnd));
    }
    if (pressed != -1)
        Invalidate(FALSE);
}

// OnPaint copies a complete picture over the client area; erasing before it would only flicker.
BOOL UIPageSelector::OnEraseBkgnd(CDC*) { return TRUE; }

void UIPageSelector::DrawCell(CDC& dc, int entry, const CRect& cell)
{
    const int state = entry == m_current || entry == m_pressed ? 2 : entry == m_hover ? 1 : 0;
    FrameAndFill(dc, cell, kLooks[state].frame, kLooks[state].fill);
    const auto [number, second] = m_entries[entry];
    // Three digits take the narrower letters.
    CFont font;
    font.CreateFont(10, number < 100 ? 4 : 3, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(kTextColor);
    dc.SetBkMode(TRANSPARENT);
    if (second == -1) {
        DrawNumber(dc, number, CRect(cell.left + 2, cell.top + 1, cell.right - 1, cell.bottom - 1));
    } else {
        // A double cell from 6 to 41 has its dividing line at 23, the first number between 9 and
        // 22 and the second between 25 and 40.
        const int middle = cell.CenterPoint().x;
        FillSolid(dc, CRect(middle, cell.top, middle + 1, cell.bottom), kLooks[state].frame);
        DrawNumber(dc, number, CRect(cell.left + 3, cell.top + 1, middle - 1, cell.bottom - 1));
        DrawNumber(dc, second, CRect(middle + 2, cell.top + 1, cell.right - 1, cell.bottom - 1));
    }
    // The font is a local object and must be out of the device context before it is deleted.
    dc.SelectObject(old);
}

// Draws the row off screen and copies it at once, so that no half-drawn state shows. The bitmap is
// at least 1 by 1 even for an empty client area.
void UIPageSelector::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC dc;
    dc.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, std::max<int>(1, client.Width()), std::max<int>(1, client.Height()));
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    FillSolid(dc, client, kBackground);
    for (size_t i = 0; i < m_cells.size(); ++i)
        DrawCell(dc, m_firstVisible + int(i), m_cells[i]);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    dc.SelectObject(oldBitmap);
}

// ---- the bar

BEGIN_MESSAGE_MAP(UIPageNavBar, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PRINT_PAGE_SELECTED, OnPageSelected)
END_MESSAGE_MAP()

UIPageNavBar::UIPageNavBar() = default;

// The window is destroyed here rather than in the base class, so that OnDestroy still runs for
// this class while its members exist.
UIPageNavBar::~UIPageNavBar()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// WS_CLIPCHILDREN keeps OnPaint from drawing over the buttons and the selector.
BOOL UIPageNavBar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0), "UIPageNavBar", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent,
                        id);
}

// The buttons share the id 0, so OnCommand tells them apart by handle; their place in the table is
// the index the other methods use. A picture that cannot be loaded is left out, but a window that
// cannot be created gives -1 and fails the whole creation.
int UIPageNavBar::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    static constexpr struct {
        const char* image;
        int interval;
        UINT tip;
    } kButtons[4] = {
        { "PageBackwardS.bmp", 1000, 0 },
        { "PageForwardS.bmp", 1000, 0 },
        { "PageScrollBackwardS.bmp", 200, IDS_PRINT_SCROLL_BACK },
        { "PageScrollForwardS.bmp", 200, IDS_PRINT_SCROLL_FORWARD },
    };
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_unique<UIBitmapButton>();
        const CRect rect(0, 0, kButtonWidth, kButtonHeight);
        if (!button->Create(&rect, this, 0))
            return -1;
        TImage strip;
        if (LoadSkinImage(strip, kButtons[i].image))
            button->SetImage(&strip);
        button->Enable(FALSE);
        button->SetAutoRepeat(TRUE, 0, kButtons[i].interval);
        if (kButtons[i].tip)
            button->SetToolTip(kButtons[i].tip);
        m_buttons[i] = std::move(button);
    }
    // Made after the buttons and one pixel large; OnSize gives it its real place.
    return m_selector.Create(CRect(0, 0, 1, 1), this, 0) ? 0 : -1;
}

void UIPageNavBar::OnDestroy()
{
    for (auto& button : m_buttons) {
        if (button && button->GetSafeHwnd())
            button->DestroyWindow();
        // With the pointer empty, OnSize and UpdateButtons skip the button if they are still
        // called.
        button.reset();
    }
    if (m_selector.GetSafeHwnd())
        m_selector.DestroyWindow();
    CWnd::OnDestroy();
}

void UIPageNavBar::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    const CRect r(0, 0, cx, cy);
    const int top = r.bottom - 25;
    // In a bar 400 wide the page buttons start at 1 and 377 and the scroll buttons at 27 and 351;
    // the selector gets 50 to 350. It is 22 high, which leaves a pixel above and below the cells.
    const int lefts[4] = { r.left + 1, r.right - 23, r.left + 27, r.right - kInner };
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i])
            m_buttons[i]->MoveWindow(lefts[i], top, kButtonWidth, kButtonHeight, TRUE);
    if (m_selector.GetSafeHwnd()) {
        CRect band(r.left + kInner, top, r.right - kInner, r.bottom - 1);
        band.DeflateRect(1, 1);
        m_selector.MoveWindow(&band, TRUE);
    }
}

void UIPageNavBar::AddPage(int number, int second) { m_selector.AddEntry(number, second); }

// The states stand in the order of m_buttons. Enable is called only on a change, because each
// layout of the row comes through here.
void UIPageNavBar::UpdateButtons()
{
    const BOOL states[4] = { m_selector.CanGoPrevious(), m_selector.CanGoNext(), m_selector.CanScrollBack(),
                             m_selector.HasOverflow() };
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i] && m_buttons[i]->IsEnabled() != states[i])
            m_buttons[i]->Enable(states[i]);
}

// A button's click has id 0 and notification code 0, so wParam is 0 and only the handle in lParam
// names the button.
BOOL UIPageNavBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && sender) {
        for (int i = 0; i < 4; ++i) {
            if (!m_buttons[i] || m_buttons[i]->GetSafeHwnd() != sender)
                continue;
            switch (i) {
            case 0: m_selector.PreviousPage(); break;
            case 1: m_selector.NextPage(); break;
            case 2: m_selector.ScrollBack(); break;
            default: m_selector.ScrollForward(); break;
            }
            UpdateButtons();
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT UIPageNavBar::OnPageSelected(WPARAM page, LPARAM sender)
{
    // Passed on with the bar's handle in place of the selector's, so the parent sees the bar as
    // the sender.
    if (reinterpret_cast<HWND>(sender) == m_selector.GetSafeHwnd())
        GetParent()->PostMessage(WM_PRINT_PAGE_SELECTED, page, LPARAM(m_hWnd));
    return 0;
}

BOOL UIPageNavBar::OnEraseBkgnd(CDC*) { return TRUE; }

void UIPageNavBar::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    const COLORREF line = RGB(83, 83, 102);
    const COLORREF green = RGB(224, 234, 210);
    const int top = r.bottom - 26;
    // Innermost first, each excluded afterwards so that the outer ones show as frames.
    const struct {
        CRect rect;
        COLORREF fill;
    } bands[3] = {
        { CRect(r.left + kInner, top, r.right - kInner, r.bottom), UIPageSelector::kBackground },
        { CRect(r.left + 26, top, r.right - 26, r.bottom), green },
        { CRect(r.left + 23, top, r.right - 23, r.bottom), green },
    };
    // In a bar 400 wide the bands run from 49 to 351, 26 to 374 and 23 to 377. Drawn the other way
    // round, the wider ones would cover the narrower.
    for (const auto& band : bands) {
        FrameAndFill(dc, band.rect, line, band.fill);
        dc.ExcludeClipRect(&band.rect);
    }
    const CRect strip(r.left, top, r.right, r.bottom);
    CBrush fill(green);
    CPen pen(PS_SOLID, 1, line);
    CBrush* oldBrush = dc.SelectObject(&fill);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.RoundRect(&strip, CPoint(4, 4));
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    // What is still unclipped now lies above the strip and takes the dialog's colour.
    dc.ExcludeClipRect(&strip);
    FillSolid(dc, r, DialogBackgroundColor);
}
