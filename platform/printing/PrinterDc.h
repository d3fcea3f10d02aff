// Private to the platform layer: the printer device context. Its page is the
// queue's paper at the queue's resolution; pictures drawn on it go straight
// into the open document (a PDF of page pictures kept in a temporary file),
// so a page costs no more memory than the picture being drawn.
#pragma once

#include "gdi/DeviceContext.h"
#include "printing/CupsQueue.h"

#include <memory>
#include <string>

class QPainter;
class QPdfWriter;
struct cups_option_s;
typedef struct cups_option_s cups_option_t;

namespace lum::printing {

class PrinterDeviceContext : public gdi::DeviceContext {
public:
    PrinterDeviceContext();
    ~PrinterDeviceContext() override;

    // Reads the queue and takes the device mode (the queue's defaults merged
    // with `devMode`); false for an unknown queue.
    bool Open(const char* device, const DEVMODEA* devMode);
    void ApplyDevMode(const DEVMODEA* devMode);
    int PrinterCaps(int index) const override;
    bool PrintPicture(int x, int y, int width, int height, const QImage& picture) override;

    int StartDocument(const DOCINFOA& info);
    int StartPage();
    int EndPage();
    int EndDocument();
    int AbortDocument();
    // The procedure and the DC's own handle, which is passed to it.
    void SetAbortProc(HDC handle, ABORTPROC proc)
    {
        m_handle = handle;
        m_abortProc = proc;
    }
    int GetJobId() const { return m_jobId; }

private:
    void ComputeGeometry();
    void CloseWriter();
    // The queue's paper of the sheet (either way round), null for a size of its own.
    const QueuePaper* SheetPaper() const;
    // The job's "media" (or "media-col") option: the sheet's paper, its
    // borderless variant when that was chosen, or a size of its own.
    int AddMediaOptions(int count, cups_option_t** options) const;

    QueueInfo m_queue;
    DEVMODEA m_devMode {};
    LUMDEVMODEEXTRA m_extra {};
    // Geometry in device pixels.
    int m_dpiX { 300 }, m_dpiY { 300 };
    int m_physicalWidth { 0 }, m_physicalHeight { 0 };
    int m_offsetX { 0 }, m_offsetY { 0 };
    int m_printableWidth { 0 }, m_printableHeight { 0 };
    int m_paperWidth { 0 }, m_paperLength { 0 }; // 1/100 mm, as printed (turned for landscape)

    // The open document.
    int m_jobId { 0 };
    std::string m_pdfPath;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    bool m_pageOpen { false };
    int m_pages { 0 };
    ABORTPROC m_abortProc { nullptr };
    HDC m_handle { nullptr };
};

// A printer DC, or null when the device names no queue (gdi/'s maker of printer DCs).
std::shared_ptr<PrinterDeviceContext> MakePrinterContext(const char* device, const void* devMode);
PrinterDeviceContext* AsPrinter(const std::shared_ptr<gdi::DeviceContext>& dc);

} // namespace lum::printing
