/*
 * Gives each thread that asks for one a message queue and wakes that thread when something
 * arrives. The thread owns its queue through a thread-local holder, while a process-wide registry
 * finds queues by thread id and keeps the callbacks of the GUI thread. Other threads change a
 * queue under its lock and then call Notify, which ends the sleep in Wait. Registry callbacks are
 * copied under the registry lock and called after it is released. When a thread ends, its holder
 * closes the queue and releases waiting senders.
 */
#include "user/MessageQueue.h"

#include "user/Window.h"
#include "checked_mutex.h"

#include <map>

namespace lum::user {

namespace {

struct QueueRegistry {
    lum::Mutex lock;
    // Weak, so that the registry never keeps a queue alive after its thread and its other users
    // have let go of it.
    std::map<DWORD, std::weak_ptr<ThreadQueue>> byThread GUARDED_BY(lock);
    std::function<void(uint64_t)> guiPump GUARDED_BY(lock);
    std::function<void()> guiWake GUARDED_BY(lock);
    std::function<void()> guiPoll GUARDED_BY(lock);
    DWORD guiThread GUARDED_BY(lock) { 0 };
};

QueueRegistry& Registry()
{
    static QueueRegistry* registry = new QueueRegistry; // outlives every thread's queue
    return *registry;
}

// Ends the thread's part in the window system when the thread ends: its
// windows go, and senders still waiting for it are released with 0.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        // Taken out under our own lock and answered after it is released, so that a sender's lock
        // is never taken while ours is held.
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            lum::MutexLock guard(queue->lock);
            // Set under the lock that posters and senders hold when they test it: nothing can be
            // queued after the clearing below.
            queue->alive = false;
            pending.swap(queue->sent);
            queue->posted.clear();
            queue->input.clear();
            queue->timers.clear();
            queue->tasks.clear();
        }
        for (auto& sent : pending)
            if (sent->sender) {
                // The sender tests `done` under its own queue's lock. `result` is left at its
                // initial 0, which is what the sender then returns.
                lum::MutexLock guard(sent->sender->lock);
                sent->done = true;
                sent->sender->Notify();
            }
        ForgetThreadWindows(queue->threadId);
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        registry.byThread.erase(queue->threadId);
    }
};

thread_local QueueHolder t_queue;

} // namespace

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (!t_queue.queue) {
        auto queue = std::make_shared<ThreadQueue>(CurrentThreadId());
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        registry.byThread[queue->threadId] = queue;
        t_queue.queue = queue;
    }
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId)
{
    // The calling thread gets a queue made if it has none; for any other thread the answer is null
    // until that thread has made its own.
    if (threadId == CurrentThreadId())
        return CurrentQueue();
    auto& registry = Registry();
    lum::MutexLock guard(registry.lock);
    auto it = registry.byThread.find(threadId);
    return it == registry.byThread.end() ? nullptr : it->second.lock();
}

void SetGuiThreadPump(std::function<void(uint64_t)> pump, std::function<void()> wakeUp, std::function<void()> poll)
{
    auto& registry = Registry();
    lum::MutexLock guard(registry.lock);
    registry.guiPump = std::move(pump);
    registry.guiWake = std::move(wakeUp);
    registry.guiPoll = std::move(poll);
    // The caller becomes the GUI thread; an empty pump resets the id to 0.
    registry.guiThread = registry.guiPump ? CurrentThreadId() : 0;
}

bool IsGuiThread()
{
    auto& registry = Registry();
    lum::MutexLock guard(registry.lock);
    return registry.guiPump && registry.guiThread == CurrentThreadId();
}

void PollGuiThread()
{
    // Copied out because the callback may post to a queue, and Notify takes the registry lock
    // again.
    std::function<void()> poll;
    {
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        if (registry.guiThread == CurrentThreadId())
            poll = registry.guiPoll;
    }
    if (poll)
        poll();
}

bool PumpGuiThread(uint64_t deadlineMs)
{
    std::function<void(uint64_t)> pump;
    {
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        if (registry.guiThread == CurrentThreadId())
            pump = registry.guiPump;
    }
    if (!pump)
        return false;
    pump(deadlineMs);
    return true;
}

bool RunOnWindowThread(HWND hwnd, std::function<void()> task)
{
    std::shared_ptr<ThreadQueue> queue;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window || !window->queue)
            return false;
        queue = window->queue;
    }
    // The tree lock is already released here, so the two locks are not nested.
    lum::MutexLock guard(queue->lock);
    if (!queue->alive)
        return false;
    queue->tasks.push_back(std::move(task));
    ++queue->changeSeq;
    queue->wakeBits |= QS_POSTMESSAGE;
    queue->Notify();
    return true;
}

bool RunQueuedTasks(ThreadQueue& queue)
{
    bool ran = false;
    for (;;) {
        std::function<void()> task;
        {
            lum::MutexLock guard(queue.lock);
            if (queue.tasks.empty())
                return ran;
            // Moved out so that the task runs without the lock and may queue further tasks, which
            // this same loop then runs.
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        task();
        ran = true;
    }
}

ThreadQueue::ThreadQueue(DWORD id)
    : threadId(id)
    , waitable(std::make_shared<QueueWaitable>(*this))
{
}

void ThreadQueue::Notify()
{
    wake.NotifyAll();
    // The waitable's TryAcquire reads only atomics, so waking its waiters with
    // the queue's lock held cannot deadlock.
    lum::kernel::WakeWaiters(static_cast<lum::kernel::Waitable*>(waitable.get()));
    std::function<void()> guiWake;
    {
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        if (registry.guiThread == threadId)
            guiWake = registry.guiWake;
    }
    if (guiWake)
        guiWake();
}

// May return before anything has arrived, so callers test their condition again afterwards.
void ThreadQueue::Wait(uint64_t deadlineMs)
{
    std::function<void(uint64_t)> pump;
    {
        auto& registry = Registry();
        lum::MutexLock guard(registry.lock);
        if (registry.guiThread == threadId)
            pump = registry.guiPump;
    }
    ++waiting;
    if (pump) {
        // Qt's GUI thread sleeps in Qt's dispatcher, so that the display and
        // its input keep running; Notify wakes the dispatcher.
        lock.Unlock();
        pump(deadlineMs);
        lock.Lock();
    } else if (deadlineMs) {
        uint64_t now = NowMs();
        // A deadline already past returns without sleeping. With a deadline of 5200 and a clock at
        // 5000 the wait is 200 ms.
        if (deadlineMs > now)
            wake.WaitUntil(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs - now));
    } else {
        wake.Wait(lock);
    }
    --waiting;
}

} // namespace lum::user
