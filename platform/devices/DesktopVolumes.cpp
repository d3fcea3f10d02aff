// The desktop's volume monitor (GIO) runs on a thread of its own with its own
// main context, so that its news arrive whatever loop the program runs; every
// question is handed to that thread, which alone touches the monitor. The
// thread runs while the monitor has users (a watch, or a listing under way):
// the first starts it, the last stops it, and the process stops it at exit.
//
// GIO watches the mount table through a source of the process's global main
// context, which only a GLib main loop on the user-interface thread would run;
// so the thread watches the table itself, and reads the mounts the desktop
// shows afresh at each question (GIO's rules for what a person sees), taking
// only the drives behind them from the monitor (kept current by the desktop's
// disk service when there is one).
#include "desktop_volumes.h"
#include "devices/DesktopVolumes.h"

#include "kernel/MountTable.h"

#include "checked_condvar.h"
#include "kernel_files.h"
#include "user.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <glib-unix.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

namespace lum {
namespace {

std::atomic<void (*)()> g_noticeHook { nullptr };

// One run of the monitor's thread, from its start to its stop.
struct Loop {
    GMainContext* context { g_main_context_new() };
    GVolumeMonitor* monitor { nullptr }; // the thread's; set before the start returns
    std::atomic<bool> quit { false };
    std::thread thread;

    ~Loop() { g_main_context_unref(context); }
};

void StopAtExit();

class Monitor {
public:
    static Monitor& Instance()
    {
        // Never destroyed: the exit handler and threads still running at exit reach it.
        static Monitor* monitor = new Monitor;
        return *monitor;
    }

    // Takes a user, starting the thread for the first. False when the
    // monitor cannot run or the process is exiting.
    bool Use()
    {
        lum::MutexLock hold(m_lock);
        if (!m_loop && !StartLocked())
            return false;
        ++m_users;
        return true;
    }
    void Release()
    {
        std::unique_ptr<Loop> ending;
        {
            lum::MutexLock hold(m_lock);
            if (--m_users == 0)
                ending = std::move(m_loop);
        }
        Halt(std::move(ending));
    }

    // Runs `work` on the monitor's thread and waits for it; the caller is a
    // user. A question asked while the process exits may find the thread
    // stopped: its caller then waits until the process ends.
    void Call(const std::function<void(GVolumeMonitor*)>& work)
    {
        struct Job {
            const std::function<void(GVolumeMonitor*)>* work { nullptr };
            GVolumeMonitor* monitor { nullptr };
            lum::Mutex lock;
            lum::CondVar done;
            bool finished GUARDED_BY(lock) { false };
        } job;
        job.work = &work;
        GMainContext* context = nullptr;
        {
            lum::MutexLock hold(m_lock);
            if (!m_loop)
                return;
            context = g_main_context_ref(m_loop->context);
            job.monitor = m_loop->monitor;
        }
        g_main_context_invoke(
            context,
            [](gpointer data) -> gboolean {
                auto* j = static_cast<Job*>(data);
                (*j->work)(j->monitor);
                lum::MutexLock hold(j->lock);
                j->finished = true;
                j->done.NotifyOne();
                return G_SOURCE_REMOVE;
            },
            &job);
        {
            lum::MutexLock hold(job.lock);
            while (!job.finished)
                job.done.Wait(job.lock);
        }
        g_main_context_unref(context);
    }

    UINT_PTR Watch(HWND window, UINT message)
    {
        if (!Use())
            return 0;
        lum::MutexLock hold(m_lock);
        m_watches[++m_lastWatch] = { window, message };
        return m_lastWatch;
    }
    void Stop(UINT_PTR watch)
    {
        bool watched = false;
        {
            lum::MutexLock hold(m_lock);
            watched = m_watches.erase(watch) != 0;
        }
        if (watched)
            Release();
    }

    bool Runs()
    {
        lum::MutexLock hold(m_lock);
        return m_loop != nullptr;
    }

    // The watches stay, but nothing is posted once this returns.
    void StopForExit()
    {
        std::unique_ptr<Loop> ending;
        {
            lum::MutexLock hold(m_lock);
            m_exiting = true;
            ending = std::move(m_loop);
        }
        Halt(std::move(ending));
    }

private:
    Monitor() = default;

    bool StartLocked() REQUIRES(m_lock)
    {
        if (m_exiting)
            return false;
        auto loop = std::make_unique<Loop>();
        struct Start {
            lum::Mutex lock;
            lum::CondVar ready;
            bool started GUARDED_BY(lock) { false };
        } start;
        try {
            loop->thread = std::thread([this, run = loop.get(), &start] {
                Run(*run, [&] {
                    lum::MutexLock hold(start.lock);
                    start.started = true;
                    start.ready.NotifyOne();
                });
            });
        } catch (const std::system_error&) {
            return false;
        }
        {
            lum::MutexLock hold(start.lock);
            while (!start.started)
                start.ready.Wait(start.lock);
        }
        m_loop = std::move(loop);
        // exit() destroys static objects while other threads still run, and
        // the thread posts through the window table. An exit handler runs
        // before the destruction of every static made before it was
        // registered, so it is registered anew with each start, after the
        // statics that the thread's posting may have needed so far.
        std::atexit(StopAtExit);
        return true;
    }

    static void Halt(std::unique_ptr<Loop> loop)
    {
        if (!loop)
            return;
        loop->quit = true;
        g_main_context_wakeup(loop->context);
        loop->thread.join();
    }

    void Run(Loop& loop, const std::function<void()>& started)
    {
        g_main_context_push_thread_default(loop.context);
        GVolumeMonitor* gio = g_volume_monitor_get();
        for (const char* signal : { "mount-added", "mount-removed", "mount-changed" })
            g_signal_connect(gio, signal, G_CALLBACK(+[](GVolumeMonitor*, GMount*, gpointer self) {
                                 static_cast<Monitor*>(self)->Notify();
                             }),
                             this);
        // The kernel flags the mount table as changed (an exceptional
        // condition on the open file) at every mount and unmount.
        GSource* source = nullptr;
        int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (table >= 0) {
            source = g_unix_fd_source_new(table, static_cast<GIOCondition>(G_IO_PRI | G_IO_ERR));
            g_source_set_callback(source, G_SOURCE_FUNC(+[](gint fd, GIOCondition, gpointer self) -> gboolean {
                                      char buffer[4096];
                                      lseek(fd, 0, SEEK_SET);
                                      while (read(fd, buffer, sizeof buffer) > 0) {
                                      }
                                      static_cast<Monitor*>(self)->Notify();
                                      return G_SOURCE_CONTINUE;
                                  }),
                                  this, nullptr);
            g_source_attach(source, loop.context);
        }
        loop.monitor = gio;
        started();
        // A wake-up of the context is kept until its next wait, so a stop
        // asked before this loop first waits is not missed.
        while (!loop.quit)
            g_main_context_iteration(loop.context, TRUE);
        if (source) {
            g_source_destroy(source);
            g_source_unref(source);
            close(table);
        }
        g_signal_handlers_disconnect_by_data(gio, this);
        g_object_unref(gio);
        g_main_context_pop_thread_default(loop.context);
    }

    void Notify()
    {
        lum::MutexLock hold(m_lock);
        if (void (*hook)() = g_noticeHook.load())
            hook();
        for (const auto& [id, watch] : m_watches)
            PostMessage(watch.first, watch.second, 0, 0);
    }

    lum::Mutex m_lock;
    std::unique_ptr<Loop> m_loop GUARDED_BY(m_lock); // while the thread runs
    int m_users GUARDED_BY(m_lock) { 0 };
    bool m_exiting GUARDED_BY(m_lock) { false };
    std::map<UINT_PTR, std::pair<HWND, UINT>> m_watches GUARDED_BY(m_lock);
    UINT_PTR m_lastWatch GUARDED_BY(m_lock) { 0 };
};

void StopAtExit() { Monitor::Instance().StopForExit(); }

UINT DriveTypeOf(GMount* mount)
{
    GDrive* drive = g_mount_get_drive(mount);
    if (!drive)
        return DRIVE_UNKNOWN;
    UINT type = g_drive_is_removable(drive) || g_drive_is_media_removable(drive) ? DRIVE_REMOVABLE : DRIVE_FIXED;
    if (char* device = g_drive_get_identifier(drive, G_DRIVE_IDENTIFIER_KIND_UNIX_DEVICE)) {
        if (g_str_has_prefix(device, "/dev/sr"))
            type = DRIVE_CDROM;
        g_free(device);
    }
    g_object_unref(drive);
    return type;
}

} // namespace

std::vector<DesktopVolume> ListDesktopVolumes()
{
    std::vector<DesktopVolume> volumes;
    Monitor& monitor = Monitor::Instance();
    if (monitor.Use()) {
        monitor.Call([&](GVolumeMonitor* gio) {
            // The drives the monitor knows behind mounted volumes, by mount point.
            std::map<std::string, std::pair<UINT, bool>> drives;
            GList* mounts = g_volume_monitor_get_mounts(gio);
            for (GList* item = mounts; item; item = item->next) {
                GMount* mount = G_MOUNT(item->data);
                GFile* root = g_mount_get_root(mount);
                if (char* path = g_file_get_path(root)) {
                    drives[path] = { DriveTypeOf(mount), g_mount_can_eject(mount) != FALSE };
                    g_free(path);
                }
                g_object_unref(root);
            }
            g_list_free_full(mounts, g_object_unref);

            GList* entries = g_unix_mounts_get(nullptr);
            for (GList* item = entries; item; item = item->next) {
                auto* entry = static_cast<GUnixMountEntry*>(item->data);
                if (!g_unix_mount_guess_should_display(entry))
                    continue;
                DesktopVolume volume;
                volume.root = g_unix_mount_get_mount_path(entry);
                if (char* name = g_unix_mount_guess_name(entry)) {
                    volume.name = name;
                    g_free(name);
                }
                auto known = drives.find(volume.root);
                if (known != drives.end()) {
                    volume.driveType = known->second.first;
                    volume.canEject = known->second.second;
                } else {
                    volume.canEject = g_unix_mount_guess_can_eject(entry);
                }
                volumes.push_back(std::move(volume));
            }
            g_list_free_full(entries, reinterpret_cast<GDestroyNotify>(g_unix_mount_free));
        });
        monitor.Release();
    }
    for (const kernel::MountEntry& entry : kernel::ReadMounts())
        if (auto test = kernel::FindTestMount(entry.mountPoint))
            volumes.push_back({ entry.mountPoint, test->label, test->driveType, true });
    return volumes;
}

UINT_PTR WatchDesktopVolumes(HWND window, UINT message) { return Monitor::Instance().Watch(window, message); }

void StopDesktopVolumeWatch(UINT_PTR watch) { Monitor::Instance().Stop(watch); }

namespace devices {

bool DesktopVolumeMonitorRuns() { return Monitor::Instance().Runs(); }

void SetDesktopVolumeNoticeHook(void (*hook)()) { g_noticeHook = hook; }

} // namespace devices

} // namespace lum
