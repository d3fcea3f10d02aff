#include "browser/WatchDog.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "kernel_notify.h"
#include "user.h"


namespace {

constexpr DWORD kChangeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME
    | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::unique_ptr<WatchDog>& TheWatchDog()
{
    static std::unique_ptr<WatchDog> watcher;
    return watcher;
}

} // namespace

WatchDog& WatchDog::Instance()
{
    std::unique_ptr<WatchDog>& watcher = TheWatchDog();
    if (!watcher)
        watcher = std::make_unique<WatchDog>();
    return *watcher;
}

void WatchDog::DestroyInstance() { TheWatchDog().reset(); }

WatchDog::WatchDog() : m_wake(CreateSemaphore(nullptr, 0, 0x7FFFFFFF, nullptr)) { }

WatchDog::~WatchDog()
{
    m_stop.store(true);
    {
        lum::MutexLock lock(m_lock);
        m_path.clear();
    }
    if (m_worker.joinable()) {
        ReleaseSemaphore(m_wake, 1, nullptr);
        m_worker.join();
    }
    if (m_wake)
        CloseHandle(m_wake);
}

void WatchDog::SetPath(const char* folder)
{
    {
        lum::MutexLock lock(m_lock);
        m_path = folder ? folder : "";
    }
    m_rearm.store(true);
    if (m_worker.joinable())
        ReleaseSemaphore(m_wake, 1, nullptr);
    else
        m_worker = std::thread([this] { WorkerMain(); });
}

void WatchDog::Enable(BOOL enabled)
{
    if (!enabled)
        m_disables.fetch_add(1);
    const bool wasEnabled = m_enabled.exchange(enabled != FALSE);
    // Tell the worker, so that what changed while disabled stays untold and
    // what changes from now on is told.
    if (enabled && !wasEnabled && m_worker.joinable())
        ReleaseSemaphore(m_wake, 1, nullptr);
}

std::string WatchDog::CopyPath() const
{
    lum::MutexLock lock(m_lock);
    return m_path;
}

void WatchDog::WorkerMain()
{
    while (!m_stop.load()) {
        HANDLE change = nullptr;
        m_rearm.store(false); // before the path is read: a later SetPath sets it again
        const std::string path = CopyPath();
        if (!path.empty()) {
            change = FindFirstChangeNotification(path.c_str(), FALSE, kChangeFilter);
            if (change == INVALID_HANDLE_VALUE) {
                // Missing or not readable: try again later, or at once for a
                // new path or the stop.
                WaitForSingleObject(m_wake, kRetryMilliseconds);
                continue;
            }
        }
        m_lastPost = GetTickCount();
        const bool goOn = WatchUntilNewPath(change);
        if (change)
            FindCloseChangeNotification(change);
        if (!goOn)
            return;
    }
}

bool WatchDog::WatchUntilNewPath(HANDLE change)
{
    for (;;) {
        // What the watcher was before the wait: a change the worker sees late
        // (a busy machine) may still have been made while it was disabled.
        const bool enabledBefore = m_enabled.load();
        const unsigned disablesBefore = m_disables.load();
        const HANDLE handles[2] = { m_wake, change };
        const DWORD woke = WaitForMultipleObjects(change ? 2 : 1, handles, FALSE, INFINITE);
        if (m_stop.load())
            return false;
        if (woke == WAIT_OBJECT_0 && !m_rearm.load()) {
            // Enabled again: what is already waiting was changed while disabled.
            if (change && WaitForSingleObject(change, 0) == WAIT_OBJECT_0 && !Drain(change))
                return !m_stop.load();
            continue;
        }
        if (woke != WAIT_OBJECT_0 + 1)
            return true; // a new path (or a failed wait): arm again
        const bool folderGone = !Drain(change);
        if (m_stop.load())
            return false;
        TellChange(enabledBefore && disablesBefore == m_disables.load());
        if (folderGone)
            return true; // watched again once it is back, or for a new path
    }
}

bool WatchDog::Drain(HANDLE change)
{
    do {
        if (!FindNextChangeNotification(change))
            return false;
        SwitchToThread();
    } while (WaitForSingleObject(change, kDrainMilliseconds) == WAIT_OBJECT_0 && !m_stop.load());
    return true;
}

void WatchDog::TellChange(bool enabledThroughout)
{
    const HWND target = m_target.load();
    if (!enabledThroughout || !m_enabled.load() || !target || CopyPath().empty())
        return;
    const DWORD now = GetTickCount();
    // Unsigned, so that a wrap of the tick count does not stop the notices.
    const DWORD elapsed = now - m_lastPost;
    // The throttle the user sees: folder re-reads are spaced, by the time passed since the last notice.
    if (elapsed < kThrottleMilliseconds)
        Sleep(elapsed);
    PostMessage(target, WM_ITEMS_FOUND, 0, 0);
    m_lastPost = now;
}
