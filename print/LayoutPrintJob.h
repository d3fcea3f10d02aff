// Prints the pages of the print layout on one printer: the device mode takes
// the template's paper, each page is a print document of its own, drawn by
// the banded renderer on a worker thread while the progress the caller gives
// (the print scene's two-bar dialog) shows tiles and pages and offers cancel.
//
// The worker alone uses the printer DC, the renderer and the pages until it
// reports the end; the user-interface thread waits in the progress's modal
// loop.
#pragma once

#include "print/PrintJob.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lum::print {

class JpegPassThroughPrint;
class PageSource;
class PhotoPrefetch;
class PrinterInfo;

class LayoutPrintJob : public PrintJob {
public:
    static constexpr int kTileSize = 1024;

    LayoutPrintJob();
    ~LayoutPrintJob() override;

    // 1 when the job ran to its end; 0 when it was cancelled, could not
    // start (no first page, or the printer DC could not be made) or the queue
    // refused a document (HasFailed). Runs in `progress` (PrintProgress::Run),
    // reports to it and waits for the worker.
    int Run(PrinterInfo* printer, PrintProgress& progress, int32_t pageWidth, int32_t pageHeight,
        editor::Glyph* firstPage, int copies, bool drawFlag, int32_t hAdjust, int32_t vAdjust, int media,
        int pageToPrint);

    // The pages to print; the print layout document unless a test gives its own.
    void SetPageSource(PageSource* pages) { m_pages = pages; }
    // "<program title> <job name>" names every printed document.
    void SetJobName(const std::string& name) { m_jobName = name; }
    // Begins the worker; the progress calls it (a dialog when it opens).
    virtual void Start();
    // Sets up the banded canvas of the current page on the DC.
    virtual void PreparePage(HDC dc, int reserved);
    // The generic path: the page as its own document, drawn band by band. 1.
    int PrintPageGeneric(const DOCINFOA& info, int pageIndex);
    // The path of printers with an Exif-print library: the page's photos
    // corrected by the library before the page is drawn. 0 when it gives up
    // (no library, a photo's file gone): its document is aborted and the
    // generic path prints the page.
    int PrintPageCanon(const DOCINFOA& info, int pageIndex);
    // The path of printers with a settings library: the page's Exif 2.2
    // photos made by the image-matching libraries before the page is drawn;
    // with the driver's Exif printing on and no such photo on the page, the
    // page is printed on a DC made with it off. 0 when it gives up (a
    // photo's file gone) before its document begins.
    int PrintPageEpson(const DOCINFOA& info, int pageIndex);
    // The paths of printers that take JPEG data (private device mode and the
    // maker's own kinds; device-mode extension library): only the photos are
    // printed, each as a temporary Exif JPEG (else BMP) of its file, the
    // decoded picture when the driver takes no JPEG data. 0 when they give up.
    int PrintPageJpeg(const DOCINFOA& info, int pageIndex);
    int PrintPageDme(const DOCINFOA& info, int pageIndex);

    bool IsBorderless() const { return m_borderless; }
    // The printer could not be reached or refused a document; what was not
    // printed by then is not printed.
    bool HasFailed() const { return m_failed; }
    // The pages the queue took whole, and the pages the job was to print.
    int GetPrintedPages() const { return m_printedPages; }
    int GetPagesToPrint() const { return m_pageToPrint < 0 ? m_pageCount : 1; }
    HDC GetDC() const { return m_dc; }
    // The photos missing from the printed pages because their pictures could
    // not be read when their pages were drawn, each once; read after Run.
    const std::vector<std::string>& GetPhotosNotPrinted() const { return m_photosNotPrinted; }

private:
    // Where a page lands on the printer: BandedCanvas::Setup's arguments.
    struct PageGeometry {
        int32_t logicalWidth, logicalHeight, pixelWidth, pixelHeight, originX, originY, tileWidth;
    };
    struct SavedPaper {
        DWORD fields { 0 };
        short orientation { 0 }, paperSize { 0 }, length { 0 }, width { 0 };
    };
    // The printer's DC for the job's device mode, copies and medium.
    HDC CreatePrinterDC();
    bool Prepare(PrinterInfo* printer, int32_t pageWidth, int32_t pageHeight, editor::Glyph* firstPage, int copies,
        bool drawFlag, int32_t hAdjust, int32_t vAdjust, int media, int pageToPrint);
    void Finish();
    void ThreadProc();
    bool ComputeGeometry(HDC dc, PageGeometry* geometry);
    // Starts decoding the photos of the pages to print, each at the size it is
    // printed at, on threads beside the worker.
    void StartPrefetch(int first, int last);
    // Stops the decoding; photos decoded for pages that were not drawn go back
    // to their thumbnails, and every photo decodes whole again.
    void EndPrefetch();
    void PrintPage(const DOCINFOA& info, int pageIndex);
    // The page as its own document; `beforeBands` (when given) runs under the
    // edit lock with the page in full resolution, and when it answers false
    // the document is aborted and 0 answered. Without `bands` the page itself
    // is not drawn (`beforeBands` draws what is printed). A refused document
    // fails the job.
    int PrintPageDocument(
        const DOCINFOA& info, int pageIndex, bool bands, const std::function<bool()>& beforeBands);
    // Only the page's photos, each handed to the driver as a file.
    int PrintPagePassThrough(const DOCINFOA& info, int pageIndex, JpegPassThroughPrint& route, bool dme);
    // One photo file at its glyph's place (framed pages) or over the printable
    // area (borderless pages).
    bool DrawPassThrough(JpegPassThroughPrint& route, const std::string& file, editor::Glyph& glyph, bool dme);
    bool Cancelled() const;
    struct MissingPhoto {
        std::string path;
        bool certain; // else only the placeholder's size: the caller checks the file
    };
    // The photos of the page just drawn that had no picture of their own to
    // draw. The caller holds the edit lock.
    std::vector<MissingPhoto> PhotosWithoutPicture() const;

    PrinterInfo* m_printer { nullptr };
    PageSource* m_pages { nullptr };
    int32_t m_pageWidth { 0 };
    int32_t m_pageHeight { 0 };
    int m_copies { 1 };
    bool m_drawFlag { false };
    int32_t m_hAdjust { 0 };
    int32_t m_vAdjust { 0 };
    int m_media { 0 };
    HDC m_dc { nullptr };
    std::string m_jobName;
    int m_pageToPrint { -1 };
    bool m_pageInProgress { false };
    int m_pageCount { 0 };
    bool m_borderless { false };
    SavedPaper m_saved;
    std::unique_ptr<PhotoPrefetch> m_prefetch;
    std::thread m_worker;
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_failed { false };
    std::atomic<int> m_printedPages { 0 };
    // Written by the worker only, read once it has ended.
    std::vector<std::string> m_photosNotPrinted;
};

} // namespace lum::print
