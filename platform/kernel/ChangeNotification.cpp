// Folder change notifications on inotify. Each notification has a thread that
// reads its inotify descriptor and signals the handle when an event passes the
// filter; with a subtree, folders that appear are watched as they come. The
// folders above the watched one are watched for their own moves.
#include "kernel_handles.h"
#include "kernel_notify.h"

#include "kernel/Waitable.h"
#include "checked_mutex.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lum::kernel {
namespace {

// The last two flags are not events: they make adding a watch fail when the path is no folder or
// is a symbolic link, which also covers an entry replaced between the lstat in WatchBelow and the
// add.
constexpr uint32_t kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_MODIFY
    | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// Shared by the threads that wait on the handle and one reading thread. WaitMutex() guards the
// signal flags. The other fields are set by Start before the thread exists; from then on m_folders
// belongs to the thread, and Stop closes the descriptors only after joining it.
class ChangeNotification final : public Waitable {
public:
    ~ChangeNotification() override { Stop(); }

    // A false return leaves the last error set and any open descriptors to the destructor. The
    // thread starts last so that it finds the watch tables complete.
    bool Start(const std::string& path, bool subtree, DWORD filter)
    {
        m_filter = filter;
        m_subtree = subtree;
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_inotify < 0 || m_wake < 0)
            return Fail(errno);
        const int root = inotify_add_watch(m_inotify, path.c_str(), kFolderMask | (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS ? IN_ACCESS : 0));
        if (root < 0)
            return Fail(errno);
        m_root = root;
        m_folders[root] = path;
        WatchAncestors(path);
        // The root is already watched when its subfolders are listed, so a folder created
        // meanwhile is either listed or reported as an event.
        if (subtree)
            WatchBelow(path);
        m_thread = std::thread([this] { Run(); });
        return true;
    }

    // A wait does not consume the signal; it stays set until Next clears it.
    AcquireResult TryAcquire() REQUIRES(WaitMutex()) override { return m_signalled ? AcquireResult::Acquired : AcquireResult::NotSignalled; }

    void OnLastHandleClosed() override { Stop(); }

    // Clears the signal; false once the folder is gone.
    bool Next()
    {
        lum::MutexLock guard(WaitMutex());
        if (m_gone) {
            m_signalled = false;
            return false;
        }
        // After two calls of Signal, the first Next leaves the handle signalled and the second
        // clears it. Further calls of Signal in between collapse into the same pending one.
        m_signalled = m_pending;
        m_pending = false;
        return true;
    }

private:
    bool Fail(int error)
    {
        // IN_ONLYDIR makes a path that is a file fail with ENOTDIR, which is reported like a
        // missing path.
        SetLastErrorFromErrno(error == ENOTDIR ? ENOENT : error);
        return false;
    }

    // A folder above the watched one renamed or moved takes the watched
    // folder's path away without any event on the folder itself: each is
    // watched for its own move only (no events of its contents).
    void WatchAncestors(std::string folder)
    {
        // Trailing slashes go first, or the first parent found would be the folder itself. For
        // /a/b/c/ the loop watches /a/b, then /a, and stops before the root directory.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/')) {
            folder.resize(slash);
            const int wd = inotify_add_watch(m_inotify, folder.c_str(), IN_MOVE_SELF | IN_DONT_FOLLOW);
            // A parent that cannot be watched is skipped; it does not make Start fail.
            if (wd >= 0 && wd != m_root)
                m_ancestors.insert(wd);
        }
    }

    void WatchBelow(const std::string& folder)
    {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            struct stat st {};
            // lstat does not follow links, so a link to a folder further up cannot make the
            // recursion endless.
            if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const int wd = inotify_add_watch(m_inotify, path.c_str(), kFolderMask);
            if (wd >= 0) {
                // Within one inotify instance the same folder yields the same descriptor, so a
                // folder met both here and through an event in Run keeps a single entry.
                m_folders[wd] = path;
                WatchBelow(path);
            }
        }
        closedir(dir);
    }

    bool Passes(const inotify_event& event) const
    {
        const bool folder = event.mask & IN_ISDIR;
        if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
            // A rename inside the folder arrives as IN_MOVED_FROM and IN_MOVED_TO, so it counts as
            // a name change but not as a creation.
            if (m_filter & (folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME))
                return true;
            if ((event.mask & IN_CREATE) && (m_filter & FILE_NOTIFY_CHANGE_CREATION))
                return true;
        }
        // inotify reports attribute and permission changes with the same event, so either filter
        // accepts it.
        if ((event.mask & IN_ATTRIB) && (m_filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)))
            return true;
        if ((event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) && (m_filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)))
            return !folder;
        if ((event.mask & IN_ACCESS) && (m_filter & FILE_NOTIFY_CHANGE_LAST_ACCESS))
            return true;
        return false;
    }

    void Signal(bool gone)
    {
        lum::MutexLock guard(WaitMutex());
        if (m_signalled)
            m_pending = true; // seen again after the next FindNextChangeNotification
        m_signalled = true;
        m_gone = m_gone || gone;
        WakeWaitersLocked(this);
    }

    void Run()
    {
        alignas(inotify_event) char buffer[16384];
        pollfd fds[2] = { { m_inotify, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        while (true) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // Stop has written to the eventfd. This is checked before reading so that a busy
            // folder cannot delay the end.
            if (fds[1].revents)
                return;
            const ssize_t length = read(m_inotify, buffer, sizeof buffer);
            if (length <= 0)
                continue;
            bool changed = false;
            bool gone = false;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // The name behind the struct varies in length, and len includes its padding. The
                // step comes before the continue statements below, which would otherwise loop on
                // the same event.
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->wd == m_root && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                    gone = true;
                    continue;
                }
                // For a folder above, only its move matters; its other events, such as IN_IGNORED,
                // must not reach the filter.
                if (m_ancestors.count(event->wd)) {
                    gone = gone || (event->mask & IN_MOVE_SELF);
                    continue;
                }
                if (event->mask & IN_IGNORED) {
                    m_folders.erase(event->wd);
                    continue;
                }
                if (m_subtree && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len) {
                    const auto folder = m_folders.find(event->wd);
                    if (folder != m_folders.end()) {
                        const std::string path = folder->second + "/" + event->name;
                        const int wd = inotify_add_watch(m_inotify, path.c_str(), kFolderMask);
                        if (wd >= 0) {
                            m_folders[wd] = path;
                            // The new folder may have gained subfolders before its watch was in
                            // place.
                            WatchBelow(path);
                        }
                    }
                }
                if (event->wd != m_root && !m_subtree)
                    continue;
                changed = changed || Passes(*event);
            }
            if (changed || gone)
                Signal(gone);
        }
    }

    // Runs from OnLastHandleClosed and again from the destructor; the second run finds no joinable
    // thread and descriptors of -1. The join precedes the closes so that the thread never polls a
    // closed descriptor. The caller must not hold WaitMutex(), since the thread may be waiting for
    // it in Signal.
    void Stop()
    {
        if (m_thread.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_inotify >= 0)
            close(m_inotify);
        if (m_wake >= 0)
            close(m_wake);
        m_inotify = m_wake = -1;
    }

    DWORD m_filter { 0 };
    bool m_subtree { false };
    int m_inotify { -1 };
    int m_wake { -1 };
    int m_root { -1 };
    std::map<int, std::string> m_folders; // watch descriptor to folder; the reading thread's after Start
    std::set<int> m_ancestors; // watch descriptors of the folders above; set in Start only
    std::thread m_thread;
    bool m_signalled GUARDED_BY(WaitMutex()) { false };
    bool m_pending GUARDED_BY(WaitMutex()) { false };
    bool m_gone GUARDED_BY(WaitMutex()) { false };
};

} // namespace
} // namespace lum::kernel

using lum::kernel::ChangeNotification;

HANDLE FindFirstChangeNotification(LPCSTR path, BOOL watchSubtree, DWORD filter)
{
    if (!path || !*path || !filter) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto notification = std::make_shared<ChangeNotification>();
    if (!notification->Start(path, watchSubtree, filter))
        return INVALID_HANDLE_VALUE;
    // Without a handle, dropping the notification runs its destructor, which ends the thread.
    HANDLE handle = lum::kernel::NewHandle(notification);
    if (!handle) {
        SetLastError(ERROR_NO_MORE_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

BOOL FindNextChangeNotification(HANDLE change)
{
    auto notification = lum::kernel::LookupHandleAs<ChangeNotification>(change);
    if (!notification) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!notification->Next()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE change)
{
    // The typed lookup keeps a handle of another kind from being closed here.
    if (!lum::kernel::LookupHandleAs<ChangeNotification>(change)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(change);
}
