// Private to the window system: the message queue of one thread.
//
// A queue holds posted messages, input messages, messages sent by other
// threads, the quit request and the thread's timers. Any thread may post or
// send to it; only its own thread takes messages out. Everything below `lock`
// is guarded by it. A thread that waits for its queue waits on `wake`, or, on
// Qt's GUI thread, in Qt's event dispatcher so that the display keeps running.
#pragma once

#include "kernel_handles.h"
#include "user.h"

#include "kernel/Waitable.h"
#include "checked_condvar.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lum::user {

class ThreadQueue;

// Guards the window tree (user/Window.h), the threads' input state included.
lum::RecursiveMutex& TreeLock();

// A message sent from one thread to a window of another; the sender waits
// until `done` (guarded by the sender queue's lock).
struct SentMessage {
    HWND hwnd { nullptr };
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    std::shared_ptr<ThreadQueue> sender; // null for SendNotifyMessage
    bool done { false };
    bool abandoned { false }; // the sender stopped waiting (time-out)
    bool replied { false };   // touched by the receiving thread only
    LRESULT result { 0 };
    // SendMessageCallback: called with the result on the receiving thread once handled.
    std::function<void(LRESULT)> onReply;
};

inline std::shared_ptr<SentMessage> NewSentMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    return sent;
}

// An input message with the text the display gave for a key press.
struct QueuedInput {
    MSG msg;
    std::u32string text;
};

struct Timer {
    HWND hwnd { nullptr };
    UINT_PTR id { 0 };
    TIMERPROC proc { nullptr };
    DWORD periodMs { 0 };
    uint64_t dueMs { 0 };
};

class ThreadQueue {
public:
    explicit ThreadQueue(DWORD threadId);

    const DWORD threadId;

    lum::Mutex lock;
    lum::CondVar wake;
    std::deque<MSG> posted GUARDED_BY(lock);
    std::deque<QueuedInput> input GUARDED_BY(lock);
    std::deque<std::shared_ptr<SentMessage>> sent GUARDED_BY(lock); // inbound sends
    bool quitPosted GUARDED_BY(lock) { false };
    int quitCode GUARDED_BY(lock) { 0 };
    bool alive GUARDED_BY(lock) { true }; // false once the thread ended
    std::atomic<DWORD> wakeBits { 0 };               // changed under lock; QS_ kinds added since the last look
    // What MsgWaitForMultipleObjects waits on: signalled by new arrivals of
    // the kinds its owner thread asks for.
    std::shared_ptr<lum::kernel::Waitable> waitable;
    std::vector<Timer> timers GUARDED_BY(lock);
    int waiting GUARDED_BY(lock) { 0 }; // 1 while its thread sleeps in Wait
    uint64_t changeSeq GUARDED_BY(lock) { 0 }; // bumped whenever something arrives
    HWND activateRequest GUARDED_BY(lock) { nullptr }; // SetForegroundWindow from another thread
    std::deque<std::function<void()>> tasks GUARDED_BY(lock); // run by the queue's thread as it looks at the queue

    // Wakes the queue's thread (call with `lock` held or not).
    void Notify();
    // Sleeps until Notify or `deadlineMs` (0: none), letting go of `lock` meanwhile.
    void Wait(uint64_t deadlineMs) REQUIRES(lock);
    // Input state of the thread, guarded by TreeLock (it is window-tree state).
    HWND focus GUARDED_BY(TreeLock()) { nullptr };
    HWND active GUARDED_BY(TreeLock()) { nullptr };
    HWND capture GUARDED_BY(TreeLock()) { nullptr };

    // The message being handled by GetMessage's caller (its time and cursor position).
    DWORD lastMessageTime { 0 };
    POINT lastMessagePos {};
};

// The queue's waitable for MsgWaitForMultipleObjects: signalled while
// `wakeBits` holds a kind in `mask` (set by the owner thread before it waits).
class QueueWaitable : public lum::kernel::Waitable {
public:
    explicit QueueWaitable(ThreadQueue& queue)
        : m_queue(queue)
    {
    }
    lum::kernel::AcquireResult TryAcquire() override
    {
        return (m_queue.wakeBits.load() & mask.load()) ? lum::kernel::AcquireResult::Acquired
                                                       : lum::kernel::AcquireResult::NotSignalled;
    }
    std::atomic<DWORD> mask { 0 };

private:
    ThreadQueue& m_queue;
};

// Monotonic milliseconds (the timers' clock).
uint64_t NowMs();

// The calling thread's queue (made on first use).
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread of this process, or null if it has none.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

// The queue of the window's thread (null for the desktop); false with
// ERROR_INVALID_WINDOW_HANDLE when there is no such window.
bool WindowQueue(HWND hwnd, std::shared_ptr<ThreadQueue>* queue);

// Queues a message sent to the target thread without waiting for it (the
// sender, if any, waits itself). Answers false when the thread has ended.
bool QueueSend(ThreadQueue& target, std::shared_ptr<SentMessage> sent);

// Runs every message other threads sent to the calling thread. Answers whether any ran.
bool HandleSentMessages(ThreadQueue& queue);

// Sends to a window of this process and answers its result: directly on the
// window's own thread, else through its queue, waiting (up to `timeoutMs`, 0
// for ever) while the calling thread still handles what is sent to it.
// `timedOut` is set when the wait ended first.
LRESULT SendToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, bool* timedOut);

// Queues a message for the window's thread.
bool PostToWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool isInput);
// Queues an input message (with its cursor position, time and key text).
bool PostInput(const MSG& msg, const std::u32string& text);

// Hook chains (only the calling thread's hooks run).
bool HasHooks(int idHook);
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);

// Called when the queue may now produce WM_PAINT (a window became dirty).
void NotifyPaint(DWORD threadId);

// Sets how the GUI thread waits: when set, the waiter pumps Qt instead of
// sleeping, and PeekMessage lets Qt handle what it has (`poll`).
void SetGuiThreadPump(std::function<void(uint64_t deadlineMs)> pump, std::function<void()> wakeUp,
                      std::function<void()> poll);
// Whether the calling thread is the GUI thread of a running display.
bool IsGuiThread();
// Lets Qt handle what it has when the calling thread is the GUI thread.
void PollGuiThread();
// Pumps Qt until `deadlineMs` (0: until something happens) when the calling
// thread is the GUI thread; answers false on any other thread.
bool PumpGuiThread(uint64_t deadlineMs);

// Runs `task` on the thread that owns the window when that thread next looks
// at its queue (GetMessage, PeekMessage, WaitMessage). Answers false when the
// window or its thread is gone.
bool RunOnWindowThread(HWND hwnd, std::function<void()> task);
// Runs the tasks queued for the calling thread; answers whether any ran.
bool RunQueuedTasks(ThreadQueue& queue);

} // namespace lum::user
