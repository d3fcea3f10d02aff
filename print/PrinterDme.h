// The printer kind whose driver names a device-mode extension library through
// the printer escape 5000: 25 functions of that library read and change the
// device mode (paper types and sizes, borderless printing, Exif printing,
// quality), each taking the held device mode last and answering a 16-bit value.
//
// Printer DCs here support no escape, so no queue is of this kind; everything
// below also works against a stand-in library named directly.
#pragma once

#include "print/PrinterInfo.h"

#include <cstdint>
#include <string>

namespace lum::print {

class DmePrinter : public PrinterInfo {
public:
    static constexpr int kEscapeLibraryPath = 5000;
    static constexpr int kFamilyOne = 0x100;
    static constexpr int kFamilyTwo = 0x200;

    DmePrinter() = default;
    // The extension library at `library` instead of the one the driver names
    // (tests: a stand-in).
    explicit DmePrinter(std::string library) : m_libraryPath(std::move(library)) { }
    ~DmePrinter() override;

    bool Open() override;
    int PrepareMediaList() override;
    int ReloadMediaList() override;
    int GetBorderless(int* on) override;
    void SetBorderless(int on) override;
    int IsExifPrintSupported() override;
    void SetExifPrint(int on) override;
    int IsExifPrintOn() override;
    int IsQualitySupported() override;
    int GetQualityCount() override;
    int GetQuality() override;
    int SetQuality(int index) override;
    int QueryPaperSize(int* out) override;
    int StorePaperSize(int code) override;
    int SetPaperSize(int code) override;
    int QueryMediaType(int* out) override;
    int GetMediaType() override;
    int SetMediaType(int code) override;
    int MapPaperSizeCode(int templateCode) override;
    int MapPaperTypeCode(int templateType) override;

    // Loads the library and finds all 25 entries; false when one is missing.
    bool ResolveEntryPoints(const std::string& library);
    int GetPrinterType() const { return m_printerType; }
    int GetPrinterFamily() const { return m_printerType & 0xFF00; }

private:
    enum Entry : int {
        kPrinterType, kPaperTypeCount, kPaperTypeGet, kPaperTypeSet, kPaperTypeList, kPaperTypeNameList,
        kBorderlessPType, kBorderlessPSize, kBorderlessPTypeAndPSize, kBorderlessPaperTypeCount,
        kBorderlessPaperTypeList, kBorderlessPaperSizeCount, kBorderlessPaperSizeList, kBorderlessGet, kBorderlessSet,
        kExifPrint, kExifPrintGet, kExifPrintSet, kQualityCount, kQualityList, kQualityGet, kQualitySet,
        kPaperSizeIdGet, kPaperSizeGet, kPaperSizeSet, kEntryCount,
    };
    // The entry with no argument but the device mode, or with one or two before it.
    int Call(Entry entry);
    int Call(Entry entry, intptr_t first);
    int Call(Entry entry, intptr_t first, intptr_t second);
    // The library the driver names through the escape; empty when it names none.
    std::string LibraryFromDriver();
    void Unload();

    std::string m_libraryPath;
    HMODULE m_module { nullptr };
    void* m_entries[kEntryCount] {};
    int m_printerType { 0 };
};

} // namespace lum::print
