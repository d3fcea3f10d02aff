#include "render/RenderScheduler.h"

#include "kernel_handles.h"
#include "kernel_processors.h"
#include "kernel_sync.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace {

// How long the worker waits for the source mutex before it looks at the
// queue again (a stop command needs no mutex, and another program may hold
// it for long).
constexpr DWORD kMutexSliceMs = 50;

bool Taken(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED_0; }

}

// ---- commands ----------------------------------------------------------------

int RenderCmdRecMkDIB::Exec()
{
    if (!IsCancelled() && GetItem())
        GetItem()->RequestThumbnail();
    return 0;
}

void RenderCmdRecMkDIB::Prepare()
{
    if (!IsCancelled() && GetItem())
        GetItem()->PrepareThumbnail();
}

bool RenderCmdRecMkDIB::ReadAhead() { return !IsCancelled() && GetItem() && GetItem()->ReadAheadThumbnail(); }

int RenderCmdRecMkSecondDIB::Exec()
{
    if (!IsCancelled() && GetItem())
        GetItem()->MakeSecondImage();
    return 0;
}

int RenderCmdRecWrtDskCas::Exec()
{
    if (!IsCancelled() && GetItem())
        GetItem()->SaveThumbnailCache();
    return 0;
}

// ---- the scheduler -----------------------------------------------------------

namespace {

// Helpers beside the worker: one fewer than the processors the process may
// use, and three at most (they share the disk too).
int HelperCount() { return std::clamp(GetUsableProcessorCount() - 1, 0, 3); }

}

RenderScheduler::RenderScheduler()
{
    m_sourceMutex = CreateMutexA(nullptr, FALSE, kSourceMutexName);
    // Without the suite's shared objects (their folder is not the user's own:
    // lum::UnusableNamedObjectFolder, which the program tells the user about
    // once at its start) this process's threads still take turns on a lock of
    // its own; the other programs of the suite then go unguarded.
    if (!m_sourceMutex)
        m_sourceMutex = CreateMutexA(nullptr, FALSE, nullptr);
    m_cacheMutex = CreateMutexA(nullptr, FALSE, kCacheMutexName);
    {
        lum::MutexLock guard(m_queueLock);
        m_mainIdleSince = Clock::now();
    }
    DWORD id = 0;
    m_thread = CreateThread(nullptr, 0, &RenderScheduler::ThreadMain, this, 0, &id);
    if (m_thread) {
        m_workerId.store(id);
        SetThreadPriority(m_thread, THREAD_PRIORITY_BELOW_NORMAL);
        m_helperCount = HelperCount();
        for (int i = 0; i < m_helperCount; ++i) {
            HANDLE helper = CreateThread(nullptr, 0, &RenderScheduler::HelperMain, this, 0, nullptr);
            if (!helper)
                break;
            SetThreadPriority(helper, THREAD_PRIORITY_BELOW_NORMAL);
            m_helpers.push_back(helper);
        }
        if (HANDLE reader = CreateThread(nullptr, 0, &RenderScheduler::ReaderMain, this, 0, nullptr)) {
            SetThreadPriority(reader, THREAD_PRIORITY_BELOW_NORMAL);
            m_helpers.push_back(reader);
        }
    }
}

RenderScheduler::~RenderScheduler()
{
    Stop();
    if (m_sourceMutex)
        CloseHandle(m_sourceMutex);
    if (m_cacheMutex)
        CloseHandle(m_cacheMutex);
}

void RenderScheduler::Stop()
{
    if (!m_thread)
        return;
    m_stopping.store(true);
    {
        lum::MutexLock guard(m_queueLock);
        m_main.PushFront(std::make_unique<RenderCmdRecExit>());
        m_changed.NotifyAll();
    }
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    // Before the queued commands go: a helper may be preparing one.
    StopHelpers();
    // Declared before the lock: deleted unexecuted after it is let go.
    lum::WorkQueue<RenderCmdRec> main, disk;
    {
        lum::MutexLock guard(m_queueLock);
        m_stopped = true;
        main = m_main.TakeAll();
        disk = m_disk.TakeAll();
        m_settled.NotifyAll();
    }
}

void RenderScheduler::PushMain(std::unique_ptr<RenderCmdRec> command, bool front)
{
    if (!command)
        return;
    lum::MutexLock guard(m_queueLock);
    if (m_stopped)
        return; // deleted unexecuted (a parameter goes after the function's lock)
    if (front)
        m_main.PushFront(std::move(command));
    else
        m_main.PushBack(std::move(command));
    m_changed.NotifyAll();
}

void RenderScheduler::PushDisk(std::unique_ptr<RenderCmdRec> command)
{
    if (!command)
        return;
    // Declared before the lock, so deleted after it is let go: deleting a
    // command may release the last reference of an item.
    std::vector<std::unique_ptr<RenderCmdRec>> dropped;
    lum::MutexLock guard(m_queueLock);
    if (m_stopped) {
        dropped.push_back(std::move(command));
    } else {
        while (m_disk.Size() >= kMaxDiskCommands)
            dropped.push_back(m_disk.TakeFront());
        m_disk.PushBack(std::move(command));
        m_changed.NotifyAll();
    }
}

void RenderScheduler::CancelAll()
{
    lum::MutexLock guard(m_queueLock);
    for (RenderCmdRec* command : m_main)
        command->Cancel();
}

void RenderScheduler::CancelAllDiskCacheWrites()
{
    lum::MutexLock guard(m_queueLock);
    for (RenderCmdRec* command : m_disk)
        command->Cancel();
}

void RenderScheduler::CancelMatching(const WrapCore* item)
{
    lum::MutexLock guard(m_queueLock);
    for (RenderCmdRec* command : m_main) {
        if (command->Matches(item))
            command->Cancel();
    }
}

void RenderScheduler::RaiseMatching(const WrapCore* item)
{
    RaiseMatching(std::vector<const WrapCore*> { item });
}

void RenderScheduler::RaiseMatching(const std::vector<const WrapCore*>& items)
{
    // The place of each item's first mention: the items' commands go to the
    // front in that order.
    std::unordered_map<const WrapCore*, size_t> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i])
            order.emplace(items[i], i);
    if (order.empty())
        return;
    lum::MutexLock guard(m_queueLock);
    std::vector<std::vector<const RenderCmdRec*>> raised(items.size());
    for (RenderCmdRec* command : m_main) {
        const auto found = order.find(command->GetItem());
        if (found != order.end() && command->Matches(found->first))
            raised[found->second].push_back(command);
    }
    // The first item's commands first; within one item, the last queued first,
    // as raising that item alone would put them.
    std::vector<const RenderCmdRec*> front;
    for (const auto& commands : raised)
        front.insert(front.end(), commands.rbegin(), commands.rend());
    m_main.MoveToFront(front);
}

void RenderScheduler::YieldFor(DWORD milliseconds)
{
    lum::MutexLock guard(m_queueLock);
    m_yieldUntil = Clock::now() + std::chrono::milliseconds(milliseconds);
    m_changed.NotifyAll(); // the threads waiting without end wait for the yield's
}

void RenderScheduler::EndYield()
{
    lum::MutexLock guard(m_queueLock);
    m_yieldUntil = Clock::time_point {};
    m_changed.NotifyAll();
}

bool RenderScheduler::IsYielding() const
{
    lum::MutexLock guard(m_queueLock);
    return YieldingLocked();
}

bool RenderScheduler::YieldingLocked() const { return Clock::now() < m_yieldUntil; }

void RenderScheduler::WaitForChangeLocked()
{
    if (YieldingLocked())
        m_changed.WaitUntil(m_queueLock, m_yieldUntil);
    else
        m_changed.Wait(m_queueLock);
}

bool RenderScheduler::HasQueued() const
{
    lum::MutexLock guard(m_queueLock);
    return !m_main.Empty() || !m_disk.Empty();
}

bool RenderScheduler::WaitUntilDrained(DWORD milliseconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    lum::MutexLock guard(m_queueLock);
    while (!m_main.Empty() || !m_disk.Empty()) {
        if (!m_settled.WaitUntil(m_queueLock, deadline) && Clock::now() >= deadline)
            return m_main.Empty() && m_disk.Empty();
    }
    return true;
}

bool RenderScheduler::PicturesPendingLocked() const
{
    if (m_busyMain)
        return true;
    for (const RenderCmdRec* command : m_main)
        if (!command->IsCancelled() && !dynamic_cast<const RenderCmdRecExit*>(command))
            return true;
    return false;
}

bool RenderScheduler::HasPicturesPending() const
{
    lum::MutexLock guard(m_queueLock);
    return PicturesPendingLocked();
}

bool RenderScheduler::WaitWhilePicturesPending(Clock::time_point deadline)
{
    lum::MutexLock guard(m_queueLock);
    while (PicturesPendingLocked() && !m_stopped) {
        if (!m_settled.WaitUntil(m_queueLock, deadline) && Clock::now() >= deadline)
            return !PicturesPendingLocked();
    }
    return true;
}

bool RenderScheduler::WaitWhileBusy(DWORD milliseconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    lum::MutexLock guard(m_queueLock);
    while (m_busy.load()) {
        if (!m_settled.WaitUntil(m_queueLock, deadline) && Clock::now() >= deadline)
            return !m_busy.load();
    }
    return true;
}

void RenderScheduler::SetIdle()
{
    // Under the lock, so that a waiter that has just found the worker busy
    // is already waiting when the notification comes.
    lum::MutexLock guard(m_queueLock);
    m_busy.store(false);
    m_busyMain = false;
    m_settled.NotifyAll();
}

bool RenderScheduler::IsWorkerThread() const { return m_workerId.load() == GetCurrentThreadId(); }

std::vector<RenderScheduler::QueuedCommand> RenderScheduler::Describe(const lum::WorkQueue<RenderCmdRec>& queue)
{
    std::vector<QueuedCommand> described;
    for (const RenderCmdRec* command : queue)
        described.push_back({ command->Name(), command->GetItem(), command->IsCancelled(),
                              command->m_preparation == RenderCmdRec::Preparation::Done });
    return described;
}

std::vector<RenderScheduler::QueuedCommand> RenderScheduler::GetMainQueue() const
{
    lum::MutexLock guard(m_queueLock);
    return Describe(m_main);
}

std::vector<RenderScheduler::QueuedCommand> RenderScheduler::GetDiskQueue() const
{
    lum::MutexLock guard(m_queueLock);
    return Describe(m_disk);
}

// ---- the source mutex --------------------------------------------------------

BOOL RenderScheduler::LockSourceMutex(BOOL lock)
{
    if (!m_sourceMutex)
        return FALSE;
    if (lock) {
        m_suspenders.fetch_add(1);
        if (Taken(WaitForSingleObject(m_sourceMutex, INFINITE)))
            return TRUE;
    } else if (!ReleaseMutex(m_sourceMutex)) {
        return FALSE; // not taken by this thread: nothing to undo
    }
    if (m_suspenders.fetch_sub(1) == 1) {
        lum::MutexLock guard(m_queueLock);
        m_changed.NotifyAll();
    }
    return lock ? FALSE : TRUE;
}

bool RenderScheduler::AcquireSourceMutex(DWORD sliceMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(sliceMs);
    {
        // A thread of this process that asked for the mutex goes first: the
        // worker would otherwise take it again the moment it let go.
        lum::MutexLock guard(m_queueLock);
        while (m_suspenders.load() > 0 && !m_stopping.load()) {
            if (!m_changed.WaitUntil(m_queueLock, deadline) && Clock::now() >= deadline)
                return false;
        }
    }
    if (m_stopping.load())
        return false;
    if (!m_sourceMutex)
        return true; // not even a lock of the process's own could be made: nothing to take
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const DWORD result = WaitForSingleObject(m_sourceMutex, static_cast<DWORD>(std::max<long long>(left, 1)));
    if (!Taken(result)) {
        // A wait that failed at once still uses up its slice: the callers try
        // again in a loop, which must never spin.
        if (result != WAIT_TIMEOUT)
            std::this_thread::sleep_until(deadline);
        return false;
    }
    m_workerHoldsMutex.store(true);
    return true;
}

void RenderScheduler::ReleaseSourceMutex()
{
    if (m_workerHoldsMutex.exchange(false))
        ReleaseMutex(m_sourceMutex);
}

RenderScheduler::SourceMutexPause::SourceMutexPause(RenderScheduler* scheduler)
{
    if (!scheduler || !scheduler->IsWorkerThread() || !scheduler->m_workerHoldsMutex.load())
        return;
    m_scheduler = scheduler;
    m_scheduler->SetIdle();
    m_scheduler->ReleaseSourceMutex();
}

RenderScheduler::SourceMutexPause::~SourceMutexPause()
{
    if (!m_scheduler)
        return;
    // Back under the mutex before the command goes on, unless the process is
    // stopping: then the command ends without it rather than wait on another
    // program.
    while (!m_scheduler->AcquireSourceMutex(kMutexSliceMs) && !m_scheduler->m_stopping.load()) { }
    m_scheduler->m_busy.store(true);
}

// ---- the helpers -------------------------------------------------------------

RenderCmdRec* RenderScheduler::NextToPrepareLocked()
{
    // The first that no helper is making is the worker's next (TakeNext);
    // the helpers look only as far beyond it as there are helpers: the
    // windows raise what they show meanwhile. A command the reader made
    // from an embedded thumbnail took no decode and takes no place: on a
    // camera's folder where every other photo has one, counted, they left
    // the helpers idle while the worker decoded, with files to decode just
    // behind them.
    RenderCmdRec* workersNext = nullptr;
    int seen = 0;
    for (RenderCmdRec* command : m_main) {
        if (!command->CanPrepare() || command->IsCancelled() || command->m_madeByReading)
            continue;
        if (!workersNext && command->m_preparation != RenderCmdRec::Preparation::Running) {
            workersNext = command;
            continue;
        }
        if (workersNext && command->m_preparation == RenderCmdRec::Preparation::None)
            return command;
        if (++seen > m_helperCount)
            break;
    }
    // Nothing after it: while the worker is at a command of its own, a
    // helper takes its next too rather than idle (the last decode of a
    // screen would otherwise wait for the worker, one processor doing it
    // alone); the worker then takes it made, or waits for it.
    if (workersNext && workersNext->m_preparation == RenderCmdRec::Preparation::None && m_busyMain)
        return workersNext;
    return nullptr;
}

RenderCmdRec* RenderScheduler::NextToReadLocked()
{
    // From the worker's next on, as far as the decoding threads' next ones
    // and a few beyond: far enough that each finds its file read, near
    // enough that what the windows raise meanwhile comes next.
    int seen = 0;
    for (RenderCmdRec* command : m_main) {
        if (!command->CanPrepare() || command->IsCancelled())
            continue;
        if (command->m_readAhead == RenderCmdRec::Preparation::None
            && command->m_preparation == RenderCmdRec::Preparation::None)
            return command;
        if (++seen > m_helperCount + kReadAheadBeyond)
            break;
    }
    return nullptr;
}

DWORD WINAPI RenderScheduler::ReaderMain(LPVOID self)
{
    static_cast<RenderScheduler*>(self)->RunReader();
    return 0;
}

void RenderScheduler::RunReader()
{
    lum::MutexLock guard(m_queueLock);
    for (;;) {
        RenderCmdRec* command = nullptr;
        while (!m_helpersStop && (YieldingLocked() || !(command = NextToReadLocked())))
            WaitForChangeLocked();
        if (m_helpersStop)
            return;
        // It stays queued, as for a helper: a worker that takes it meanwhile
        // waits for the reading to end (it would read the same file).
        command->m_readAhead = RenderCmdRec::Preparation::Running;
        guard.Unlock();
        const bool prepared = command->ReadAhead();
        guard.Lock();
        command->m_readAhead = RenderCmdRec::Preparation::Done;
        if (prepared && command->m_preparation == RenderCmdRec::Preparation::None) {
            command->m_preparation = RenderCmdRec::Preparation::Done;
            command->m_madeByReading = true;
        }
        m_changed.NotifyAll();
    }
}

DWORD WINAPI RenderScheduler::HelperMain(LPVOID self)
{
    static_cast<RenderScheduler*>(self)->RunHelper();
    return 0;
}

void RenderScheduler::RunHelper()
{
    lum::MutexLock guard(m_queueLock);
    for (;;) {
        RenderCmdRec* command = nullptr;
        while (!m_helpersStop && (YieldingLocked() || !(command = NextToPrepareLocked())))
            WaitForChangeLocked();
        if (m_helpersStop)
            return;
        // It stays queued: only the worker takes and deletes commands, and it
        // waits for a preparation under way of the one it takes.
        command->m_preparation = RenderCmdRec::Preparation::Running;
        guard.Unlock();
        command->Prepare();
        guard.Lock();
        command->m_preparation = RenderCmdRec::Preparation::Done;
        m_changed.NotifyAll();
    }
}

void RenderScheduler::WaitForPreparation(const RenderCmdRec* command)
{
    lum::MutexLock guard(m_queueLock);
    while (command->m_preparation == RenderCmdRec::Preparation::Running
           || command->m_readAhead == RenderCmdRec::Preparation::Running)
        m_changed.Wait(m_queueLock);
}

void RenderScheduler::StopHelpers()
{
    {
        lum::MutexLock guard(m_queueLock);
        m_helpersStop = true;
        m_changed.NotifyAll();
    }
    for (HANDLE helper : m_helpers) {
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
    }
    m_helpers.clear();
}

// ---- the worker --------------------------------------------------------------

DWORD WINAPI RenderScheduler::ThreadMain(LPVOID self)
{
    static_cast<RenderScheduler*>(self)->Run();
    return 0;
}

RenderScheduler::Source RenderScheduler::RunnableLocked()
{
    if (!m_main.Empty())
        return Source::Main;
    if (!m_disk.Empty() && Clock::now() - m_mainIdleSince >= std::chrono::milliseconds(kMainIdleBeforeDiskMs))
        return Source::Disk;
    return Source::None;
}

std::unique_ptr<RenderCmdRec> RenderScheduler::WaitForWork()
{
    lum::MutexLock guard(m_queueLock);
    for (;;) {
        if (m_stopping.load()) {
            // The stop command runs without the source mutex, ahead of
            // anything pushed in front of it meanwhile.
            std::unique_ptr<RenderCmdRec> exit = m_main.TakeFirst([](const RenderCmdRec* command) {
                return dynamic_cast<const RenderCmdRecExit*>(command) != nullptr;
            });
            if (exit) {
                m_settled.NotifyAll();
                return exit;
            }
            m_changed.Wait(m_queueLock);
            continue;
        }
        if (YieldingLocked()) {
            WaitForChangeLocked();
            continue;
        }
        if (RunnableLocked() != Source::None)
            return nullptr;
        if (m_disk.Empty())
            m_changed.Wait(m_queueLock);
        else
            m_changed.WaitUntil(m_queueLock, m_mainIdleSince + std::chrono::milliseconds(kMainIdleBeforeDiskMs));
    }
}

std::unique_ptr<RenderCmdRec> RenderScheduler::TakeNext(Source* from)
{
    lum::MutexLock guard(m_queueLock);
    // A yield begun since the worker woke: nothing is taken.
    *from = YieldingLocked() ? Source::None : RunnableLocked();
    lum::WorkQueue<RenderCmdRec>* queue =
        *from == Source::Main ? &m_main : *from == Source::Disk ? &m_disk : nullptr;
    if (!queue)
        return nullptr;
    // A thumbnail a helper is making stays queued for the moment: the worker
    // decodes the next one meanwhile rather than wait and leave a processor
    // idle (the helper would go on with the one after it, which the worker
    // would then wait for in turn). Only such commands are passed over.
    std::unique_ptr<RenderCmdRec> command;
    if (*from == Source::Main)
        command = queue->TakeFirst([](const RenderCmdRec* queued) {
            return queued->m_preparation != RenderCmdRec::Preparation::Running;
        });
    if (!command)
        command = queue->TakeFront();
    // Busy from here, under the lock that emptied the queue: a waiter must
    // not find the queues empty and the worker idle while it waits for a
    // helper's picture before the command runs.
    m_busy.store(true);
    m_busyMain = *from == Source::Main;
    m_settled.NotifyAll();
    // An idle helper may take the worker's next now (NextToPrepareLocked).
    m_changed.NotifyAll();
    return command;
}

void RenderScheduler::Run()
{
    for (;;) {
        if (WaitForWork())
            return; // the stop command, deleted here
        if (!AcquireSourceMutex(kMutexSliceMs))
            continue;
        Source from = Source::None;
        std::unique_ptr<RenderCmdRec> command = TakeNext(&from); // none when the queues changed meanwhile
        int quit = 0;
        if (command) {
            // A helper decoding it ahead finishes first: the command takes its picture.
            WaitForPreparation(command.get());
            quit = command->Exec();
            command.reset(); // may drop its item
            SetIdle();
        }
        ReleaseSourceMutex();
        if (from == Source::Main) {
            lum::MutexLock guard(m_queueLock);
            m_mainIdleSince = Clock::now();
        }
        if (quit)
            return;
    }
}
