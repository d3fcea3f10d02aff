// The desktop's volume monitor (GIO) runs on a thread of its own with its own
// main context, so that its news arrive whatever loop the program runs; every
// question is handed to that thread, which alone touches the monitor.
#include "desktop_volumes.h"

#include "kernel/MountTable.h"

#include "kernel_files.h"
#include "user.h"

#include <gio/gio.h>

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
            const std::function<void(GVolumeMonitor*)>* work;
            GVolumeMonitor* monitor;
            std::mutex lock;
            std::condition_variable done;
            bool finished { false };
        } job { &work, m_monitor };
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
            GList* mounts = g_volume_monitor_get_mounts(gio);
            for (GList* item = mounts; item; item = item->next) {
                GMount* mount = G_MOUNT(item->data);
                GFile* root = g_mount_get_root(mount);
                char* path = g_file_get_path(root);
                if (path && !g_mount_is_shadowed(mount)) {
                    DesktopVolume volume;
                    volume.root = path;
                    if (char* name = g_mount_get_name(mount)) {
                        volume.name = name;
                        g_free(name);
                    }
                    GFile* location = g_mount_get_default_location(mount);
                    volume.driveType = g_file_is_native(location) ? DriveTypeOf(mount) : DRIVE_REMOTE;
                    g_object_unref(location);
                    volume.canEject = g_mount_can_eject(mount);
                    volumes.push_back(std::move(volume));
                }
                g_free(path);
                g_object_unref(root);
            }
            g_list_free_full(mounts, g_object_unref);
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
