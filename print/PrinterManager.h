// The printers of the machine, one printer object per printer made on first
// use, reached by index; the print settings panel owns one manager.
//
// A printer's kind says which vendor extension drives it; the extensions are
// found through the printers' driver libraries and printer data, which the
// print queues here do not have, so their printers are of the generic kind.
#pragma once

#include "print/PrinterInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace lum::print {

class PrinterManager {
public:
    PrinterManager() = default;
    virtual ~PrinterManager() = default;
    PrinterManager(const PrinterManager&) = delete;
    PrinterManager& operator=(const PrinterManager&) = delete;

    // Reads the printer list; answers the count, 0 when there is no printer.
    int Enumerate();
    // One empty slot more; slot i is the i-th listed printer. Answers 1.
    int AddPrinterSlot();
    int GetPrinterCount() const { return int(m_slots.size()); }
    // The i-th listed printer's name, before its object is made; "" beyond the list.
    std::string GetListedName(int i) const { return i >= 0 && i < int(m_listed.size()) ? m_listed[size_t(i)].name : ""; }
    // The default printer's name; empty when there is none.
    static std::string GetDefaultPrinterName();
    // Makes the slot's printer object on first use; 1 when the slot holds one.
    int EnsurePrinter(int index);
    PrinterInfo* GetPrinter(int index) const;
    std::string GetPrinterName(int index) const;
    int GetPrinterKind(int index) const;
    // The first kind whose test the printer passes; `driverName` is its
    // spooler record's driver (the maker's own drivers are told by it).
    static int DetectPrinterKind(const char* printerName, const char* portName, const char* driverName = nullptr);
    // The settings library in `folder` opens the printer and describes its
    // driver in a record of 48 bytes.
    static bool IsEpsonPrinter(const char* printerName, const char* portName, const std::string& folder);
    // The driver's configuration library (`library` instead when given) has a
    // "BJDeviceMode" entry of version 1.x that gives its default device mode.
    static bool IsCanonBJPrinter(const char* printerName, const char* portName, const std::string& library = {});
    // The driver names its device-mode extension library, with all its entries.
    static bool TestDmeLibrary(const char* printerName, const char* portName);
    // The printer publishes a command block in its device mode and its driver
    // is the maker's own (`driverLibrary` answers for the driver when given).
    static bool IsVelkDriverPrinter(
        const char* printerName, const char* driverName, const std::string& driverLibrary = {});
    // The printer object's paper types and default device mode; 0 for none.
    static int PrepareMediaListOf(PrinterInfo* printer) { return printer ? printer->PrepareMediaList() : 0; }
    static int LoadDevModeOf(PrinterInfo* printer) { return printer ? printer->LoadDevMode() : 0; }

    void SetCopies(int copies) { m_copies = copies; }
    int GetCopies() const { return m_copies; }
    int ApplyCopiesAndMedia(int index);
    int SetMediaType(int index, int code);

    // Forwarded to the printer of the slot; 0 (or "") without one.
    int GetPaperCount(int index) const;
    int BuildPaperList(int index);
    int GetPaperCodeAt(int index, int i) const;
    std::string GetPaperNameAt(int index, int i) const;
    std::string GetPaperNameByCode(int index, int code) const;
    int GetPaperSize(int index);
    int GetPaperSizeOut(int index, int* out);
    int SetPaperSize(int index, int code);
    int GetMediaCount(int index) const;
    int GetMediaCodeAt(int index, int i) const;
    std::string GetMediaNameAt(int index, int i) const;
    std::string GetMediaNameByCode(int index, int code) const;
    int GetMediaType(int index);
    int GetMediaTypeOut(int index, int* out);
    int GetBorderless(int index, int* on);
    void SetBorderless(int index, int on);
    int IsExifPrintSupported(int index);
    void SetExifPrint(int index, int on);
    int IsExifPrintOn(int index);
    // The driver's own dialog with the remembered copies and the current
    // paper type; 1 when the user confirmed it (the copies chosen there are
    // remembered), 0 without a printer.
    int ShowPrinterProperties(int index, HWND owner);

    virtual int IsQualitySupported(int index);
    virtual int GetQuality(int index);
    virtual int GetQualityCount(int index);
    virtual int SetQuality(int index, int quality);

private:
    template <typename Result, typename Call> Result Forward(int index, Result none, Call call) const
    {
        PrinterInfo* printer = GetPrinter(index);
        return printer ? call(*printer) : none;
    }

    struct Listed {
        std::string name, port, driver;
    };
    std::vector<Listed> m_listed;
    std::vector<std::unique_ptr<PrinterInfo>> m_slots;
    bool m_enumerated { false };
    int m_copies { 1 };
    int m_mediaType { 1 };
};

} // namespace lum::print
