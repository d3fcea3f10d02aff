/*
 * Checks which device events count as an imaging device coming or going, and that such events
 * reach watching windows as messages. Events are built by hand and handed to FeedDeviceEvent, so
 * the tests need no camera. A window's news is then counted by emptying its queue of the watch
 * message, which makes each count cover the time since the count before it. Watches are stopped
 * one at a time, to show that a stop silences its own window and leaves the other listening.
 */
#include "device_hotplug.h"
#include "user.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using lum::DeviceEvent;

constexpr UINT kChanged = WM_APP + 29;

// How many of the message are waiting for the window (taken off its queue).
int Waiting(HWND window)
{
    // The filter takes kChanged alone, so other messages stay queued. Counting removes what it
    // counts: a second call with no new event answers 0.
    int count = 0;
    MSG message;
    while (PeekMessage(&message, window, kChanged, kChanged, PM_REMOVE))
        ++count;
    return count;
}

DeviceEvent Camera(const char* action) { return { action, "usb", "usb_device", { { "ID_GPHOTO2", "1" }, { "GPHOTO2_DRIVER", "PTP" } } }; }

} // namespace

TEST(DeviceHotplug, OnlyImagingDevicesComingOrGoingCount)
{
    // Rows differ from a counting one in a single respect where possible: the action, the device
    // type, the subsystem or a property's value. The "0" row shows that a property being present
    // is not enough.
    const struct {
        const char* name;
        DeviceEvent event;
        bool counts;
    } cases[] = {
        { "a camera plugged in", Camera("add"), true },
        { "a camera pulled out", Camera("remove"), true },
        { "a camera's driver bound", Camera("bind"), false },
        { "one of a camera's interfaces", { "add", "usb", "usb_interface", { { "ID_GPHOTO2", "1" } } }, false },
        { "a scanner the scanner library matched", { "add", "usb", "usb_device", { { "libsane_matched", "yes" } } }, true },
        { "a media-transfer phone", { "remove", "usb", "usb_device", { { "ID_MTP_DEVICE", "1" } } }, true },
        { "a still-image camera without rules", { "add", "usb", "usb_device", { { "ID_USB_INTERFACES", ":080650:060101:" } } }, true },
        { "a keyboard", { "add", "usb", "usb_device", { { "ID_USB_INTERFACES", ":030101:030000:" } } }, false },
        { "a camera's rule turned off", { "add", "usb", "usb_device", { { "ID_GPHOTO2", "0" } } }, false },
        { "a disk", { "add", "block", "disk", { { "ID_GPHOTO2", "1" } } }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lum::IsImagingDeviceEvent(c.event), c.counts) << c.name;
}

TEST(DeviceHotplug, AWatchedWindowHearsOfACameraUntilItsWatchStops)
{
    HWND window = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window && other);
    const UINT_PTR watch = lum::WatchImagingDevices(window, kChanged);
    const UINT_PTR second = lum::WatchImagingDevices(other, kChanged);
    ASSERT_NE(watch, 0u);
    ASSERT_NE(second, watch);

    // As udev's monitor delivers it: from a thread of its own.
    std::thread([] { lum::FeedDeviceEvent(Camera("add")); }).join();
    EXPECT_EQ(Waiting(window), 1);
    EXPECT_EQ(Waiting(other), 1);
    lum::FeedDeviceEvent({ "add", "usb", "usb_device", { { "ID_USB_INTERFACES", ":030101:" } } });
    EXPECT_EQ(Waiting(window), 0) << "a keyboard is no news";

    lum::StopImagingDeviceWatch(second);
    lum::FeedDeviceEvent(Camera("remove"));
    EXPECT_EQ(Waiting(window), 1);
    EXPECT_EQ(Waiting(other), 0);
    lum::StopImagingDeviceWatch(watch);
    lum::FeedDeviceEvent(Camera("add"));
    EXPECT_EQ(Waiting(window), 0);

    // The last watch stopped the monitor's thread; a new one starts it again.
    const UINT_PTR again = lum::WatchImagingDevices(window, kChanged);
    // Exactly one message also shows that the two stopped watches left nothing behind that would
    // post to this window twice.
    lum::FeedDeviceEvent(Camera("add"));
    EXPECT_EQ(Waiting(window), 1);
    lum::StopImagingDeviceWatch(again);
    DestroyWindow(window);
    DestroyWindow(other);
}
