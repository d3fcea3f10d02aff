// A stand-in for a printer driver with a command block in its device mode,
// built by the print tests: it answers the printer data "CmdBufOffset", the
// device-mode exchange (the block's get, set and enumerate commands, the
// paper's size and borderless variant, the settings dialog as the test
// scripts it) and the paper capabilities. Its device mode keeps the queues'
// own private bytes first, so the private print scheduler's queues print
// with it. FakePrivateSet shapes the driver.
#include "gdi_print.h"

#include <cstdint>
#include <cstring>

namespace {

struct Paper {
    uint16_t code;
    const char* name;
    short width, length; // tenths of a millimetre
    uint32_t borderless;
};
// A4 twice, with borders and without (a code of the driver's own), as the
// queue's A4 and its borderless variant.
const Paper kPapers[] = {
    { 9, "A4", 2100, 2970, 0 },
    { 1, "Letter", 2159, 2794, 0 },
    { 265, "A4 (no margins)", 2100, 2970, 1 },
    { 43, "Postcard", 1000, 1480, 0 },
};

struct Media {
    uint32_t code;
    const char16_t* name;
    bool skipped;
};
const Media kMedia[] = {
    { 1, u"Plain paper", false },
    { 1013, u"Papier glac\u00e9", false },
    { 999, u"Withdrawn paper", true },
    { 1011, u"Photo paper", false },
};

constexpr size_t kExtraBytes = 16; // the queues' private bytes, padded
constexpr size_t kBlockBytes = 16 + 260;
constexpr size_t kTotal = sizeof(DEVMODEA) + kExtraBytes + kBlockBytes;

long g_offset = long(kExtraBytes); // "CmdBufOffset"; negative: no such value
uint32_t g_signature = 0xBADACC01u;
int g_dialogPaper = -1; // the paper the dialog's user picks; -1: cancels
uint32_t g_private = 0;

const Paper* PaperOf(int code)
{
    for (const Paper& paper : kPapers)
        if (paper.code == code)
            return &paper;
    return nullptr;
}

void TakePaper(DEVMODEA* dm, const Paper& paper)
{
    dm->dmPaperSize = short(paper.code);
    dm->dmPaperWidth = paper.width;
    dm->dmPaperLength = paper.length;
    dm->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    reinterpret_cast<LUMDEVMODEEXTRA*>(reinterpret_cast<BYTE*>(dm) + dm->dmSize)->borderless = paper.borderless;
}

void Defaults(BYTE* bytes)
{
    std::memset(bytes, 0, kTotal);
    auto* dm = reinterpret_cast<DEVMODEA*>(bytes);
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmDriverExtra = WORD(kExtraBytes + kBlockBytes);
    dm->dmFields = DM_ORIENTATION | DM_COPIES | DM_MEDIATYPE;
    dm->dmOrientation = 1;
    dm->dmCopies = 1;
    dm->dmMediaType = 1;
    auto* extra = reinterpret_cast<LUMDEVMODEEXTRA*>(bytes + sizeof(DEVMODEA));
    extra->signature = LUM_DEVMODE_SIGNATURE;
    TakePaper(dm, kPapers[0]);
    if (g_offset > 0 && size_t(g_offset) + 4 <= kExtraBytes + kBlockBytes)
        std::memcpy(bytes + sizeof(DEVMODEA) + g_offset, &g_signature, 4);
}

// The command in the block, answered in place.
void RunCommand(BYTE* block)
{
    uint32_t signature, item, value;
    uint16_t index;
    std::memcpy(&signature, block, 4);
    std::memcpy(&index, block + 6, 2);
    std::memcpy(&item, block + 8, 4);
    std::memcpy(&value, block + 12, 4);
    if (signature < 0xBADACC00u || signature > 0xBADACCFFu || block[4] == 0)
        return;
    block[5] = 0;
    if (block[4] == 1 && item == 2) {
        value = g_private;
    } else if (block[4] == 2 && item == 2) {
        g_private = value;
    } else if (block[4] == 3 && item == 0x10000) {
        const size_t count = sizeof kMedia / sizeof kMedia[0];
        if (index == 0) {
            value = uint32_t(count);
        } else if (index <= count) {
            const Media& media = kMedia[index - 1];
            value = media.code;
            block[5] = media.skipped ? 1 : 0;
            char16_t* name = reinterpret_cast<char16_t*>(block + 16);
            size_t i = 0;
            for (; media.name[i] && i < 129; ++i)
                name[i] = media.name[i];
            name[i] = 0;
        } else {
            block[5] = 1;
        }
    } else {
        block[5] = 1;
    }
    std::memcpy(block + 12, &value, 4);
}

} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

// 1: "CmdBufOffset" (negative: none); 2: the block's signature; 3: the paper
// the dialog's user picks (-1: the dialog is cancelled).
EXPORT void FakePrivateSet(int key, long value)
{
    switch (key) {
    case 1: g_offset = value; break;
    case 2: g_signature = uint32_t(value); break;
    case 3: g_dialogPaper = int(value); break;
    default: break;
    }
}

EXPORT DWORD GetPrinterDataA(HANDLE, LPCSTR name, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed)
{
    if (!name || std::strcmp(name, "CmdBufOffset") != 0 || g_offset < 0)
        return 2; // not found
    if (needed)
        *needed = 4;
    if (size < 4 || !data)
        return 234; // more data
    const DWORD value = DWORD(g_offset);
    std::memcpy(data, &value, 4);
    if (type)
        *type = 4; // a 32-bit value
    return 0;
}

EXPORT LONG DocumentPropertiesA(HWND, HANDLE, LPCSTR, DEVMODEA* output, const DEVMODEA* input, DWORD mode)
{
    if (mode == 0)
        return LONG(kTotal);
    BYTE result[kTotal];
    Defaults(result);
    auto* dm = reinterpret_cast<DEVMODEA*>(result);
    if ((mode & DM_IN_BUFFER) && input && input->dmSize == sizeof(DEVMODEA)) {
        std::memcpy(result, input, kTotal);
        if (input->dmFields & DM_PAPERSIZE) {
            const Paper* paper = PaperOf(input->dmPaperSize);
            TakePaper(dm, paper ? *paper : kPapers[0]);
        }
        if (g_offset > 0 && size_t(g_offset) + 16 <= kExtraBytes + kBlockBytes)
            RunCommand(result + sizeof(DEVMODEA) + g_offset);
    }
    if (mode & DM_IN_PROMPT) {
        const Paper* chosen = PaperOf(g_dialogPaper);
        if (!chosen)
            return 2; // cancelled
        TakePaper(dm, *chosen);
    }
    if ((mode & DM_OUT_BUFFER) && output)
        std::memcpy(output, result, kTotal);
    return 1;
}

EXPORT int DeviceCapabilitiesA(LPCSTR, LPCSTR, WORD capability, LPSTR output, const DEVMODEA*)
{
    const int count = int(sizeof kPapers / sizeof kPapers[0]);
    switch (capability) {
    case 2: // codes
        if (output)
            for (int i = 0; i < count; ++i)
                reinterpret_cast<WORD*>(output)[i] = kPapers[i].code;
        return count;
    case 16: // names, 64 bytes each
        if (output)
            for (int i = 0; i < count; ++i) {
                std::memset(output + 64 * i, 0, 64);
                std::strncpy(output + 64 * i, kPapers[i].name, 63);
            }
        return count;
    case 3: // sizes
        if (output)
            for (int i = 0; i < count; ++i) {
                reinterpret_cast<POINT*>(output)[i] = POINT { kPapers[i].width, kPapers[i].length };
            }
        return count;
    default: return -1;
    }
}
