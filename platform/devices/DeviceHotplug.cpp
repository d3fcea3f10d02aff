// udev's monitor is read on a thread of its own, started with the first watch
// and joined when the last one stops; it only posts, so stopping a watch from
// the thread the windows live on never waits for that thread.
#include "device_hotplug.h"

#include "checked_mutex.h"
#include "user.h"

#include <libudev.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <thread>
#include <utility>

namespace lum {
namespace {

// Copies the event out of udev's device, so that it outlives the unref that follows in Run. udev
// gives null for an action, devtype or value that is not there; those become empty strings, as a
// std::string cannot be built from null.
DeviceEvent EventOf(udev_device* device)
{
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    DeviceEvent event { text(udev_device_get_action(device)), text(udev_device_get_subsystem(device)),
                        text(udev_device_get_devtype(device)), {} };
    for (udev_list_entry* entry = udev_device_get_properties_list_entry(device); entry; entry = udev_list_entry_get_next(entry))
        event.properties[text(udev_list_entry_get_name(entry))] = text(udev_list_entry_get_value(entry));
    return event;
}

// Methods ending in Locked run under m_lock; Halt must run without it. The thread takes m_lock in
// Deliver, so a join made under the lock could wait forever.
class Watcher {
public:
    static Watcher& Instance()
    {
        static Watcher watcher;
        return watcher;
    }
    // A watch may still be open at exit, and destroying a std::thread that is still joinable would
    // end the process through std::terminate.
    ~Watcher() { Halt(TakeThread()); }

    UINT_PTR Watch(HWND window, UINT message)
    {
        lum::MutexLock hold(m_lock);
        if (m_watches.empty() && !m_thread.joinable())
            StartLocked();
        // Numbers count up from 1 and are not handed out again after a Stop, so a late Stop of an
        // old number cannot remove a newer watch.
        m_watches[++m_lastWatch] = { window, message };
        return m_lastWatch;
    }

    void Stop(UINT_PTR watch)
    {
        std::pair<std::thread, int> running;
        {
            lum::MutexLock hold(m_lock);
            m_watches.erase(watch);
            // A number that is unknown or already stopped erases nothing; if no thread runs by
            // then, the pair taken holds none and Halt returns at once.
            if (m_watches.empty())
                running = TakeThreadLocked();
        }
        Halt(std::move(running));
    }

    void Deliver(const DeviceEvent& event)
    {
        if (!IsImagingDeviceEvent(event))
            return;
        // Held while posting, so once Stop has returned no further message is posted for its
        // watch; one already queued may still arrive.
        lum::MutexLock hold(m_lock);
        for (const auto& [id, watch] : m_watches)
            PostMessage(watch.first, watch.second, 0, 0);
    }

private:
    void StartLocked() REQUIRES(m_lock)
    {
        m_wake = eventfd(0, EFD_CLOEXEC);
        // Without the eventfd the thread could not be told to end, so none is started. The watch
        // is registered all the same, and fed events reach it.
        if (m_wake < 0)
            return;
        // The descriptor goes in by value: TakeThreadLocked resets m_wake, and a new Watch may
        // store another there before the old thread has ended.
        m_thread = std::thread([this, wake = m_wake] { Run(wake); });
    }

    std::pair<std::thread, int> TakeThreadLocked() REQUIRES(m_lock)
    {
        std::pair<std::thread, int> running { std::move(m_thread), m_wake };
        m_wake = -1;
        return running;
    }
    std::pair<std::thread, int> TakeThread()
    {
        lum::MutexLock hold(m_lock);
        return TakeThreadLocked();
    }

    static void Halt(std::pair<std::thread, int> running)
    {
        if (!running.first.joinable())
            return;
        const uint64_t one = 1;
        while (write(running.second, &one, sizeof one) < 0 && errno == EINTR) {
        }
        running.first.join();
        // Closed only after the join, as the thread polls this descriptor until it ends.
        close(running.second);
    }

    void Run(int wake)
    {
        // Without a udev service (a container) the monitor opens but stays
        // silent, and without libudev it is not there at all: fed events
        // reach the watches either way.
        udev* context = udev_new();
        udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
        // The filter is set before receiving starts, so that other devices' events are not queued
        // first. The unref returns null, which marks the monitor as absent from here on.
        if (monitor
            && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0
                || udev_monitor_enable_receiving(monitor) < 0))
            monitor = udev_monitor_unref(monitor);
        // poll skips a negative descriptor, so without a monitor the thread just sleeps until it
        // is woken to stop.
        pollfd fds[2] = { { wake, POLLIN, 0 }, { monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0 } };
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            // Looked at before the monitor, so a stop wins over events still waiting.
            if (fds[0].revents)
                break;
            if (fds[1].revents & POLLIN) {
                if (udev_device* device = udev_monitor_receive_device(monitor)) {
                    Deliver(EventOf(device));
                    udev_device_unref(device);
                }
            }
        }
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }

    lum::Mutex m_lock;
    std::map<UINT_PTR, std::pair<HWND, UINT>> m_watches GUARDED_BY(m_lock);
    UINT_PTR m_lastWatch GUARDED_BY(m_lock) { 0 };
    std::thread m_thread GUARDED_BY(m_lock);
    int m_wake GUARDED_BY(m_lock) { -1 };
};

bool Has(const DeviceEvent& event, const char* name, const char* value)
{
    const auto it = event.properties.find(name);
    return it != event.properties.end() && it->second == value;
}

} // namespace

bool IsImagingDeviceEvent(const DeviceEvent& event)
{
    if (event.subsystem != "usb" || event.devtype != "usb_device" || (event.action != "add" && event.action != "remove"))
        return false;
    if (Has(event, "ID_GPHOTO2", "1") || Has(event, "libsane_matched", "yes") || Has(event, "ID_MTP_DEVICE", "1"))
        return true;
    // Interfaces as ":ccsspp:" class, subclass and protocol in hex; 06 01
    // is a still-image camera, which the camera library speaks to without rules.
    const auto interfaces = event.properties.find("ID_USB_INTERFACES");
    // The colon ties the match to the start of an interface: ":060101:" matches, ":ff0601:" does
    // not.
    return interfaces != event.properties.end() && interfaces->second.find(":0601") != std::string::npos;
}

UINT_PTR WatchImagingDevices(HWND window, UINT message)
{
    return Watcher::Instance().Watch(window, message);
}

void StopImagingDeviceWatch(UINT_PTR watch)
{
    Watcher::Instance().Stop(watch);
}

void FeedDeviceEvent(const DeviceEvent& event)
{
    Watcher::Instance().Deliver(event);
}

} // namespace lum
