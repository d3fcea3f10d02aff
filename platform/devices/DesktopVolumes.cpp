// The desktop's volume monitor (GIO) runs on a thread of its own with its own
// main context, so that its news arrive whatever loop the program runs; every
// question is handed to that thread, which alone touches the monitor.
//
// GIO watches the mount table through a source of the process's global main
// context, which only a GLib main loop on the user-interface thread would run;
// so the thread watches the table itself, and reads the mounts the desktop
// shows afresh at each question (GIO's rules for what a person sees), taking
// only the drives behind them from the monitor (kept current by the desktop's
// disk service when there is one).
#include "desktop_volumes.h"

#include "kernel/MountTable.h"

#include "kernel_files.h"
#include "user.h"

#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <glib-unix.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace lum {
namespace {

class Monitor {
public:
    static Monitor* Instance()
    {
        // Lives until the process ends: the thread never stops.
        static Monitor* monitor = new Monitor;
        return monitor->m_context ? monitor : nullptr;
    }

    // Runs `work` on the monitor's thread and waits for it.
    void Call(const std::function<void(GVolumeMonitor*)>& work)
    {
        struct Job {
            const std::function<void(GVolumeMonitor*)>* work { nullptr };
            GVolumeMonitor* monitor { nullptr };
            std::mutex lock;
            std::condition_variable done;
            bool finished { false };
        } job;
        job.work = &work;
        job.monitor = m_monitor;
        g_main_context_invoke(
            m_context,
            [](gpointer data) -> gboolean {
                auto* j = static_cast<Job*>(data);
                (*j->work)(j->monitor);
                std::lock_guard<std::mutex> hold(j->lock);
                j->finished = true;
                j->done.notify_one();
                return G_SOURCE_REMOVE;
            },
            &job);
        std::unique_lock<std::mutex> hold(job.lock);
        job.done.wait(hold, [&] { return job.finished; });
    }

    UINT_PTR Watch(HWND window, UINT message)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_watches[++m_lastWatch] = { window, message };
        return m_lastWatch;
    }
    void Stop(UINT_PTR watch)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_watches.erase(watch);
    }

private:
    Monitor()
    {
        m_context = g_main_context_new();
        std::mutex lock;
        std::condition_variable ready;
        bool started = false;
        std::thread([this, &lock, &ready, &started] {
            g_main_context_push_thread_default(m_context);
            m_monitor = g_volume_monitor_get();
            for (const char* signal : { "mount-added", "mount-removed", "mount-changed" })
                g_signal_connect(m_monitor, signal, G_CALLBACK(+[](GVolumeMonitor*, GMount*, gpointer self) {
                                     static_cast<Monitor*>(self)->Notify();
                                 }),
                                 this);
            // The kernel flags the mount table as changed (an exceptional
            // condition on the open file) at every mount and unmount.
            int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (table >= 0) {
                GSource* source = g_unix_fd_source_new(table, static_cast<GIOCondition>(G_IO_PRI | G_IO_ERR));
                g_source_set_callback(source, G_SOURCE_FUNC(+[](gint fd, GIOCondition, gpointer self) -> gboolean {
                                          char buffer[4096];
                                          lseek(fd, 0, SEEK_SET);
                                          while (read(fd, buffer, sizeof buffer) > 0) {
                                          }
                                          static_cast<Monitor*>(self)->Notify();
                                          return G_SOURCE_CONTINUE;
                                      }),
                                      this, nullptr);
                g_source_attach(source, m_context);
                g_source_unref(source);
            }
            GMainLoop* loop = g_main_loop_new(m_context, FALSE);
            {
                std::lock_guard<std::mutex> hold(lock);
                started = true;
                ready.notify_one();
            }
            g_main_loop_run(loop);
        }).detach();
        std::unique_lock<std::mutex> hold(lock);
        ready.wait(hold, [&] { return started; });
    }

    void Notify()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (const auto& [id, watch] : m_watches)
            PostMessage(watch.first, watch.second, 0, 0);
    }

    GMainContext* m_context { nullptr };
    GVolumeMonitor* m_monitor { nullptr };
    std::mutex m_lock;
    std::map<UINT_PTR, std::pair<HWND, UINT>> m_watches;
    UINT_PTR m_lastWatch { 0 };
};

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
    if (Monitor* monitor = Monitor::Instance()) {
        monitor->Call([&](GVolumeMonitor* gio) {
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
    }
    for (const kernel::MountEntry& entry : kernel::ReadMounts())
        if (auto test = kernel::FindTestMount(entry.mountPoint))
            volumes.push_back({ entry.mountPoint, test->label, test->driveType, true });
    return volumes;
}

UINT_PTR WatchDesktopVolumes(HWND window, UINT message)
{
    Monitor* monitor = Monitor::Instance();
    return monitor ? monitor->Watch(window, message) : 0;
}

void StopDesktopVolumeWatch(UINT_PTR watch)
{
    if (Monitor* monitor = Monitor::Instance())
        monitor->Stop(watch);
}

} // namespace lum
