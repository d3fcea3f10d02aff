/*
 * Finds scanners through SANE and reads pages from them as 8-bit RGB pictures. Listing and opening
 * both pass through StartLocked, which starts the library, or restarts it when its configuration
 * has changed and no session is open. Opening counts a session in g_sessions and its destructor
 * takes it off again, so a restart never invalidates an open handle. g_library covers starting,
 * listing, opening and closing; a scan runs outside it, so a long page does not hold up a listing.
 * Within a session, ScanPage starts a page, ReadFrame reads and converts it, and Cancel sets an
 * atomic flag that ScanPage checks at the end.
 */
#include "scanners.h"

#include "checked_mutex.h"

#include <sane/sane.h>

#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace lum {
namespace {

lum::Mutex g_library; // the library's device list and opens are not re-entrant
bool g_started GUARDED_BY(g_library) = false;
// The configuration the library was started with, and the open sessions: a
// changed configuration restarts it while none is open. The library reads the
// folder's name (SANE_CONFIG_DIR) only once in a process, but its files at
// every start, so a change of the files counts too: the name, size and time of
// each file of the folder.
std::string g_configuration GUARDED_BY(g_library);
int g_sessions GUARDED_BY(g_library) = 0;

// Builds a text that differs when the folder or one of its files does: a file growing from 120 to
// 130 bytes turns its line from "name|120|time" into "name|130|time". With the variable unset or
// empty, no folder is read.
std::string Configuration()
{
    const char* dir = std::getenv("SANE_CONFIG_DIR");
    std::string configuration = dir ? dir : "";
    if (configuration.empty())
        return configuration;
    std::error_code error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(configuration, error)) {
        std::error_code ignored;
        if (!entry.is_regular_file(ignored))
            continue;
        const auto size = entry.file_size(ignored);
        const auto time = entry.last_write_time(ignored).time_since_epoch().count();
        files.push_back(entry.path().filename().string() + "|" + std::to_string(size) + "|" + std::to_string(time));
    }
    // A directory is listed in no fixed order; unsorted, the same files could look like a change
    // and cause a needless restart.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        configuration += "\n" + file;
    return configuration;
}

class SaneSession : public ScannerSession {
public:
    explicit SaneSession(SANE_Handle handle) : m_handle(handle) { }
    ~SaneSession() override
    {
        // Takes g_library itself, so a session must not be destroyed by code that already holds
        // that lock.
        lum::MutexLock hold(g_library);
        sane_cancel(m_handle);
        sane_close(m_handle);
        --g_sessions;
    }

    Result ScanPage(ScannedPage& page) override
    {
        // Cleared for each page, so that the cancel or failure of an earlier page is not reported
        // for this one.
        m_cancelled = false;
        m_failure.clear();
        SANE_Status status = sane_start(m_handle);
        if (status == SANE_STATUS_NO_DOCS)
            return Result::NoMorePages;
        if (status == SANE_STATUS_CANCELLED)
            return Result::Cancelled;
        if (status != SANE_STATUS_GOOD) {
            m_failure = sane_strstatus(status);
            return Result::Failed;
        }
        Result result = ReadFrame(page);
        sane_cancel(m_handle); // ends the page; the next sane_start starts another
        // A cancel can also show up as an end of data or an error from sane_read; the flag
        // decides, even when a picture was read.
        return m_cancelled ? Result::Cancelled : result;
    }

    bool HasFeeder() override
    {
        // Starts at 1 because SANE's option 0 holds the number of options. The answer comes from
        // the current value of the scan source, not from the list of sources on offer.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, i);
            if (!option)
                return false;
            if (!option->name || std::strcmp(option->name, SANE_NAME_SCAN_SOURCE) || option->type != SANE_TYPE_STRING
                || option->size <= 0)
                continue;
            // The extra zero byte ends the text even if the scanner fills the whole option.
            std::vector<char> value(static_cast<size_t>(option->size) + 1, '\0');
            if (sane_control_option(m_handle, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
                return false;
            std::string text = value.data();
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Source names differ between drivers, hence the search in lower case: "ADF Duplex"
            // and "Automatic Document Feeder" both match, "Flatbed" does not.
            return text.find("adf") != std::string::npos || text.find("feeder") != std::string::npos;
        }
    }

    void Cancel() override
    {
        // Set before the library is told, so the scanning thread finds the flag when its read
        // returns because of this call.
        m_cancelled = true;
        sane_cancel(m_handle);
    }

    std::string FailureText() const override { return m_failure; }

private:
    // Largest picture taken: 400 megapixels, as the decoders' limit.
    static constexpr uint64_t kMaxPixels = 400ull * 1000 * 1000;

    Result ReadFrame(ScannedPage& page)
    {
        SANE_Parameters p {};
        if (sane_get_parameters(m_handle, &p) != SANE_STATUS_GOOD)
            return Result::Failed;
        const bool gray = p.format == SANE_FRAME_GRAY;
        // Takes gray at 1, 8 or 16 bits and RGB at 8 or 16. Scanners that send red, green and blue
        // as separate frames are refused.
        if ((!gray && p.format != SANE_FRAME_RGB) || (p.depth != 8 && p.depth != 16 && !(gray && p.depth == 1))
            || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
            return Result::Failed;
        // A hand scanner does not know its length (-1): rows are taken as they come.
        std::vector<uint8_t> raw;
        // Checked before the reserve below, so an oversized page is refused before memory is taken
        // for it. 20000 by 20000 pixels just passes; one more line fails.
        if (p.lines > 0 && static_cast<uint64_t>(p.lines) * p.pixels_per_line > kMaxPixels)
            return Result::Failed;
        raw.reserve(p.lines > 0 ? static_cast<size_t>(p.lines) * p.bytes_per_line : 0);
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            SANE_Int length = 0;
            SANE_Status status = sane_read(m_handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status == SANE_STATUS_CANCELLED)
                return Result::Cancelled;
            if (status != SANE_STATUS_GOOD) {
                m_failure = sane_strstatus(status);
                return Result::Failed;
            }
            raw.insert(raw.end(), buffer.begin(), buffer.begin() + length);
            // Checked again as data comes in, since the length may be unknown or the scanner may
            // send more lines than it announced.
            if (raw.size() / p.bytes_per_line * static_cast<uint64_t>(p.pixels_per_line) > kMaxPixels)
                return Result::Failed;
        }
        // Rounds down, so an incomplete last row is dropped: 250 bytes at 100 per line give 2
        // rows.
        const size_t rows = raw.size() / static_cast<size_t>(p.bytes_per_line);
        if (!rows)
            return Result::Failed;
        page.width = p.pixels_per_line;
        page.height = static_cast<int>(rows);
        page.rgb.assign(rows * static_cast<size_t>(page.width) * 3, 0);
        for (size_t y = 0; y < rows; ++y) {
            // Input rows are bytes_per_line apart, which may include padding; output rows are
            // packed at three bytes per pixel.
            const uint8_t* in = raw.data() + y * static_cast<size_t>(p.bytes_per_line);
            uint8_t* out = page.rgb.data() + y * static_cast<size_t>(page.width) * 3;
            for (int x = 0; x < page.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Gray has one sample per pixel, which is repeated in all three output
                    // channels. In RGB, pixel 2's green is sample 2 * 3 + 1 = 7.
                    int channel = gray ? 0 : c;
                    int samples = gray ? 1 : 3;
                    uint8_t value;
                    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
                    if (p.depth == 1) // set bits are black
                        value = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
                    else if (p.depth == 8)
                        value = in[x * samples + channel];
                    else // 16 bits in the machine's order: the high byte
                        value = static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(in)[x * samples + channel] >> 8);
                    out[x * 3 + c] = value;
                }
            }
        }
        return Result::Page;
    }

    SANE_Handle m_handle;
    std::atomic<bool> m_cancelled { false };
    std::string m_failure; // the scanning thread's
};

} // namespace

namespace {

bool StartLocked() REQUIRES(g_library)
{
    // The folder is read for comparison only when a restart is possible; sane_exit would close the
    // handles of open sessions.
    if (g_started && !g_sessions && g_configuration != Configuration()) {
        sane_exit();
        g_started = false;
    }
    if (!g_started) {
        SANE_Int version = 0;
        // Read before sane_init, so a file changed during the start shows as a difference at the
        // next call. If the start fails, g_started stays false and the next call tries again.
        g_configuration = Configuration();
        g_started = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return g_started;
}

} // namespace

bool StartScannerLibrary()
{
    lum::MutexLock hold(g_library);
    return StartLocked();
}

std::vector<ScannerDevice> ListScanners()
{
    std::vector<ScannerDevice> scanners;
    lum::MutexLock hold(g_library);
    if (!StartLocked())
        return scanners;
    // The list belongs to the library and lasts only until the next listing or sane_exit, so its
    // texts are copied while the lock is held. SANE_TRUE asks for directly attached devices only.
    const SANE_Device** devices = nullptr;
    if (sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices)
        return scanners;
    for (const SANE_Device** device = devices; *device; ++device)
        scanners.push_back({ (*device)->name ? (*device)->name : "", (*device)->vendor ? (*device)->vendor : "",
                             (*device)->model ? (*device)->model : "" });
    return scanners;
}

std::unique_ptr<ScannerSession> ScannerSession::Open(const std::string& name)
{
    lum::MutexLock hold(g_library);
    if (!StartLocked())
        return nullptr;
    SANE_Handle handle = nullptr;
    if (sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD || !handle)
        return nullptr;
    // Counted only once the open has succeeded, under the same lock as StartLocked's check; the
    // session's destructor takes it off.
    ++g_sessions;
    return std::make_unique<SaneSession>(handle);
}

} // namespace lum
