// A stand-in for a printer maker's settings library, built by the print tests:
// settings items kept in memory, a configurable number of quality steps, four
// media types (one without a name) and the borderless and Exif-print modes.
// Its printer DCs are made by the test (FakeEpsetSetDcMaker), which learns
// the Exif-print mode each was made with (FakeEpsetDcModes).
#include "gdi_print.h"

#include <cstdint>
#include <cstring>

namespace {

// Filled in by FillRange. A null buffer asks for the count and element size alone, so a caller can
// measure first and fetch in a second call.
struct Range {
    uint16_t count, elementSize;
    void* buffer;
};
// Item 70 copies this record whole in both directions, so the field order is its layout: four
// 16-bit values, 8 bytes.
struct Settings {
    uint16_t mode, step, media, fourth;
};

const uint16_t kMedia[] = { 1, 259, 272, 283 };
const uint16_t kMargins[] = { 7, 259 };
const uint16_t kExifModes[] = { 0, 6 };
uint16_t g_steps = 2;
Settings g_settings { 1, 1, 1, 2 };
uint16_t g_margin = 7;
uint16_t g_exif = 0;
// Width, length and paper code come first, as EPDM_GetDevMode reads them. Item 30 overwrites all
// four values at once.
uint16_t g_paper[4] = { 2100, 2970, 9, 0 };
uint16_t g_orientation = 1;
uint16_t g_copies = 1;
uint16_t g_infoSize = 48;
HDC (*g_makeDc)() = nullptr;
int (*g_dropDc)(HDC) = nullptr;
int g_dcModes[64];
int g_dcCount = 0;

bool KnownMedia(uint16_t code)
{
    for (uint16_t m : kMedia)
        if (m == code)
            return true;
    return false;
}

// Values are 16 bits wide, so four media codes take 8 bytes. The buffer's room is not passed in;
// the caller has to provide enough for the reported count.
int FillRange(Range* range, const uint16_t* values, uint16_t count)
{
    range->count = count;
    range->elementSize = 2;
    if (range->buffer)
        std::memcpy(range->buffer, values, count * 2u);
    return 0;
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void FakeEpsetSetSteps(int steps)
{
    g_steps = uint16_t(steps);
    // Back to step 1, since a step chosen under a larger count, say 5, would lie outside a new
    // range of 2.
    g_settings = { 1, 1, 1, 2 };
}

EXPORT void FakeEpsetSetInfoSize(int size)
{
    g_infoSize = uint16_t(size);
}

EXPORT int EPDM_Open(const char*, const char*, int, DEVMODEA* devMode, intptr_t* handle)
{
    // A handle opened on a device mode takes its paper, as the maker's does.
    if (devMode && (devMode->dmFields & DM_PAPERSIZE)) {
        // Width and length are taken only along with a paper code; a device mode without
        // DM_PAPERSIZE changes nothing here.
        g_paper[2] = uint16_t(devMode->dmPaperSize);
        if (devMode->dmFields & DM_PAPERWIDTH)
            g_paper[0] = uint16_t(devMode->dmPaperWidth);
        if (devMode->dmFields & DM_PAPERLENGTH)
            g_paper[1] = uint16_t(devMode->dmPaperLength);
    }
    *handle = 1;
    // The handle is the same for every open and the other calls ignore it: all settings are global
    // and outlast EPDM_Close.
    return 0;
}

EXPORT int EPDM_GetDriverInfo(intptr_t, void* record)
{
    *static_cast<uint16_t*>(record) = g_infoSize;
    return 1;
}

EXPORT int EPDM_GetRange(intptr_t, int item, Range* range)
{
    uint16_t steps[16];
    switch (item) {
    case 70:
        // Steps are numbered from 1: a count of 3 lists 1, 2, 3.
        for (uint16_t i = 0; i < g_steps && i < 16; ++i)
            steps[i] = uint16_t(i + 1);
        return FillRange(range, steps, g_steps);
    case 60: return FillRange(range, kMedia, 4);
    case 40: return FillRange(range, kMargins, 2);
    case 201: return FillRange(range, kExifModes, 2);
    default: return -1;
    }
}

EXPORT int EPDM_GetData(intptr_t, int item, void* value)
{
    switch (item) {
    case 70: std::memcpy(value, &g_settings, sizeof g_settings); return 0;
    case 60: *static_cast<uint16_t*>(value) = g_settings.media; return 0;
    case 40: *static_cast<uint16_t*>(value) = g_margin; return 0;
    case 201: *static_cast<uint16_t*>(value) = g_exif; return 0;
    case 50: *static_cast<uint16_t*>(value) = 0; return 0;
    // The value is both question and answer: its media code picks the name, which goes to the
    // buffer it points to.
    case 213: {
        struct Request {
            uint32_t a, b, size, three, media;
            char* buffer;
        }* request = static_cast<Request*>(value);
        const char* name = request->media == 1 ? "Plain paper" : request->media == 259 ? "Glossy film"
            : request->media == 272 ? "Photo paper" : "";
        // Needs a size of at least 1. The buffer's last byte is never written, so the caller
        // clears it beforehand to have a name that fills the rest terminated.
        std::strncpy(request->buffer, name, request->size - 1);
        return 0;
    }
    default: return -1;
    }
}

EXPORT int EPDM_SetData(intptr_t, int item, const void* value)
{
    switch (item) {
    case 70: {
        Settings s;
        std::memcpy(&s, value, sizeof s);
        // Checked before anything is stored, so a refused record leaves the old settings whole.
        // With two steps, step 3 answers -1.
        if (!KnownMedia(s.media) || s.step < 1 || s.step > g_steps)
            return -1;
        g_settings = s;
        return 0;
    }
    case 40: g_margin = *static_cast<const uint16_t*>(value); return 0;
    case 201: g_exif = *static_cast<const uint16_t*>(value); return 0;
    case 30: std::memcpy(g_paper, value, sizeof g_paper); return 0;
    case 20: g_orientation = *static_cast<const uint16_t*>(value); return 0;
    case 10: g_copies = *static_cast<const uint16_t*>(value); return 0;
    default: return -1;
    }
}

EXPORT int EPDM_GetDevMode(intptr_t, DEVMODEA* buffer)
{
    // The size is returned with or without a buffer, so a null buffer serves as the size query.
    if (buffer) {
        std::memset(buffer, 0, sizeof *buffer);
        buffer->dmSize = sizeof(DEVMODEA);
        buffer->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES;
        buffer->dmOrientation = short(g_orientation);
        buffer->dmPaperWidth = short(g_paper[0]);
        buffer->dmPaperLength = short(g_paper[1]);
        buffer->dmPaperSize = short(g_paper[2]);
        buffer->dmCopies = short(g_copies);
        buffer->dmMediaType = g_settings.media;
    }
    return int(sizeof(DEVMODEA));
}

EXPORT int EPDM_Close(intptr_t)
{
    return 0;
}

EXPORT void FakeEpsetSetDcMaker(HDC (*make)(), int (*drop)(HDC))
{
    g_makeDc = make;
    g_dropDc = drop;
    // Starts a new recording; modes of DCs made under the previous maker are forgotten.
    g_dcCount = 0;
}

// The Exif-print mode of every DC made since the maker was set; answers the count.
EXPORT int FakeEpsetDcModes(int* modes, int room)
{
    for (int i = 0; i < g_dcCount && i < room; ++i)
        modes[i] = g_dcModes[i];
    // The full count, even when room was smaller, so a caller can tell that modes were left out.
    return g_dcCount;
}

EXPORT HDC EPDM_CreateDC(intptr_t)
{
    if (!g_makeDc)
        return nullptr;
    // The mode is noted as it stands now; setting item 201 later does not alter it. From the 65th
    // DC on, DCs are still made but no longer recorded.
    if (g_dcCount < 64)
        g_dcModes[g_dcCount++] = g_exif;
    return g_makeDc();
}

EXPORT int EPDM_ResetDC(intptr_t, HDC)
{
    return 1;
}

EXPORT int EPDM_DeleteDC(intptr_t, HDC dc)
{
    return g_dropDc ? g_dropDc(dc) : 0;
}
