// One printer as the program sees it: its names, its device mode (held in the
// program's memory, edited in place and handed to the queue, which keeps what
// it accepts), its papers, print quality, borderless printing, device
// contexts for printing, and the mapping of template paper codes onto the
// device mode's codes.
//
// Used on the user-interface thread, and by the print job's worker while the
// job's modal dialog keeps the user-interface thread off it.
#pragma once

#include "gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lum::print {

enum PrinterKind : int32_t {
    PrinterKindGeneric = 0,
    PrinterKindEpson = 1,
    PrinterKindCanonBJ = 2,
    PrinterKindPrivateDevmode = 3,
    PrinterKindDme = 4,
    PrinterKindVelk = 5,
};

struct MediaEntry {
    int code { 0 };
    std::string name;
};

struct PaperEntry {
    int code { 0 };
    std::string name;
};

class PrinterInfo {
public:
    PrinterInfo() = default;
    virtual ~PrinterInfo() = default;
    PrinterInfo(const PrinterInfo&) = delete;
    PrinterInfo& operator=(const PrinterInfo&) = delete;

    // Filled by the manager.
    void SetIdentity(int index, const std::string& name, const std::string& port, const std::string& driver, int kind);

    virtual bool Open() { return true; }
    int GetIndex() const { return m_index; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetPortName() const { return m_portName; }
    const std::string& GetDriverName() const { return m_driverName; }
    int GetKind() const { return m_kind; }
    // The driver library's file name without folder; empty when there is none.
    virtual std::string GetDriverFileName() const;
    virtual int PrepareMediaList() { return 0; }
    virtual int SetCopiesAndMedia(int copies, int media);
    // The queue's default device mode; 0 only when the printer cannot be opened.
    virtual int LoadDevMode();
    // Hands the device mode to the queue, which keeps what it accepts.
    virtual int CommitDevMode();
    virtual int SetDevMode(const DEVMODEA* source);
    virtual HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODEA* devMode, int copies,
        int media);
    virtual BOOL DeleteDC(HDC dc);
    virtual int InitDocInfo(DOCINFOA* info);
    virtual int SetPaperByLayoutCode(int reserved, int code);
    // Orientation, paper code, width and length (tenths of a millimetre), then commit.
    virtual int SetPaperFields(DEVMODEA* devMode, DWORD fields, int orientation, int paperSize, int width, int length);
    // Queries kept for drivers that prepare something ahead; none here.
    virtual int ReservedQueryA() { return 0; }
    virtual int ReservedQueryB() { return 0; }
    virtual int IsDiscMedia(int) { return 0; }
    virtual int ShowPropertiesDialog(HWND owner);
    // Answers whether the current paper can be printed without borders; `on`
    // receives whether it is.
    virtual int GetBorderless(int* on);
    virtual void SetBorderless(int on);
    virtual int IsExifPrintSupported() { return 0; }
    virtual void SetExifPrint(int on) { m_exifPrint = on; }
    virtual int IsExifPrintOn() { return m_exifPrint; }
    int GetExifPrintFlag() const { return m_exifPrint; }

    // Quality indexes count the levels the queue accepts, from 1 (the lowest
    // accepted) to the count (the highest).
    virtual int IsQualitySupported();
    virtual int GetQuality();
    virtual int GetQualityCount();
    virtual int SetQuality(int index);

    virtual int GetPaperCount() const { return int(m_papers.size()); }
    // The queue's codes (WORDs) / names (64 bytes each); the buffer is filled
    // only when both lists have the same length. Answers the count.
    virtual int GetPaperCodes(WORD* buffer);
    virtual int GetPaperNames(char* buffer);
    virtual int QueryPaperSize(int* out);
    virtual int StorePaperSize(int code);
    virtual int BuildPaperList();
    virtual int GetPaperCodeAt(int i) const;
    virtual std::string GetPaperNameAt(int i) const;
    virtual int GetPaperSize();
    virtual int SetPaperSize(int code);
    virtual std::string GetPaperNameByCode(int code) const;
    // Puts a template's sheet (width and height in 1/100 mm) on the printer:
    // the current paper stays when it has the sheet's size (either way
    // round, within a millimetre), else the queue's paper of that size is
    // chosen, else the current paper takes the sheet's own size, on which
    // the job prints it. Answers 0 without a device mode or a size.
    int TakeSheetSize(int width, int height);
    virtual int ReloadMediaList() { return 1; }
    virtual int QueryMediaType(int*) { return 0; }
    virtual bool IsPaperSupported(int code);
    virtual int AfterPage(HDC*, int, int) { return 1; }
    virtual int GetMediaCount() const { return int(m_media.size()); }
    virtual int GetMediaCodeAt(int i) const;
    virtual std::string GetMediaNameAt(int i) const;
    virtual int SetMediaType(int code);
    virtual int GetMediaType();
    virtual std::string GetMediaNameByCode(int code) const;
    virtual int MapPaperSizeCode(int templateCode);
    virtual int MapPaperTypeCode(int templateType);
    // Moves the rectangle's edges so that the printable area sits
    // symmetrically on the sheet; answers right margin - left margin.
    virtual int BalanceMargins(HDC dc, RECT* rect);
    virtual int AdjustPrintableRect(HDC dc, RECT* rect) { return BalanceMargins(dc, rect); }

    DEVMODEA* GetDevMode() { return m_devMode.empty() ? nullptr : reinterpret_cast<DEVMODEA*>(m_devMode.data()); }

    // A file of the printer's driver record: its driver library, or with
    // `configuration` its configuration library; empty when there is none.
    static std::string DriverRecordFile(const std::string& printerName, bool configuration);

protected:
    // Orientation, paper code, width and length into the device mode, without commit.
    int StorePaperFields(DWORD fields, int orientation, int paperSize, int width, int length);
    // The unprintable margins of the DC's sheet, in device pixels.
    static RECT PrinterMargins(HDC dc);
    // The levels (-1 draft .. -4 high) the queue keeps, lowest first.
    std::vector<int> AcceptedQualities();
    // Opens the printer for one call; null when it cannot be opened.
    HANDLE OpenHandle() const;
    // The driver's answers to a device-mode exchange and to a capability
    // question: the spooler's, unless a kind reaches its driver another way.
    virtual LONG DriverDocumentProperties(
        HWND owner, HANDLE printer, DEVMODEA* output, const DEVMODEA* input, DWORD mode);
    virtual int DriverCapabilities(WORD capability, LPSTR output, const DEVMODEA* devMode);
    LUMDEVMODEEXTRA* Extra();

    int m_exifPrint { 0 };
    std::vector<MediaEntry> m_media;
    std::vector<PaperEntry> m_papers;
    int m_index { 0 };
    std::string m_name;
    std::string m_portName;
    std::string m_driverName;
    int m_kind { PrinterKindGeneric };
    std::vector<BYTE> m_devMode;
};

} // namespace lum::print
