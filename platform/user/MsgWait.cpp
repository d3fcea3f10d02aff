// MsgWaitForMultipleObjects: a kernel wait that also ends when the thread's
// queue receives messages of the kinds asked for.
#include "user/MessageQueue.h"
#include "user/Paint.h"
#include "user/Window.h"

#include "kernel.h"

#include <algorithm>

using namespace lum::user;

namespace {

// Whether the queue already satisfies the wait, without sleeping.
bool QueueReady(ThreadQueue& queue, DWORD mask, DWORD flags, uint64_t* nextTimer)
{
    {
        lum::MutexLock guard(queue.lock);
        if (queue.wakeBits.load() & mask)
            return true;
        if ((flags & MWMO_INPUTAVAILABLE)
            && (((mask & QS_INPUT) && !queue.input.empty()) || ((mask & QS_POSTMESSAGE) && !queue.posted.empty())
                || ((mask & QS_SENDMESSAGE) && !queue.sent.empty())))
            return true;
        if (mask & QS_TIMER) {
            uint64_t now = NowMs();
            for (auto& timer : queue.timers) {
                if (timer.dueMs <= now)
                    return true;
                if (!*nextTimer || timer.dueMs < *nextTimer)
                    *nextTimer = timer.dueMs;
            }
        }
    }
    return (mask & QS_PAINT) && FindWindowToPaint(queue.threadId, nullptr);
}

} // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
{
    auto queue = CurrentQueue();
    std::vector<std::shared_ptr<lum::kernel::Waitable>> objects;
    if (count && !lum::kernel::ResolveWaitHandles(count, handles, objects))
        return WAIT_FAILED;
    const uint64_t start = NowMs();
    for (;;) {
        uint64_t nextTimer = 0;
        if (QueueReady(*queue, wakeMask, flags, &nextTimer))
            return WAIT_OBJECT_0 + count;
        auto* queueWaitable = static_cast<QueueWaitable*>(queue->waitable.get());
        queueWaitable->mask = wakeMask;
        std::vector<lum::kernel::Waitable*> all;
        for (auto& o : objects)
            all.push_back(o.get());
        all.push_back(queueWaitable);
        // Sleep no longer than the caller allows, nor past the next timer.
        DWORD slice = milliseconds;
        uint64_t now = NowMs();
        if (milliseconds != INFINITE) {
            uint64_t end = start + milliseconds;
            slice = end > now ? static_cast<DWORD>(end - now) : 0;
        }
        bool timerCut = false;
        if (nextTimer) {
            DWORD untilTimer = nextTimer > now ? static_cast<DWORD>(nextTimer - now) : 0;
            if (slice == INFINITE || untilTimer < slice) {
                slice = untilTimer;
                timerCut = true;
            }
        }
        DWORD result = 0;
        if (slice != 0 && IsGuiThread()) {
            // Qt's GUI thread keeps the display running while it waits: it
            // looks at the objects, then lets Qt run for a short while (our
            // queue's arrivals wake Qt at once; the objects are looked at again
            // within 10 ms).
            result = lum::kernel::WaitForWaitables(all, (flags & MWMO_WAITALL) != 0, 0);
            if (result == WAIT_TIMEOUT) {
                DWORD nap = slice == INFINITE ? 10 : std::min<DWORD>(slice, 10);
                PumpGuiThread(NowMs() + nap);
                queueWaitable->mask = 0;
                if (milliseconds != INFINITE && NowMs() >= start + milliseconds && !timerCut) {
                    uint64_t ignored = 0;
                    return QueueReady(*queue, wakeMask, flags, &ignored) ? WAIT_OBJECT_0 + count : WAIT_TIMEOUT;
                }
                continue;
            }
        } else {
            result = lum::kernel::WaitForWaitables(all, (flags & MWMO_WAITALL) != 0, slice);
        }
        queueWaitable->mask = 0;
        if (result == WAIT_TIMEOUT && timerCut)
            continue; // a timer fell due: the loop answers it
        if (result == WAIT_OBJECT_0 + count || result == WAIT_ABANDONED_0 + count)
            return WAIT_OBJECT_0 + count;
        return result;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
