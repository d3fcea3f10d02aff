// The folder watcher: one worker thread that waits for changes of the folder
// the browser shows and tells the thumbnail list (WM_ITEMS_FOUND, wParam 0)
// so that it reads the folder again.
//
// A burst of changes gives one notice: changes that follow each other within
// 200 ms are drained together, and notices are spaced by a throttle. While
// disabled, changes are still drained but not told, and a burst that began
// while the watcher was disabled is not told even when it is enabled again
// before the burst ends (the browser disables it around its own rewrites of
// photos).
//
// SetPath, Enable and SetTargetWindow belong to the user-interface thread; the
// worker only reads what they set and only posts.
#pragma once

#include "env/Mutex.h"
#include "wintypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class WatchDog {
public:
    // The process's watcher, made on first use.
    static WatchDog& Instance();
    // Stops and deletes the process's watcher, if any. The shell calls it at
    // exit before the render manager and the library are torn down.
    static void DestroyInstance();

    WatchDog();
    // Stops the worker and waits for it to end.
    ~WatchDog();
    WatchDog(const WatchDog&) = delete;
    WatchDog& operator=(const WatchDog&) = delete;

    // The folder to watch (null or empty: none). Starts the worker on the
    // first call, otherwise makes it watch the new folder at its next wait.
    void SetPath(const char* folder) EXCLUDES(m_lock);
    void Enable(BOOL enabled);
    void SetTargetWindow(HWND window) { m_target.store(window); }

    BOOL IsEnabled() const { return m_enabled.load(); }
    HWND GetTargetWindow() const { return m_target.load(); }

    // Changes closer together than this are one burst.
    static constexpr DWORD kDrainMilliseconds = 200;
    // Notices are spaced by about this much.
    static constexpr DWORD kThrottleMilliseconds = 1000;
    // A folder that cannot be watched is tried again this often.
    static constexpr DWORD kRetryMilliseconds = 1000;

private:
    void WorkerMain();
    // Waits on the changes of `change` until a new path or the stop; answers
    // false when the worker is to end.
    bool WatchUntilNewPath(HANDLE change);
    // Takes the changes of a burst; answers false when the folder is gone.
    bool Drain(HANDLE change);
    // Tells the burst just drained, unless the watcher was disabled at any
    // time since the worker began waiting for it.
    void TellChange(bool enabledThroughout);
    std::string CopyPath() const EXCLUDES(m_lock);

    mutable lum::Mutex m_lock;
    std::string m_path GUARDED_BY(m_lock);
    std::atomic<bool> m_enabled { false };
    // Counts Enable(FALSE) calls, so that a burst that saw a disable is not told.
    std::atomic<unsigned> m_disables { 0 };
    std::atomic<HWND> m_target { nullptr };
    std::atomic<bool> m_stop { false };
    // Set by SetPath: the next wake arms the watch again (any other wake of
    // m_wake is an Enable).
    std::atomic<bool> m_rearm { false };
    HANDLE m_wake { nullptr };
    // The tick of the last notice or of the last arming; the worker's own.
    DWORD m_lastPost { 0 };
    std::thread m_worker; // started by the first SetPath
};
