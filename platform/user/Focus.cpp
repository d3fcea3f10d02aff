// Activation, focus and capture. Each thread has its own active, focus and
// capture window; one window of all is the foreground window.
#include "user/Display.h"
#include "user/ProcessChannel.h"
#include "user/SharedWindowTable.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

using namespace lum::user;

namespace {

// This may still name a destroyed window, so readers look it up before using it. Deactivating with
// SetActiveWindow(nullptr) leaves it unchanged.
HWND g_foreground GUARDED_BY(TreeLock()) = nullptr;
HWND g_capture GUARDED_BY(TreeLock()) = nullptr; // the window all mouse input goes to

// Looks up a window that the calling thread may activate, focus or capture. Another thread's
// window gives null and ERROR_ACCESS_DENIED.
std::shared_ptr<Window> OwnWindow(HWND hwnd)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return nullptr;
    lum::RecursiveMutexLock guard(TreeLock());
    if (window->threadId != CurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return window;
}

// The handles are gathered under the lock and the messages sent after it is released, so no
// handler runs with the tree locked by this function.
void SendActivateApp(DWORD threadId, BOOL active, DWORD otherThread)
{
    std::vector<HWND> tops;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        for (HWND h : Desktop()->children)
            if (auto w = FindWindowObject(h); w && w->threadId == threadId && !w->messageOnly)
                tops.push_back(h);
    }
    // Another thread hears of it when it next looks at its queue; waiting for
    // it here could deadlock a thread that is busy.
    for (HWND h : tops)
        SendNotifyMessage(h, WM_ACTIVATEAPP, active, otherThread);
}

} // namespace

namespace lum::user {

HWND SystemCapture()
{
    lum::RecursiveMutexLock guard(TreeLock());
    return FindWindowObject(g_capture) ? g_capture : nullptr;
}

// When the foreground thread has no living focus window, the foreground window itself is the
// answer, so keys still have somewhere to go.
HWND ForegroundFocus()
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto foreground = FindWindowObject(g_foreground);
    if (!foreground || !foreground->queue)
        return nullptr;
    HWND focus = foreground->queue->focus;
    return FindWindowObject(focus) ? focus : g_foreground;
}

} // namespace lum::user

HWND GetActiveWindow()
{
    lum::RecursiveMutexLock guard(TreeLock());
    HWND active = CurrentQueue()->active;
    return FindWindowObject(active) ? active : nullptr;
}

HWND GetForegroundWindow()
{
    lum::RecursiveMutexLock guard(TreeLock());
    return FindWindowObject(g_foreground) ? g_foreground : nullptr;
}

// Returns the previous active window both on success and when the activation is refused, so a
// caller that must know compares GetActiveWindow afterwards, as SetFocus does.
HWND SetActiveWindow(HWND hwnd)
{
    auto queue = CurrentQueue();
    HWND old = GetActiveWindow();
    if (hwnd) {
        auto window = OwnWindow(hwnd);
        if (!window)
            return nullptr;
        // A child stands for its top-level window. A disabled or message-only one is refused
        // before anything has changed.
        hwnd = GetAncestor(hwnd, GA_ROOT);
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto w = FindWindowObject(hwnd); w && (w->messageOnly || (w->style & WS_DISABLED)))
            return old;
    }
    if (hwnd == old)
        return old;
    // A nonzero answer from the hook vetoes the activation, so it is asked before any state is
    // touched.
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0))
        return old;
    HWND oldForeground = nullptr;
    DWORD oldForegroundThread = 0;
    {
        // All state changes here, before the messages below, so their handlers already see the new
        // active and foreground windows.
        lum::RecursiveMutexLock guard(TreeLock());
        queue->active = hwnd;
        if (auto fg = FindWindowObject(g_foreground)) {
            oldForeground = g_foreground;
            oldForegroundThread = fg->threadId;
        }
        if (hwnd) {
            g_foreground = hwnd;
            auto w = FindWindowObject(hwnd);
            // The root owner remembers which of its popups was active last; a window that is its
            // own root owner records nothing.
            if (auto owner = FindWindowObject(GetAncestor(hwnd, GA_ROOTOWNER)); owner && w && owner != w) {
                owner->lastActivePopup = hwnd;
                PublishWindow(*owner);
            }
            if (w)
                PublishWindow(*w, true);
        }
    }
    if (hwnd)
        RaiseWithOwned(hwnd); // the active window comes to the front, as it does on the screen
    DisplayWindowChanged(hwnd ? hwnd : old);
    if (old) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(hwnd));
    }
    // WM_ACTIVATEAPP is only for a change of thread. With no living foreground window the old
    // thread is 0, so only this thread's windows hear of it.
    if (hwnd && oldForegroundThread != CurrentThreadId()) {
        if (oldForeground && oldForegroundThread)
            SendActivateApp(oldForegroundThread, FALSE, CurrentThreadId());
        SendActivateApp(CurrentThreadId(), TRUE, oldForegroundThread);
    }
    // A handler run above may have activated something else or destroyed the window, so it is told
    // only if it is still the active one.
    if (hwnd && GetActiveWindow() == hwnd) {
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hwnd)), reinterpret_cast<LPARAM>(old));
    }
    if (!hwnd) {
        HWND focus = GetFocus();
        if (focus)
            SetFocus(nullptr);
    }
    return old;
}

// TRUE means the request was carried out or handed on, not that the window is active by now.
BOOL SetForegroundWindow(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window) {
        // Another process's window: that process activates it.
        Forwarded f = ForwardToOtherProcess(hwnd, RemoteRequest::Foreground, 0, 0, 0, kRemoteTimeoutMs, nullptr);
        if (f == Forwarded::NotForeign)
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return f == Forwarded::Done ? TRUE : FALSE;
    }
    DWORD threadId = 0;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        threadId = window->threadId;
    }
    if (threadId == CurrentThreadId()) {
        SetActiveWindow(hwnd);
        return TRUE;
    }
    // Another thread's window activates on its own thread, when it next looks at its queue.
    auto queue = QueueOfThread(threadId);
    if (!queue)
        return FALSE;
    lum::MutexLock guard(queue->lock);
    // The queue holds a single request, so a later one replaces an earlier one that has not been
    // taken yet.
    queue->activateRequest = hwnd;
    ++queue->changeSeq;
    queue->Notify();
    return TRUE;
}

HWND GetFocus()
{
    lum::RecursiveMutexLock guard(TreeLock());
    HWND focus = CurrentQueue()->focus;
    return FindWindowObject(focus) ? focus : nullptr;
}

// Returns the window that had the focus. Null also stands for no previous focus, a window of
// another thread, a hook's veto or a failed activation.
HWND SetFocus(HWND hwnd)
{
    auto queue = CurrentQueue();
    HWND old = GetFocus();
    if (hwnd) {
        auto window = OwnWindow(hwnd);
        if (!window)
            return nullptr;
        if (hwnd == old)
            return old;
        if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd),
                                           reinterpret_cast<LPARAM>(old)))
            return nullptr;
        // The focus must lie in the active top-level window, so that one is activated first. Its
        // handlers may destroy hwnd or set the focus themselves, hence the checks and the fresh
        // reading of old.
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top != GetActiveWindow()) {
            SetActiveWindow(top);
            if (GetActiveWindow() != top || !IsWindow(hwnd))
                return nullptr;
            old = GetFocus();
            if (old == hwnd)
                return old;
        }
    } else if (!old) {
        return nullptr;
    }
    {
        lum::RecursiveMutexLock guard(TreeLock());
        queue->focus = hwnd;
        // The top-level window remembers its focused descendant for GetLastFocusWithin; taking the
        // focus itself does not overwrite that memory.
        if (hwnd) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            if (auto topWindow = top != hwnd ? FindWindowObject(top) : nullptr)
                topWindow->lastFocus = hwnd;
        }
    }
    // The input method's context follows the focus (an edit closes or reopens its input method there).
    if (old) {
        SendMessage(old, WM_IME_SETCONTEXT, FALSE, static_cast<LPARAM>(ISC_SHOWUIALL));
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // Each message can move the focus again, so it is compared before each send; a window that has
    // lost it meanwhile gets no WM_SETFOCUS.
    if (hwnd && GetFocus() == hwnd) {
        SendMessage(hwnd, WM_IME_SETCONTEXT, TRUE, static_cast<LPARAM>(ISC_SHOWUIALL));
        if (GetFocus() == hwnd)
            SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

// The remembered handle counts only while that window exists and is still inside `top`; after a
// destroy or a change of parent the answer is null.
HWND GetLastFocusWithin(HWND top)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(top);
    if (!window || !window->lastFocus || !IsWindow(window->lastFocus) || !IsChild(top, window->lastFocus))
        return nullptr;
    return window->lastFocus;
}

HWND GetCapture()
{
    lum::RecursiveMutexLock guard(TreeLock());
    HWND capture = CurrentQueue()->capture;
    return FindWindowObject(capture) ? capture : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    auto window = OwnWindow(hwnd);
    if (!window)
        return nullptr;
    HWND old = GetCapture();
    {
        // The thread's capture and the system-wide one change together under the lock. The loser
        // is told afterwards, and capturing the same window again sends nothing.
        lum::RecursiveMutexLock guard(TreeLock());
        CurrentQueue()->capture = hwnd;
        g_capture = hwnd;
    }
    if (old && old != hwnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = GetCapture();
    {
        lum::RecursiveMutexLock guard(TreeLock());
        CurrentQueue()->capture = nullptr;
        // Another thread may have taken the system-wide capture since, and that one must stay.
        if (g_capture == old)
            g_capture = nullptr;
    }
    if (old)
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}
