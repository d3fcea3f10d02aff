// Sending, posting and retrieving messages. Retrieval order, as the program
// expects: messages sent by other threads (handled at once), posted messages,
// input, WM_QUIT, then WM_PAINT and WM_TIMER only when nothing else waits.
#include "user/Harness.h"
#include "user/Ime.h"
#include "user/ProcessChannel.h"
#include "user/Keyboard.h"
#include "user/MessageQueue.h"
#include "user/MouseTrack.h"
#include "user/Paint.h"
#include "user/Window.h"

#include <algorithm>
#include <type_traits>

using namespace lum::user;

namespace {

constexpr size_t kMaxPosted = 10000; // a queue refuses more, as a runaway poster must not eat memory

// Used as a stack: a handler that sends and waits can be handed another message meanwhile, and the
// innermost one is at the back.
thread_local std::vector<SentMessage*> t_handling; // messages from other threads being handled now
thread_local LPARAM t_extraInfo = 0;

// Calls the window procedure between the two hook chains. The second chain gets a copy of the
// result, so a hook can see it but not change what is returned.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool fromThisThread)
{
    if (HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT cwp;
        cwp.hwnd = hwnd;
        cwp.message = msg;
        cwp.wParam = wParam;
        cwp.lParam = lParam;
        CallHooks(WH_CALLWNDPROC, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&cwp));
    }
    LRESULT result = CallWindowProcedure(hwnd, msg, wParam, lParam);
    if (HasHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT ret;
        ret.lResult = result;
        ret.hwnd = hwnd;
        ret.message = msg;
        ret.wParam = wParam;
        ret.lParam = lParam;
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, fromThisThread ? 1 : 0, reinterpret_cast<LPARAM>(&ret));
    }
    return result;
}

void Reply(SentMessage& sent, LRESULT result)
{
    // The first reply wins. HandleSentMessages always comes here after the handler returns, which
    // does nothing if ReplyMessage has already answered.
    if (sent.replied)
        return;
    sent.replied = true;
    if (sent.onReply)
        sent.onReply(result);
    if (!sent.sender)
        return;
    // SendToWindow reads `done` and `result` under this same lock, so it sees both or neither.
    lum::MutexLock guard(sent.sender->lock);
    sent.result = result;
    sent.done = true;
    ++sent.sender->changeSeq;
    sent.sender->Notify();
}

bool FilterMatches(const MSG& msg, HWND filter, UINT first, UINT last)
{
    // A filter of -1 asks for thread messages only, those without a window. Any other non-null
    // filter admits the window itself and its children.
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) {
        if (msg.hwnd)
            return false;
    } else if (filter && msg.hwnd != filter && !IsChild(filter, msg.hwnd)) {
        return false;
    }
    // Both bounds 0 means no range at all. One bound is enough to switch the test on: 0 and 5
    // admits only messages 0 to 5.
    if (first || last)
        return msg.message >= first && msg.message <= last;
    return true;
}

bool RangeMatches(UINT message, UINT first, UINT last)
{
    return !(first || last) || (message >= first && message <= last);
}

bool IsMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)
        || m == WM_MOUSEHOVER || m == WM_MOUSELEAVE;
}

// Spans the character messages as well as key down and key up, since they lie in the same number
// range.
bool IsKeyMessage(UINT m) { return m >= WM_KEYDOWN && m <= WM_SYSDEADCHAR; }

// These two overloads let the templates below work on both the posted and the input queue.
const MSG& MessageOf(const MSG& m) { return m; }
const MSG& MessageOf(const QueuedInput& q) { return q.msg; }

// The window that keys taken from the queue now go to: the thread's focus
// window, else its active window; null to leave them where they were queued.
HWND KeyTarget(const ThreadQueue& queue)
{
    lum::RecursiveMutexLock guard(TreeLock());
    if (FindWindowObject(queue.focus))
        return queue.focus;
    return FindWindowObject(queue.active) ? queue.active : nullptr;
}

// Takes a matching message from `from` (removing it when asked). A key is
// addressed to `keyTarget` as it is looked at, not to the window that had the
// focus when it was typed: keys typed ahead follow the focus that earlier keys moved.
template <class Entry>
bool TakeFrom(std::deque<Entry>& from, MSG* out, HWND filter, UINT first, UINT last, bool remove,
              std::u32string* text = nullptr, HWND keyTarget = nullptr)
{
    // Oldest first. The new address is written into the queued entry itself, even when the message
    // is only looked at or does not match, so a peeked key and its entry agree on the window when
    // RemoveExact compares them later.
    for (auto it = from.begin(); it != from.end(); ++it) {
        if constexpr (std::is_same_v<Entry, QueuedInput>)
            if (keyTarget && IsKeyMessage(it->msg.message))
                it->msg.hwnd = keyTarget;
        if (FilterMatches(MessageOf(*it), filter, first, last)) {
            *out = MessageOf(*it);
            if constexpr (std::is_same_v<Entry, QueuedInput>)
                if (text)
                    *text = it->text;
            if (remove)
                from.erase(it);
            return true;
        }
    }
    return false;
}

// Finds a message again after a peek, since the lock was released in between and positions may
// have shifted. The time is compared too, to tell apart repeats of the same key or click.
template <class Entry>
bool RemoveExact(std::deque<Entry>& from, const MSG& msg)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        const MSG& m = MessageOf(*it);
        if (m.hwnd == msg.hwnd && m.message == msg.message && m.wParam == msg.wParam && m.lParam == msg.lParam
            && m.time == msg.time) {
            from.erase(it);
            return true;
        }
    }
    return false;
}

void HandleActivateRequest(ThreadQueue& queue)
{
    HWND hwnd = nullptr;
    {
        lum::MutexLock guard(queue.lock);
        // Reads and clears the request in one step, so it is acted on once. The activation itself
        // runs without the queue's lock, since it can call window procedures that post or send.
        std::swap(hwnd, queue.activateRequest);
    }
    if (hwnd && IsWindow(hwnd))
        SetActiveWindow(hwnd);
}

// None comes back only from a call that does not wait; a waiting call ends with Found or
// BadWindow.
enum class Peeked { None, Found, BadWindow };

// Looks through the sources in order, and starts over after a sleep or after a message is
// discarded. Queue locks are held only for the scans, never while hooks, window procedures or
// tasks run.
Peeked Retrieve(MSG* out, HWND filter, UINT first, UINT last, UINT flags, bool wait)
{
    auto queue = CurrentQueue();
    const bool remove = (flags & PM_REMOVE) != 0;
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
    if (filter && filter != threadOnly && !FindWindowObject(filter)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return Peeked::BadWindow;
    }
    // Gives the display a chance to queue its pending input before the scan. A waiting call gets
    // this from the pump inside Wait instead.
    if (!wait)
        PollGuiThread();
    for (;;) {
        HandleSentMessages(*queue);
        HandleActivateRequest(*queue);
        RunQueuedTasks(*queue);
        MSG msg;
        std::u32string keyText;
        bool found = false;
        bool fromInput = false;
        uint64_t seq = 0;
        // Worked out before the queue's lock is taken, as KeyTarget needs the tree lock.
        const HWND keyTarget = KeyTarget(*queue);
        {
            lum::MutexLock guard(queue->lock);
            // Read under the same lock as the scan. Anything that arrives later changes the
            // number, and the test before Wait then skips the sleep instead of missing the
            // arrival.
            seq = queue->changeSeq;
            queue->wakeBits = 0;
            if (TakeFrom(queue->posted, &msg, filter, first, last, remove)) {
                found = true;
            } else if (TakeFrom(queue->input, &msg, filter, first, last, remove, &keyText, keyTarget)) {
                found = fromInput = true;
            } else if (queue->quitPosted && RangeMatches(WM_QUIT, first, last)) {
                msg = MSG {};
                msg.message = WM_QUIT;
                msg.wParam = static_cast<WPARAM>(queue->quitCode);
                msg.time = TickCount();
                if (remove)
                    queue->quitPosted = false;
                found = true;
            }
        }
        // WM_PAINT is made up on the spot, with no entry to take out, so the remove flag plays no
        // part here. A filter of -1 excludes it because it always names a window.
        if (!found && filter != threadOnly && RangeMatches(WM_PAINT, first, last)) {
            if (HWND paint = FindWindowToPaint(queue->threadId, filter)) {
                msg = MSG {};
                msg.hwnd = paint;
                msg.message = WM_PAINT;
                msg.time = TickCount();
                found = true;
            }
        }
        uint64_t nextDue = 0;
        if (!found) {
            // A timer's GetMessagePos is where the cursor is now, as hover
            // checks that poll on a timer expect (read before the queue lock).
            const POINT cursor = CursorPosition();
            lum::MutexLock guard(queue->lock);
            uint64_t now = NowMs();
            // The first due timer in list order is taken, not the one longest overdue. `nextDue`
            // gathers the earliest time among those passed over and limits the sleep below; it
            // stays 0, no limit, when there are no timers.
            for (auto& timer : queue->timers) {
                MSG candidate;
                candidate.hwnd = timer.hwnd;
                candidate.message = WM_TIMER;
                if (timer.dueMs <= now && FilterMatches(candidate, filter, first, last)) {
                    msg = candidate;
                    msg.wParam = timer.id;
                    msg.lParam = reinterpret_cast<LPARAM>(timer.proc);
                    msg.time = static_cast<DWORD>(now);
                    msg.pt = cursor;
                    // Counted from now and not from the missed due time: a 100 ms timer due at
                    // 1000 and taken at 1350 is next due at 1450. A peek leaves it due.
                    if (remove)
                        timer.dueMs = now + timer.periodMs; // missed periods coalesce into this one
                    found = true;
                    break;
                }
                if (!nextDue || timer.dueMs < nextDue)
                    nextDue = timer.dueMs;
            }
        }
        if (found) {
            // Input keeps the time the display gave it; only a message without one is stamped
            // here.
            if (!msg.time)
                msg.time = TickCount();
            queue->lastMessageTime = msg.time;
            queue->lastMessagePos = msg.pt;
            // The user's input is judged as it is taken out: a window disabled
            // since (a modal loop's owner) refuses what was typed or clicked
            // ahead of the dialog; the keys and buttons still count as released.
            bool discard = fromInput && RefusesInput(msg.hwnd);
            if (discard && remove)
                TrackKeyState(msg);
            // Mouse messages go through the hook even when they were posted, while the keyboard
            // hook below sees only real input. A nonzero answer from either drops the message.
            if (!discard && IsMouseMessage(msg.message) && HasHooks(WH_MOUSE)) {
                MOUSEHOOKSTRUCT info;
                info.pt = msg.pt;
                info.hwnd = msg.hwnd;
                info.wHitTestCode = HTCLIENT;
                discard = CallHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, msg.message,
                                    reinterpret_cast<LPARAM>(&info)) != 0;
            } else if (!discard && fromInput && IsKeyMessage(msg.message) && HasHooks(WH_KEYBOARD)) {
                discard = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, msg.wParam, msg.lParam) != 0;
            }
            if (discard) {
                // With remove set the message has already left its queue. After a peek it is still
                // there and has to be taken out now, or the next pass would find and discard it
                // over and over.
                if (!remove) {
                    lum::MutexLock guard(queue->lock);
                    if (fromInput)
                        RemoveExact(queue->input, msg);
                    else
                        RemoveExact(queue->posted, msg);
                }
                continue;
            }
            // Key state follows what the program has taken out, not what has arrived. A peek must
            // not count here, or the same key would be tracked twice.
            if (remove && fromInput) {
                TrackKeyState(msg);
                if (IsKeyMessage(msg.message))
                    RememberKeyText(msg, keyText);
                TakeComposition(msg, keyText);
            }
            // The hook gets a pointer to the local copy before it goes to the caller, so changes
            // it makes to the message reach the program.
            if (HasHooks(WH_GETMESSAGE))
                CallHooks(WH_GETMESSAGE, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&msg));
            *out = msg;
            return Peeked::Found;
        }
        if (!wait)
            return Peeked::None;
        lum::MutexLock held(queue->lock);
        // The test for sent messages is needed besides the number: a send that arrived after
        // HandleSentMessages but before `seq` was read is already counted in `seq`, and sleeping
        // would leave its sender waiting.
        if (queue->changeSeq == seq && queue->sent.empty())
            queue->Wait(nextDue);
    }
}

// Queues `m` on `target` as input (with the text its key typed) or as a
// posted message and wakes its thread: 0, or why not (the thread has ended,
// or its queue is full).
DWORD Enqueue(ThreadQueue& target, const MSG& m, bool isInput, const std::u32string& text = {})
{
    lum::MutexLock guard(target.lock);
    if (!target.alive)
        return ERROR_INVALID_THREAD_ID;
    // Posted and input messages are counted apart, so a flood of posts does not shut out the
    // keyboard and mouse.
    if ((isInput ? target.input.size() : target.posted.size()) >= kMaxPosted)
        return ERROR_NOT_ENOUGH_QUOTA;
    if (isInput)
        target.input.push_back({ m, text });
    else
        target.posted.push_back(m);
    // Input that is neither a key nor a plain mouse move counts as a button, the wheel included.
    target.wakeBits |= isInput
        ? (IsKeyMessage(m.message) ? QS_KEY : (m.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON))
        : (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    ++target.changeSeq;
    target.Notify();
    return 0;
}

// A posted message, stamped with the time it was posted, into the queue;
// false, with the reason as the last error, when its thread has ended or
// the queue is full.
bool EnqueueStamped(ThreadQueue& target, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isInput)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TickCount();
    // Enqueue answers 0 on success, so the branch is entered only with an error code in hand.
    if (const DWORD error = Enqueue(target, m, isInput)) {
        SetLastError(error);
        return false;
    }
    return true;
}

} // namespace

namespace lum::user {

// Can answer true and still hand back a null queue, as for the desktop; callers have to test the
// pointer as well.
bool WindowQueue(HWND hwnd, std::shared_ptr<ThreadQueue>* queue)
{
    auto window = CheckWindow(hwnd);
    if (!window)
        return false;
    lum::RecursiveMutexLock guard(TreeLock());
    *queue = window->queue;
    return true;
}

bool QueueSend(ThreadQueue& target, std::shared_ptr<SentMessage> sent)
{
    lum::MutexLock guard(target.lock);
    // Tested under the lock that the ending thread holds while it closes its queue, so an accepted
    // message is either handled or released there with its sender.
    if (!target.alive)
        return false;
    target.sent.push_back(std::move(sent));
    target.wakeBits |= QS_SENDMESSAGE;
    ++target.changeSeq;
    target.Notify();
    return true;
}

bool HandleSentMessages(ThreadQueue& queue)
{
    bool any = false;
    for (;;) {
        // This reference keeps the message alive through the handler, even if the sender has timed
        // out and dropped its own; `t_handling` holds only a bare pointer.
        std::shared_ptr<SentMessage> sent;
        {
            lum::MutexLock guard(queue.lock);
            if (queue.sent.empty())
                break;
            sent = queue.sent.front();
            // Popped before delivery and delivered without the lock: the handler may send in turn,
            // and while it waits this function is entered again for the messages behind this one.
            queue.sent.pop_front();
        }
        any = true;
        t_handling.push_back(sent.get());
        LRESULT result = Deliver(sent->hwnd, sent->message, sent->wParam, sent->lParam, false);
        t_handling.pop_back();
        Reply(*sent, result);
    }
    return any;
}

LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    auto window = CheckWindow(hwnd);
    if (!window)
        return 0;
    std::shared_ptr<ThreadQueue> target;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        target = window->queue;
    }
    // A window without a queue is served on the calling thread, like one of the thread's own.
    // Queueing to ourselves would mean waiting for a reply that only we can give.
    if (!target || target->threadId == CurrentThreadId())
        return Deliver(hwnd, msg, wParam, lParam, true);

    auto me = CurrentQueue();
    auto sent = NewSentMessage(hwnd, msg, wParam, lParam);
    sent->sender = me;
    {
        lum::MutexLock guard(target->lock);
        if (!target->alive)
            return 0;
        target->sent.push_back(sent);
        target->wakeBits |= QS_SENDMESSAGE;
        ++target->changeSeq;
        target->Notify();
    }
    // 0 stands for no limit, as Wait expects. With the clock at 5000 and a time-out of 250 the
    // deadline is 5250.
    const uint64_t deadline = timeoutMs ? NowMs() + timeoutMs : 0;
    lum::MutexLock held(me->lock);
    // The lock held is our own queue's and not the target's, because Reply sets `done` under the
    // sender's lock. The reply is tested before the deadline, so one that is in by the time we
    // look counts even if it is late.
    while (!sent->done) {
        if (!me->sent.empty()) {
            // Handle what is sent to us meanwhile, so two threads that send to
            // each other never deadlock.
            held.Unlock();
            HandleSentMessages(*me);
            held.Lock();
            continue;
        }
        if (deadline && NowMs() >= deadline) {
            // The message is not withdrawn: the target still handles it, and its reply goes into a
            // record that its own reference keeps alive.
            sent->abandoned = true;
            if (timedOut)
                *timedOut = true;
            return 0;
        }
        me->Wait(deadline);
    }
    return sent->result;
}

bool PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isInput)
{
    std::shared_ptr<ThreadQueue> target;
    if (!WindowQueue(hwnd, &target))
        return false;
    // The window exists but no thread takes messages for it, so a post has nowhere to go.
    if (!target) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return EnqueueStamped(*target, hwnd, msg, wParam, lParam, isInput);
}

// Keeps the time and cursor position already in `msg`, unlike PostToWindow, which stamps the
// current time. Failure is only answered; no error is set here.
bool PostInput(const MSG& msg, const std::u32string& text)
{
    auto window = FindWindowObject(msg.hwnd);
    if (!window)
        return false;
    std::shared_ptr<ThreadQueue> target;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        target = window->queue;
    }
    return target && Enqueue(*target, msg, true, text) == 0;
}

// Queues no message. The raised number makes a waiting thread look again, and Retrieve then asks
// for a window to paint itself.
void NotifyPaint(DWORD threadId)
{
    auto queue = QueueOfThread(threadId);
    if (!queue)
        return;
    lum::MutexLock guard(queue->lock);
    queue->wakeBits |= QS_PAINT;
    ++queue->changeSeq;
    queue->Notify();
}

} // namespace lum::user

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            // The list is copied because the sends below run window procedures, which may create
            // or destroy windows, and may wait on threads that need the tree lock.
            lum::RecursiveMutexLock guard(TreeLock());
            tops = Desktop()->children;
        }
        for (HWND h : tops)
            if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD))
                SendToWindow(h, msg, wParam, lParam, 0, nullptr);
        return 1;
    }
    // A handle unknown here may belong to another process. If it belongs to none, the call goes on
    // to SendToWindow, whose window check deals with it.
    if (!FindWindowObject(hwnd)) {
        LRESULT result = 0;
        if (ForwardToOtherProcess(hwnd, RemoteRequest::Send, msg, wParam, lParam, kRemoteSendTimeoutMs, &result)
            != Forwarded::NotForeign)
            return result;
    }
    return SendToWindow(hwnd, msg, wParam, lParam, 0, nullptr);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                           PDWORD_PTR result)
{
    if (!FindWindowObject(hwnd)) {
        LRESULT r = 0;
        // 0 is raised to 1 ms because SendToWindow takes 0 as no limit.
        Forwarded f = ForwardToOtherProcess(hwnd, RemoteRequest::Send, msg, wParam, lParam, timeoutMs ? timeoutMs : 1, &r);
        if (f == Forwarded::Done && result)
            *result = static_cast<DWORD_PTR>(r);
        if (f != Forwarded::NotForeign)
            return f == Forwarded::Done ? 1 : 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The flag is needed because a result of 0 is a valid answer and cannot stand for a time-out.
    bool timedOut = false;
    LRESULT r = SendToWindow(hwnd, msg, wParam, lParam, timeoutMs ? timeoutMs : 1, &timedOut);
    if (timedOut) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    if (!WindowQueue(hwnd, &target))
        return FALSE;
    // On the window's own thread this is a plain call that returns once the handler has finished.
    // Only a window of another thread has the message queued.
    if (!target || target->threadId == CurrentThreadId()) {
        Deliver(hwnd, msg, wParam, lParam, true);
        return TRUE;
    }
    // No sender is set, so Reply stops before it touches any queue, and nobody waits for the
    // result.
    auto sent = NewSentMessage(hwnd, msg, wParam, lParam);
    return QueueSend(*target, std::move(sent)) ? TRUE : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue, where it matches a null
    // or -1 filter but no window filter.
    if (!hwnd)
        return PostThreadMessage(CurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            lum::RecursiveMutexLock guard(TreeLock());
            tops = Desktop()->children;
        }
        // Failures for single windows, such as a full queue, do not change the answer.
        for (HWND h : tops)
            PostToWindow(h, msg, wParam, lParam, false);
        return TRUE;
    }
    if (!FindWindowObject(hwnd)) {
        Forwarded f = ForwardToOtherProcess(hwnd, RemoteRequest::Post, msg, wParam, lParam, kRemoteTimeoutMs, nullptr);
        if (f != Forwarded::NotForeign)
            return f == Forwarded::Done ? TRUE : FALSE;
    }
    return PostToWindow(hwnd, msg, wParam, lParam, false) ? TRUE : FALSE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Another thread must already have a queue, or the post is refused; the calling thread gets
    // one made.
    auto target = QueueOfThread(threadId);
    if (!target) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return EnqueueStamped(*target, nullptr, msg, wParam, lParam, false) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode)
{
    auto queue = CurrentQueue();
    lum::MutexLock guard(queue->lock);
    // Not an entry in `posted`, so messages already waiting are retrieved first. A second call
    // before retrieval replaces the exit code and still yields a single WM_QUIT.
    queue->quitPosted = true;
    queue->quitCode = exitCode;
    queue->wakeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    ++queue->changeSeq;
    queue->Notify();
}

BOOL InSendMessage() { return t_handling.empty() ? FALSE : TRUE; }

// Describes the innermost message being handled. Without a sender it counts as a notification, and
// the replied flag is added once ReplyMessage has answered.
DWORD InSendMessageEx(LPVOID)
{
    if (t_handling.empty())
        return ISMEX_NOSEND;
    SentMessage* sent = t_handling.back();
    DWORD flags = sent->sender ? ISMEX_SEND : ISMEX_NOTIFY;
    if (sent->replied)
        flags |= ISMEX_REPLIED;
    return flags;
}

// Lets the sender go on before the handler has finished. After ReplyMessage(5) a handler that
// returns 9 changes nothing: the sender gets 5.
BOOL ReplyMessage(LRESULT result)
{
    if (t_handling.empty())
        return FALSE;
    SentMessage* sent = t_handling.back();
    if (sent->replied)
        return FALSE;
    Reply(*sent, result);
    return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A waiting Retrieve never comes back empty-handed, so anything but BadWindow means `msg` is
    // filled in and can be read below.
    Peeked result = Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    if (result == Peeked::BadWindow)
        return -1;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A bad window filter also ends as FALSE, told apart from an empty queue only by the last
    // error. WM_QUIT answers TRUE here, unlike in GetMessage.
    return Retrieve(msg, hwnd, filterMin, filterMax, removeFlags, false) == Peeked::Found ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a TIMERPROC that a live timer of this thread names is called: a
        // posted WM_TIMER must not make us jump to an arbitrary address.
        auto queue = CurrentQueue();
        TIMERPROC proc = nullptr;
        {
            lum::MutexLock guard(queue->lock);
            for (auto& timer : queue->timers)
                if (timer.hwnd == msg->hwnd && timer.id == msg->wParam
                    && reinterpret_cast<LPARAM>(timer.proc) == msg->lParam)
                    proc = timer.proc;
        }
        // Called after the lock is released, so that the procedure can change the thread's timers.
        // When no live timer matches, a message with a window goes on to the window procedure as
        // an ordinary WM_TIMER.
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, TickCount());
            return 0;
        }
        if (!msg->hwnd)
            return 0;
    }
    if (!msg->hwnd)
        return 0;
    auto window = CheckWindow(msg->hwnd);
    if (!window)
        return 0;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        // A window procedure runs only on the thread that owns the window, so a message retrieved
        // elsewhere is refused.
        if (window->threadId != CurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    if (msg->message == WM_MOUSEWHEEL)
        return DispatchWheel(*msg);
    return CallWindowProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WaitMessage()
{
    auto queue = CurrentQueue();
    for (;;) {
        // The single bar is deliberate: both calls must run, where a double bar would skip the
        // tasks whenever a message was handled.
        if (HandleSentMessages(*queue) | RunQueuedTasks(*queue))
            return TRUE;
        uint64_t nextDue = 0;
        uint64_t seq = 0;
        {
            lum::MutexLock guard(queue->lock);
            // Tests what is new since the last look, not what is in the queue: messages that an
            // earlier peek left behind do not end the wait. The quit flag is tested apart because
            // a peek clears the bits but leaves it set.
            if (queue->wakeBits || queue->quitPosted)
                return TRUE;
            uint64_t now = NowMs();
            for (auto& timer : queue->timers) {
                if (timer.dueMs <= now)
                    return TRUE;
                if (!nextDue || timer.dueMs < nextDue)
                    nextDue = timer.dueMs;
            }
            seq = queue->changeSeq;
        }
        if (FindWindowToPaint(queue->threadId, nullptr))
            return TRUE;
        lum::MutexLock held(queue->lock);
        // Same guard as in Retrieve: sleep only if nothing has arrived since `seq` was read and no
        // send is pending.
        if (queue->changeSeq == seq && queue->sent.empty())
            queue->Wait(nextDue);
        // An arrival ends the wait. When only a timer's time has come the number is unchanged, and
        // the next pass finds that timer due.
        if (queue->changeSeq != seq)
            return TRUE;
    }
}

// Refers to the last message Retrieve found, peeked ones included.
DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }

DWORD GetMessagePos()
{
    POINT pt = CurrentQueue()->lastMessagePos;
    // x goes into the low half and y into the high half, 16 bits each: the point (10, 20) gives
    // 0x0014000A.
    return static_cast<DWORD>(MAKELONG(pt.x, pt.y));
}

LPARAM GetMessageExtraInfo() { return t_extraInfo; }

DWORD GetQueueStatus(UINT flags)
{
    auto queue = CurrentQueue();
    DWORD now = 0;
    DWORD added = 0;
    {
        lum::MutexLock guard(queue->lock);
        if (!queue->posted.empty())
            now |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
        // Sorts input into kinds the same way as Enqueue, so that both halves of the answer agree.
        for (auto& q : queue->input)
            now |= IsKeyMessage(q.msg.message) ? QS_KEY : (q.msg.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON);
        if (!queue->sent.empty())
            now |= QS_SENDMESSAGE;
        if (queue->quitPosted)
            now |= QS_POSTMESSAGE;
        uint64_t t = NowMs();
        for (auto& timer : queue->timers)
            if (timer.dueMs <= t)
                now |= QS_TIMER;
        added = queue->wakeBits;
        // Only the kinds asked about are marked as seen; the others stay new for a later call.
        queue->wakeBits &= ~flags;
    }
    if (FindWindowToPaint(queue->threadId, nullptr))
        now |= QS_PAINT;
    // The high half tells what is waiting now, the low half what was added since the last look.
    // For QS_KEY (1) with a fresh key waiting the answer is 0x00010001, and a second call gives
    // 0x00010000.
    return (static_cast<DWORD>(now & flags) << 16) | (added & flags);
}

BOOL GetInputState()
{
    auto queue = CurrentQueue();
    lum::MutexLock guard(queue->lock);
    // Only keyboard and mouse input counts; posted messages, timers and paints do not.
    return queue->input.empty() ? FALSE : TRUE;
}
