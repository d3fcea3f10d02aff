// Carets: one per thread, drawn by inverting the pixels under it in the
// window's backing image and blinking on a timer of the caret's window.
#include "user/Caret.h"

#include "user/Window.h"

#include "gdi.h"
#include "checked_mutex.h"

#include <map>

using namespace lum::user;

namespace {

// The blink timer's id: out of the range programs use for their own timers.
constexpr UINT_PTR kBlinkTimer = 0xFFFF0CA7;

// The caret is drawn by inversion, so the screen gives no sign of its state; `drawn` is the only
// record of whether the pixels are inverted now. It may be seen only while hideLevel is 0.
struct CaretState {
    HWND hwnd { nullptr };
    HBITMAP bitmap { nullptr };
    int width { 0 };
    int height { 0 };
    POINT pos {};
    int hideLevel { 1 }; // a new caret is hidden
    bool drawn { false };
    // The part of hideLevel that painting added. ShowCaretAfterPaint takes back no more than this,
    // so it cannot cancel a HideCaret of the program.
    int paintHidden { 0 }; // BeginPaint nesting that hid it
};

// Released before drawing and before the timer calls. The helpers below take it themselves, so
// they must be called without it.
lum::Mutex g_lock;
std::map<DWORD, CaretState> g_carets GUARDED_BY(g_lock); // by thread
UINT g_blinkMs GUARDED_BY(g_lock) = 530;

// A marker that asks for a grey caret, not a real bitmap: it must not reach GetObject or be
// selected into a device context.
HBITMAP const kGrey = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(1));

// Inverts the caret's pixels (call without g_lock; `caret` is a copy).
void Invert(const CaretState& caret)
{
    HDC dc = GetDC(caret.hwnd);
    if (!dc)
        return;
    if (caret.bitmap && caret.bitmap != kGrey) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, caret.bitmap);
        BitBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, source, 0, 0, SRCINVERT);
        SelectObject(source, old);
        DeleteDC(source);
    } else if (caret.bitmap == kGrey) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        PatBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, PATINVERT);
        SelectObject(dc, old);
    } else {
        PatBlt(dc, caret.pos.x, caret.pos.y, caret.width, caret.height, DSTINVERT);
    }
    ReleaseDC(caret.hwnd, dc);
}

// Draws or erases the calling thread's caret so that it is drawn exactly when `want`.
void SetDrawn(bool want)
{
    CaretState copy;
    {
        lum::MutexLock guard(g_lock);
        auto it = g_carets.find(CurrentThreadId());
        if (it == g_carets.end() || it->second.drawn == want)
            return;
        // The flag changes under the lock and the drawing follows from the copy. A repeated
        // request for the same state returned above, which keeps the inversions in pairs.
        it->second.drawn = want;
        copy = it->second;
    }
    Invert(copy);
}

// Toggles a visible caret and erases a hidden one. With 530 ms the caret is on for 530 ms and off
// for 530 ms. It runs on the thread that owns the window, so the lookup by current thread finds
// the right caret.
void CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD)
{
    bool visible = false;
    bool drawn = false;
    {
        lum::MutexLock guard(g_lock);
        auto it = g_carets.find(CurrentThreadId());
        if (it == g_carets.end())
            return;
        visible = it->second.hideLevel == 0;
        drawn = it->second.drawn;
    }
    SetDrawn(visible && !drawn);
}

// Shows the caret at once and starts its blinking over.
void RestartBlink(HWND hwnd)
{
    UINT ms = 0;
    {
        lum::MutexLock guard(g_lock);
        ms = g_blinkMs;
    }
    SetDrawn(true);
    // Setting a timer with the same window and id replaces the running one, so the full period
    // starts again from now.
    SetTimer(hwnd, kBlinkTimer, ms, Blink);
}

// The calling thread's caret when it belongs to `hwnd` (null: any window).
bool OwnCaret(HWND hwnd, HWND* owner)
{
    lum::MutexLock guard(g_lock);
    auto it = g_carets.find(CurrentThreadId());
    if (it == g_carets.end() || (hwnd && it->second.hwnd != hwnd))
        return false;
    *owner = it->second.hwnd;
    return true;
}

} // namespace

namespace lum::user {

// Reports the rectangle whether or not the caret is hidden, and leaves `rect` alone when there is
// none. Right and bottom are exclusive: a 1 x 16 caret at (10, 20) gives {10, 20, 11, 36}.
bool CaretRectOf(HWND hwnd, RECT* rect)
{
    lum::MutexLock guard(g_lock);
    for (auto& [thread, caret] : g_carets)
        if (caret.hwnd == hwnd) {
            *rect = { caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height };
            return true;
        }
    return false;
}

void HideCaretForPaint(HWND hwnd)
{
    {
        lum::MutexLock guard(g_lock);
        auto it = g_carets.find(CurrentThreadId());
        if (it == g_carets.end() || it->second.hwnd != hwnd)
            return;
        // Both counters rise so that nested paints balance. From level 0, two nested calls give 2,
        // and only the second ShowCaretAfterPaint brings it back to 0.
        ++it->second.paintHidden;
        ++it->second.hideLevel;
    }
    SetDrawn(false);
}

void ShowCaretAfterPaint(HWND hwnd)
{
    bool show = false;
    {
        lum::MutexLock guard(g_lock);
        auto it = g_carets.find(CurrentThreadId());
        if (it == g_carets.end() || it->second.hwnd != hwnd || it->second.paintHidden == 0)
            return;
        --it->second.paintHidden;
        show = --it->second.hideLevel == 0;
    }
    // HideCaretForPaint left the timer running, so drawing is enough here and the blink keeps its
    // rhythm.
    if (show)
        SetDrawn(true);
}

void CaretWindowDestroyed(HWND hwnd)
{
    HWND owner = nullptr;
    if (OwnCaret(hwnd, &owner))
        DestroyCaret();
}

} // namespace lum::user

// The window must belong to the calling thread, since carets are kept by thread. The thread's old
// caret goes before the bitmap is examined, so an unusable bitmap leaves the thread with none. The
// new caret appears after one ShowCaret.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    auto window = CheckWindow(hwnd);
    if (!window || GetWindowThreadProcessId(hwnd, nullptr) != CurrentThreadId())
        return FALSE;
    DestroyCaret();
    CaretState caret;
    caret.hwnd = hwnd;
    caret.bitmap = bitmap;
    if (bitmap && bitmap != kGrey) {
        BITMAP info {};
        if (!GetObject(bitmap, sizeof(info), &info))
            return FALSE;
        // A real bitmap decides the size; the caller's width and height count only for solid and
        // grey carets.
        width = info.bmWidth;
        height = info.bmHeight;
    }
    caret.width = width ? width : GetSystemMetrics(SM_CXBORDER);
    caret.height = height ? height : GetSystemMetrics(SM_CYBORDER);
    lum::MutexLock guard(g_lock);
    g_carets[CurrentThreadId()] = caret;
    return TRUE;
}

BOOL DestroyCaret()
{
    HWND owner = nullptr;
    if (!OwnCaret(nullptr, &owner))
        return FALSE;
    // The pixels are restored while the entry still holds the position. Erasing the entry first
    // would make SetDrawn find nothing and leave the inverted pixels behind.
    SetDrawn(false);
    KillTimer(owner, kBlinkTimer);
    lum::MutexLock guard(g_lock);
    g_carets.erase(CurrentThreadId());
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    HWND owner = nullptr;
    if (!OwnCaret(hwnd, &owner))
        return FALSE;
    bool show = false;
    {
        lum::MutexLock guard(g_lock);
        auto& caret = g_carets[CurrentThreadId()];
        // Calls at level 0 are not saved up: a later single HideCaret still hides the caret. After
        // two HideCaret calls it takes two ShowCaret calls to see it again.
        if (caret.hideLevel > 0)
            show = --caret.hideLevel == 0;
    }
    if (show)
        RestartBlink(owner);
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    HWND owner = nullptr;
    if (!OwnCaret(hwnd, &owner))
        return FALSE;
    {
        lum::MutexLock guard(g_lock);
        ++g_carets[CurrentThreadId()].hideLevel;
    }
    SetDrawn(false);
    KillTimer(owner, kBlinkTimer);
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    HWND owner = nullptr;
    if (!OwnCaret(nullptr, &owner))
        return FALSE;
    // Erased at the old position before `pos` changes, because Invert works on the stored
    // position. The restart below then shows a moving caret at once instead of in the off half of
    // its blink.
    SetDrawn(false);
    bool visible = false;
    {
        lum::MutexLock guard(g_lock);
        auto& caret = g_carets[CurrentThreadId()];
        caret.pos = { x, y };
        visible = caret.hideLevel == 0;
    }
    if (visible)
        RestartBlink(owner);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    lum::MutexLock guard(g_lock);
    auto it = g_carets.find(CurrentThreadId());
    if (it == g_carets.end())
        return FALSE;
    *point = it->second.pos;
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    lum::MutexLock guard(g_lock);
    return g_blinkMs;
}

BOOL SetCaretBlinkTime(UINT milliseconds)
{
    lum::MutexLock guard(g_lock);
    // Zero restores the default. A timer already running keeps its period until RestartBlink next
    // sets it.
    g_blinkMs = milliseconds ? milliseconds : 530;
    return TRUE;
}
