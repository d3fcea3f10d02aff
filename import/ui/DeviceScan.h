// What the device chooser shows before it draws anything: the camera folders
// of the mounted volumes (collected on a worker), and for each folder how many
// files an import would take, which of them are shown as thumbnails, and the
// list a pick hands on.
#pragma once

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "wintypes.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One camera folder of a volume.
struct ScannedFolder {
    std::string drive; // the volume as the desktop names it
    std::string path;  // "<root>/DCIM/<folder>"
};

// One scan of the mounted volumes on a worker thread. The worker posts
// WM_PROGRESS_STEP (step, total) after each of at least 26 steps (one volume
// each while there are volumes), then WM_WORK_DONE; a stop request ends it
// before its next volume. The job outlives a window that stops waiting.
class DeviceScanJob {
public:
    static constexpr int kSteps = 26;

    explicit DeviceScanJob(HWND notify) : m_notify(notify) { }
    // The worker's body.
    void DriveScanThread();
    void RequestStop() { m_stop = true; }
    bool IsFinished() const EXCLUDES(m_lock);
    // Waits until the job has finished, at most `milliseconds`; answers whether it has.
    bool WaitFinished(DWORD milliseconds) EXCLUDES(m_lock);
    // The folders found, once finished.
    std::vector<ScannedFolder> TakeFolders() EXCLUDES(m_lock);

private:
    HWND m_notify;
    std::atomic<bool> m_stop { false };
    mutable lum::Mutex m_lock;
    lum::CondVar m_finishedChanged;
    bool m_finished GUARDED_BY(m_lock) { false };
    std::vector<ScannedFolder> m_folders GUARDED_BY(m_lock);
};

// A scan worker: the thread and its job. Stopping waits up to `wait` for the
// thread; one that is still inside a slow volume then is left to finish on
// its own (it only posts, and its job is shared), never killed.
class DeviceScanner {
public:
    ~DeviceScanner() { Stop(10000); }
    bool Start(HWND notify);
    // TRUE when the worker ended within the time.
    BOOL Stop(DWORD waitMilliseconds);
    DeviceScanJob* GetJob() const { return m_job.get(); }

private:
    std::shared_ptr<DeviceScanJob> m_job;
    std::thread m_thread;
};

// What an import of a camera folder would take: files in listing order, each
// skipped when it is a folder, hidden, "." or "..", not a picture (unless
// every type is wanted) or already imported (when only new files are wanted).
struct FolderCounts {
    int toImport { 0 };
    int seen { 0 };              // to import plus skipped
    std::vector<std::string> thumbnails; // the first four pictures to import
};
FolderCounts CountFolder(const std::string& folder, bool allTypes, bool onlyNew);
// The full paths a pick of the folder hands on.
std::vector<std::string> ListFolderForImport(const std::string& folder, bool allTypes, bool onlyNew);
