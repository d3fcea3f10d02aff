// Scanners, through the scanner library (its backends: USB and network
// scanners, and its own "test" backend, which makes pictures), named and
// opened by their device names, each page read as 24-bit RGB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lum {

struct ScannerDevice {
    std::string name; // the library's device name, "test:0", "genesys:libusb:001:004"
    std::string vendor;
    std::string model;
};

struct ScannedPage {
    int width { 0 };
    int height { 0 };
    std::vector<uint8_t> rgb; // rows from the top, 3 bytes a pixel
};

// Starts the library once for the process; false when it cannot start. The
// backends it asks are those of its configuration (SANE_CONFIG_DIR when set);
// a change of that folder's files restarts it while no scanner is open.
bool StartScannerLibrary();
// The scanners attached to this computer (no network search).
std::vector<ScannerDevice> ListScanners();

class ScannerSession {
public:
    enum class Result { Page, NoMorePages, Cancelled, Failed };

    // None when the scanner cannot be opened.
    static std::unique_ptr<ScannerSession> Open(const std::string& name);
    virtual ~ScannerSession() = default;
    // Scans the next page with the scanner's current settings.
    virtual Result ScanPage(ScannedPage& page) = 0;
    // The scanner takes its pages from a document feeder (its source
    // setting names one): it scans until the feeder is empty.
    virtual bool HasFeeder() = 0;
    // Stops a scan under way; may be called from another thread.
    virtual void Cancel() = 0;
    // The scanner's own words (its library's status text: a jammed feeder,
    // an open cover) for why the last page failed; empty when it did not.
    // From the thread that scans.
    virtual std::string FailureText() const { return {}; }
};

} // namespace lum
