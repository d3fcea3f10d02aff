/*
 * Turns a drag point into signed distances beyond the edge margin and those into line-scroll
 * messages. In the base, OnDragPoint leads through the virtual Scroll straight to a step. In the
 * timed class Scroll only starts or ends the timer, and OnTick does the stepping from the current
 * cursor position. A map from window to scroller links the static timer procedure to its object,
 * so Start and Stop must bracket each drag.
 */
#include "uikit/DragAutoScroller.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

constexpr int kEdgeMargin = 15;
constexpr UINT kFirstTickMs = 60;

// The scroller whose timer runs on each window; user-interface thread only.
std::map<HWND, TimedDragAutoScroller*>& RunningScrollers()
{
    static std::map<HWND, TimedDragAutoScroller*> scrollers;
    return scrollers;
}

} // namespace

CSize DragAutoScroller::Direction(HWND wnd, CPoint point)
{
    CRect margin;
    ::GetClientRect(wnd, &margin);
    margin.DeflateRect(kEdgeMargin, kEdgeMargin);
    CSize direction;
    // In a client area 200 pixels wide the margins lie at 15 and 185: x = 5 gives 10, x = 195
    // gives -10, and anything between gives 0.
    if (point.x < margin.left)
        direction.cx = margin.left - point.x;
    else if (point.x > margin.right)
        direction.cx = margin.right - point.x;
    if (point.y < margin.top)
        direction.cy = margin.top - point.y;
    else if (point.y > margin.bottom)
        direction.cy = margin.bottom - point.y;
    return direction;
}

void DragAutoScroller::SendLineSteps(HWND wnd, int dx, int dy)
{
    // Only the sign counts here: each call moves at most one line per axis, however large the
    // distance. Speed comes from how often it is called.
    if (dx > 0)
        ::SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
    else if (dx < 0)
        ::SendMessage(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
    if (dy > 0)
        ::SendMessage(wnd, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    else if (dy < 0)
        ::SendMessage(wnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
}

void DragAutoScroller::Start(CWnd* wnd) { m_wnd = AfxGetSafeHwnd(wnd); }

void DragAutoScroller::Stop() { m_wnd = nullptr; }

void DragAutoScroller::OnDragPoint(CPoint point)
{
    if (!m_wnd)
        return;
    const CSize direction = Direction(m_wnd, point);
    Scroll(direction.cx, direction.cy);
}

void DragAutoScroller::Scroll(int dx, int dy)
{
    if (m_wnd && (dx || dy))
        SendLineSteps(m_wnd, dx, dy);
}

// Stop removes the map entry, so the timer procedure cannot reach a deleted scroller.
TimedDragAutoScroller::~TimedDragAutoScroller() { Stop(); }

void TimedDragAutoScroller::Start(CWnd* wnd)
{
    // A second Start is ignored until Stop; changing the window needs a Stop first.
    if (m_wnd)
        return;
    m_timerRunning = FALSE;
    m_wnd = AfxGetSafeHwnd(wnd);
}

void TimedDragAutoScroller::Stop()
{
    if (!m_wnd)
        return;
    ::KillTimer(m_wnd, DRAG_AUTOSCROLL_TIMER);
    // Needs m_wnd as the key, which is why the handle is cleared last.
    RunningScrollers().erase(m_wnd);
    m_timerRunning = FALSE;
    m_wnd = nullptr;
}

void TimedDragAutoScroller::Scroll(int dx, int dy)
{
    if (!m_wnd)
        return;
    // While the flag is set, further edge points change nothing, as OnTick reads the cursor
    // itself. A point within the margins clears the flag, so the next edge point can start the
    // timer again.
    if (m_timerRunning) {
        if (dx == 0 && dy == 0) {
            ::KillTimer(m_wnd, DRAG_AUTOSCROLL_TIMER);
            RunningScrollers().erase(m_wnd);
            m_timerRunning = FALSE;
        }
        return;
    }
    if (dx == 0 && dy == 0)
        return;
    // Entered before the timer is set, so that a tick finds its scroller. The timer id is fixed,
    // so a window has one running scroller at a time.
    RunningScrollers()[m_wnd] = this;
    ::SetTimer(m_wnd, DRAG_AUTOSCROLL_TIMER, kFirstTickMs, &TimedDragAutoScroller::TimerProc);
    m_timerRunning = TRUE;
}

void CALLBACK TimedDragAutoScroller::TimerProc(HWND wnd, UINT, UINT_PTR id, DWORD)
{
    if (id != DRAG_AUTOSCROLL_TIMER)
        return;
    auto found = RunningScrollers().find(wnd);
    // A timer without a registered scroller ends itself.
    if (found == RunningScrollers().end()) {
        ::KillTimer(wnd, DRAG_AUTOSCROLL_TIMER);
        return;
    }
    found->second->OnTick();
}

void TimedDragAutoScroller::OnTick()
{
    // Reading the cursor afresh keeps the scrolling going while the mouse rests and no drag points
    // arrive.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ::ScreenToClient(m_wnd, &cursor);
    const CSize direction = Direction(m_wnd, cursor);
    ::KillTimer(m_wnd, DRAG_AUTOSCROLL_TIMER);
    // The flag stays set: the owner ends the scrolling with a point away
    // from the edges or with Stop.
    if (!(::GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        return;
    // The axis further out sets the pace, measured from the margin, not the edge: a pointer 35
    // pixels outside the window has distance 50 and gets 60 ms, while distance 30 gets 100 ms and
    // 120 gets 20 ms.
    const int distance = std::max(std::abs(direction.cx), std::abs(direction.cy));
    if (distance) {
        const UINT interval = distance < 50 ? 100 : distance < 100 ? 60 : 20;
        ::SetTimer(m_wnd, DRAG_AUTOSCROLL_TIMER, interval, &TimedDragAutoScroller::TimerProc);
    }
    // Sent after the timer is set again, so a scroll handler that calls Stop also ends that timer.
    SendLineSteps(m_wnd, direction.cx, direction.cy);
}
