// Window positions, sizes, z-order and visibility, with the notifications the
// program's handlers expect: WM_WINDOWPOSCHANGING, WM_NCCALCSIZE,
// WM_WINDOWPOSCHANGED (whose default processing sends WM_MOVE and WM_SIZE).
#include "user/ProcessChannel.h"
#include "user/SharedWindowTable.h"
#include "user/Display.h"
#include "user/MessageQueue.h"
#include "user/Metrics.h"
#include "user/Paint.h"
#include "user/Window.h"

#include <algorithm>

using namespace lum::user;

namespace {

// Right and bottom are exclusive in a RECT, so plain differences give the width and height QRect
// wants.
QRegion RectRegion(const RECT& r) { return QRegion(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)); }

bool IsTopmost(HWND h) REQUIRES(TreeLock())
{
    auto w = FindWindowObject(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

// Call with TreeLock held.
void Restack(Window& window, HWND after) REQUIRES(TreeLock())
{
    auto parent = FindWindowObject(window.parent);
    if (!parent)
        return;
    // The list runs from front to back, with the topmost band first among top-level windows. The
    // window is taken out before it goes back in, so it can't be listed twice.
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
    const bool topLevel = parent->handle == DesktopHandle();
    // These two values first move the window to the other band and then mean the top of that band.
    if (after == HWND_TOPMOST) {
        window.exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
        window.exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    // The first place a normal top-level window may take is behind the topmost ones: with A and B
    // topmost, raising D in A, B, C, D gives A, B, D, C. It is looked up after the erase, which
    // invalidates iterators.
    auto bandStart = siblings.begin();
    if (topLevel && !(window.exStyle & WS_EX_TOPMOST))
        bandStart = std::find_if(siblings.begin(), siblings.end(), [](HWND h) REQUIRES(TreeLock()) { return !IsTopmost(h); });
    if (after == HWND_TOP) {
        siblings.insert(bandStart, window.handle);
    } else if (after == HWND_BOTTOM) {
        if (topLevel && (window.exStyle & WS_EX_TOPMOST))
            window.exStyle &= ~WS_EX_TOPMOST; // the bottom is outside the topmost band
        siblings.push_back(window.handle);
    } else {
        // A handle that is not a sibling, or the window itself (just taken out), falls back to the
        // top of the band. Otherwise max keeps a normal window out of the topmost band: asked to
        // follow A in A, B, C with A and B topmost, it lands behind B.
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it == siblings.end())
            siblings.insert(bandStart, window.handle);
        else
            siblings.insert(std::max(it + 1, bandStart), window.handle);
    }
}

// Whether `owner` owns the window, directly or through its owner.
bool IsOwnedBy(HWND h, HWND owner) REQUIRES(TreeLock())
{
    // The walk climbs one owner at a time and ends at a window without an owner or whose owner is
    // gone.
    for (auto w = FindWindowObject(h); w && w->owner; w = FindWindowObject(w->owner))
        if (w->owner == owner)
            return true;
    return false;
}

// The windows a top-level window owns stay in front of it, as a dialog stays
// in front of the program window it holds: those that a move of the window
// (a restore, a raise from another process) left behind it come just in front
// of it, in their order. A window of the normal band owned by a topmost one
// stays in its band.
void KeepOwnedInFront(Window& window) REQUIRES(TreeLock())
{
    auto parent = FindWindowObject(window.parent);
    if (!parent || parent->handle != DesktopHandle())
        return;
    auto& siblings = parent->children;
    auto self = std::find(siblings.begin(), siblings.end(), window.handle);
    if (self == siblings.end())
        return;
    const bool topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
    std::vector<HWND> behind;
    // Only owned windows behind this one are gathered; those already in front keep their places.
    // With D1 and D2 owned by W, the order D1, W, X, D2 becomes D1, D2, W, X.
    for (auto it = self + 1; it != siblings.end(); ++it)
        if (IsOwnedBy(*it, window.handle) && (!topmost || IsTopmost(*it)))
            behind.push_back(*it);
    if (behind.empty())
        return;
    std::erase_if(siblings, [&behind](HWND h) { return std::find(behind.begin(), behind.end(), h) != behind.end(); });
    // The erase has invalidated `self`, so the window is looked up again before the insertion.
    siblings.insert(std::find(siblings.begin(), siblings.end(), window.handle), behind.begin(), behind.end());
}

RECT Offset(const RECT& r, int dx, int dy) { return { r.left + dx, r.top + dy, r.right + dx, r.bottom + dy }; }

} // namespace

namespace lum::user {

// Reorders the list without sending position messages, unlike SetWindowPos. SetActiveWindow uses
// it, and a window that is not top-level is left alone.
void RaiseWithOwned(HWND hwnd)
{
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window || window->parent != DesktopHandle())
            return;
        // The windows it owns, directly or not, stay in front of it, in their order.
        std::vector<HWND> owned;
        // The list is read before anything moves, so `owned` keeps the present front-to-back
        // order.
        for (HWND h : Desktop()->children) {
            if (h == hwnd)
                continue;
            for (auto w = FindWindowObject(h); w && w->owner; w = FindWindowObject(w->owner))
                if (w->owner == hwnd) {
                    owned.push_back(h);
                    break;
                }
        }
        Restack(*window, HWND_TOP);
        // Each Restack puts its window in front of the previous one, so the walk runs backwards:
        // for A, B owned by W it places W, then B, then A, giving A, B, W.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            if (auto w = FindWindowObject(*it))
                Restack(*w, HWND_TOP);
    }
    DisplayWindowChanged(hwnd);
}

} // namespace lum::user

// Works in stages: reduce the request to real changes, let the program alter it, compute the
// client area, store everything under the lock, then invalidate, adjust activation and focus, and
// notify. Rectangles are in the parent's client coordinates. Messages go out with this function's
// lock released, so the window is checked again after those that precede the change.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    auto window = CheckWindow(hwnd);
    if (!window || hwnd == DesktopHandle())
        return FALSE;
    WINDOWPOS pos;
    RECT oldRect {};
    RECT oldClient {};
    bool wasVisible = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        oldRect = window->rect;
        oldClient = window->client;
        wasVisible = (window->style & WS_VISIBLE) != 0;
    }
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    // Parts the flags exclude are filled with the present values, so the handler of
    // WM_WINDOWPOSCHANGING sees a complete rectangle. Negative sizes become 0.
    pos.x = (flags & SWP_NOMOVE) ? oldRect.left : x;
    pos.y = (flags & SWP_NOMOVE) ? oldRect.top : y;
    pos.cx = (flags & SWP_NOSIZE) ? oldRect.right - oldRect.left : std::max(cx, 0);
    pos.cy = (flags & SWP_NOSIZE) ? oldRect.bottom - oldRect.top : std::max(cy, 0);
    pos.flags = flags;
    // A move or size to the present values counts as none, which spares the repaint and the frame
    // calculation further down.
    if (pos.x == oldRect.left && pos.y == oldRect.top)
        pos.flags |= SWP_NOMOVE;
    if (pos.cx == oldRect.right - oldRect.left && pos.cy == oldRect.bottom - oldRect.top)
        pos.flags |= SWP_NOSIZE;
    // Showing a visible window or hiding a hidden one is dropped too; a show that stayed in would
    // repaint the window and its children in full.
    if ((pos.flags & SWP_SHOWWINDOW) && wasVisible)
        pos.flags &= ~SWP_SHOWWINDOW;
    if ((pos.flags & SWP_HIDEWINDOW) && !wasVisible)
        pos.flags &= ~SWP_HIDEWINDOW;

    // The handler may rewrite position, size, order and flags, so everything below reads `pos` and
    // not the arguments. It may also destroy the window.
    if (!(pos.flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    if (!IsWindow(hwnd))
        return FALSE;
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);

    RECT newRect { pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy };
    // The flag wins over coordinates a handler wrote. Right and bottom shift first, while left and
    // top still hold the unwanted position: 30 to 130 with an old left of 10 becomes 10 to 110.
    if (pos.flags & SWP_NOMOVE) {
        newRect.right += oldRect.left - newRect.left;
        newRect.bottom += oldRect.top - newRect.top;
        newRect.left = oldRect.left;
        newRect.top = oldRect.top;
    }
    if (pos.flags & SWP_NOSIZE) {
        newRect.right = newRect.left + (oldRect.right - oldRect.left);
        newRect.bottom = newRect.top + (oldRect.bottom - oldRect.top);
    }
    const bool sized = !EqualRect(&newRect, &oldRect)
        && (newRect.right - newRect.left != oldRect.right - oldRect.left
            || newRect.bottom - newRect.top != oldRect.bottom - oldRect.top);
    // Without a frame calculation the client area travels with the window: a client at 104, 123 in
    // a window at 100, 100 goes to 204, 173 when the window moves to 200, 150.
    RECT newClient = Offset(oldClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
    if (sized || (pos.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = oldClient;
        params.lppos = &pos;
        // The first rectangle goes in as the new window rectangle and comes back as the new client
        // area. One turned inside out, as when the frame is larger than the window, is flattened
        // to empty.
        SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        newClient = params.rgrc[0];
        newClient.right = std::max(newClient.right, newClient.left);
        newClient.bottom = std::max(newClient.bottom, newClient.top);
    }

    HWND parent = nullptr;
    RECT oldInParent = oldRect;
    bool redrawClass = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // The frame calculation ran program code. `window` keeps the object alive, but a destroyed
        // window must not be put back into the order or published.
        if (!FindWindowObject(hwnd))
            return FALSE;
        parent = window->parent;
        // Either style alone asks for the full repaint, whichever direction the size changed in.
        redrawClass = (window->cls->style & (CS_HREDRAW | CS_VREDRAW)) != 0;
        window->rect = newRect;
        window->client = newClient;
        // The rectangle to restore to is kept only from the normal state. ShowWindow relies on
        // this by setting the state bits before it calls here, so a maximized rectangle never
        // overwrites it.
        if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            window->normalRect = newRect;
        if (!(pos.flags & SWP_NOZORDER)) {
            Restack(*window, pos.hwndInsertAfter);
            // The restack may have put the window in front of its own dialogs; they follow within
            // the same lock, so no other thread sees the order between the two steps.
            KeepOwnedInFront(*window);
        }
        if (pos.flags & SWP_SHOWWINDOW)
            window->style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW)
            window->style &= ~WS_VISIBLE;
        PublishWindow(*window);
    }

    const bool nowVisible = (pos.flags & SWP_SHOWWINDOW) || (wasVisible && !(pos.flags & SWP_HIDEWINDOW));
    if (!(pos.flags & SWP_NOREDRAW)) {
        if ((pos.flags & SWP_SHOWWINDOW) || (nowVisible && (pos.flags & SWP_FRAMECHANGED))) {
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else if (nowVisible && sized) {
            // The backing image belongs to the top-level: a child that moved,
            // or a client area that moved inside its frame, left its old
            // pixels behind, so nothing of what it showed can be kept.
            const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
            // Compares where the client area starts inside the frame before and after: going from
            // 8, 30 to 8, 50, as when a bar above it grows, shifts all client pixels.
            const bool clientShifted = newClient.left - newRect.left != oldClient.left - oldRect.left
                || newClient.top - newRect.top != oldClient.top - oldRect.top;
            if (clientShifted || (moved && parent != DesktopHandle())) {
                RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            } else {
                // What the new size uncovered was out of sight until now, the
                // children standing in it included: none of them painted there
                // (a toolbar's buttons beyond a narrowed frame), so they paint
                // it as well as the window itself.
                RECT oldArea { 0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top };
                RECT newArea { 0, 0, newClient.right - newClient.left, newClient.bottom - newClient.top };
                // Both areas start at 0, 0, so the difference is just the new strip: growing from
                // 200 by 100 to 250 by 100 exposes x 200 to 250. Shrinking exposes nothing.
                QRegion exposed = RectRegion(newArea) - RectRegion(oldArea);
                ChangeUpdateRegion(hwnd, &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                // A full repaint here leaves out RDW_ALLCHILDREN, as the children were already
                // given the uncovered strip above.
                if (redrawClass || (pos.flags & SWP_NOCOPYBITS)) {
                    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
                } else {
                    // The empty region adds no client pixels; the call is there for RDW_FRAME,
                    // since the border has to be drawn around the new size.
                    QRegion none;
                    ChangeUpdateRegion(hwnd, &none, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
                }
            }
        } else if (nowVisible && !(pos.flags & SWP_NOMOVE) && parent != DesktopHandle()) {
            // A child that only moved needs painting at its new place in the shared image. A
            // top-level window takes its image along, so it needs none.
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        // A child that moved, shrank or hid leaves part of its parent to paint.
        if (parent && parent != DesktopHandle() && wasVisible
            && (!(pos.flags & SWP_NOMOVE) || sized || (pos.flags & SWP_HIDEWINDOW))) {
            // The parent repaints what the child left: a child covering x 0 to 100 that moves 20
            // to the right uncovers x 0 to 20. When the child is hidden, its whole old rectangle
            // is uncovered.
            QRegion uncovered = RectRegion(oldInParent);
            if (nowVisible)
                uncovered -= RectRegion(newRect);
            if (auto p = FindWindowObject(parent)) {
                ChangeUpdateRegion(parent, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
        }
    }
    // Only a visible window that is not a child and belongs to the calling thread is activated
    // here; SetActiveWindow refuses other threads' windows.
    if (!(pos.flags & SWP_NOACTIVATE) && nowVisible && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
        && GetWindowThreadProcessId(hwnd, nullptr) == CurrentThreadId())
        SetActiveWindow(hwnd);
    if ((pos.flags & SWP_HIDEWINDOW) && GetActiveWindow() == hwnd) {
        // Hand activation to the owner, else to the next visible top-level of the thread.
        HWND next = GetWindow(hwnd, GW_OWNER);
        if (!next || !IsWindowVisible(next)) {
            next = nullptr;
            lum::RecursiveMutexLock guard(TreeLock());
            // The list runs front to back, so the first match is the frontmost candidate. With
            // none, `next` stays null and the thread is left without an active window. The lock is
            // released before the activation sends its messages.
            for (HWND h : Desktop()->children) {
                auto w = FindWindowObject(h);
                if (w && h != hwnd && w->threadId == CurrentThreadId() && (w->style & WS_VISIBLE)
                    && !(w->style & WS_DISABLED) && !w->messageOnly) {
                    next = h;
                    break;
                }
            }
        }
        SetActiveWindow(next);
    }
    if ((pos.flags & SWP_HIDEWINDOW)) {
        // The focus may still be inside the hidden window after the activation has changed, for
        // instance when a child was hidden; it then goes to the active window.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(GetActiveWindow());
    }
    DisplayWindowChanged(hwnd);
    // `pos` carries the reduced flags, so the handler can tell a real move or size from a request
    // that changed nothing.
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

// Without `repaint` nothing is invalidated, neither the window nor the part of the parent it
// uncovers.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // SWP_NOACTIVATE is left out, so a visible top-level window of the calling thread is activated
    // as well as raised.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Translates the command into SetWindowPos flags, a state (minimized, maximized or normal) and a
// target rectangle. The result tells whether the window was visible before, not whether the call
// succeeded.
BOOL ShowWindow(HWND hwnd, int cmdShow)
{
    auto window = FindWindowObject(hwnd);
    if (!window) {
        // Another process's window (the second start restores the first's main window).
        LRESULT wasVisible = 0;
        // The other process's answer arrives in wasVisible, which stays 0 when nothing answers, so
        // the result is then FALSE.
        if (ForwardToOtherProcess(hwnd, RemoteRequest::Show, 0, static_cast<WPARAM>(cmdShow), 0, kRemoteTimeoutMs,
                                  &wasVisible) == Forwarded::NotForeign)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return wasVisible ? TRUE : FALSE;
    }
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    RECT normal {};
    {
        lum::RecursiveMutexLock guard(TreeLock());
        style = window->style;
        exStyle = window->exStyle;
        parent = window->parent;
        normal = window->normalRect;
    }
    const bool child = (style & WS_CHILD) != 0;
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    // Starts from changing nothing; the command and a change of state then take away the flags
    // that stand in the way.
    UINT flags = SWP_NOZORDER | SWP_NOSIZE | SWP_NOMOVE;
    RECT target {};
    // Commands that name no state, such as SW_SHOW and SW_SHOWNA, keep this one, so a hidden
    // maximized window reappears maximized.
    DWORD newState = style & (WS_MINIMIZE | WS_MAXIMIZE);
    bool show = true;
    switch (cmdShow) {
    case SW_HIDE:
        show = false;
        flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
    case SW_SHOWMINIMIZED:
        newState = WS_MINIMIZE;
        flags |= SWP_SHOWWINDOW;
        // Of the four minimizing commands only SW_SHOWMINIMIZED activates the window.
        if (cmdShow != SW_SHOWMINIMIZED)
            flags |= SWP_NOACTIVATE;
        break;
    case SW_MAXIMIZE:
        newState = WS_MAXIMIZE;
        flags |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        newState = 0;
        flags |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE;
        break;
    case SW_SHOW:
    default:
        flags |= SWP_SHOWWINDOW;
        break;
    }
    // A top-level window comes to the top of its band when it is activated,
    // and when it appears without activation too: a hint or a list shown over
    // another popup must not open behind it.
    if (child)
        flags |= SWP_NOACTIVATE | SWP_NOZORDER;
    else if (!(flags & SWP_NOACTIVATE) || (show && !wasVisible))
        flags &= ~SWP_NOZORDER;

    const DWORD oldState = style & (WS_MINIMIZE | WS_MAXIMIZE);
    if (newState != oldState) {
        // A new state needs a new rectangle. SWP_FRAMECHANGED makes SetWindowPos calculate the
        // frame again even if the size happens to be the same.
        flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
        flags |= SWP_FRAMECHANGED | SWP_STATECHANGED;
        if (newState == WS_MINIMIZE) {
            // A minimized window is parked far outside the screen, at the size the system metrics
            // give.
            target = { -32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED),
                       -32000 + GetSystemMetrics(SM_CYMINIMIZED) };
        } else if (newState == WS_MAXIMIZE) {
            RECT area = child ? RECT {} : VirtualScreenRect();
            if (child)
                GetClientRect(parent, &area);
            // Scroll bars are left out because they lie inside the border, and only the border may
            // hang over the edges.
            RECT insets = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, false, child);
            MINMAXINFO info;
            // The border goes outside the area while the caption stays inside, so the top moves by
            // the left inset as well. With an area of 1280 by 1024 and insets of 4 at left, right
            // and bottom, the window sits at -4, -4 and measures 1288 by 1032.
            info.ptMaxPosition = { area.left - insets.left, area.top - insets.left };
            info.ptMaxSize = { area.right - area.left + insets.left + insets.right,
                               area.bottom - area.top + insets.left + insets.bottom };
            info.ptMaxTrackSize = info.ptMaxSize;
            info.ptMinTrackSize = { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
            // The handler may change these proposals; of its answer only the maximized position
            // and size are used below.
            SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            target = { info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                       info.ptMaxPosition.y + info.ptMaxSize.y };
        } else {
            target = normal;
        }
        lum::RecursiveMutexLock guard(TreeLock());
        // The state must change before SetWindowPos runs, because that function reads these bits
        // to decide whether the new rectangle becomes normalRect.
        window->style = (window->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
        PublishWindow(*window);
    }
    // Sent only when the visibility really changes, and before it does. The handler may destroy
    // the window, hence the check that follows.
    if (show != wasVisible)
        SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!IsWindow(hwnd))
        return wasVisible;
    // HWND_TOP counts only where SWP_NOZORDER was cleared above. Without a change of state the
    // target is all zeros, and SWP_NOMOVE and SWP_NOSIZE keep it from being used.
    SetWindowPos(hwnd, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 flags);
    return wasVisible ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // The state bits come before visibility, so a hidden maximized window reports SW_SHOWMAXIMIZED
    // and not SW_HIDE.
    placement->showCmd = (window->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
        : (window->style & WS_MAXIMIZE)               ? SW_SHOWMAXIMIZED
        : (window->style & WS_VISIBLE)                ? SW_SHOWNORMAL
                                                      : SW_HIDE;
    // Positions for the minimized and maximized states are not stored per window; -1, -1 is
    // reported for both.
    placement->ptMinPosition = { -1, -1 };
    placement->ptMaxPosition = { -1, -1 };
    placement->rcNormalPosition = window->normalRect;
    return TRUE;
}

// Uses only rcNormalPosition and showCmd from the structure. The rectangle is stored first, so a
// restore by the ShowWindow call below already goes to the new place.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!placement)
        return FALSE;
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        window->normalRect = placement->rcNormalPosition;
    }
    const RECT& r = placement->rcNormalPosition;
    // A minimized or maximized window must not jump to its normal rectangle now; it takes that
    // place when it is restored.
    if (!(GetWindowLong(hwnd, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE)))
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

// A batch of moves, owned through its handle from BeginDeferWindowPos until EndDeferWindowPos, or
// a failing DeferWindowPos, deletes it.
struct HDWP__ {
    std::vector<WINDOWPOS> positions;
};

// The count only reserves room, so more windows may be added later; a negative one is refused.
HDWP BeginDeferWindowPos(int numWindows)
{
    if (numWindows < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto info = new HDWP__;
    info->positions.reserve(static_cast<size_t>(numWindows));
    return info;
}

// Nothing moves yet. An invalid window deletes the whole batch, so after a null result the caller
// must not use the old handle again, and the moves gathered so far are lost.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!info)
        return nullptr;
    if (!CheckWindow(hwnd)) {
        delete info;
        return nullptr;
    }
    WINDOWPOS pos;
    pos.hwnd = hwnd;
    pos.hwndInsertAfter = insertAfter;
    pos.x = x;
    pos.y = y;
    pos.cx = cx;
    pos.cy = cy;
    pos.flags = flags;
    info->positions.push_back(pos);
    return info;
}

// The moves run one after another in the order they were added. A window that fails, such as one
// destroyed meanwhile, makes the result FALSE but does not stop the rest. The handle is gone
// afterwards in either case.
BOOL EndDeferWindowPos(HDWP info)
{
    if (!info)
        return FALSE;
    BOOL ok = TRUE;
    for (auto& p : info->positions)
        if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags))
            ok = FALSE;
    delete info;
    return ok;
}

// The stored rectangle is relative to the parent, so ScreenRect converts it for the caller.
BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window || !rect)
        return FALSE;
    *rect = ScreenRect(*window);
    return TRUE;
}

// Only the size carries information: the client area is given in its own coordinates, which start
// at 0, 0.
BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window || !rect)
        return FALSE;
    *rect = { 0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top };
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window || !point)
        return FALSE;
    POINT origin = ClientOrigin(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(hwnd);
    if (!window || !point)
        return FALSE;
    POINT origin = ClientOrigin(*window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Goes through the screen: a null or desktop handle has its origin at 0, 0. From an origin of 100,
// 50 to one of 30, 20 the shift is 70, 30, so the point 5, 5 becomes 75, 35.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    lum::RecursiveMutexLock guard(TreeLock());
    POINT a {};
    POINT b {};
    if (from && from != DesktopHandle()) {
        auto w = CheckWindow(from);
        if (!w)
            return 0;
        a = ClientOrigin(*w);
    }
    if (to && to != DesktopHandle()) {
        auto w = CheckWindow(to);
        if (!w)
            return 0;
        b = ClientOrigin(*w);
    }
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A result of 0 is also right when the two origins coincide, so success clears the last error
    // to set it apart from failure.
    SetLastError(ERROR_SUCCESS);
    // The horizontal shift is in the low word and the vertical one in the high word, each cut to
    // 16 bits; a shift of -10 reads as 65526 until it is taken as signed.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {

// PtInRect leaves out the right and bottom edges, so windows side by side never both claim a
// point.
bool Contains(const RECT& r, POINT pt) { return PtInRect(&r, pt) != FALSE; }

// Whether the point (screen coordinates) is on the window: in its rectangle
// and, when SetWindowRgn gave it a shape, inside that.
bool OnWindow(const Window& window, POINT pt) REQUIRES(TreeLock())
{
    RECT r = ScreenRect(window);
    if (!Contains(r, pt))
        return false;
    // The region is relative to the window's top left corner, hence the subtraction.
    return !window.hasWindowRegion || window.windowRegion.contains(QPoint(pt.x - r.left, pt.y - r.top));
}

bool IsSkipped(const std::vector<HWND>& skipped, HWND h) { return std::find(skipped.begin(), skipped.end(), h) != skipped.end(); }

// The deepest visible, enabled descendant of `window` under `pt` (screen
// coordinates) that is not skipped, else the window itself. Call with TreeLock held.
HWND DeepestChild(const Window& window, POINT pt, const std::vector<HWND>& skipped) REQUIRES(TreeLock())
{
    // Children run front to back, so the first one hit decides and siblings behind it are not
    // tried. Skipping a child skips everything inside it too.
    for (HWND h : window.children) {
        auto child = FindWindowObject(h);
        if (!child || !(child->style & WS_VISIBLE) || IsSkipped(skipped, h))
            continue;
        if (!OnWindow(*child, pt))
            continue;
        if (child->style & WS_DISABLED)
            return window.handle; // a disabled child's input goes to nobody below it
        return DeepestChild(*child, pt, skipped);
    }
    return window.handle;
}

} // namespace

namespace lum::user {

// `skipped` holds for descendants as well as top-level windows. Those with WS_EX_TRANSPARENT let
// the point through to what lies behind, while a disabled top-level window still takes it. Null
// means no window is there.
HWND WindowFromPointSkipping(POINT point, const std::vector<HWND>& skipped)
{
    lum::RecursiveMutexLock guard(TreeLock());
    for (HWND h : Desktop()->children) {
        auto top = FindWindowObject(h);
        if (!top || top->messageOnly || !(top->style & WS_VISIBLE) || (top->exStyle & WS_EX_TRANSPARENT)
            || IsSkipped(skipped, h))
            continue;
        if (OnWindow(*top, point))
            return DeepestChild(*top, point, skipped);
    }
    return nullptr;
}

// Climbs from the window to its top-level window; one disabled step is enough to refuse. Owners
// are not asked, and a window that is gone, or whose chain breaks off, refuses as well.
bool RefusesInput(HWND hwnd)
{
    lum::RecursiveMutexLock guard(TreeLock());
    for (auto window = FindWindowObject(hwnd); window; window = FindWindowObject(window->parent)) {
        if (window->style & WS_DISABLED)
            return true;
        if (!window->isChild())
            return false;
    }
    return true;
}

} // namespace lum::user

HWND WindowFromPoint(POINT point) { return lum::user::WindowFromPointSkipping(point, {}); }

// Looks at direct children only, with the point in the parent's client coordinates, the same space
// as child->rect. A point outside the client area gives null, and one that hits no child gives the
// parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = CheckWindow(parent);
    if (!window)
        return nullptr;
    RECT client { 0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top };
    if (!Contains(client, point))
        return nullptr;
    for (HWND h : window->children) {
        auto child = FindWindowObject(h);
        if (!child)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(child->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (child->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (child->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (Contains(child->rect, point)
            && (!child->hasWindowRegion
                || child->windowRegion.contains(QPoint(point.x - child->rect.left, point.y - child->rect.top))))
            return h;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT point)
{
    // Disabled children are not skipped, so one of them can be the answer.
    return ChildWindowFromPointEx(parent, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// The result tells whether the window was disabled before the call.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    bool wasDisabled = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        wasDisabled = (window->style & WS_DISABLED) != 0;
        // Already in the wanted state: no message goes out. Disabling a disabled window, for
        // example, compares true with true and returns TRUE.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            window->style &= ~WS_DISABLED;
        else
            window->style |= WS_DISABLED;
        PublishWindow(*window);
    }
    if (!enable) {
        // A menu the window tracks ends, and what it holds of the mouse and
        // keyboard goes: a disabled window, and everything in it, takes no input.
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        // GetFocus and GetCapture answer for the calling thread, so what is dropped here is what
        // that thread holds in the window or its descendants.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture)))
            ReleaseCapture();
    }
    // Sent after the style has changed and the input is let go, so the handler finds the window in
    // its new state.
    SendMessage(hwnd, WM_ENABLE, enable, 0);
    DisplayWindowChanged(hwnd);
    return wasDisabled ? TRUE : FALSE;
}
