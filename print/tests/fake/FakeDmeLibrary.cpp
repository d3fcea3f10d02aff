// A stand-in for a driver's device-mode extension library, built by the print
// tests: paper types, sizes, quality lists, borderless and Exif-print states
// kept in memory, and FakeDmeSetType for the tests to choose the printer
// family. Built a second time without one entry, as a damaged library.
#include "gdi_print.h"

#include <cstdint>
#include <cstring>

#define DME_EXPORT extern "C" __attribute__((visibility("default"))) uint16_t

namespace {

struct State {
    uint16_t type = 0x0101;
    uint16_t paperType = 1;
    uint16_t paperSize = 9;
    uint16_t quality = 5;
    uint16_t borderless = 0;
    uint16_t exifPrint = 0;
};
State state;

const uint16_t kTypes[] = { 1, 3, 5 };
const char* const kTypeNames[] = { "Plain", "Glossy", "Photo Matte" };
const uint16_t kQualities[] = { 3, 5, 9 };

} // namespace

extern "C" __attribute__((visibility("default"))) void FakeDmeSetType(int type)
{
    state = State();
    state.type = uint16_t(type);
}

DME_EXPORT vDMEPrinterType(DEVMODEA*) { return state.type; }
DME_EXPORT vDMEPaperTypeCount(DEVMODEA*) { return 3; }
DME_EXPORT vDMEPaperTypeGet(DEVMODEA*) { return state.paperType; }
DME_EXPORT vDMEPaperTypeSet(intptr_t code, DEVMODEA*)
{
    for (uint16_t known : kTypes)
        if (known == code) {
            state.paperType = known;
            return 0;
        }
    return 1;
}
DME_EXPORT vDMEPaperTypeList(intptr_t codes, DEVMODEA*)
{
    std::memcpy(reinterpret_cast<uint16_t*>(codes), kTypes, sizeof kTypes);
    return 0;
}
DME_EXPORT vDMEPaperTypeNameList(intptr_t names, DEVMODEA*)
{
    for (int i = 0; i < 3; ++i)
        std::strncpy(reinterpret_cast<char*>(names) + i * 64, kTypeNames[i], 63);
    return 0;
}
DME_EXPORT vDMEBorderlessPType(DEVMODEA*) { return 0; }
DME_EXPORT vDMEBorderlessPSize(DEVMODEA*) { return 0; }
// Glossy and photo paper of A4 or L size can go borderless.
DME_EXPORT vDMEBorderlessPTypeAndPSize(intptr_t type, intptr_t size, DEVMODEA*)
{
    return (type == 3 || type == 5) && (size == 9 || size == 300) ? 2 : 1;
}
DME_EXPORT vDMEBorderlessPaperTypeCount(DEVMODEA*) { return 0; }
DME_EXPORT vDMEBorderlessPaperTypeList(intptr_t, DEVMODEA*) { return 0; }
DME_EXPORT vDMEBorderlessPaperSizeCount(DEVMODEA*) { return 0; }
DME_EXPORT vDMEBorderlessPaperSizeList(intptr_t, DEVMODEA*) { return 0; }
DME_EXPORT vDMEBorderlessGet(DEVMODEA*) { return state.borderless ? 4 : 3; }
DME_EXPORT vDMEBorderlessSet(intptr_t on, DEVMODEA*)
{
    state.borderless = uint16_t(on);
    return 0;
}
DME_EXPORT vDMEExifPrint(DEVMODEA*) { return 6; }
DME_EXPORT vDMEExifPrintGet(DEVMODEA*) { return state.exifPrint ? 8 : 7; }
#ifndef LUM_FAKE_DME_PARTIAL
DME_EXPORT vDMEExifPrintSet(intptr_t on, DEVMODEA*)
{
    state.exifPrint = uint16_t(on);
    return 0;
}
#endif
DME_EXPORT vDMEQualityCount(intptr_t, DEVMODEA*) { return 3; }
DME_EXPORT vDMEQualityList(intptr_t, intptr_t list, DEVMODEA*)
{
    std::memcpy(reinterpret_cast<uint16_t*>(list), kQualities, sizeof kQualities);
    return 0;
}
DME_EXPORT vDMEQualityGet(DEVMODEA*) { return state.quality; }
DME_EXPORT vDMEQualitySet(intptr_t quality, DEVMODEA*)
{
    for (uint16_t known : kQualities)
        if (known == quality) {
            state.quality = known;
            return 0;
        }
    return 1;
}
// A size identifier as the driver's paper code.
DME_EXPORT vDMEPaperSizeIDGet(intptr_t id, DEVMODEA*) { return uint16_t(id + 1000); }
DME_EXPORT vDMEPaperSizeGet(DEVMODEA*) { return state.paperSize; }
DME_EXPORT vDMEPaperSizeSet(intptr_t size, DEVMODEA*)
{
    if (size <= 0)
        return 1;
    state.paperSize = uint16_t(size);
    return 0;
}
