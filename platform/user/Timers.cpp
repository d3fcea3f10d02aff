// Timers: WM_TIMER is made by the queue when it is otherwise empty, and a
// timer that fell behind gives one WM_TIMER, not one per missed period.
#include "user/MessageQueue.h"
#include "user/Window.h"

#include <algorithm>

using namespace lum::user;

namespace {

// An elapse of 0 becomes USER_TIMER_MINIMUM, so a timer is never due again at once.
DWORD ClampElapse(UINT ms) { return std::clamp<UINT>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM); }

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        auto window = CheckWindow(hwnd);
        if (!window)
            return 0;
        // Held only while the window's thread and queue are read; it is released before the
        // queue's own lock is taken. The shared pointer keeps the queue alive in between.
        lum::RecursiveMutexLock guard(TreeLock());
        if (window->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        queue = window->queue;
    } else {
        queue = CurrentQueue();
    }
    lum::MutexLock guard(queue->lock);
    auto& timers = queue->timers;
    if (!hwnd) {
        // A thread timer keeps its id when it is reset, else it gets a new one.
        bool exists = id && std::any_of(timers.begin(), timers.end(),
                                        [&](const Timer& t) { return !t.hwnd && t.id == id; });
        if (!exists) {
            static UINT_PTR nextId = 0x7FFF;
            do {
                // New ids run from 0x8000 to 0xFFFF and then wrap, passing over those this queue's
                // thread timers still hold.
                nextId = nextId >= 0xFFFF ? 0x8000 : nextId + 1;
            } while (std::any_of(timers.begin(), timers.end(),
                                 [&](const Timer& t) { return !t.hwnd && t.id == nextId; }));
            id = nextId;
        }
    }
    Timer timer;
    timer.hwnd = hwnd;
    timer.id = id;
    timer.proc = proc;
    timer.periodMs = ClampElapse(elapseMs);
    timer.dueMs = NowMs() + timer.periodMs;
    // Window and id together identify a timer. Setting the same pair again replaces the entry,
    // with a full new period counted from now, rather than adding a second one.
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != timers.end())
        *it = timer;
    else
        timers.push_back(timer);
    ++queue->changeSeq;
    queue->Notify();
    // A window timer with id 0 is stored under 0 but answered as 1, because 0 means failure.
    // KillTimer finds it by 0, not by the 1 returned here.
    return hwnd && id == 0 ? 1 : id;
}

// Unlike SetTimer, this does not require the calling thread to own the window.
BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        auto window = FindWindowObject(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        lum::RecursiveMutexLock guard(TreeLock());
        queue = window->queue;
    } else {
        queue = CurrentQueue();
    }
    // A window without a queue has no timers to remove; this path leaves the last error as it was.
    if (!queue)
        return FALSE;
    lum::MutexLock guard(queue->lock);
    auto& timers = queue->timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}
