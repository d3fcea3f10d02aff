// The render manager's two command queues and the one worker that serves
// them. The main queue (thumbnails, second images, the stop command) always
// goes first; cache writes wait in the disk queue, at most 1025 of them, and
// run only once the main queue has been idle for 20 ms.
//
// The worker runs every command while it holds the named mutex
// "Velk Printhaven sched src FIO mutex", which the suite's other programs take
// around their own work on the same image files. RenderThreadSuspender takes
// the same mutex on the user-interface thread to hold the worker between two
// commands. Lock order: the source mutex first, the queue lock inside it,
// never the reverse. The worker holds the source mutex only while it executes
// a command, and lets go of it (SourceMutexPause) while a command waits for
// anything but local disk.
//
// Where the process may use two processors or more, helper threads (one fewer
// than those, three at most, below normal priority like the worker) prepare
// the thumbnail commands that follow the next one in the main queue, one
// each: they decode the file ahead, without the source mutex, and the
// command, run in its turn by the worker, takes the picture only while the
// file's size and time are still those it was made of. So the worker decodes
// the next thumbnail while the helpers decode those after it. The worker
// passes over a thumbnail a helper is making to the first command after it
// (it takes that one in its turn, made), rather than wait and leave a
// processor idle; a command it takes whose preparation is under way (only
// when every one left is) it waits for rather than decode the file a second
// time. With nothing else to prepare, a helper takes the worker's next too
// while the worker is at another command, so that both processors decode to
// the end of a screen. The helpers touch no item's state but the picture
// they leave.
//
// A reader thread reads ahead the files of the thumbnail commands from the
// worker's next on, a few beyond the helpers' (RenderCmdRec::ReadAhead), into
// the system's file cache, so that reading overlaps decoding and the decoding
// threads seldom wait for the disk; a camera photo whose embedded thumbnail
// serves has only its first bytes read, and the reader makes that thumbnail
// itself (the command is then prepared). The worker waits for a reading under
// way of a command it takes, as for a preparation.
//
// While the user waits for a picture that another window decodes on the same
// processors (the view scene's next photo), that window has the scheduler
// yield (YieldFor): the worker, the helpers and the reader start nothing new,
// and what they are at finishes, until the yield ends or runs out.
#pragma once

#include "render/RenderCmdRec.h"

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "env/WorkQueue.h"
#include "wintypes.h"

#include <atomic>
#include <chrono>
#include <vector>

class RenderScheduler {
public:
    static constexpr size_t kMaxDiskCommands = 1025;
    static constexpr DWORD kMainIdleBeforeDiskMs = 20;
    static constexpr const char* kSourceMutexName = "Velk Printhaven sched src FIO mutex";
    static constexpr const char* kCacheMutexName = "Velk Printhaven sched cas FIO mutex";
    // How many thumbnail commands beyond the helpers' the reader reads ahead.
    static constexpr int kReadAheadBeyond = 4;

    // Opens the named mutexes and starts the worker below normal priority.
    RenderScheduler();
    // Stop().
    ~RenderScheduler();
    RenderScheduler(const RenderScheduler&) = delete;
    RenderScheduler& operator=(const RenderScheduler&) = delete;

    // Puts the stop command at the front, waits for the worker to finish the
    // command it is executing and take it, then deletes what is still queued
    // without running it. Later pushes are deleted at once.
    void Stop() EXCLUDES(m_queueLock);

    void PushMain(std::unique_ptr<RenderCmdRec> command, bool front) EXCLUDES(m_queueLock);
    // While the disk queue is full, its oldest command is deleted unexecuted.
    void PushDisk(std::unique_ptr<RenderCmdRec> command) EXCLUDES(m_queueLock);

    // Cancelling leaves the commands queued; they run without effect.
    void CancelAll() EXCLUDES(m_queueLock);
    void CancelAllDiskCacheWrites() EXCLUDES(m_queueLock);
    void CancelMatching(const WrapCore* item) EXCLUDES(m_queueLock);
    // Moves the item's main-queue commands to the front: the last of them first.
    void RaiseMatching(const WrapCore* item) EXCLUDES(m_queueLock);
    // Moves the items' commands to the front in the order the items are named
    // (an item named twice stands at its first mention), in one pass over the
    // queue: a grid raises the cells it shows without a thumbnail in reading
    // order, so that the top row's come first, and the queue grows long while
    // it scrolls.
    void RaiseMatching(const std::vector<const WrapCore*>& items) EXCLUDES(m_queueLock);

    // Starts no command, preparation or reading ahead until EndYield or
    // until `milliseconds` have passed (a later call sets a new end); those
    // under way finish. The queues take pushes meanwhile.
    void YieldFor(DWORD milliseconds) EXCLUDES(m_queueLock);
    void EndYield() EXCLUDES(m_queueLock);
    bool IsYielding() const EXCLUDES(m_queueLock);

    // Either queue holds a command (the one being executed does not count).
    bool HasQueued() const EXCLUDES(m_queueLock);
    // Waits until neither queue holds a command, at most `milliseconds`;
    // answers whether they are empty.
    bool WaitUntilDrained(DWORD milliseconds) EXCLUDES(m_queueLock);
    // Thumbnails or second images are queued (and not cancelled) or being
    // made; cache writes do not count.
    bool HasPicturesPending() const EXCLUDES(m_queueLock);
    // Waits while HasPicturesPending, at most until `deadline`; answers
    // whether none are pending. A thread whose disk reads would come between
    // the decoders and the files of the cells on screen waits so.
    bool WaitWhilePicturesPending(std::chrono::steady_clock::time_point deadline) EXCLUDES(m_queueLock);
    // The worker is executing a command.
    bool IsBusy() const { return m_busy.load(); }
    // Waits while the worker executes a command, at most `milliseconds`;
    // answers whether it is idle.
    bool WaitWhileBusy(DWORD milliseconds) EXCLUDES(m_queueLock);
    bool IsWorkerThread() const;

    // Takes (waiting without limit) or lets go of the source mutex on the
    // calling thread. The worker starts no command while a thread of this
    // process waits for it, so a suspender is not kept waiting by a worker
    // that takes it again at once.
    BOOL LockSourceMutex(BOOL lock);

    // What the queues hold, front first.
    struct QueuedCommand {
        const char* name;
        const WrapCore* item;
        bool cancelled;
        bool prepared; // a helper has made what it needs ahead
    };
    std::vector<QueuedCommand> GetMainQueue() const EXCLUDES(m_queueLock);
    std::vector<QueuedCommand> GetDiskQueue() const EXCLUDES(m_queueLock);
    // How many helper threads prepare commands beside the worker.
    int GetHelperCount() const { return m_helperCount; }

    // Lets go of the source mutex for its scope when the worker holds it, so
    // that the worker never keeps the suite's programs and the user-interface
    // thread waiting while it waits itself (for the GUI thread, the network);
    // takes it back at the end. Does nothing on other threads.
    class SourceMutexPause {
    public:
        explicit SourceMutexPause(RenderScheduler* scheduler);
        ~SourceMutexPause();
        SourceMutexPause(const SourceMutexPause&) = delete;
        SourceMutexPause& operator=(const SourceMutexPause&) = delete;

    private:
        RenderScheduler* m_scheduler { nullptr };
    };

private:
    using Clock = std::chrono::steady_clock;
    enum class Source { None, Main, Disk };

    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();
    // The helpers: a command among those after the next one (as many as
    // there are helpers) that no helper has taken up.
    RenderCmdRec* NextToPrepareLocked() REQUIRES(m_queueLock);
    static DWORD WINAPI HelperMain(LPVOID self);
    void RunHelper() EXCLUDES(m_queueLock);
    // The reader: the first command from the worker's next on, within the
    // helpers' and kReadAheadBeyond more, that no thread has read or prepared.
    RenderCmdRec* NextToReadLocked() REQUIRES(m_queueLock);
    static DWORD WINAPI ReaderMain(LPVOID self);
    void RunReader() EXCLUDES(m_queueLock);
    // The worker, before it executes a command a helper may be preparing or
    // the reader reading.
    void WaitForPreparation(const RenderCmdRec* command) EXCLUDES(m_queueLock);
    void StopHelpers() EXCLUDES(m_queueLock);
    // Sleeps until a command may run: the main queue holds one, or the disk
    // queue does and the main queue has been idle long enough. Answers the
    // stop command when it stands first (it needs no source mutex).
    std::unique_ptr<RenderCmdRec> WaitForWork() EXCLUDES(m_queueLock);
    Source RunnableLocked() REQUIRES(m_queueLock);
    std::unique_ptr<RenderCmdRec> TakeNext(Source* from) EXCLUDES(m_queueLock);
    // Takes the source mutex once no suspender of this process waits for it.
    // False after `sliceMs` (or when stopping) without it.
    bool AcquireSourceMutex(DWORD sliceMs) EXCLUDES(m_queueLock);
    void ReleaseSourceMutex();
    // The worker is done with a command, or paused in one: wakes the threads
    // waiting for it to be idle.
    void SetIdle() EXCLUDES(m_queueLock);
    static std::vector<QueuedCommand> Describe(const lum::WorkQueue<RenderCmdRec>& queue);
    bool YieldingLocked() const REQUIRES(m_queueLock);
    // Waits for a change, and while yielding no longer than the yield's end.
    void WaitForChangeLocked() REQUIRES(m_queueLock);

    HANDLE m_sourceMutex { nullptr };
    HANDLE m_cacheMutex { nullptr }; // kept open for the suite's other programs, never taken
    HANDLE m_thread { nullptr };
    std::atomic<DWORD> m_workerId { 0 };
    std::atomic<bool> m_busy { false };
    bool m_busyMain GUARDED_BY(m_queueLock) { false }; // busy with a main-queue command
    bool PicturesPendingLocked() const REQUIRES(m_queueLock);
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_workerHoldsMutex { false };
    // Threads of this process waiting for, or holding, the source mutex
    // through LockSourceMutex; the worker lets them go first.
    std::atomic<int> m_suspenders { 0 };
    int m_helperCount { 0 };       // set before the helpers start
    std::vector<HANDLE> m_helpers; // the helpers and the reader: made in the constructor, joined by Stop

    mutable lum::Mutex m_queueLock;
    lum::CondVar m_changed; // a push, a stop, a suspender letting go
    lum::CondVar m_settled; // a command taken from a queue, the worker idle
    lum::WorkQueue<RenderCmdRec> m_main GUARDED_BY(m_queueLock);
    lum::WorkQueue<RenderCmdRec> m_disk GUARDED_BY(m_queueLock);
    Clock::time_point m_mainIdleSince GUARDED_BY(m_queueLock);
    Clock::time_point m_yieldUntil GUARDED_BY(m_queueLock) {}; // past: not yielding
    bool m_stopped GUARDED_BY(m_queueLock) { false };
    bool m_helpersStop GUARDED_BY(m_queueLock) { false };
};
