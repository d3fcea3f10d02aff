// Creating and destroying windows, with the message order the program's
// handlers rely on: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE on
// creation; WM_DESTROY parent first, WM_NCDESTROY children first on destruction.
#include "user/MessageQueue.h"
#include "user/Metrics.h"
#include "user/Caret.h"
#include "user/Display.h"
#include "user/Window.h"

#include <algorithm>

using namespace lum::user;

namespace {

// Counts the top-level windows placed by default, so that each starts a little further down and
// right than the last.
int g_defaultCascade GUARDED_BY(TreeLock()) = 0;

// The children are kept front to back, with index 0 in front. The window needs its handle already,
// since the handle is what the list stores.
void LinkIntoParent(Window& window, Window& parent) REQUIRES(TreeLock())
{
    auto& siblings = parent.children;
    if (parent.handle == DesktopHandle() && !(window.exStyle & WS_EX_TOPMOST)) {
        // A plain top-level window goes in front of the other plain ones but
        // behind the topmost band.
        auto it = std::find_if(siblings.begin(), siblings.end(), [](HWND h) REQUIRES(TreeLock()) {
            auto w = FindWindowObject(h);
            return !w || !(w->exStyle & WS_EX_TOPMOST);
        });
        // With topmost windows T1 and T2 and plain windows A and B, the list T1, T2, A, B becomes
        // T1, T2, C, A, B for a new plain window C.
        siblings.insert(it, window.handle);
    } else if (parent.handle == DesktopHandle()) {
        siblings.insert(siblings.begin(), window.handle);
    } else {
        // A new child goes behind its siblings, so that walking the children
        // front to back (tab order, radio groups, dialog controls) follows the
        // order in which they were created.
        siblings.push_back(window.handle);
    }
}

void UnlinkFromParent(Window& window) REQUIRES(TreeLock())
{
    if (auto parent = FindWindowObject(window.parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle), siblings.end());
    }
}

// Only x and cx are tested for CW_USEDEFAULT; y and cy are then replaced along with them, whatever
// they held. A child gets zeros, as it has no screen area of its own to be spread over.
void DefaultGeometry(bool child, int& x, int& y, int& cx, int& cy) REQUIRES(TreeLock())
{
    if (child) {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (cx == CW_USEDEFAULT)
            cx = cy = 0;
        return;
    }
    RECT screen = VirtualScreenRect();
    if (x == CW_USEDEFAULT) {
        // The step runs from 0 to 7, so the eighth window starts 182 pixels from the corner and
        // the ninth is back at it.
        int step = g_defaultCascade++ % 8;
        x = screen.left + 26 * step;
        y = screen.top + 26 * step;
    }
    if (cx == CW_USEDEFAULT) {
        // Three quarters of the screen: 1920 x 1080 gives a window of 1440 x 810.
        cx = (screen.right - screen.left) * 3 / 4;
        cy = (screen.bottom - screen.top) * 3 / 4;
    }
}

// The rectangle goes in as the window's outer bounds and the handler shrinks it in place to the
// client area. The tree lock is not held during the message, because the handler is free to run
// code of its own.
void SendNcCalcSize(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
        return;
    NCCALCSIZE_PARAMS params;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        params.rgrc[0] = window->rect;
    }
    SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
    lum::RecursiveMutexLock guard(TreeLock());
    RECT client = params.rgrc[0];
    // A frame larger than the window would turn the rectangle inside out. With left 10 and right
    // 4, right becomes 10, so the width is never negative.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    window->client = client;
}

// Splits the windows owned by `owner`. Live ones of the same thread are collected for destruction;
// the rest just lose their owner, since DestroyWindow refuses windows of another thread. Nothing
// is destroyed here, because that would change the list being walked.
void CollectOwned(HWND owner, DWORD threadId, std::vector<HWND>& owned)
{
    lum::RecursiveMutexLock guard(TreeLock());
    for (HWND h : Desktop()->children) {
        auto w = FindWindowObject(h);
        if (w && w->owner == owner && w->threadId == threadId && w->state == WindowState::Alive)
            owned.push_back(h);
        else if (w && w->owner == owner)
            w->owner = nullptr;
    }
}

void SendDestroy(HWND hwnd)
{
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The loop works on a copy of the children because a handler may create or destroy windows.
    // Those already gone are skipped by the lookup.
    std::vector<HWND> children;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto w = FindWindowObject(hwnd))
            children = w->children;
    }
    for (HWND child : children) {
        auto w = FindWindowObject(child);
        if (!w)
            continue;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            // Set before the child hears WM_DESTROY, so that a DestroyWindow call from its own
            // handler returns at once instead of starting a second destruction.
            w->state = WindowState::Destroying;
        }
        SendDestroy(child);
    }
}

// Clears the thread's focus, active and capture windows where they name this one, so that no dead
// handle stays behind in them.
void ForgetInputState(Window& window) REQUIRES(TreeLock())
{
    if (!window.queue)
        return;
    auto& q = *window.queue;
    if (q.focus == window.handle)
        q.focus = nullptr;
    if (q.active == window.handle)
        q.active = nullptr;
    if (q.capture == window.handle)
        q.capture = nullptr;
}

// Goes down to the children first and sends WM_NCDESTROY on the way back up, while the handle is
// still valid. CreateWindowEx also uses it for a window that is refused before WM_CREATE, which
// then gets WM_NCDESTROY but no WM_DESTROY.
void FreeWindow(HWND hwnd)
{
    std::vector<HWND> children;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (auto w = FindWindowObject(hwnd))
            children = w->children;
    }
    for (HWND child : children)
        FreeWindow(child);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<Window> window;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // Looked up again because the handler may have freed the window during the message. The
        // shared pointer keeps the object alive past FreeHandle, so its queue can still be reached
        // below.
        window = FindWindowObject(hwnd);
        if (!window)
            return;
        window->state = WindowState::Destroyed;
        UnlinkFromParent(*window);
        ForgetInputState(*window);
        window->children.clear();
        FreeHandle(hwnd);
    }
    // Timers are guarded by the queue's own lock, taken only after the tree lock is released.
    // Without this step a timer could still fire for a handle that is gone.
    if (window->queue) {
        lum::MutexLock guard(window->queue->lock);
        auto& timers = window->queue->timers;
        timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                     timers.end());
    }
}

} // namespace

// Works in two phases. The window is built and linked under the tree lock, then the messages are
// sent without it. A handler or hook may destroy the window at any of these points, so IsWindow is
// asked again before the handle is used further or returned.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    const bool messageOnly = parent == HWND_MESSAGE;
    auto window = std::make_shared<Window>();
    window->queue = CurrentQueue();
    window->threadId = CurrentThreadId();
    {
        lum::RecursiveMutexLock guard(TreeLock());
        std::shared_ptr<Window> parentWindow;
        if (child) {
            parentWindow = FindWindowObject(parent);
            // A parent that is already being destroyed is refused, because its list of children
            // may have been copied for destruction and the new child would be missed.
            if (!parentWindow || parentWindow->state != WindowState::Alive) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else {
            parentWindow = Desktop();
            if (parent && !messageOnly) {
                // The owner is always a top-level window: passing a button as parent makes the
                // window that contains the button the owner.
                auto ownerWindow = FindWindowObject(GetAncestor(parent, GA_ROOT));
                if (!ownerWindow) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return nullptr;
                }
                window->owner = ownerWindow->handle;
            }
        }
        window->cls = cls;
        window->proc = cls->proc;
        // The visible bit is held back until the ShowWindow at the end, so the window cannot be
        // seen while its creation handlers run. The CREATESTRUCT still carries the style as
        // requested.
        window->style = style & ~WS_VISIBLE;
        if (!child) {
            window->style |= WS_CLIPSIBLINGS;
            // A window that is neither a child nor a popup is an overlapped one and gets a caption
            // even when the caller did not ask for it.
            if (!(style & WS_POPUP))
                window->style |= WS_CAPTION;
        }
        window->exStyle = exStyle;
        // WS_CAPTION contains WS_DLGFRAME, so a window given a caption above gets the raised edge
        // as well.
        if ((window->style & WS_THICKFRAME) || (window->style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
            window->exStyle |= WS_EX_WINDOWEDGE;
        window->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        window->parent = parentWindow->handle;
        window->messageOnly = messageOnly;
        // For a child the menu argument is not a menu but the control's id, which parent
        // notifications carry later.
        if (child)
            window->id = reinterpret_cast<UINT_PTR>(menu);
        else
            window->menu = menu;
        window->instance = instance;
        window->extra.assign(static_cast<size_t>(cls->wndExtraBytes), 0);
        DefaultGeometry(child, x, y, width, height);
        // Negative sizes become empty ones. The client area equals the whole window until
        // WM_NCCALCSIZE has been answered.
        window->rect = { x, y, x + std::max(width, 0), y + std::max(height, 0) };
        window->client = window->rect;
        window->normalRect = window->rect;
        // The handle must exist before the window is linked, because the parent's list holds
        // handles, not objects.
        if (!AllocHandle(window)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        LinkIntoParent(*window, *parentWindow);
    }
    HWND hwnd = window->handle;

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    // A top-level window is told its owner after the lift to the root, which can differ from the
    // parent the caller passed.
    cs.hwndParent = messageOnly ? HWND_MESSAGE : (child ? parent : window->owner);
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (HasHooks(WH_CBT)) {
        CBT_CREATEWND cbt;
        cbt.lpcs = &cs;
        // A nonzero answer from a hook vetoes the window. It is already linked and has a handle,
        // so it must be freed and not just dropped.
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt))) {
            FreeWindow(hwnd);
            return nullptr;
        }
    }

    if (!child && !messageOnly) {
        MINMAXINFO info;
        RECT screen = VirtualScreenRect();
        info.ptMaxSize = { screen.right - screen.left, screen.bottom - screen.top };
        info.ptMaxTrackSize = info.ptMaxSize;
        info.ptMinTrackSize = { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    }
    // A refusal here ends with FreeWindow, so the handler sees no WM_DESTROY for a window it never
    // got WM_CREATE for. A -1 from WM_CREATE goes through the full DestroyWindow instead.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        FreeWindow(hwnd);
        SetLastError(ERROR_CANNOT_MAKE);
        return nullptr;
    }
    SendNcCalcSize(hwnd);
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        // Set after the destruction, since the handlers that run during it could overwrite the
        // error code.
        SetLastError(ERROR_CANNOT_MAKE);
        return nullptr;
    }
    // The handler may have destroyed its window and still returned something other than -1.
    if (!IsWindow(hwnd))
        return nullptr;
    RECT client {};
    UINT_PTR id = 0;
    {
        // Read afresh, because the handlers that ran so far may have changed the size or the id.
        lum::RecursiveMutexLock guard(TreeLock());
        client = window->client;
        id = window->id;
    }
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(hwnd));
    if (!IsWindow(hwnd))
        return nullptr;
    // The minimized or maximized state is applied before the visible style is acted on. A child is
    // then shown without activation, so creating controls does not move the activation around.
    if (style & WS_MINIMIZE)
        ShowWindow(hwnd, SW_MINIMIZE);
    else if (style & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_MAXIMIZE);
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, child ? SW_SHOWNOACTIVATE : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Destroys in a fixed order: the parent is notified, the window is hidden, its owned windows go,
// then its caret, and only then do WM_DESTROY and WM_NCDESTROY run through the tree. The steps
// before FreeWindow need a valid handle.
BOOL DestroyWindow(HWND hwnd)
{
    auto window = CheckWindow(hwnd);
    if (!window || hwnd == DesktopHandle())
        return FALSE;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (window->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (window->state != WindowState::Alive)
            return TRUE; // already on its way out (DestroyWindow from its own WM_DESTROY)
    }
    // Asked before any state changes, so a veto leaves the window alive and as it was.
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
        return FALSE;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;
    UINT_PTR id = 0;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // From here on a nested DestroyWindow for this window returns TRUE without doing anything.
        window->state = WindowState::Destroying;
        style = window->style;
        exStyle = window->exStyle;
        parent = window->parent;
        id = window->id;
    }
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
    // The style bit is tested too, because a window with that bit inside a hidden parent does not
    // count as visible but still has to be hidden.
    if (IsWindowVisible(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE))
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);

    std::vector<HWND> owned;
    // Owned windows are destroyed in full before their owner receives its own WM_DESTROY.
    CollectOwned(hwnd, window->threadId, owned);
    for (HWND h : owned)
        DestroyWindow(h);

    // The caret is erased by drawing into the window, so this has to come before the window is
    // freed.
    CaretWindowDestroyed(hwnd);
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    DisplayWindowChanged(hwnd);
    return TRUE;
}

namespace lum::user {

void ForgetThreadWindows(DWORD threadId)
{
    // The thread is gone: its windows can no longer receive anything. They
    // vanish without messages, children with their parents.
    lum::RecursiveMutexLock guard(TreeLock());
    for (auto& window : AllWindows()) {
        if (window->threadId != threadId || window->state == WindowState::Destroyed)
            continue;
        // Code that still holds a shared pointer to the window can tell from the state that it is
        // gone, even though no message was sent.
        window->state = WindowState::Destroyed;
        UnlinkFromParent(*window);
        FreeHandle(window->handle);
        DisplayWindowChanged(window->handle);
    }
}

} // namespace lum::user
