// The printers of the machine, one printer object per printer made on first
// use, reached by index; the print settings panel owns one manager.
//
// A printer's kind says which vendor extension drives it; the extensions are
// found through the printers' driver libraries, which the print queues here
// do not have, so their printers are of the generic kind.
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
    // The default printer's name; empty when there is none.
    static std::string GetDefaultPrinterName();
    // Makes the slot's printer object on first use; 1 when the slot holds one.
    int EnsurePrinter(int index);
    PrinterInfo* GetPrinter(int index) const;
    std::string GetPrinterName(int index) const;
    int GetPrinterKind(int index) const;
    static int DetectPrinterKind(const char* printerName, const char* portName);
    // The settings library in `folder` opens the printer and describes its
    // driver in a record of 48 bytes.
    static bool IsEpsonPrinter(const char* printerName, const char* portName, const std::string& folder);

    void SetCopies(int copies) { m_copies = copies; }
    int GetCopies() const { return m_copies; }
    int ApplyCopiesAndMedia(int index);
    int SetMediaType(int index, int code);

    virtual int IsQualitySupported(int index);
    virtual int GetQuality(int index);
    virtual int GetQualityCount(int index);
    virtual int SetQuality(int index, int quality);

private:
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
