/*
 * Implements a view onto a picture that may be larger than its window, with scroll bars that are
 * separate windows beside it in the same parent. New sizes lead through UpdateBars, which shrinks
 * the view to make room for the bars it needs, sets their ranges and clamps the positions;
 * PositionBars then moves them to the view's edges. Scroll messages, keys and the wheel all end in
 * OnScrollBy, which moves the bars first and the picture after. The bars hold the scroll position,
 * and painting shifts the DC's origin by it. The view owns its bars and the router hooked on the
 * parent.
 */
#include "uikit/CScrollWnd.h"

#include "afxctrl.h"
#include "kernel.h"
#include "registry.h"
#include "uikit/ScrollMsgRouter.h"
#include "uikit/StdScrollBarAdapter.h"
#include "uikit/UIScrollBar.h"
#include "uikit/UIScrollBarAdapter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Size of the default bars: their thickness, arrows and fixed thumb.
constexpr int kDefaultBarSize = 30;
// The line count that asks for a whole page. OnMouseWheel tests for it before it multiplies by the
// number of lines.
constexpr UINT kWheelPageScroll = 0xFFFFFFFF;
constexpr UINT kDefaultWheelLines = 3;

// Takes a long long so that a position plus a step cannot overflow before it is clamped. A
// negative limit counts as 0: with limit 80, 120 gives 80 and -5 gives 0.
int Clamp(long long value, int limit) { return static_cast<int>(std::clamp<long long>(value, 0, std::max(limit, 0))); }

BOOL KeyDown(int key) { return ::GetAsyncKeyState(key) != 0; }

} // namespace

UINT GetWheelScrollLines()
{
    // Asked once and kept for the life of the process, so a setting changed later is not noticed.
    static const UINT lines = [] {
        // A wheel driver that keeps its own setting answers through its window.
        const UINT message = ::RegisterWindowMessage("MSH_SCROLL_LINES_MSG");
        if (message) {
            if (HWND driver = ::FindWindow("MouseZ", "Magellan MSWHEEL"))
                return static_cast<UINT>(::SendMessage(driver, message, 0, 0));
        }
        const DWORD version = ::GetVersion();
        // The high bit of the version marks the Windows 9x line. There, from major version 4 on,
        // no setting is read and the default of 3 lines stands unless a driver window answered
        // above.
        const BOOL win9x = (version & 0x80000000) != 0;
        const DWORD major = LOBYTE(LOWORD(version));
        UINT count = kDefaultWheelLines;
        if (major < 4) {
            HKEY key = nullptr;
            if (::RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
                // One byte more than the size passed on, and zeroed, so the text ends with a null
                // even if the stored value has none.
                char text[129] = {};
                DWORD size = sizeof text - 1;
                if (::RegQueryValueEx(key, "WheelScrollLines", nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size)
                    == ERROR_SUCCESS)
                    count = static_cast<UINT>(std::strtoul(text, nullptr, 10));
                ::RegCloseKey(key);
            }
        } else if (!win9x) {
            UINT asked = 0;
            if (::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &asked, 0))
                count = asked;
        }
        return count;
    }();
    return lines;
}

IMPLEMENT_DYNCREATE(CScrollWnd, CWnd)

BEGIN_MESSAGE_MAP(CScrollWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollWnd::CScrollWnd() : m_router(std::make_unique<ScrollMsgRouter>())
{
    const DWORD version = ::GetVersion();
    m_win9x = (version & 0x80000000) != 0;
    m_newShell = LOBYTE(LOWORD(version)) >= 4;
}

// The router is unhooked here too, for a view whose OnDestroy did not run; a hook must not outlive
// the router object.
CScrollWnd::~CScrollWnd()
{
    DestroyBars();
    if (m_router->IsHooked())
        m_router->HookWindow(static_cast<HWND>(nullptr));
}

// Answers null for a direction without a bar and for SCROLLWND_BOTH. The callers take null as a
// direction that cannot scroll, or fall back on the window's style bits.
ScrollBarAdapter* CScrollWnd::Bar(int bar) const
{
    if (bar == SCROLLWND_HORZ)
        return m_horizontalBar;
    if (bar == SCROLLWND_VERT)
        return m_verticalBar;
    return nullptr;
}

ScrollBarAdapter* CScrollWnd::GetScrollBarAdapter(int bar) const { return Bar(bar); }

// ---- Scroll sizes and positions ----

void CScrollWnd::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line)
{
    const int oldMapMode = m_mapMode;
    m_mapMode = mapMode;
    m_totalLog = total;

    CSize totalDev = total;
    CSize pageDev = page;
    CSize lineDev = line;
    // Converts through a screen DC, so the sizes can be set before the window exists. The DC is
    // shared, so its mapping mode is restored.
    if (HDC screen = ::GetDC(nullptr)) {
        const int saved = ::SaveDC(screen);
        ::SetMapMode(screen, mapMode);
        auto toDevice = [screen](CSize& size) {
            POINT points[2] = { { 0, 0 }, { size.cx, size.cy } };
            ::LPtoDP(screen, points, 2);
            // Metric modes count y upwards, so the height comes out negative. If 100 units map to
            // 96 pixels, 200 x 100 becomes the point 192,-96 and the size 192 x 96.
            size = CSize(points[1].x - points[0].x, std::abs(points[1].y - points[0].y));
        };
        toDevice(totalDev);
        toDevice(pageDev);
        toDevice(lineDev);
        ::RestoreDC(screen, saved);
        ::ReleaseDC(nullptr, screen);
    }
    totalDev.cy = std::abs(totalDev.cy);
    pageDev.cy = std::abs(pageDev.cy);
    lineDev.cy = std::abs(lineDev.cy);
    // A page of 0 becomes a tenth of the total, and then a line of 0 a tenth of the page: a total
    // of 1000 gives 100 and 10. The page must be settled before the line.
    if (pageDev.cx == 0)
        pageDev.cx = totalDev.cx / 10;
    if (pageDev.cy == 0)
        pageDev.cy = totalDev.cy / 10;
    if (lineDev.cx == 0)
        lineDev.cx = pageDev.cx / 10;
    if (lineDev.cy == 0)
        lineDev.cy = pageDev.cy / 10;
    m_totalDev = totalDev;
    m_pageDev = pageDev;
    m_lineDev = lineDev;

    // Before the window exists the sizes are only stored; the bars take them up at a later update.
    if (!m_hWnd)
        return;
    if (IsWindowEnabled())
        UpdateBars();
    if (oldMapMode != m_mapMode)
        Invalidate(TRUE);
    PositionBars();
}

void CScrollWnd::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const
{
    mapMode = m_mapMode;
    total = m_totalDev;
    page = m_pageDev;
    line = m_lineDev;
}

// The answer is in device pixels whatever the mapping mode, because the bars count in pixels.
CPoint CScrollWnd::GetScrollPosition() const { return GetDeviceScrollPosition(); }

CPoint CScrollWnd::GetDeviceScrollPosition() const
{
    return CPoint(GetScrollPos(SCROLLWND_HORZ), GetScrollPos(SCROLLWND_VERT));
}

void CScrollWnd::ScrollToPosition(int x, int y)
{
    ScrollToDevicePosition(Clamp(x, GetScrollLimit(SCROLLWND_HORZ)), Clamp(y, GetScrollLimit(SCROLLWND_VERT)), TRUE);
}

void CScrollWnd::ScrollToDevicePosition(int x, int y, BOOL redraw)
{
    // These stay 0 where there is no bar. GetScrollPos answers 0 there as well, so such a
    // direction never counts as moved.
    int oldX = 0;
    int oldY = 0;
    if (m_horizontalBar)
        oldX = m_horizontalBar->SetScrollPos(Clamp(x, GetScrollLimit(SCROLLWND_HORZ)), redraw);
    if (m_verticalBar)
        oldY = m_verticalBar->SetScrollPos(Clamp(y, GetScrollLimit(SCROLLWND_VERT)), redraw);
    // Read back from the bars, so that the notice and the picture follow what the bars really
    // hold.
    const int newX = GetScrollPos(SCROLLWND_HORZ);
    const int newY = GetScrollPos(SCROLLWND_VERT);
    // Called even when the position stayed the same, unlike in OnScrollBy, so an override has to
    // cope with differences of 0.
    if (m_scrollNotify)
        OnScrolled(newX, newY, newX - oldX, newY - oldY);
    if (m_hWnd) {
        if (oldX != newX || oldY != newY)
            MovePicture(oldX - newX, oldY - newY); // moves the whole picture: only when it must
        if (redraw)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// Without a bar the limit is 0, and clamping to it keeps that direction at position 0.
int CScrollWnd::GetScrollLimit(int bar) const
{
    ScrollBarAdapter* adapter = Bar(bar);
    return adapter ? adapter->GetScrollLimit() : 0;
}

int CScrollWnd::GetScrollPos(int bar) const
{
    ScrollBarAdapter* adapter = Bar(bar);
    return adapter ? adapter->GetScrollPos() : 0;
}

int CScrollWnd::SetScrollPos(int bar, int position, BOOL redraw)
{
    ScrollBarAdapter* adapter = Bar(bar);
    return adapter ? adapter->SetScrollPos(position, redraw) : 0;
}

BOOL CScrollWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw)
{
    ScrollBarAdapter* adapter = Bar(bar);
    return adapter ? adapter->SetScrollInfo(info, redraw) : FALSE;
}

void CScrollWnd::EnableScrollBar(int bar, UINT arrows)
{
    if ((bar == SCROLLWND_HORZ || bar == SCROLLWND_BOTH) && m_horizontalBar)
        m_horizontalBar->EnableScrollBar(arrows);
    if ((bar == SCROLLWND_VERT || bar == SCROLLWND_BOTH) && m_verticalBar)
        m_verticalBar->EnableScrollBar(arrows);
}

// Does nothing by itself; a derived view overrides it to learn of scrolls. Both callers here
// ignore the result.
int CScrollWnd::OnScrolled(int, int, int, int) { return 0; }

// Takes the movement of the picture, which is opposite to that of the position: scrolling from 40
// to 60 gives dy -20. ScrollWindow keeps the pixels that stay in sight, while the other way draws
// everything anew.
void CScrollWnd::MovePicture(int dx, int dy)
{
    if (m_redrawOnScroll)
        Invalidate(FALSE);
    else
        ScrollWindow(dx, dy);
}

// ---- Bars and layout ----

void CScrollWnd::CalcViewSize(CSize& size, BOOL& horizontalNeeded, BOOL& verticalNeeded) const
{
    // Starts from the whole room for view and bars, not from the present client size, which may
    // already have lost a bar's share.
    size = m_layoutSize;
    horizontalNeeded = FALSE;
    verticalNeeded = FALSE;
    if (size.cx == 0 || size.cy == 0)
        return;
    auto thickness = [](ScrollBarAdapter* bar, BOOL vertical) {
        CWnd* wnd = bar ? bar->GetWnd() : nullptr;
        if (!wnd || !::IsWindow(wnd->m_hWnd))
            return 0;
        CRect client;
        wnd->GetClientRect(&client);
        return vertical ? client.Width() : client.Height();
    };
    const int horizontalThickness = thickness(m_horizontalBar, FALSE);
    const int verticalThickness = thickness(m_verticalBar, TRUE);
    // Two passes: a bar taking room in one direction may make the other needed.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass adds at most one bar. With room for 300 x 200, a total of 290 x 400 and bars
        // 30 thick, the first pass adds the vertical bar and leaves 270 x 200. Now 270 is less
        // than 290, so the second adds the horizontal bar and the view ends at 270 x 170.
        if (m_horizontalBar && (size.cx < m_totalDev.cx) != static_cast<bool>(horizontalNeeded)) {
            horizontalNeeded = size.cx < m_totalDev.cx;
            size.cy -= horizontalThickness;
        } else if (m_verticalBar && (size.cy < m_totalDev.cy) != static_cast<bool>(verticalNeeded)) {
            verticalNeeded = size.cy < m_totalDev.cy;
            size.cx -= verticalThickness;
        } else {
            break;
        }
    }
}

void CScrollWnd::UpdateBars()
{
    // Resizing the view can make a derived view lay out again and change the
    // total size before the resize returns (a tree fits its rows to its new
    // width). Such a nested update only asks for another pass, so that the
    // page, the bars and the limits all come from the sizes that hold in the end.
    if (m_updatingBars) {
        m_barsOutdated = TRUE;
        return;
    }
    m_updatingBars = TRUE;
    constexpr int kMaxPasses = 4; // a bar that comes and goes with the layout settles within these
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // Cleared before the pass, so that afterwards it tells only of changes made during this
        // one. If it is still being set in the last pass, that pass's result stands.
        m_barsOutdated = FALSE;
        UpdateBarsOnce();
        if (!m_barsOutdated)
            break;
    }
    m_updatingBars = FALSE;
}

void CScrollWnd::UpdateBarsOnce()
{
    CRect client;
    GetClientRect(&client);
    // An empty view hides its bars but leaves the ranges and positions alone, so the place in the
    // picture is kept.
    if (client.IsRectEmpty()) {
        ShowBar(SCROLLWND_HORZ, FALSE);
        ShowBar(SCROLLWND_VERT, FALSE);
        return;
    }
    CSize view;
    BOOL horizontalNeeded = FALSE;
    BOOL verticalNeeded = FALSE;
    CalcViewSize(view, horizontalNeeded, verticalNeeded);
    if (view != client.Size()) {
        CRect before;
        GetWindowRect(&before);
        // Tells OnSize that this resize is the view's own. Otherwise it would take the shrunken
        // size as the whole room, and every update would cut off the bars' share again.
        m_resizingItself = TRUE;
        SetWindowPos(nullptr, 0, 0, view.cx, view.cy,
                     SWP_NOMOVE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOACTIVATE);
        m_resizingItself = FALSE;
        // The room given up to the bars is the parent's again: the bars
        // cover theirs, but the corner between two bars would keep what the
        // view last drew there (a photo's pixels) until the parent repaints.
        CWnd* parent = GetParent();
        if (parent && (view.cx < client.Width() || view.cy < client.Height())) {
            // The old rectangle is moved into the parent's coordinates, because the strips to the
            // right and below are invalidated there.
            parent->ScreenToClient(&before);
            CRect after(before.TopLeft(), view);
            if (view.cx < client.Width())
                parent->InvalidateRect(CRect(after.right, before.top, before.right, before.bottom), FALSE);
            if (view.cy < client.Height())
                parent->InvalidateRect(CRect(before.left, after.bottom, before.right, before.bottom), FALSE);
        }
        if (m_barsOutdated)
            return; // the sizes changed under the resize: the next pass starts from them
    }
    // The page is what the view shows, whatever SetScrollSizes was given.
    m_pageDev = view;
    // A line is a tenth of the view and replaces the one given to SetScrollSizes: a view of 300 x
    // 200 scrolls by 30 and 20.
    m_lineDev = CSize(view.cx / 10, view.cy / 10);

    ShowBar(SCROLLWND_HORZ, horizontalNeeded);
    SCROLLINFO info;
    // The position is left out of the mask, so the bars keep theirs until the call at the end
    // clamps it.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = m_totalDev.cx;
    info.nPage = static_cast<UINT>(std::max<LONG>(m_pageDev.cx, 0));
    SetScrollInfo(SCROLLWND_HORZ, &info, TRUE);
    ShowBar(SCROLLWND_VERT, verticalNeeded);
    info.nMax = m_totalDev.cy;
    info.nPage = static_cast<UINT>(std::max<LONG>(m_pageDev.cy, 0));
    SetScrollInfo(SCROLLWND_VERT, &info, TRUE);

    // Clamps the positions to the new limits.
    ScrollToDevicePosition(GetScrollPos(SCROLLWND_HORZ), GetScrollPos(SCROLLWND_VERT), FALSE);
}

void CScrollWnd::ShowBar(int bar, BOOL on)
{
    ScrollBarAdapter* adapter = Bar(bar);
    CWnd* wnd = adapter ? adapter->GetWnd() : nullptr;
    if (!wnd || !::IsWindow(wnd->m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    // A bar shows only where the view gave up room for it.
    const BOOL noRoom = bar == SCROLLWND_VERT ? m_layoutSize.cx == client.Width() : m_layoutSize.cy == client.Height();
    if (noRoom)
        on = FALSE;
    // Does nothing when both states already fit, which saves needless repaints of the bar.
    if (static_cast<bool>(wnd->IsWindowEnabled()) == static_cast<bool>(on)
        && static_cast<bool>(wnd->IsWindowVisible()) == static_cast<bool>(on))
        return;
    // The enabled state matters beyond looks: OnScrollBy and DirectionUsable read a disabled bar
    // as a direction that cannot scroll.
    wnd->EnableWindow(on);
    wnd->SetWindowPos(nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (on ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void CScrollWnd::GetBarRects(CWnd* other, CRect& vertical, CRect& horizontal) const
{
    CRect client;
    GetClientRect(&client);
    auto barSize = [](ScrollBarAdapter* bar) {
        CWnd* wnd = bar ? bar->GetWnd() : nullptr;
        CRect rect;
        if (wnd && ::IsWindow(wnd->m_hWnd))
            wnd->GetWindowRect(&rect);
        return rect.Size();
    };
    const int verticalWidth = barSize(m_verticalBar).cx;
    const int horizontalHeight = barSize(m_horizontalBar).cy;
    vertical = CRect(client.right - verticalWidth, 0, client.right, client.bottom);
    horizontal = CRect(0, client.bottom - horizontalHeight, client.right, client.bottom);
    // Seen from another window the bars lie outside the view. A client area of 270 x 170 with bars
    // 30 thick puts the vertical one at x 270..300 and the horizontal one at y 170..200, before
    // both are mapped to that window. For the view itself, or null, they stay along its inner
    // edges.
    if (other && other->m_hWnd != m_hWnd) {
        vertical.OffsetRect(verticalWidth, 0);
        horizontal.OffsetRect(0, horizontalHeight);
        ::MapWindowPoints(m_hWnd, other->m_hWnd, reinterpret_cast<LPPOINT>(&vertical), 2);
        ::MapWindowPoints(m_hWnd, other->m_hWnd, reinterpret_cast<LPPOINT>(&horizontal), 2);
    }
}

void CScrollWnd::PositionBars()
{
    if (!m_hWnd)
        return;
    CWnd* parent = GetParent();
    if (!parent)
        return;
    CRect vertical;
    CRect horizontal;
    // The bars are children of the parent, so their places are needed in its coordinates.
    GetBarRects(parent, vertical, horizontal);
    auto place = [](ScrollBarAdapter* bar, const CRect& rect) {
        CWnd* wnd = bar ? bar->GetWnd() : nullptr;
        // Only moves and sizes the bar; whether it shows is left to ShowBar.
        if (wnd && ::IsWindow(wnd->m_hWnd))
            wnd->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
    };
    place(m_verticalBar, vertical);
    place(m_horizontalBar, horizontal);
}

void CScrollWnd::SetLayoutRect(LPRECT rect)
{
    // Works only with automatic layout off; otherwise OnSize sets the room itself and rect stays
    // as it was.
    if (m_autoLayout || !rect)
        return;
    m_layoutSize = CSize(rect->right - rect->left, rect->bottom - rect->top);
    CSize view;
    BOOL horizontalNeeded = FALSE;
    BOOL verticalNeeded = FALSE;
    CalcViewSize(view, horizontalNeeded, verticalNeeded);
    // The rectangle comes in as the room for view and bars together and goes out as the view's
    // part, with the same top left corner. In the example of CalcViewSize 300 x 200 comes back as
    // 270 x 170.
    rect->right = rect->left + view.cx;
    rect->bottom = rect->top + view.cy;
}

void CScrollWnd::GetOuterWindowRect(LPRECT rect) const
{
    if (!rect)
        return;
    // The reverse of SetLayoutRect: adds the thickness of the bars in use to the view's own
    // window, so 270 x 170 with two bars of 30 gives 300 x 200 again.
    GetWindowRect(rect);
    auto visibleBar = [](ScrollBarAdapter* bar) -> CWnd* {
        CWnd* wnd = bar ? bar->GetWnd() : nullptr;
        return wnd && ::IsWindow(wnd->m_hWnd) && wnd->IsWindowEnabled() && wnd->IsWindowVisible() ? wnd : nullptr;
    };
    CRect client;
    if (CWnd* wnd = visibleBar(m_verticalBar)) {
        wnd->GetClientRect(&client);
        rect->right += client.Width();
    }
    if (CWnd* wnd = visibleBar(m_horizontalBar)) {
        wnd->GetClientRect(&client);
        rect->bottom += client.Height();
    }
}

BOOL CScrollWnd::StartMsgRouter(CWnd* parent)
{
    if (!parent)
        return FALSE;
    // Scroll messages sent to the view itself need no router.
    if (parent->m_hWnd == m_hWnd)
        return TRUE;
    // A router sits on one window at a time: new bars hook it afresh.
    if (m_router->IsHooked())
        m_router->HookWindow(static_cast<HWND>(nullptr));
    // The router keeps bare window handles, so this has to run again whenever the bars are
    // replaced, as ReplaceBars does.
    m_router->SetWindows(m_hWnd, m_verticalBar ? m_verticalBar->GetWnd()->m_hWnd : nullptr,
                         m_horizontalBar ? m_horizontalBar->GetWnd()->m_hWnd : nullptr);
    return m_router->HookWindow(parent);
}

void CScrollWnd::DestroyBars()
{
    // Goes through the addresses of the members, so that the members themselves become null and a
    // second call finds nothing to delete.
    for (ScrollBarAdapter** bar : { &m_verticalBar, &m_horizontalBar }) {
        if (!*bar)
            continue;
        CWnd* wnd = (*bar)->GetWnd();
        // The bar's window may already be gone with the parent; if not, it is destroyed before the
        // adapter that serves it.
        if (wnd && ::IsWindow(wnd->m_hWnd))
            wnd->DestroyWindow();
        delete *bar;
        *bar = nullptr;
    }
}

// Takes ownership of both adapters, and either may be null. They must not be the ones the view
// already holds, since those are deleted first.
void CScrollWnd::ReplaceBars(ScrollBarAdapter* vertical, ScrollBarAdapter* horizontal)
{
    DestroyBars();
    m_verticalBar = vertical;
    m_horizontalBar = horizontal;
    for (ScrollBarAdapter* bar : { m_verticalBar, m_horizontalBar }) {
        // New bars start disabled and so do not scroll until UpdateBars finds them needed.
        if (bar && bar->GetWnd()->m_hWnd)
            bar->GetWnd()->EnableWindow(FALSE);
    }
    StartMsgRouter(GetParent());
}

void CScrollWnd::CreateScrollBars()
{
    CWnd* parent = GetParent();
    auto make = [parent](DWORD style, const RECT& rect) -> UIScrollBarAdapter* {
        auto* bar = new UIScrollBarAdapter;
        // Without a parent the adapter is left without a window, which the layout methods test
        // for.
        if (parent)
            bar->Create(style, rect, parent, 0, CSize(kDefaultBarSize, kDefaultBarSize),
                        CSize(kDefaultBarSize, kDefaultBarSize));
        return bar;
    };
    // Only the thickness counts here; PositionBars sets the length.
    UIScrollBarAdapter* vertical = make(UISBS_VERT, CRect(0, 0, kDefaultBarSize, 0));
    UIScrollBarAdapter* horizontal = make(0, CRect(0, 0, 0, kDefaultBarSize));
    ReplaceBars(vertical, horizontal);
}

void CScrollWnd::SetScrollBars(UIScrollBarAdapter* vertical, UIScrollBarAdapter* horizontal, int verticalWidth,
                               int horizontalHeight)
{
    CWnd* parent = GetParent();
    const CSize parts(verticalWidth, horizontalHeight);
    // A bar that already has a window is taken as it is; the thickness given here applies only to
    // one created now.
    if (parent && vertical && !vertical->m_hWnd)
        vertical->Create(UISBS_VERT, CRect(0, 0, verticalWidth, 0), parent, 0, parts, parts);
    if (parent && horizontal && !horizontal->m_hWnd)
        horizontal->Create(0, CRect(0, 0, 0, horizontalHeight), parent, 0, parts, parts);
    ReplaceBars(vertical, horizontal);
}

void CScrollWnd::CreateStandardBars()
{
    // These are children of the view itself, one for each direction that has a bar of its own, and
    // are made only once. Their rectangle is empty, so they cover nothing of the picture although
    // they are shown.
    auto make = [this](ScrollBarAdapter* programBar, std::unique_ptr<StdScrollBarAdapter>& standard, DWORD style) {
        if (!programBar || standard)
            return;
        standard = std::make_unique<StdScrollBarAdapter>();
        if (standard->Create(style | WS_CHILD, CRect(-1, -1, -1, -1), this, 0))
            standard->ShowWindow(SW_SHOW);
    };
    make(m_verticalBar, m_stdVerticalBar, SBS_VERT);
    make(m_horizontalBar, m_stdHorizontalBar, SBS_HORZ);
}

// ---- Scrolling ----

BOOL CScrollWnd::OnScrollBy(int dx, int dy, BOOL doScroll)
{
    const DWORD style = GetStyle();
    auto blocked = [](ScrollBarAdapter* bar, BOOL styleBit) {
        // Where the view has no bar of its own, the window's style bit decides. Where it has one,
        // a disabled bar window blocks the direction.
        if (!bar)
            return !styleBit;
        CWnd* wnd = bar->GetWnd();
        return wnd && ::IsWindow(wnd->m_hWnd) && !wnd->IsWindowEnabled();
    };
    if (blocked(m_verticalBar, (style & WS_VSCROLL) != 0))
        dy = 0;
    if (blocked(m_horizontalBar, (style & WS_HSCROLL) != 0))
        dx = 0;

    const int oldX = GetScrollPos(SCROLLWND_HORZ);
    const int oldY = GetScrollPos(SCROLLWND_VERT);
    // The step is cut at the limits: from 90 with a limit of 100, a step of 30 moves by 10, and
    // the next one by nothing.
    const int newX = Clamp(static_cast<long long>(oldX) + dx, GetScrollLimit(SCROLLWND_HORZ));
    const int newY = Clamp(static_cast<long long>(oldY) + dy, GetScrollLimit(SCROLLWND_VERT));
    if (newX == oldX && newY == oldY)
        return FALSE;
    // With doScroll off the call only tells whether such a step would move anything.
    if (!doScroll)
        return TRUE;
    if (newX != oldX)
        SetScrollPos(SCROLLWND_HORZ, newX, TRUE);
    if (newY != oldY)
        SetScrollPos(SCROLLWND_VERT, newY, TRUE);
    // The view hears of the scroll once it is at its new position, as after
    // ScrollToDevicePosition: one that draws its picture there draws the new one.
    if (m_scrollNotify)
        OnScrolled(newX, newY, newX - oldX, newY - oldY);
    // The signs are turned round, because the picture moves against the position.
    MovePicture(oldX - newX, oldY - newY);
    return TRUE;
}

BOOL CScrollWnd::OnScroll(UINT code, int position, BOOL doScroll)
{
    // Finds the position one axis should go to. An action not listed, such as the end of a scroll
    // or the filler 0xFF, leaves that axis where it is.
    auto target = [position](UINT action, long long current, int line, int page) -> long long {
        switch (action) {
        case SB_LINEUP:
            return current - line;
        case SB_LINEDOWN:
            return current + line;
        case SB_PAGEUP:
            return current - page;
        case SB_PAGEDOWN:
            return current + page;
        case SB_THUMBTRACK:
            return position;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            // Stands for the far end; OnScrollBy cuts it down to the limit.
            return INT_MAX;
        default:
            return current;
        }
    };
    const int x = GetScrollPos(SCROLLWND_HORZ);
    const int y = GetScrollPos(SCROLLWND_VERT);
    // The low byte of the code is the horizontal action and the high byte the vertical one, so one
    // call can serve both axes.
    const long long newX = target(LOBYTE(code), x, m_lineDev.cx, m_pageDev.cx);
    const long long newY = target(HIBYTE(code), y, m_lineDev.cy, m_pageDev.cy);
    auto delta = [](long long to, int from) {
        // The difference is worked out in long long and fitted into the int that OnScrollBy takes.
        return static_cast<int>(std::clamp<long long>(to - from, INT_MIN, INT_MAX));
    };
    const BOOL result = OnScrollBy(delta(newX, x), delta(newY, y), doScroll);
    // Paints at once, so that the picture keeps up with a dragged thumb instead of waiting for the
    // queue to empty.
    if (result && doScroll)
        UpdateWindow();
    return result;
}

void CScrollWnd::HandleScrollMessage(BOOL vertical, UINT code, UINT position, CScrollBar* bar)
{
    // A class-library scroll bar that handles its own notification keeps it.
    if (bar && CWnd::FromHandlePermanent(bar->m_hWnd) && ReflectLastMsg(bar->m_hWnd))
        return;
    UINT action = 0;
    int decoded = 0;
    DecodeScrollWParam(MAKEWPARAM(code, position), &action, &decoded);
    // The unused axis gets 0xFF and not 0, because 0 is SB_LINEUP and would scroll that axis by a
    // line.
    const UINT scrollCode = vertical ? MAKEWORD(0xFF, action) : MAKEWORD(action, 0xFF);
    OnScroll(scrollCode, decoded, TRUE);
    // Brings the keyboard focus to the view at the end of a scroll, so that the keys scroll it
    // next.
    if (action == SB_ENDSCROLL)
        SetFocus();
}

void CScrollWnd::OnHScroll(UINT code, UINT position, CScrollBar* bar) { HandleScrollMessage(FALSE, code, position, bar); }

void CScrollWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar) { HandleScrollMessage(TRUE, code, position, bar); }

void CScrollWnd::OnKeyDown(UINT key, UINT, UINT)
{
    if (!KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL)) {
        UINT message = 0;
        UINT code = 0;
        switch (key) {
        case VK_PRIOR:
            message = WM_VSCROLL, code = SB_PAGEUP;
            break;
        case VK_NEXT:
            message = WM_VSCROLL, code = SB_PAGEDOWN;
            break;
        case VK_UP:
            message = WM_VSCROLL, code = SB_LINEUP;
            break;
        case VK_DOWN:
            message = WM_VSCROLL, code = SB_LINEDOWN;
            break;
        case VK_LEFT:
            message = WM_HSCROLL, code = SB_LINELEFT;
            break;
        case VK_RIGHT:
            message = WM_HSCROLL, code = SB_LINERIGHT;
            break;
        default:
            break;
        }
        // Sent to the view as a scroll message, so keys take the same way as the bars, including
        // any handler of a derived class. A message of 0 means that the key does not scroll.
        if (message)
            SendMessage(message, MAKEWPARAM(code, 0), 0);
    }
    Default();
}

// A direction with a bar counts only if the bar's window exists and is enabled; without a bar the
// style bit decides.
BOOL CScrollWnd::DirectionUsable(int bar) const
{
    ScrollBarAdapter* adapter = Bar(bar);
    if (!adapter)
        return (GetStyle() & (bar == SCROLLWND_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    CWnd* wnd = adapter->GetWnd();
    return wnd && ::IsWindow(wnd->m_hWnd) && wnd->IsWindowEnabled();
}

BOOL CScrollWnd::OnMouseWheel(UINT flags, short delta, CPoint)
{
    if (flags & (MK_SHIFT | MK_CONTROL))
        return FALSE;
    // The wheel scrolls vertically when it can, and horizontally only where the vertical direction
    // is not usable.
    const BOOL vertical = DirectionUsable(SCROLLWND_VERT);
    if (!vertical && !DirectionUsable(SCROLLWND_HORZ))
        return FALSE;
    const UINT lines = GetWheelScrollLines();
    const int page = vertical ? m_pageDev.cy : m_pageDev.cx;
    const int line = vertical ? m_lineDev.cy : m_lineDev.cx;
    int amount = 0;
    if (lines == kWheelPageScroll) {
        amount = delta > 0 ? -page : page;
    } else {
        // A positive delta turns the wheel away from the user and scrolls back. With 3 lines of 20
        // pixels, a delta of 120 gives -60 and one of -120 gives 60. MulDiv rounds to whole lines.
        amount = ::MulDiv(-delta, static_cast<int>(lines), WHEEL_DELTA) * line;
        // Towards the user the step never passes one page.
        amount = std::min(amount, page);
    }
    const BOOL scrolled = vertical ? OnScrollBy(0, amount, TRUE) : OnScrollBy(amount, 0, TRUE);
    if (scrolled)
        UpdateWindow();
    return scrolled;
}

// ---- Painting ----

void CScrollWnd::OnPrepareDC(CDC* dc, void*)
{
    // On a raster printer the origin stays at 0,0, so the scroll position on screen does not shift
    // the printed page.
    if (dc->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
        dc->SetViewportOrg(0, 0);
        return;
    }
    const CPoint position = GetDeviceScrollPosition();
    // At position 50 the origin lies at -50, so what is drawn at y 50 appears at the top edge. A
    // drawing method can therefore use picture coordinates throughout.
    dc->SetViewportOrg(-position.x, -position.y);
}

void CScrollWnd::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    CRect content = client;
    // The DC's origin is already shifted, so the visible part has to be given in picture
    // coordinates.
    content.OffsetRect(GetDeviceScrollPosition());
    dc->FillSolidRect(&content, RGB(255, 255, 255));
    CRect frame = client;
    for (int i = 0; i < 6; ++i) {
        dc->Rectangle(&frame);
        frame.DeflateRect(50, 50);
    }
}

void CScrollWnd::OnPaint()
{
    CPaintDC dc(this);
    // Has to come before OnDraw, which counts on the shifted origin.
    OnPrepareDC(&dc, nullptr);
    OnDraw(&dc);
}

// ---- Life cycle ----

int CScrollWnd::OnCreate(LPCREATESTRUCT cs)
{
    // The default handling runs first, and its refusal ends the creation before any bar is made.
    if (Default() == -1)
        return -1;
    CreateScrollBars();
    CreateStandardBars();
    // Until a resize or a container says otherwise, the creation size is the room for view and
    // bars.
    m_layoutSize = CSize(cs->cx, cs->cy);
    return 0;
}

void CScrollWnd::OnDestroy()
{
    // These bars are the view's children, so they are taken down while its window still exists.
    // The program's own bars stay until the destructor or a replacement.
    for (auto* standard : { &m_stdVerticalBar, &m_stdHorizontalBar }) {
        if (*standard && ::IsWindow((*standard)->m_hWnd))
            (*standard)->DestroyWindow();
        standard->reset();
    }
    // The parent can outlive the view; a router left on it would keep the handle of a destroyed
    // window.
    if (m_router->IsHooked())
        m_router->HookWindow(static_cast<HWND>(nullptr));
    Default();
}

void CScrollWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    if (!m_resizingItself) {
        // With automatic layout off, the room comes from SetLayoutRect and this size is only the
        // view's share of it.
        if (m_autoLayout)
            m_layoutSize = CSize(cx, cy);
        if (IsWindowEnabled())
            UpdateBars();
        PositionBars();
    }
    // A view that had no area before has nothing on screen worth keeping, so all of it is drawn.
    if (m_lastClientSize.cx == 0 || m_lastClientSize.cy == 0)
        Invalidate(FALSE);
    m_lastClientSize = CSize(cx, cy);
}

void CScrollWnd::OnMove(int, int)
{
    Default();
    // The bars are the view's siblings and do not move along with it by themselves.
    PositionBars();
}

void CScrollWnd::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show) {
        // Which bars appear depends on the sizes, so they are worked out afresh instead of simply
        // being shown.
        UpdateBars();
        return;
    }
    // Hiding the view does not hide its siblings, so the bars are hidden one by one.
    for (ScrollBarAdapter* bar : { m_verticalBar, m_horizontalBar }) {
        CWnd* wnd = bar ? bar->GetWnd() : nullptr;
        if (wnd && ::IsWindow(wnd->m_hWnd))
            wnd->ShowWindow(SW_HIDE);
    }
}

void CScrollWnd::OnLButtonDown(UINT, CPoint)
{
    // A click takes the focus, without which the view would get no key messages to scroll by.
    SetFocus();
    Default();
}
