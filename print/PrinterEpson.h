// The printer kind whose driver keeps its settings in the maker's settings
// library ("EPSET32", in the driver's own folder): numbered settings items
// read and written on a handle of the library's own, the device mode asked of
// the library, and the library's own print DC.
//
// Such drivers exist only on the maker's Windows systems: the queues here have
// no driver folder, so no printer is of this kind unless a library is found;
// everything below also works against a stand-in library.
#pragma once

#include "print/PrinterInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lum::print {

// {16-bit count, 16-bit element size, buffer}: asked once without a buffer
// for count and size, then again with count x size bytes.
struct EpsonRange {
    uint16_t count { 0 };
    uint16_t elementSize { 0 };
    void* buffer { nullptr };
};

// Item 70: {mode (1: the rest applies), quality step (1 best), media, fourth}.
struct EpsonPrintSettings {
    uint16_t mode { 0 };
    uint16_t qualityStep { 0 };
    uint16_t media { 0 };
    uint16_t fourth { 0 };
};

// Item 30.
struct EpsonPaper {
    uint16_t width { 0 }; // tenths of a millimetre
    uint16_t length { 0 };
    uint16_t code { 0 };
    uint16_t zero { 0 };
};

// Item 213.
struct EpsonMediaName {
    uint32_t zero1 { 0 };
    uint32_t zero2 { 0 };
    uint32_t bufferSize { 256 };
    uint32_t three { 3 };
    uint32_t media { 0 };
    char* buffer { nullptr };
};

class EpsetLibrary {
public:
    static constexpr int kMissingEntry = -7;
    enum Item : int {
        kCopies = 10, kOrientation = 20, kPaper = 30, kMarginMode = 40, kBeforeDC = 50, kMediaType = 60,
        kPrintSettings = 70, kExifPrintMode = 201, kMediaName = 213,
    };

    // Loads "EPSET32" from the folder (none for an empty folder).
    EpsetLibrary(const std::string& printerName, const std::string& folder);
    ~EpsetLibrary();
    EpsetLibrary(const EpsetLibrary&) = delete;
    EpsetLibrary& operator=(const EpsetLibrary&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    // The folder of the printer's driver library; empty when it has none.
    static std::string DriverFolder(const std::string& printerName);
    static bool Succeeded(int result) { return result == 0; }

    int Open(const char* printer, const char* port, int mode, DEVMODEA* devMode, intptr_t* handle);
    int GetDriverInfo(intptr_t handle, void* record);
    int GetRange(intptr_t handle, int item, EpsonRange* range);
    int GetData(intptr_t handle, int item, void* value);
    int SetData(intptr_t handle, int item, const void* value);
    HDC CreateDC(intptr_t handle);
    int ResetDC(intptr_t handle, HDC dc);
    int DeleteDC(intptr_t handle, HDC dc);
    int GetDevMode(intptr_t handle, DEVMODEA* buffer);
    int Close(intptr_t handle);

private:
    HMODULE m_module { nullptr };
    std::string m_printerName;
    void* m_entries[11] {};
};

class PrinterEpson : public PrinterInfo {
public:
    static constexpr int kBorderlessMode = 259;
    static constexpr int kMarginsMode = 7;
    static constexpr int kExifPrintOn = 6;

    PrinterEpson() = default;
    // A library other than the driver's (tests: a stand-in's folder).
    explicit PrinterEpson(std::string libraryFolder) : m_libraryFolder(std::move(libraryFolder)) { }
    ~PrinterEpson() override;

    bool Open() override;
    int PrepareMediaList() override;
    int ReloadMediaList() override;
    int SetCopiesAndMedia(int copies, int media) override;
    int LoadDevMode() override;
    int CommitDevMode() override;
    // The queue's dialog, then the settings library is opened afresh on what
    // was chosen there: otherwise its next read-back would undo the choice.
    int ShowPropertiesDialog(HWND owner) override;
    int SetDevMode(const DEVMODEA* source) override;
    HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODEA* devMode, int copies,
        int media) override;
    BOOL DeleteDC(HDC dc) override;
    int InitDocInfo(DOCINFOA* info) override;
    int SetPaperByLayoutCode(int reserved, int code) override;
    int SetPaperFields(DEVMODEA* devMode, DWORD fields, int orientation, int paperSize, int width, int length) override;
    // Reads the margin modes the driver offers, once; answers 0.
    int ReservedQueryA() override;
    int IsDiscMedia(int code) override { return code == 283; }
    int GetBorderless(int* on) override;
    void SetBorderless(int on) override;
    int IsExifPrintSupported() override;
    int IsQualitySupported() override;
    int GetQuality() override;
    int GetQualityCount() override;
    int SetQuality(int index) override;
    int QueryMediaType(int* out) override;
    int GetMediaType() override;
    int GetMediaCount() const override;
    int SetMediaType(int code) override;
    int MapPaperSizeCode(int templateCode) override;
    int MapPaperTypeCode(int templateType) override;
    int AdjustPrintableRect(HDC dc, RECT* rect) override;

    // The values of an item's range (16-bit elements); empty when it fails.
    std::vector<uint16_t> ReadRange(int item);
    // The margin modes read by ReservedQueryA.
    const std::vector<uint16_t>& GetMarginModes() const { return m_marginModes; }

private:
    void RefreshDevMode();
    bool ReadSettings(EpsonPrintSettings* settings);
    void BuildMediaList();

    std::string m_libraryFolder;
    std::unique_ptr<EpsetLibrary> m_library;
    intptr_t m_handle { 0 };
    int m_savedExifMode { -1 };
    EpsonPrintSettings m_savedSettings;
    std::vector<uint16_t> m_marginModes;
    bool m_marginModesRead { false };
};

} // namespace lum::print
