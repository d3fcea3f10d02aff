// TrackMouseEvent: WM_MOUSELEAVE when the pointer leaves the tracked window
// (or its non-client area), WM_MOUSEHOVER when it rests there. One pointer,
// so one client and one non-client tracking for the whole program.
#include "user/MouseTrack.h"

#include "user/Harness.h"
#include "user/MessageQueue.h"
#include "user/Window.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cstdlib>

using namespace lum::user;

namespace {

// The hover check timer's id: out of the range programs use for their own timers.
constexpr UINT_PTR kHoverTimer = 0xFFFF0A0E;
constexpr DWORD kDefaultHoverMs = 400;
// The full width of the resting zone; TrackPointer allows half of it, 2 pixels, to each side.
constexpr int kHoverSize = 4; // the pointer may wander this far and still rest

// A null hwnd marks a free slot, and assigning a fresh Tracking is how a slot is released. restPos
// is in screen coordinates, restSince in the milliseconds of NowMs.
struct Tracking {
    HWND hwnd { nullptr };
    bool leave { false };
    bool hover { false };
    DWORD hoverMs { kDefaultHoverMs };
    POINT restPos {};
    uint64_t restSince { 0 };
};

// Held only while the slots are read or changed. Messages and timers are handled after it is
// released, since a window procedure run by SendMessage may call TrackMouseEvent itself.
lum::Mutex g_lock;
Tracking g_tracks[2] GUARDED_BY(g_lock); // [0] client area, [1] non-client area

// Each hit code fits one slot only: HTCAPTION over the tracked window matches the non-client slot
// and ends the client one. A null target matches neither.
bool Inside(HWND target, LRESULT hit, bool nonClient, HWND tracked)
{
    return target && target == tracked && ((hit != HTCLIENT) == nonClient);
}

void PostLeave(HWND hwnd, bool nonClient)
{
    PostMessage(hwnd, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Runs on each tick of the window's hover timer and looks at both slots, because they share one
// timer id.
void CALLBACK HoverCheck(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    bool keep = false;
    for (int kind = 0; kind < 2; ++kind) {
        POINT rest {};
        bool fire = false;
        {
            lum::MutexLock guard(g_lock);
            Tracking& t = g_tracks[kind];
            if (t.hwnd != hwnd || !t.hover)
                continue;
            if (NowMs() - t.restSince >= t.hoverMs) {
                fire = true;
                rest = t.restPos;
                // Cleared before the message goes out, so one request gives one hover; the slot
                // lives on only if leave is still wanted.
                t.hover = false;
                if (!t.leave)
                    t = Tracking {};
            } else {
                keep = true;
            }
        }
        if (!fire)
            continue;
        if (kind == 1) {
            // Only the position was stored, so the window is asked again which part of it lies
            // there.
            LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(rest.x, rest.y));
            PostMessage(hwnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(hit), MAKELPARAM(rest.x, rest.y));
        } else {
            WPARAM keys = 0;
            if (GetKeyState(VK_LBUTTON) & 0x8000)
                keys |= MK_LBUTTON;
            if (GetKeyState(VK_RBUTTON) & 0x8000)
                keys |= MK_RBUTTON;
            if (GetKeyState(VK_SHIFT) & 0x8000)
                keys |= MK_SHIFT;
            if (GetKeyState(VK_CONTROL) & 0x8000)
                keys |= MK_CONTROL;
            // WM_MOUSEHOVER carries client coordinates, whereas the non-client message above keeps
            // screen coordinates.
            POINT client = rest;
            ScreenToClient(hwnd, &client);
            PostMessage(hwnd, WM_MOUSEHOVER, keys, MAKELPARAM(client.x, client.y));
        }
    }
    // This also stops a timer whose tracking has ended elsewhere: TrackPointer and TME_CANCEL just
    // clear the slot and leave the timer to its next tick.
    if (!keep)
        KillTimer(hwnd, kHoverTimer);
}

} // namespace

namespace lum::user {

void TrackPointer(HWND target, LRESULT hit, POINT screen)
{
    // Collected under the lock and posted after it.
    HWND left[2] {};
    {
        lum::MutexLock guard(g_lock);
        for (int kind = 0; kind < 2; ++kind) {
            Tracking& t = g_tracks[kind];
            if (!t.hwnd)
                continue;
            if (!Inside(target, hit, kind == 1, t.hwnd)) {
                if (t.leave)
                    left[kind] = t.hwnd;
                // Hover goes along with leave, so a program must ask again once the pointer is
                // back.
                t = Tracking {};
            } else if (t.hover && (std::abs(screen.x - t.restPos.x) > kHoverSize / 2
                                   || std::abs(screen.y - t.restPos.y) > kHoverSize / 2)) {
                // Rest starts anew from the new place. With restPos.x at 100, a move to 102
                // changes nothing, while 103 becomes the new centre.
                t.restPos = screen;
                t.restSince = NowMs();
            }
        }
    }
    for (int kind = 0; kind < 2; ++kind)
        if (left[kind])
            PostLeave(left[kind], kind == 1);
}

// The null target fits neither slot, so both trackings end.
void InjectMouseLeave() { TrackPointer(nullptr, HTNOWHERE, CursorPosition()); }

} // namespace lum::user

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int kind = (track->dwFlags & TME_NONCLIENT) ? 1 : 0;
    // Answered before the window check, because here hwndTrack is an output. A free slot reports a
    // null window and the default 400 ms.
    if (track->dwFlags & TME_QUERY) {
        lum::MutexLock guard(g_lock);
        const Tracking& t = g_tracks[kind];
        track->hwndTrack = t.hwnd;
        track->dwFlags = (t.leave ? TME_LEAVE : 0) | (t.hover ? TME_HOVER : 0) | (kind ? TME_NONCLIENT : 0);
        track->dwHoverTime = t.hoverMs;
        return TRUE;
    }
    if (!IsWindow(track->hwndTrack)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (track->dwFlags & TME_CANCEL) {
        lum::MutexLock guard(g_lock);
        Tracking& t = g_tracks[kind];
        // Cancelling for a window that is not the tracked one changes nothing and still succeeds.
        if (t.hwnd == track->hwndTrack) {
            if (track->dwFlags & TME_LEAVE)
                t.leave = false;
            if (track->dwFlags & TME_HOVER)
                t.hover = false;
            if (!t.leave && !t.hover)
                t = Tracking {};
        }
        return TRUE;
    }
    // Where the pointer is now: a window it is not over hears at once that it left.
    POINT pt = CursorPosition();
    HWND under = WindowFromPoint(pt);
    LRESULT hit = under == track->hwndTrack ? SendMessage(under, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) : HTNOWHERE;
    // A request for hover alone is dropped here without any message, yet the call succeeds.
    if (!Inside(under, hit, kind == 1, track->hwndTrack)) {
        if (track->dwFlags & TME_LEAVE)
            PostLeave(track->hwndTrack, kind == 1);
        return TRUE;
    }
    DWORD hoverMs = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : std::max<DWORD>(track->dwHoverTime, 1);
    {
        lum::MutexLock guard(g_lock);
        Tracking& t = g_tracks[kind];
        // Another window's tracking is replaced without a leave message. For the same window
        // requests add up: leave first and hover later keeps both.
        if (t.hwnd != track->hwndTrack)
            t = Tracking {};
        t.hwnd = track->hwndTrack;
        if (track->dwFlags & TME_LEAVE)
            t.leave = true;
        if (track->dwFlags & TME_HOVER) {
            t.hover = true;
            t.hoverMs = hoverMs;
            t.restPos = pt;
            t.restSince = NowMs();
        }
    }
    // Checks four times per hover time, but at least 10 ms apart: 400 gives 100, 20 gives 10. The
    // hover can therefore come about one period late. Setting the same id again replaces the
    // window's running timer.
    if (track->dwFlags & TME_HOVER)
        SetTimer(track->hwndTrack, kHoverTimer, std::max<DWORD>(10, hoverMs / 4), HoverCheck);
    return TRUE;
}
