// The printer kinds whose drivers take commands through a small block inside
// the driver-private part of the device mode: the driver publishes the
// block's place as the printer data value "CmdBufOffset", and every command
// is the device mode handed through the driver's device-mode exchange.
// - PrivateDevmodePrinter: any such driver; paper types enumerated by the
//   driver, a private value (item 2), and the papers measured on the printer
//   once, each paired with its bordered or borderless twin of equal size.
// - PrinterVelk: the printer maker's own drivers (driver names beginning with
//   "VELK"): borderless printing chooses between the twins, and the maker's
//   paper-type codes.
//
// Such drivers exist only on their maker's systems: the queues here publish no
// printer data, so no printer is of these kinds; everything below also works
// against a stand-in driver library named directly, which then answers the
// printer data, the device-mode exchange and the paper capabilities.
#pragma once

#include "print/PrinterInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lum::print {

// The fixed part of the command block, as it lies in the device mode
// (little-endian, copied in and out: the block need not be aligned); a
// zero-terminated UTF-16 name follows it. The status is cleared before each
// command; after an enumeration step, non-zero means the entry is skipped.
struct DeviceModeMediaCommand {
    uint32_t signature;
    uint8_t command;
    uint8_t status;
    uint16_t index; // enumeration step, from 1
    uint32_t item;
    uint32_t value; // in and out
};
static_assert(sizeof(DeviceModeMediaCommand) == 16);

class PrivateDevmodePrinter : public PrinterInfo {
public:
    static constexpr uint32_t kSignatureFirst = 0xBADACC00u;
    static constexpr uint32_t kSignatureLast = 0xBADACCFFu;
    static constexpr size_t kBlockHeader = sizeof(DeviceModeMediaCommand);
    static constexpr size_t kNameBytes = 260;
    enum Command : uint8_t { kIdle = 0, kGetValue = 1, kSetValue = 2, kEnumerate = 3 };
    static constexpr uint32_t kItemPrivateValue = 2;
    static constexpr uint32_t kItemMediaTypes = 0x10000;

    // One paper of the driver as measured on the printer (device pixels);
    // `twin` is the code of the paper of equal size with the other borders
    // (0: none).
    struct PaperRecord {
        int code { 0 };
        std::string name;
        int twin { 0 };
        int width { 0 }, height { 0 }, offsetX { 0 }, offsetY { 0 };
        bool Borderless() const { return offsetX == 0 && offsetY == 0; }
        bool Bordered() const { return offsetX != 0 && offsetY != 0; }
    };

    PrivateDevmodePrinter() = default;
    // The driver's answers from `driverLibrary` instead of the spooler's
    // (tests: a stand-in exporting GetPrinterDataA, DocumentPropertiesA and
    // DeviceCapabilitiesA as the spooler declares them).
    explicit PrivateDevmodePrinter(std::string driverLibrary);
    ~PrivateDevmodePrinter() override;

    // Kind 5 for a driver whose name begins with "VELK" (in any case), 3 for
    // another, when the printer's "CmdBufOffset" reads as 4 bytes above 0;
    // else 0.
    static int DetectKind(const std::string& printerName, const std::string& driverName,
        const std::string& driverLibrary = std::string());

    // False only when a named driver library cannot be loaded.
    bool Open() override;
    // 1 when the paper types are known (enumerated now when they were not).
    int PrepareMediaList() override;
    // The driver's default device mode; answers whether its command block
    // lies inside the driver's bytes with a valid signature.
    int LoadDevMode() override;
    // The driver's dialog; a confirmation lists the paper chosen there even
    // when it is not one of the papers listed.
    int ShowPropertiesDialog(HWND owner) override;
    // The papers with borders, in the driver's order (and the one chosen in
    // the driver's dialog).
    int BuildPaperList() override;
    int QueryMediaType(int* out) override;
    int MapPaperSizeCode(int templateCode) override;
    // Photo papers are 1011, every other type 0; a transfer sheet sets the
    // private value 1, every other type 0.
    int MapPaperTypeCode(int templateType) override;

    int SetPrivateValue(int value);
    // The value read; -1 when the printer cannot be opened or the driver
    // refuses.
    int GetPrivateValue();
    // The driver's paper types, entries it marks as skipped left out. 1.
    int EnumerateMediaTypes();
    // Measures every paper of the driver once and pairs the twins.
    int BuildPaperRecords();
    const std::vector<PaperRecord>& GetPaperRecords() const { return m_records; }
    // The command block's place from the device mode's start; 0 without one.
    size_t GetCommandBlockOffset() const { return m_block; }

protected:
    LONG DriverDocumentProperties(
        HWND owner, HANDLE printer, DEVMODEA* output, const DEVMODEA* input, DWORD mode) override;
    int DriverCapabilities(WORD capability, LPSTR output, const DEVMODEA* devMode) override;

    const PaperRecord* RecordOf(int code) const;
    // The paper list: the records without borders, or those with them.
    void ListRecords(bool borderless);
    void ListRecord(const PaperRecord& record);

    std::vector<PaperRecord> m_records;
    bool m_confirmed { false };

private:
    struct Driver;
    // Fills the block, hands the device mode to the driver and sets the
    // command back to idle; false when the printer cannot be opened, there is
    // no block or the driver refuses. `value` in and out; `name` receives an
    // enumerated entry's name.
    bool Run(uint8_t command, uint32_t item, uint16_t index, uint32_t* value, uint8_t* status, std::string* name);
    static int ReadCommandBlockOffset(const Driver& driver, const std::string& printerName);

    std::string m_driverLibrary;
    std::unique_ptr<Driver> m_driver;
    size_t m_block { 0 };
};

class PrinterVelk : public PrivateDevmodePrinter {
public:
    using PrivateDevmodePrinter::PrivateDevmodePrinter;

    // After a confirmation, borderless printing follows the paper chosen.
    int ShowPropertiesDialog(HWND owner) override;
    // Not offered on plain, transparency and a few other paper types.
    int GetBorderless(int* on) override;
    // Lists the papers of that kind and moves the chosen paper to its twin.
    void SetBorderless(int on) override;
    int IsExifPrintSupported() override;
    // The borderless papers while borderless printing is on, else those with borders.
    int BuildPaperList() override;
    int MapPaperTypeCode(int templateType) override;

    int GetBorderlessFlag() const { return m_borderless; }

private:
    int m_borderless { 0 };
};

} // namespace lum::print
