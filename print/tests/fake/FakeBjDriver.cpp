// A stand-in for a printer driver's configuration library with the
// "BJDeviceMode" entry, built by the print tests: media types, quality codes,
// borderless and disc-tray items kept in memory, and FakeBjSet for the tests
// to shape the driver (its version, the quality codes, a refused medium).
#include "gdi_print.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The initial values double as the reset state, because FakeBjSet assigns a fresh Driver. Medium
// 29 is both listed and refused, so a test can pick an offered medium and see the driver turn it
// down.
struct Driver {
    int32_t version = 0x10000;
    std::vector<int32_t> media { 0, 16, 22, 26, 29, 31 };
    std::set<int32_t> refused { 29 };
    int32_t medium = 0;
    std::vector<int32_t> qualities { 2, 3 };
    int32_t quality = 3;
    int32_t discSwitch = 1;
    // Code 32 appears only here and not in `media`, so the two lists overlap without being equal.
    std::vector<int32_t> discMedia { 31, 32 };
    int32_t borderlessOffered = 1;
    int32_t borderless = 0;
    std::vector<int32_t> borderlessMedia { 22, 26 };
    int32_t companion = 0;
    int32_t extension[4] = { 300, 500, 21600, 30200 };
};
// One state for the whole loaded library: changes made by one test last until a reset.
Driver driver;

const char* MediumName(int32_t code)
{
    switch (code) {
    case 0: return "Plain Paper";
    case 16: return "Inkjet Paper";
    case 22: return "Glossy Photo Paper";
    case 26: return "Pro Photo Paper";
    case 29: return "Super Photo Paper";
    default: return "Disc";
    }
}

// Command 1 stores the count and command 4 the codes, so a caller asks for the count first to size
// its buffer. With stride 2 each code is followed by a second number: qualities 2 and 3 come out
// as 2, 100, 3, 101, which needs four integers.
int List(int command, const std::vector<int32_t>& codes, void* value, int stride = 1)
{
    if (command == 1) {
        *static_cast<int32_t*>(value) = int32_t(codes.size());
        return 0;
    }
    if (command == 4) {
        auto* out = static_cast<int32_t*>(value);
        for (size_t i = 0; i < codes.size(); ++i) {
            out[i * size_t(stride)] = codes[i];
            if (stride == 2)
                out[i * 2 + 1] = 100 + int32_t(i);
        }
        return 0;
    }
    return 1;
}

} // namespace

extern "C" {

// 1 version, 2 a refused medium, 3 the quality codes (count, then codes), 4
// the current quality code.
__attribute__((visibility("default"))) void FakeBjSet(int key, int count, const int* values)
{
    // Keys 1 to 4 read from `values`, and only key 3 uses `count`. Any other key resets the driver
    // without touching `values`, which is also the only way to take back a refusal. Key 4 isn't
    // checked against the quality list.
    switch (key) {
    case 1: driver.version = values[0]; break;
    case 2: driver.refused.insert(values[0]); break;
    case 3: driver.qualities.assign(values, values + count); break;
    case 4: driver.quality = values[0]; break;
    default: driver = Driver(); break;
    }
}

__attribute__((visibility("default"))) int FakeBjQuality()
{
    return driver.quality;
}

// `item` picks the setting and `command` the action on it; 0 means success and 1 failure. `value`
// serves as input, output or both, and its required size depends on that pair.
__attribute__((visibility("default"))) int BJDeviceMode(
    void* printer, const char* name, const char* port, int command, int item, DEVMODEA* devMode, void* value)
{
    if (!printer || !name || !port || !value)
        return 1;
    auto* number = static_cast<int32_t*>(value);
    switch (item) {
    case 1:
        *number = driver.version;
        return command == 2 ? 0 : 1;
    case 2:
        if (command == 0) {
            *number = int32_t(sizeof(DEVMODEA) + sizeof(LUMDEVMODEEXTRA));
            return 0;
        }
        if (command == 6) {
            // Clears the same number of bytes that command 0 reports, so the caller must allocate
            // that much. The extra part behind the DEVMODEA stays zero.
            std::memset(value, 0, sizeof(DEVMODEA) + sizeof(LUMDEVMODEEXTRA));
            auto* dm = static_cast<DEVMODEA*>(value);
            std::strcpy(reinterpret_cast<char*>(dm->dmDeviceName), "stand-in");
            dm->dmSize = sizeof(DEVMODEA);
            dm->dmFields = DM_COPIES | DM_PAPERSIZE;
            dm->dmCopies = 1;
            dm->dmPaperSize = DMPAPER_A4;
            return 0;
        }
        return 1;
    case 4:
        if (command == 7) {
            auto* names = static_cast<char*>(value);
            // Names sit in slots of 128 bytes, so the six default media need 768. strncpy fills
            // the rest of the first 127 bytes with zeros and leaves the last byte of each slot
            // alone.
            for (size_t i = 0; i < driver.media.size(); ++i)
                std::strncpy(names + i * 128, MediumName(driver.media[i]), 127);
            return 0;
        }
        if (command == 2) {
            *number = driver.medium;
            return 0;
        }
        if (command == 3) {
            // A refusal keeps the previous medium. devMode must be given but isn't written to; the
            // choice is kept in the driver state.
            if (driver.refused.count(*number) || !devMode)
                return 1;
            driver.medium = *number;
            return 0;
        }
        return List(command, driver.media, value);
    case 5:
        if (command == 2) {
            *number = driver.quality;
            return 0;
        }
        if (command == 3) {
            // Only a listed code is accepted; anything else keeps the current quality and returns
            // 1.
            for (int32_t code : driver.qualities)
                if (code == *number) {
                    driver.quality = code;
                    return 0;
                }
            return 1;
        }
        return List(command, driver.qualities, value, 2);
    // Converts in place: the caller's number is read and then overwritten. Identifiers 53 and 3
    // both become A4, and others gain 1000, so 5 becomes 1005.
    case 11:
        // Paper identifiers as the queue's codes: the disc tray is A4 here.
        if (command != 8)
            return 1;
        *number = *number == 53 ? DMPAPER_A4 : *number == 3 ? DMPAPER_A4 : *number + 1000;
        return 0;
    case 21:
        if (command == 1)
            *number = driver.borderlessOffered;
        else if (command == 2)
            *number = driver.borderless;
        else if (command == 3)
            driver.borderless = *number;
        return command <= 3 && command >= 1 ? 0 : 1;
    case 22:
        if (command != 2)
            return 1;
        std::memcpy(value, driver.extension, sizeof driver.extension);
        return 0;
    case 24:
        // Reports success without writing any names, so the caller's buffer keeps what it held.
        if (command == 7)
            return 0;
        return List(command, driver.borderlessMedia, value);
    case 28:
        if (command == 2)
            *number = driver.companion;
        else if (command == 3)
            driver.companion = *number;
        return command == 2 || command == 3 ? 0 : 1;
    case 33:
        *number = driver.discSwitch;
        return command == 2 ? 0 : 1;
    case 34:
        return List(command, driver.discMedia, value);
    default:
        return 1;
    }
}
}
