// Window shapes and transparency, animated showing and hiding, sends with a
// callback and property enumeration.
#include "user/Display.h"
#include "user/MessageQueue.h"
#include "user/Window.h"

#include "gdi.h"
#include "gdi/Surface.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace lum::user;

// On success the region handle is consumed and must not be used again. On failure nothing changes
// and the caller still owns it. A null region removes the shape.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return 0;
    QRegion shape;
    if (region) {
        QRegion* source = lum::gdi::RegionFromHandle(region);
        if (!source) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        shape = *source;
    }
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // The flag is kept apart from the region because an empty shape is not the same as no
        // shape; GetWindowRgn answers NULLREGION for the first and ERROR for the second.
        window->hasWindowRegion = region != nullptr;
        window->windowRegion = shape;
    }
    // The region now belongs to the window system.
    if (region)
        DeleteObject(region);
    if (redraw)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    DisplayWindowChanged(hwnd);
    return 1;
}

// Overwrites the caller's region with a copy of the shape, so later edits to it do not affect the
// window. On ERROR it is left as it was.
int GetWindowRgn(HWND hwnd, HRGN region)
{
    auto window = CheckWindow(hwnd);
    QRegion* out = region ? lum::gdi::RegionFromHandle(region) : nullptr;
    if (!window || !out)
        return ERROR;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (!window->hasWindowRegion)
            return ERROR;
        *out = window->windowRegion;
    }
    if (out->isEmpty())
        return NULLREGION;
    return out->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Key and alpha are stored even when the flags do not select them. The window must already have
// WS_EX_LAYERED.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        if (!(window->exStyle & WS_EX_LAYERED)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        window->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
        // Keeps the three colour bytes and drops the top one: 0x02FF8000 is stored as 0x00FF8000.
        window->layeredKey = key & 0x00FFFFFF;
        window->layeredAlpha = alpha;
    }
    DisplayWindowChanged(hwnd);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    lum::RecursiveMutexLock guard(TreeLock());
    // Zero flags mean the attributes were never set or were set with neither option, and both
    // count as having nothing to report.
    if (!(window->exStyle & WS_EX_LAYERED) || !window->layeredFlags)
        return FALSE;
    if (key)
        *key = window->layeredKey;
    if (alpha)
        *alpha = window->layeredAlpha;
    if (flags)
        *flags = window->layeredFlags;
    return TRUE;
}

// Hiding takes effect at once, and showing takes time through the blend alone; without AW_BLEND,
// timeMs has no effect.
BOOL AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return FALSE;
    if ((flags & AW_BLEND) && (flags & (AW_SLIDE | AW_CENTER))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool visible = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        visible = (window->style & WS_VISIBLE) != 0;
    }
    const bool hide = (flags & AW_HIDE) != 0;
    // Work remains just when the two are equal: visible and asked to hide, or hidden and asked to
    // show. A visible window asked to show gives true != false and returns here, with the last
    // error cleared to mark it as no real failure.
    if (visible != hide) {
        SetLastError(ERROR_SUCCESS);
        return FALSE; // already as asked
    }
    // Without WM_SHOWWINDOW: programs call this from their own WM_SHOWWINDOW.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    if (hide) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return TRUE;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, keep | SWP_SHOWWINDOW | ((flags & AW_ACTIVATE) ? 0 : SWP_NOACTIVATE));
    // The picture that shows comes from the window itself, as the animation's frames would.
    if (HDC dc = GetDC(hwnd)) {
        // The window paints itself before the fade starts, so the fade has a finished picture to
        // bring in.
        SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        ReleaseDC(hwnd, dc);
    }
    if (flags & AW_BLEND)
        DisplayFadeIn(hwnd, timeMs);
    return TRUE;
}

// The callback runs on the calling thread in both cases: before this returns if the window belongs
// to that thread, later from its task list if not.
BOOL SendMessageCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                         void(CALLBACK* callback)(HWND, UINT, ULONG_PTR, LRESULT), ULONG_PTR data)
{
    std::shared_ptr<ThreadQueue> target;
    if (!WindowQueue(hwnd, &target))
        return FALSE;
    if (!target || target->threadId == CurrentThreadId()) {
        LRESULT result = SendMessage(hwnd, msg, wParam, lParam);
        if (callback)
            callback(hwnd, msg, data, result);
        return TRUE;
    }
    auto sent = NewSentMessage(hwnd, msg, wParam, lParam);
    if (callback) {
        // The answer travels back to this thread, which calls the callback
        // when it next looks at its queue.
        std::weak_ptr<ThreadQueue> me = CurrentQueue();
        // Everything is captured by value because the reply can come after this function has
        // returned. It must be set before QueueSend, since the other thread may answer as soon as
        // the message is queued.
        sent->onReply = [me, callback, hwnd, msg, data](LRESULT result) {
            auto sender = me.lock();
            if (!sender)
                return;
            lum::MutexLock guard(sender->lock);
            if (!sender->alive)
                return;
            // The callback is queued rather than called here, so it runs neither on the replying
            // thread nor under the sender's lock. The wake bit and counter are updated before
            // Notify so that the woken thread finds them set.
            sender->tasks.push_back([=] { callback(hwnd, msg, data, result); });
            ++sender->changeSeq;
            sender->wakeBits |= QS_SENDMESSAGE;
            sender->Notify();
        };
    }
    return QueueSend(*target, std::move(sent)) ? TRUE : FALSE;
}

namespace {

// Returns -1 if the window is invalid or has no properties, otherwise the last callback's answer
// as TRUE or FALSE. The first zero answer stops the walk.
template <class Call>
int EnumerateProps(HWND hwnd, Call call)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return -1;
    std::vector<std::pair<std::string, HANDLE>> props;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // Walking a copy lets the callback add or remove properties without breaking the loop, and
        // no lock is held while it runs. A property removed meanwhile is still reported.
        props = window->props;
    }
    int last = -1;
    for (auto& [key, data] : props) {
        // Atoms are kept as "#n" and handed out as MAKEINTATOM(n).
        LPSTR name = (key.size() > 1 && key[0] == '#')
            ? reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(std::strtoul(key.c_str() + 1, nullptr, 10)))
            : key.data();
        last = call(name, data) ? TRUE : FALSE;
        if (!last)
            break;
    }
    return last;
}

} // namespace

int EnumProps(HWND hwnd, PROPENUMPROC proc)
{
    if (!proc)
        return -1;
    return EnumerateProps(hwnd, [&](LPSTR name, HANDLE data) { return proc(hwnd, name, data); });
}

// Differs from EnumProps in passing `param` through to each call unchanged in its bits.
int EnumPropsEx(HWND hwnd, PROPENUMPROCEX proc, LPARAM param)
{
    if (!proc)
        return -1;
    return EnumerateProps(hwnd, [&](LPSTR name, HANDLE data) {
        return proc(hwnd, name, data, static_cast<ULONG_PTR>(param));
    });
}
