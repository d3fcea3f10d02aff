// The printer kind whose driver exports "BJDeviceMode" from its configuration
// library: media types, borderless and disc printing, the driver's own quality
// levels and paper codes, each a (command, item) pair on the device mode.
//
// Such drivers exist only on their maker's Windows systems: the queues here
// have no configuration library, so no printer is of this kind unless one is
// found; everything below also works against a stand-in library. The entry
// takes the device mode as the program holds it (no wide-character form).
#pragma once

#include "print/PrinterInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lum::print {

class BJDeviceModeAccess {
public:
    // Commands and items of the entry.
    enum Command : int { kSize = 0, kCount = 1, kGet = 2, kSet = 3, kCodes = 4, kDefault = 6, kNames = 7, kConvert = 8 };
    enum Item : int {
        kVersion = 1, kDevMode = 2, kMediaType = 4, kQuality = 5, kPaperId = 11, kBorderless = 21, kExtension = 22,
        kBorderlessMedia = 24, kBorderlessCompanion = 28, kDiscTraySwitch = 33, kDiscTrayMedia = 34,
    };
    static constexpr int kOk = 0;
    static constexpr int kFailed = 2;
    static constexpr int kNameBytes = 128;

    // Loads the printer's configuration library (`library` instead when given:
    // tests name a stand-in) and finds its entry.
    explicit BJDeviceModeAccess(const std::string& printerName, const std::string& library = std::string());
    ~BJDeviceModeAccess();
    BJDeviceModeAccess(const BJDeviceModeAccess&) = delete;
    BJDeviceModeAccess& operator=(const BJDeviceModeAccess&) = delete;

    bool HasEntry() const { return m_entry != nullptr; }
    // kOk when the printer opens, the driver's version is 1.x and its default
    // device mode can be read; kFailed otherwise.
    int Open(const std::string& portName);
    // Hands the device mode (when given) to the queue first; kFailed without
    // an entry or an opened printer, or when the queue refuses the device mode;
    // else the driver's result (kOk: done).
    int Call(int command, int item, void* value, std::vector<BYTE>* devMode);
    const std::vector<BYTE>& GetDefaultDevMode() const { return m_default; }

private:
    using Entry = int (*)(HANDLE printer, const char* name, const char* port, int command, int item, DEVMODEA* devMode,
        void* value);

    HMODULE m_module { nullptr };
    Entry m_entry { nullptr };
    HANDLE m_printer { nullptr };
    std::string m_name;
    std::string m_port;
    std::vector<BYTE> m_default;
};

class VLCanonPrinterInfo : public PrinterInfo {
public:
    VLCanonPrinterInfo() = default;
    // A configuration library other than the driver's (tests: a stand-in).
    explicit VLCanonPrinterInfo(std::string library) : m_library(std::move(library)) { }
    ~VLCanonPrinterInfo() override;

    bool Open() override;
    int PrepareMediaList() override;
    int ReloadMediaList() override;
    int SetCopiesAndMedia(int copies, int media) override;
    int LoadDevMode() override;
    int InitDocInfo(DOCINFOA* info) override;
    int SetPaperByLayoutCode(int reserved, int code) override;
    int SetPaperFields(DEVMODEA* devMode, DWORD fields, int orientation, int paperSize, int width, int length) override;
    int IsDiscMedia(int code) override { return code == 31 || code == 32; }
    int GetBorderless(int* on) override;
    void SetBorderless(int on) override;
    // Every BJ driver prints Exif data and offers quality steps.
    int IsExifPrintSupported() override { return 1; }
    int IsQualitySupported() override { return 1; }
    int GetQuality() override;
    int GetQualityCount() override;
    int SetQuality(int index) override;
    int QueryMediaType(int* out) override;
    int GetMediaType() override;
    int SetMediaType(int code) override;
    int MapPaperSizeCode(int templateCode) override;
    int MapPaperTypeCode(int templateType) override;
    int BalanceMargins(HDC dc, RECT* rect) override;
    // The best level the driver offers (3 when it has quality code 1).
    virtual int GetTopQualityLevel();

    bool IsBorderlessSwitchedOn() const { return m_borderlessOn != 0; }

private:
    int Call(int command, int item, void* value);
    // The driver's list of 32-bit values of an item (codes of command 4, or the
    // first 32 bits of each 8-byte quality entry); empty when it fails.
    std::vector<int32_t> ReadCodes(int item);
    // The driver's paper code of one of its paper identifiers.
    int ConvertPaperId(int id);
    // The quality levels the driver offers, lowest first.
    std::vector<int> OfferedLevels();
    void BuildMediaList();

    std::string m_library;
    std::unique_ptr<BJDeviceModeAccess> m_access;
    int m_borderlessOn { 0 };
};

} // namespace lum::print
