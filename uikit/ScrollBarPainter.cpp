/*
 * Paints a control's built-in scroll bars over the system's while the system goes on doing the
 * scrolling. WindowProc sorts the messages: some run the default processing and then repaint the
 * bars, others run it with the bars cut out of the window region, so that the control cannot draw
 * over them. GetBarRect gives screen coordinates, on which arrows, thumb, regions and hit tests
 * rest. m_pressedPart carries a press from the button message to the painting. During the system's
 * modal scroll loop a message hook, which finds its painter through the file's globals, does the
 * clipping and repainting.
 */
#include "uikit/ScrollBarPainter.h"

#include "comctl.h"
#include "uikit/ScrollBarParent.h"
#include "uikit/UIFramePainter.h"

#include <algorithm>
#include <cstring>

namespace {

// The colours of every painted bar.
const UIFramePainter& BarPainter()
{
    // Built at the first paint and shared by the painters from then on.
    static const UIFramePainter painter(0);
    return painter;
}

// In pixels; keeps the thumb visible when the range is very long.
constexpr int kMinThumbLength = 7;
// Asks the control's class for a repaint of its bars (tree views).
constexpr UINT kTreeRepaintMessage = 0x2100;
constexpr UINT kListBoxRepaintMessage = 0x1AE;

// The painter whose control runs the system's modal scroll loop; one at a time.
ScrollBarPainter* g_loopPainter = nullptr;
// Hook of the innermost loop. OnSysCommand saves this group of globals and puts it back, so that
// loops can nest.
HHOOK g_loopHook = nullptr;
// Set while the hook itself takes pending mouse moves off the queue.
bool g_loopRemoving = false;
// Clip requests the hook opened and has not closed yet.
int g_loopOpenClips = 0;

// Names are matched exactly; a control class registered under another name counts as Other and
// gets plain default processing in ClassHandler.
ScrollBarPainter::ControlKind KindOf(HWND control)
{
    char name[65] = {};
    ::GetClassName(control, name, 64);
    if (std::strcmp(name, "SysTreeView32") == 0)
        return ScrollBarPainter::ControlKind::TreeView;
    if (std::strcmp(name, "SysListView32") == 0)
        return ScrollBarPainter::ControlKind::ListView;
    if (std::strcmp(name, "ListBox") == 0 || std::strcmp(name, "ComboLBox") == 0)
        return ScrollBarPainter::ControlKind::ListBox;
    if (std::strcmp(name, "Edit") == 0)
        return ScrollBarPainter::ControlKind::Edit;
    return ScrollBarPainter::ControlKind::Other;
}

} // namespace

IMPLEMENT_DYNAMIC(ScrollBarPainter, CSubclassWnd)

ScrollBarPainter::ScrollBarPainter() : m_parentHook(std::make_unique<ScrollBarParent>()) { }

ScrollBarPainter::~ScrollBarPainter()
{
    // The loop hook reaches its painter through this pointer and skips its work when it is null.
    if (g_loopPainter == this)
        g_loopPainter = nullptr;
    m_parentHook->Hook(nullptr, nullptr);
}

// A null control detaches both hooks. For a real one, the kind is settled before subclassing
// starts, because ClassHandler chooses by it from the first message on. Tree and list views also
// get the parent hook.
BOOL ScrollBarPainter::HookWindow(CWnd* control)
{
    if (!control) {
        m_parentHook->Hook(nullptr, nullptr);
        return CSubclassWnd::HookWindow(static_cast<HWND>(nullptr));
    }
    m_kind = KindOf(control->m_hWnd);
    if (m_kind == ControlKind::TreeView || m_kind == ControlKind::ListView)
        m_parentHook->Hook(control, this);
    return CSubclassWnd::HookWindow(control);
}

// ---- Geometry ----

CRect ScrollBarPainter::GetBarRect(BOOL vertical) const
{
    const HWND wnd = GetHookedHwnd();
    if (!wnd || !::IsWindow(wnd))
        return CRect();
    const DWORD style = static_cast<DWORD>(::GetWindowLong(wnd, GWL_STYLE));
    // The client area already leaves the bars out, so each bar lies just outside its edge. A
    // client area from (100,100) to (300,250) on screen with a bar width of 17 gives a vertical
    // bar from (300,100) to (317,250).
    CRect client;
    ::GetClientRect(wnd, &client);
    ::MapWindowPoints(wnd, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
    if (vertical) {
        if (!(style & WS_VSCROLL))
            return CRect();
        const int width = ::GetSystemMetrics(SM_CXVSCROLL);
        if (::GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR)
            return CRect(client.left - width, client.top, client.left, client.bottom);
        return CRect(client.right, client.top, client.right + width, client.bottom);
    }
    if (!(style & WS_HSCROLL))
        return CRect();
    return CRect(client.left, client.bottom, client.right, client.bottom + ::GetSystemMetrics(SM_CYHSCROLL));
}

// Each arrow is a square whose side is the bar's thickness; `first` means the top or left end. The
// answer is in screen coordinates, and empty when the bar is not shown.
CRect ScrollBarPainter::ArrowRect(BOOL vertical, BOOL first) const
{
    const CRect bar = GetBarRect(vertical);
    if (bar.IsRectEmpty())
        return CRect();
    if (vertical) {
        const int size = bar.Width();
        return first ? CRect(bar.left, bar.top, bar.right, bar.top + size)
                     : CRect(bar.left, bar.bottom - size, bar.right, bar.bottom);
    }
    const int size = bar.Height();
    return first ? CRect(bar.left, bar.top, bar.left + size, bar.bottom)
                 : CRect(bar.right - size, bar.top, bar.right, bar.bottom);
}

// Sizes and places the thumb on the track between the two arrows, in screen coordinates. An empty
// answer means that there is no thumb to draw or hit.
CRect ScrollBarPainter::GetThumbRect(BOOL vertical) const
{
    const CRect bar = GetBarRect(vertical);
    if (bar.IsRectEmpty())
        return CRect();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    if (!::GetScrollInfo(GetHookedHwnd(), vertical ? SB_VERT : SB_HORZ, &info))
        return CRect();
    // The products below need 64 bits: 1000 pixels times position 3,000,000 no longer fits in 32.
    const long long nMax = info.nMax;
    const long long nPage = info.nPage;
    // When everything fits on one page there is no thumb. Past this test nMax and nMax - nPage + 1
    // are both at least 1, so neither division below meets a zero.
    if (nMax < nPage || nMax == 0)
        return CRect();
    const int thickness = vertical ? bar.Width() : bar.Height();
    const long long length = (vertical ? bar.Height() : bar.Width()) - 2LL * thickness;
    // A bar 234 long and 17 thick has a track of 200. With nMax 99 and nPage 10 the thumb is 9 *
    // 200 / 99 = 18 long.
    const long long thumb = std::max<long long>((nPage - 1) * length / nMax, kMinThumbLength);
    // At position 45 that thumb starts at 17 + 182 * 45 / 90 = 108. At the last position, 90, it
    // starts at 199 and ends at 217, exactly where the second arrow begins.
    const long long start = thickness + (length - thumb) * info.nPos / (nMax - nPage + 1);
    if (vertical)
        return CRect(bar.left, bar.top + static_cast<int>(start), bar.right, bar.top + static_cast<int>(start + thumb));
    return CRect(bar.left + static_cast<int>(start), bar.top, bar.left + static_cast<int>(start + thumb), bar.bottom);
}

// Joins the visible bars into one region, which is empty when there are none. The caller owns the
// result and must delete it or hand it over.
HRGN ScrollBarPainter::CreateBarRegion(BOOL windowCoordinates) const
{
    const CRect vertical = GetBarRect(TRUE);
    const CRect horizontal = GetBarRect(FALSE);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    for (const CRect& bar : { vertical, horizontal }) {
        if (bar.IsRectEmpty())
            continue;
        HRGN part = ::CreateRectRgnIndirect(&bar);
        ::CombineRgn(region, region, part, RGN_OR);
        ::DeleteObject(part);
    }
    // Neither bar covers the square where they meet, so it is added when both are shown.
    if (!vertical.IsRectEmpty() && !horizontal.IsRectEmpty()) {
        HRGN corner = ::CreateRectRgn(vertical.left, horizontal.top, vertical.right, horizontal.bottom);
        ::CombineRgn(region, region, corner, RGN_OR);
        ::DeleteObject(corner);
    }
    // A window region counts from the window's own top-left corner, while the update region of
    // WM_NCPAINT is in screen coordinates; the callers need one each.
    if (windowCoordinates) {
        CRect window;
        ::GetWindowRect(GetHookedHwnd(), &window);
        ::OffsetRgn(region, -window.left, -window.top);
    }
    return region;
}

// Takes a screen point and the hit-test code of a non-client mouse message. A press on the track
// beside the thumb gives SBP_NONE, so nothing is drawn pressed for it.
int ScrollBarPainter::PartAt(CPoint screen, LRESULT hit) const
{
    if (hit != HTVSCROLL && hit != HTHSCROLL)
        return SBP_NONE;
    const BOOL vertical = hit == HTVSCROLL;
    if (GetThumbRect(vertical).PtInRect(screen))
        return vertical ? SBP_VTHUMB : SBP_HTHUMB;
    if (ArrowRect(vertical, TRUE).PtInRect(screen))
        return vertical ? SBP_UP : SBP_LEFT;
    if (ArrowRect(vertical, FALSE).PtInRect(screen))
        return vertical ? SBP_DOWN : SBP_RIGHT;
    return SBP_NONE;
}

// ---- Painting ----

void ScrollBarPainter::PaintBar(BOOL vertical)
{
    const HWND wnd = GetHookedHwnd();
    CRect bar = GetBarRect(vertical);
    // The arrow and thumb rectangles come in screen coordinates; subtracting this corner turns
    // them into bitmap coordinates.
    const CRect barOnScreen = bar;
    if (!wnd || !ScreenToWindow(&bar) || bar.IsRectEmpty())
        return;
    HDC windowDC = ::GetWindowDC(wnd);
    if (!windowDC)
        return;
    CDC* target = CDC::FromHandle(windowDC);
    CDC memory;
    CBitmap bitmap;
    // The bar is put together off screen and copied in one step, so no half-drawn state shows. If
    // the bitmap cannot be made, nothing is painted.
    if (memory.CreateCompatibleDC(target) && bitmap.CreateCompatibleBitmap(target, bar.Width(), bar.Height())) {
        CBitmap* previous = memory.SelectObject(&bitmap);
        const UIFramePainter& painter = BarPainter();
        const CRect local(0, 0, bar.Width(), bar.Height());
        painter.FillBackground(&memory, local, FALSE);
        auto arrow = [&](BOOL first, int part, int direction) {
            CRect rect = ArrowRect(vertical, first);
            rect.OffsetRect(-barOnScreen.left, -barOnScreen.top);
            const BOOL pressed = m_pressedPart == part;
            painter.DrawButton(&memory, rect, FALSE, pressed, FALSE);
            painter.DrawArrow(&memory, rect, direction, pressed);
        };
        arrow(TRUE, vertical ? SBP_UP : SBP_LEFT, vertical ? 1 : 4);
        arrow(FALSE, vertical ? SBP_DOWN : SBP_RIGHT, vertical ? 2 : 8);
        CRect thumb = GetThumbRect(vertical);
        if (!thumb.IsRectEmpty()) {
            thumb.OffsetRect(-barOnScreen.left, -barOnScreen.top);
            painter.DrawButton(&memory, thumb, FALSE, m_pressedPart == (vertical ? SBP_VTHUMB : SBP_HTHUMB), FALSE);
        }
        target->BitBlt(bar.left, bar.top, bar.Width(), bar.Height(), &memory, 0, 0, SRCCOPY);
        // The bitmap is destroyed before the memory DC, being declared after it, so it must be out
        // of the DC by then.
        memory.SelectObject(previous);
    }
    ::ReleaseDC(wnd, windowDC);
}

void ScrollBarPainter::PaintCorner()
{
    const HWND wnd = GetHookedHwnd();
    const CRect vertical = GetBarRect(TRUE);
    const CRect horizontal = GetBarRect(FALSE);
    // Takes its columns from the vertical bar and its rows from the horizontal one. Both must be
    // visible, since a missing bar has an all-zero rectangle; RedrawBars calls this just when it
    // has painted both.
    CRect corner(vertical.left, horizontal.top, vertical.right, horizontal.bottom);
    if (!ScreenToWindow(&corner) || corner.IsRectEmpty())
        return;
    HDC windowDC = ::GetWindowDC(wnd);
    if (!windowDC)
        return;
    BarPainter().FillBackground(CDC::FromHandle(windowDC), corner, FALSE);
    ::ReleaseDC(wnd, windowDC);
}

void ScrollBarPainter::RedrawBars(BOOL honourPressed)
{
    const HWND wnd = GetHookedHwnd();
    if (!wnd || !::IsWindow(wnd))
        return;
    const DWORD style = static_cast<DWORD>(::GetWindowLong(wnd, GWL_STYLE));
    // While one bar is held the other stays as it is.
    const bool verticalHeld = honourPressed && m_pressedPart && (m_pressedPart & 1);
    // Bit 1 of a part code marks the vertical bar and bit 2 the horizontal one.
    const bool horizontalHeld = honourPressed && m_pressedPart && (m_pressedPart & 2);
    const bool paintVertical = (style & WS_VSCROLL) && !horizontalHeld;
    const bool paintHorizontal = (style & WS_HSCROLL) && !verticalHeld;
    if (paintVertical)
        PaintBar(TRUE);
    if (paintHorizontal)
        PaintBar(FALSE);
    // The corner is left out while one bar is held, because the other is not painted then.
    if (paintVertical && paintHorizontal)
        PaintCorner();
}

// ---- Clipping ----

int ScrollBarPainter::ClipBars(HWND wnd, BOOL on)
{
    // Requests nest: the first one sets the region, later ones just count, and the last release
    // takes the region away. A request answered with more than 0 needs one matching release.
    if (on) {
        if (m_clipDepth > 0)
            return ++m_clipDepth;
        const DWORD style = static_cast<DWORD>(::GetWindowLong(wnd, GWL_STYLE));
        // Without bars the depth stays 0, and the release that follows finds nothing to undo.
        if (!(style & (WS_VSCROLL | WS_HSCROLL)))
            return 0;
        CRect window;
        ::GetWindowRect(wnd, &window);
        // Starts as the whole window, counted from its own corner, and then loses the bars. The
        // region is set without a redraw, so the change itself causes no repaint.
        HRGN visible = ::CreateRectRgn(0, 0, window.Width(), window.Height());
        HRGN bars = CreateBarRegion(TRUE);
        ::CombineRgn(visible, visible, bars, RGN_DIFF);
        ::DeleteObject(bars);
        // The window system takes the region over.
        ::SetWindowRgn(wnd, visible, FALSE);
        m_savedRegion = visible;
        return m_clipDepth = 1;
    }
    if (m_clipDepth == 0)
        return 0;
    if (--m_clipDepth == 0) {
        ::SetWindowRgn(wnd, nullptr, FALSE);
        m_savedRegion = nullptr;
    }
    return m_clipDepth;
}

// For messages during which the control may draw its bars directly. While they are outside the
// window region such drawing does not reach the screen, and the bars painted earlier stay as they
// are.
LRESULT ScrollBarPainter::DefaultClipped()
{
    const HWND wnd = GetHookedHwnd();
    ClipBars(wnd, TRUE);
    const LRESULT result = Default();
    ClipBars(wnd, FALSE);
    return result;
}

// The control goes first, so whatever it drew in the bars is painted over afterwards.
LRESULT ScrollBarPainter::DefaultThenRedraw()
{
    const LRESULT result = Default();
    RedrawBars(FALSE);
    return result;
}

// ---- Messages ----

LRESULT ScrollBarPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCPAINT:
        return OnNcPaint(wParam);
    case WM_SIZE:
        return OnSize();
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
        // These can change the position or the look of a bar without a scroll message from the
        // mouse.
        return DefaultThenRedraw();
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        // Must be set before the default processing, which enters the modal scroll loop from here;
        // the loop's hook and painting read it. The point is already in screen coordinates.
        m_pressedPart = PartAt(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), static_cast<LRESULT>(wParam));
        return Default();
    case WM_NCLBUTTONUP: {
        // Cleared first, so that the repaint below shows the part released.
        m_pressedPart = SBP_NONE;
        const LRESULT result = Default();
        if (wParam == HTHSCROLL || wParam == HTVSCROLL)
            PaintBar(wParam == HTVSCROLL);
        return result;
    }
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        return OnScroll(message, wParam);
    case WM_DESTROY:
        ClipBars(GetHookedHwnd(), FALSE);
        m_parentHook->Hook(nullptr, nullptr);
        return ClassHandler(message, wParam, lParam);
    default:
        return ClassHandler(message, wParam, lParam);
    }
}

// Adds the messages on which a particular control class touches its bars. A message not picked
// here gets the default processing alone.
LRESULT ScrollBarPainter::ClassHandler(UINT message, WPARAM wParam, LPARAM)
{
    switch (m_kind) {
    case ControlKind::TreeView:
        if (message == kTreeRepaintMessage)
            return DefaultThenRedraw();
        break;
    case ControlKind::ListView:
        if (message == LVM_INSERTITEMA)
            return DefaultClipped();
        break;
    case ControlKind::ListBox:
        // Dragging with the left button held can scroll the list, so those moves count as well.
        if (message == WM_PAINT || message == WM_CTLCOLORLISTBOX || message == kListBoxRepaintMessage
            || message == WM_PRINT || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON)))
            return DefaultThenRedraw();
        break;
    case ControlKind::Edit:
        // Typing can scroll the text, so the bars are cut out while the character is handled.
        if (message == WM_CHAR)
            return DefaultClipped();
        if (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON))
            return DefaultThenRedraw();
        break;
    case ControlKind::Other:
        break;
    }
    return Default();
}

LRESULT ScrollBarPainter::OnNcPaint(WPARAM wParam)
{
    const HWND wnd = GetHookedHwnd();
    CRect window;
    ::GetWindowRect(wnd, &window);
    HRGN update = ::CreateRectRgnIndirect(&window);
    // A wParam of 1 stands for the whole window, which `update` already covers. Otherwise it is a
    // region handle, copied here so that the caller's region is not changed.
    if (wParam != 1)
        ::CombineRgn(update, reinterpret_cast<HRGN>(wParam), nullptr, RGN_COPY);
    HRGN bars = CreateBarRegion(FALSE);
    ::CombineRgn(update, update, bars, RGN_DIFF);
    ::DeleteObject(bars);
    // The control draws its frame but not its bars: the older hooks and the
    // window procedure get the region without them.
    MSG* current = AfxGetCurrentMessage();
    // Default works from the current message record, so the smaller region is passed by changing
    // the record. The old value goes back before the region is deleted, so no dead handle stays
    // behind.
    const WPARAM saved = current->wParam;
    current->wParam = reinterpret_cast<WPARAM>(update);
    const LRESULT result = Default();
    current->wParam = saved;
    ::DeleteObject(update);
    RedrawBars(FALSE);
    return result;
}

LRESULT ScrollBarPainter::OnSize()
{
    const HWND wnd = GetHookedHwnd();
    // Measured before the default processing, because the control may show or hide a bar while it
    // adapts to the new size.
    const CRect before[2] = { GetBarRect(TRUE), GetBarRect(FALSE) };
    const LRESULT result = DefaultClipped();
    RedrawBars(FALSE);
    const CRect after[2] = { GetBarRect(TRUE), GetBarRect(FALSE) };
    for (int i = 0; i < 2; ++i) {
        // Just a bar that was there before and is gone now leaves a strip to repaint.
        if (before[i].IsRectEmpty() || !after[i].IsRectEmpty())
            continue;
        // The control's client area now covers the bar's old place.
        CRect old = before[i];
        ::MapWindowPoints(nullptr, wnd, reinterpret_cast<LPPOINT>(&old), 2);
        ::InvalidateRect(wnd, &old, TRUE);
    }
    return result;
}

LRESULT ScrollBarPainter::OnScroll(UINT message, WPARAM wParam)
{
    const HWND wnd = GetHookedHwnd();
    const BOOL vertical = message == WM_VSCROLL;
    const UINT code = LOWORD(wParam);
    bool moves = true;
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // Finds out whether the step can move anything. With nMax 99 and nPage 10 the last position is
    // 90, so a line down at 90 does not. Thumb codes, and a bar whose values cannot be read, count
    // as moving.
    if (::GetScrollInfo(wnd, vertical ? SB_VERT : SB_HORZ, &info)) {
        if (code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM)
            moves = info.nPos != info.nMax - static_cast<int>(info.nPage) + 1;
        else if (code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP)
            moves = info.nPos != info.nMin;
    }
    if (!moves) {
        const LRESULT result = Default();
        // The default processing ran unclipped and may have drawn its own bar, so this one is
        // painted on top.
        PaintBar(vertical);
        return result;
    }
    // Must come before the clipping starts: this painting goes through the window region too and
    // would be cut off with the rest.
    PaintBar(vertical);
    return DefaultClipped();
}

LRESULT ScrollBarPainter::OnSysCommand(WPARAM wParam)
{
    // A press on a bar arrives as the scroll command plus the hit-test code of that bar. Other
    // commands run no scroll loop and just need the bars repainted.
    if (wParam != SC_HSCROLL + HTHSCROLL && wParam != SC_VSCROLL + HTVSCROLL) {
        const LRESULT result = Default();
        m_pressedPart = SBP_NONE;
        RedrawBars(FALSE);
        return result;
    }
    // The system's modal scroll loop runs inside the default processing.
    ScrollBarPainter* outerPainter = g_loopPainter;
    HHOOK outerHook = g_loopHook;
    const int outerOpen = g_loopOpenClips;
    g_loopPainter = this;
    // Each loop counts its own clips from 0, so the clean-up below does not release those of an
    // outer loop.
    g_loopOpenClips = 0;
    // Watches this thread's queue, because the loop fetches its messages there without passing
    // them through WindowProc. If the hook cannot be set, the loop still runs and the bars are
    // repainted when it ends.
    g_loopHook = ::SetWindowsHookEx(WH_GETMESSAGE, &ScrollBarPainter::ScrollLoopHook, nullptr, ::GetCurrentThreadId());
    // Comes back when the loop is over.
    const LRESULT result = Default();
    if (g_loopHook)
        ::UnhookWindowsHookEx(g_loopHook);
    // A move whose repaint request was still queued when the loop ended
    // would leave the bars clipped out for good.
    while (g_loopOpenClips > 0) {
        ClipBars(GetHookedHwnd(), FALSE);
        --g_loopOpenClips;
    }
    g_loopPainter = outerPainter;
    g_loopHook = outerHook;
    g_loopOpenClips = outerOpen;
    m_pressedPart = SBP_NONE;
    RedrawBars(FALSE);
    return result;
}

// Works in pairs during a thumb drag: a mouse move cuts the bars out before the loop scrolls, and
// the WM_USER posted with it comes later, lifts the clipping and repaints. For other parts there
// is no clipping, just the repaint.
LRESULT CALLBACK ScrollBarPainter::ScrollLoopHook(int code, WPARAM wParam, LPARAM lParam)
{
    ScrollBarPainter* painter = g_loopPainter;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (code >= 0 && painter && msg && msg->hwnd == painter->GetHookedHwnd()) {
        const HWND control = msg->hwnd;
        const bool thumb = (painter->m_pressedPart & 0x1000) != 0;
        if (msg->message == WM_MOUSEMOVE && !g_loopRemoving) {
            // Counted just when clipping took effect, so that each release below matches one
            // request.
            if (thumb && painter->ClipBars(control, TRUE) > 0)
                ++g_loopOpenClips;
            ::PostMessage(control, WM_USER, 0, 0);
        } else if (msg->message == WM_USER) {
            if (thumb) {
                if (g_loopOpenClips > 0) {
                    painter->ClipBars(control, FALSE);
                    --g_loopOpenClips;
                }
                painter->RedrawBars(TRUE);
                MSG pending;
                // PeekMessage runs this hook again for every move it takes. Without the flag each
                // of them would open another clip and post another repaint.
                g_loopRemoving = true;
                // Drops the moves that piled up meanwhile, so the drag does not work through old
                // cursor positions.
                while (::PeekMessage(&pending, control, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
                }
                g_loopRemoving = false;
            } else {
                painter->RedrawBars(TRUE);
            }
        }
    }
    // The message is passed on in every case; the hook watches and never swallows.
    return ::CallNextHookEx(g_loopHook, code, wParam, lParam);
}
