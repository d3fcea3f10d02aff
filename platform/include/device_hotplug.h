// Cameras, phones and scanners plugged in or out: udev's news of the USB
// devices that the camera or the scanner library would drive, handed to
// windows as a posted message, so that a list of devices can be read afresh.
#pragma once

#include "wintypes.h"

#include <map>
#include <string>

namespace lum {

// One device event as udev reports it: the action ("add", "remove", "bind",
// ...), the device's subsystem and type, and its properties (those the rules
// of the camera and scanner libraries set among them).
struct DeviceEvent {
    std::string action;
    std::string subsystem;
    std::string devtype;
    std::map<std::string, std::string> properties;
};

// Whether the event is an imaging device arriving or leaving: a USB device
// (not one of its interfaces, which come and go with it) that the camera
// library's rules mark, that the scanner library's rules matched, that is a
// media-transfer phone, or that offers the still-image interface class.
bool IsImagingDeviceEvent(const DeviceEvent& event);

// Posts `message` (wParam 0, lParam 0) to the window at every imaging device
// plugged in or out, until the watch is stopped. udev is watched while any
// watch exists; where it cannot be (no udev service, as in a container) the
// watch still hears fed events. Any thread; the window must outlive the watch.
UINT_PTR WatchImagingDevices(HWND window, UINT message);
void StopImagingDeviceWatch(UINT_PTR watch);

// Hands the event to the watches as udev's monitor does (a test stands in for
// a device it cannot plug in).
void FeedDeviceEvent(const DeviceEvent& event);

} // namespace lum
