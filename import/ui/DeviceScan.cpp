/*
 * Searches the mounted volumes for camera folders on a worker thread, and counts or lists the
 * files of one folder for import. Each scan has its own job object, shared by scanner and worker:
 * the worker adds folders under the job's lock, posts a message per step and a last one when done,
 * after which TakeFolders hands over the result. Counting and listing run on the caller's thread
 * and apply the same filters.
 */
#include "import/ui/DeviceScan.h"

#include "import/DcfRules.h"
#include "import/ImportLog.h"

#include "desktop_volumes.h"
#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_sync.h"
#include "user.h"

#include <chrono>
#include <functional>
#include <system_error>

void DeviceScanJob::DriveScanThread()
{
    const std::vector<lum::DesktopVolume> volumes = lum::ListDesktopVolumes();
    // At least kSteps steps are reported: with two volumes and a larger kSteps, the steps from 3
    // on scan nothing and only post progress.
    const int total = std::max<int>(kSteps, static_cast<int>(volumes.size()));
    for (int step = 1; step <= total; ++step) {
        // Tested only between volumes, so a stop request waits for the volume being read.
        if (m_stop)
            break;
        if (step <= static_cast<int>(volumes.size())) {
            const lum::DesktopVolume& volume = volumes[static_cast<size_t>(step - 1)];
            std::vector<std::string> found;
            // Runs before the lock is taken, so a slow volume does not block callers of the other
            // methods.
            CollectDcfFolders(volume.root.c_str(), found);
            lum::MutexLock lock(m_lock);
            for (std::string& path : found)
                m_folders.push_back({ volume.name.empty() ? volume.root : volume.name, std::move(path) });
        }
        ::PostMessage(m_notify, WM_PROGRESS_STEP, static_cast<WPARAM>(step), static_cast<LPARAM>(total));
    }
    {
        // Also reached after a stop request; Stop relies on this flag to know that joining will
        // not hang.
        lum::MutexLock lock(m_lock);
        m_finished = true;
        m_finishedChanged.NotifyAll();
    }
    ::PostMessage(m_notify, WM_WORK_DONE, 0, 0);
}

bool DeviceScanJob::IsFinished() const
{
    lum::MutexLock lock(m_lock);
    return m_finished;
}

bool DeviceScanJob::WaitFinished(DWORD milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    lum::MutexLock lock(m_lock);
    // Re-tests the flag after a spurious wake-up; the fixed deadline keeps such wake-ups from
    // lengthening the wait.
    while (!m_finished && m_finishedChanged.WaitUntil(m_lock, deadline)) {
    }
    return m_finished;
}

std::vector<ScannedFolder> DeviceScanJob::TakeFolders()
{
    lum::MutexLock lock(m_lock);
    // Moving empties the member, so a second call returns only folders added since.
    return std::move(m_folders);
}

bool DeviceScanner::Start(HWND notify)
{
    Stop(10000);
    m_job = std::make_shared<DeviceScanJob>(notify);
    try {
        // The worker holds its own reference, so a detached one keeps its job alive after m_job is
        // replaced.
        m_thread = std::thread([job = m_job] { job->DriveScanThread(); });
    } catch (const std::system_error&) { // no thread to be had: the caller reports it
        m_job.reset();
        return false;
    }
    return true;
}

BOOL DeviceScanner::Stop(DWORD waitMilliseconds)
{
    if (!m_thread.joinable())
        return TRUE;
    m_job->RequestStop();
    if (m_job->WaitFinished(waitMilliseconds)) {
        m_thread.join();
        return TRUE;
    }
    // Stuck inside a volume that does not answer: it ends on its own later.
    m_thread.detach();
    return FALSE;
}

namespace {

bool IsHidden(const WIN32_FIND_DATA& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || entry.cFileName[0] == '.';
}

// Calls `visit` for every file of the card folder, in listing order: the
// card's own regular files, neither folders, links, FIFOs nor devices (which
// no copy could read, or which lead off the card).
void ListFolder(const std::string& folder, const std::function<void(const std::string&, const WIN32_FIND_DATA&)>& visit)
{
    ForEachMediumFile(folder, visit);
}

// Null means that no log filters the files, which is how both callers read it.
std::unique_ptr<ImportLog> LogOf(const std::string& folder, bool onlyNew, bool quiet)
{
    if (!onlyNew)
        return nullptr;
    auto log = std::make_unique<ImportLog>();
    log->SetDrive(folder.c_str());
    log->Load(quiet);
    return log;
}

} // namespace

// Three new pictures, one logged picture and one text file give toImport 3 and seen 5; with
// allTypes, toImport is 4.
FolderCounts CountFolder(const std::string& folder, bool allTypes, bool onlyNew)
{
    FolderCounts counts;
    const std::unique_ptr<ImportLog> log = LogOf(folder, onlyNew, true);
    int skipped = 0;
    ListFolder(folder, [&](const std::string& path, const WIN32_FIND_DATA& entry) {
        // Hidden files are never picked, so they are not counted either.
        if (IsHidden(entry))
            return;
        if (log && log->Contains(path.c_str(), entry)) {
            ++skipped;
        } else if (TImageGenerator::GetImageType(path.c_str(), -1, 1) != 0) {
            if (counts.thumbnails.size() < 4)
                counts.thumbnails.push_back(path);
            ++counts.toImport;
        } else {
            ++(allTypes ? counts.toImport : skipped);
        }
    });
    counts.seen = counts.toImport + skipped;
    return counts;
}

// For an unchanged folder and log and the same flags, the result has as many paths as
// CountFolder's toImport. Change the filters in both together.
std::vector<std::string> ListFolderForImport(const std::string& folder, bool allTypes, bool onlyNew)
{
    std::vector<std::string> paths;
    const std::unique_ptr<ImportLog> log = LogOf(folder, onlyNew, false);
    ListFolder(folder, [&](const std::string& path, const WIN32_FIND_DATA& entry) {
        if (IsHidden(entry))
            return;
        if (!allTypes && TImageGenerator::GetImageType(path.c_str(), -1, 1) == 0)
            return;
        if (log && log->Contains(path.c_str(), entry))
            return;
        paths.push_back(path);
    });
    return paths;
}
