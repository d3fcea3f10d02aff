/*
 * Prints by drawing pages into a temporary PDF and sending that file to a CUPS job. Open loads the
 * queue and works out the sheet's geometry; StartDocument creates the job and the PDF, pictures
 * are drawn between StartPage and EndPage, and EndDocument closes the PDF and uploads it. The job
 * number, the writer and the file path mark a document under way, and AbortDocument clears all
 * three after a failure, for an empty document or on destruction.
 */
#include "printing/PrinterDc.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lum::printing {
namespace {

// An inch is 2540 hundredths of a millimetre: 21000 at 300 dpi is 2480.3, so 2480 pixels.
int ToPixels(int hundredthsOfMm, int dpi)
{
    return int(std::lround(double(hundredthsOfMm) * dpi / 2540.0));
}

std::string TemporaryPdfPath()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumprint-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // Creates the file as well as choosing its name, which reserves the name until the PDF writer
    // opens it again. The call writes into its argument, hence the mutable, terminated copy. An
    // empty string means failure.
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string();
    ::close(fd);
    return name.data();
}

} // namespace

PrinterDeviceContext::PrinterDeviceContext()
{
    kind = gdi::DcKind::Printer;
}

// A document left unfinished is cancelled here, so neither its job nor its temporary file stays
// behind.
PrinterDeviceContext::~PrinterDeviceContext()
{
    if (m_jobId || m_writer)
        AbortDocument();
}

bool PrinterDeviceContext::Open(const char* device, const DEVMODEA* devMode)
{
    if (!LoadQueue(device, m_queue))
        return false;
    // The defaults come first because merging keeps the old value of each field it refuses.
    // ApplyDevMode is called even for a null devMode, since it also computes the geometry.
    DefaultDevMode(m_queue, m_devMode, m_extra);
    ApplyDevMode(devMode);
    return true;
}

void PrinterDeviceContext::ApplyDevMode(const DEVMODEA* devMode)
{
    if (devMode)
        MergeDevMode(m_queue, *devMode, m_devMode, m_extra);
    ComputeGeometry();
}

void PrinterDeviceContext::ComputeGeometry()
{
    m_dpiX = m_queue.dpiX;
    m_dpiY = m_queue.dpiY;
    const QueuePaper* paper = PaperOf(m_queue, m_devMode);
    // The device mode's own size comes first, then the paper's, then A4 (21000 by 29700).
    int width = m_devMode.dmPaperWidth > 0 ? m_devMode.dmPaperWidth * 10 : (paper ? paper->width : 21000);
    int length = m_devMode.dmPaperLength > 0 ? m_devMode.dmPaperLength * 10 : (paper ? paper->length : 29700);
    int left = 0, top = 0, right = 0, bottom = 0;
    if (paper && !(m_extra.borderless && paper->hasBorderless)) {
        left = paper->left, top = paper->top, right = paper->right, bottom = paper->bottom;
    }
    if (m_devMode.dmOrientation == DMORIENT_LANDSCAPE) {
        // The sheet turned a quarter: its left edge was the bottom.
        std::swap(width, length);
        // Margins of left 1, top 2, right 3, bottom 4 become left 4, top 1, right 2, bottom 3. The
        // old values are saved because the assignments overwrite them.
        const int oldLeft = left, oldTop = top, oldRight = right;
        left = bottom, top = oldLeft, right = oldTop, bottom = oldRight;
    }
    m_paperWidth = width;
    m_paperLength = length;
    m_physicalWidth = ToPixels(width, m_dpiX);
    m_physicalHeight = ToPixels(length, m_dpiY);
    m_offsetX = ToPixels(left, m_dpiX);
    m_offsetY = ToPixels(top, m_dpiY);
    // Margins wider than the sheet give an empty printable area, not a negative one.
    m_printableWidth = std::max(0, m_physicalWidth - m_offsetX - ToPixels(right, m_dpiX));
    m_printableHeight = std::max(0, m_physicalHeight - m_offsetY - ToPixels(bottom, m_dpiY));
}

int PrinterDeviceContext::PrinterCaps(int index) const
{
    switch (index) {
    case DRIVERVERSION: return 0x0400;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return int(std::lround(m_printableWidth * 25.4 / m_dpiX));
    case VERTSIZE: return int(std::lround(m_printableHeight * 25.4 / m_dpiY));
    case HORZRES: return m_printableWidth;
    case VERTRES: return m_printableHeight;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    // The two are crossed because a pixel gets narrower as its dpi rises: at 600 by 300 dpi a
    // pixel is half as wide as it is high, and 300 to 600 says so.
    case ASPECTX: return m_dpiY;
    case ASPECTY: return m_dpiX;
    case ASPECTXY: return int(std::lround(std::hypot(m_dpiX, m_dpiY)));
    case LOGPIXELSX: return m_dpiX;
    case LOGPIXELSY: return m_dpiY;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return m_physicalWidth;
    case PHYSICALHEIGHT: return m_physicalHeight;
    case PHYSICALOFFSETX: return m_offsetX;
    case PHYSICALOFFSETY: return m_offsetY;
    default: return 0;
    }
}

bool PrinterDeviceContext::PrintPicture(int x, int y, int width, int height, const QImage& picture)
{
    if (!m_pageOpen || !m_painter || picture.isNull())
        return false;
    // The PDF page is the whole sheet at the horizontal resolution.
    const double yScale = double(m_dpiX) / m_dpiY;
    const QRectF printable(m_offsetX, m_offsetY * yScale, m_printableWidth, m_printableHeight * yScale);
    const QRectF target(x + m_offsetX, (y + m_offsetY) * yScale, width, height * yScale);
    // Saved and restored so that this picture's clip does not carry over to later drawing.
    m_painter->save();
    m_painter->setClipRect(printable);
    m_painter->drawImage(target, picture);
    m_painter->restore();
    return true;
}

// Searches by the sheet's size, not by paper code as PaperOf does, within 1 mm and either way
// round, because ComputeGeometry swaps the sides for landscape. Null means the sheet is a custom
// size.
const QueuePaper* PrinterDeviceContext::SheetPaper() const
{
    for (const QueuePaper& paper : m_queue.papers) {
        const bool same = std::abs(paper.width - m_paperWidth) <= 100 && std::abs(paper.length - m_paperLength) <= 100;
        const bool turned = std::abs(paper.width - m_paperLength) <= 100 && std::abs(paper.length - m_paperWidth) <= 100;
        if (same || turned)
            return &paper;
    }
    return nullptr;
}

// CUPS may move the option array as it grows, so the caller must go on with the returned count and
// the updated pointer.
int PrinterDeviceContext::AddMediaOptions(int count, cups_option_t** options) const
{
    const QueuePaper* paper = SheetPaper();
    if (!paper) {
        char name[128];
        // Media names give the short side first whatever the orientation, so a 21000 by 10000
        // sheet is named as 10000 by 21000.
        if (pwgFormatSizeName(name, sizeof name, "custom", nullptr, std::min(m_paperWidth, m_paperLength),
                std::max(m_paperWidth, m_paperLength), nullptr))
            count = cupsAddOption("media", name, count, options);
        return count;
    }
    // Borderless is asked for by name where the queue has a paper of its own
    // for it (a driver's "A4.Borderless"), else as the paper with no margins:
    // either way the driver prints the whole sheet, not its bordered area.
    if (m_extra.borderless && paper->hasBorderless) {
        if (!paper->borderlessPwgName.empty() && paper->borderlessPwgName != paper->pwgName)
            return cupsAddOption("media", paper->borderlessPwgName.c_str(), count, options);
        char collection[256];
        std::snprintf(collection, sizeof collection,
            "{media-size={x-dimension=%d y-dimension=%d} media-bottom-margin=0 media-left-margin=0 "
            "media-right-margin=0 media-top-margin=0}",
            paper->width, paper->length);
        return cupsAddOption("media-col", collection, count, options);
    }
    return cupsAddOption("media", paper->pwgName.c_str(), count, options);
}

int PrinterDeviceContext::StartDocument(const DOCINFOA& info)
{
    if (m_jobId || m_writer)
        return SP_ERROR;
    const std::string title = info.lpszDocName && *info.lpszDocName ? info.lpszDocName : "Document";
    cups_option_t* options = nullptr;
    int count = 0;
    count = cupsAddIntegerOption("copies", std::max<int>(1, m_devMode.dmCopies), count, &options);
    if (int quality = QualityToIpp(m_devMode.dmPrintQuality))
        count = cupsAddIntegerOption("print-quality", quality, count, &options);
    count = cupsAddOption("print-color-mode", m_devMode.dmColor == DMCOLOR_MONOCHROME ? "monochrome" : "color", count,
        &options);
    // The PDF page is already the size of the sheet; scaling to fit would shrink it and move its
    // margins.
    count = cupsAddOption("print-scaling", "none", count, &options);
    count = AddMediaOptions(count, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, m_queue.name.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0)
        return SP_ERROR;
    // Stored before the file is made, so that AbortDocument can cancel the job if that fails.
    m_jobId = job;
    m_pdfPath = TemporaryPdfPath();
    if (m_pdfPath.empty()) {
        AbortDocument();
        return SP_ERROR;
    }
    m_writer = std::make_unique<QPdfWriter>(QString::fromStdString(m_pdfPath));
    m_writer->setResolution(m_dpiX);
    // ExactMatch keeps the size as given and not a nearby standard one. Width and length are
    // already swapped for landscape, so no orientation is set.
    m_writer->setPageSize(QPageSize(QSizeF(m_paperWidth / 100.0, m_paperLength / 100.0), QPageSize::Millimeter,
        QString(), QPageSize::ExactMatch));
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    m_writer->setTitle(QString::fromStdString(title));
    m_writer->setCreator(QStringLiteral("Lumarchive"));
    m_pages = 0;
    return job;
}

int PrinterDeviceContext::StartPage()
{
    if (!m_writer || m_pageOpen)
        return SP_ERROR;
    // Beginning to paint opens the PDF's first page, so newPage is only for later ones. The same
    // painter serves the whole document.
    if (m_pages == 0) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            m_painter.reset();
            return SP_ERROR;
        }
    } else if (!m_writer->newPage()) {
        return SP_ERROR;
    }
    m_pageOpen = true;
    return 1;
}

int PrinterDeviceContext::EndPage()
{
    if (!m_pageOpen)
        return SP_ERROR;
    m_pageOpen = false;
    // Only counts the page. The next one is added by StartPage, so the PDF does not end with a
    // blank page.
    ++m_pages;
    return 1;
}

// The painter has to end before its writer is destroyed. Calling this again does nothing more,
// which lets EndDocument and AbortDocument both use it.
void PrinterDeviceContext::CloseWriter()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_pageOpen = false;
}

int PrinterDeviceContext::EndDocument()
{
    if (!m_jobId)
        return SP_ERROR;
    if (m_pageOpen)
        EndPage();
    // The PDF is complete on disk only once the writer is closed, so this comes before the file is
    // opened for reading.
    CloseWriter();
    if (m_pages == 0) {
        // Nothing to print: the job goes rather than waiting for a document.
        AbortDocument();
        return 1;
    }
    std::FILE* file = std::fopen(m_pdfPath.c_str(), "rb");
    bool ok = file && cupsStartDocument(CUPS_HTTP_DEFAULT, m_queue.name.c_str(), m_jobId, "page", CUPS_FORMAT_PDF, 1)
            == HTTP_STATUS_CONTINUE;
    char chunk[1 << 16];
    size_t n;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk, n) == HTTP_STATUS_CONTINUE;
        // Asked after each chunk of up to 64 KB; a return of 0 stops the upload, and the job is
        // then cancelled like any failed one.
        if (ok && m_abortProc && !m_abortProc(m_handle, 0))
            ok = false;
    }
    if (file)
        std::fclose(file);
    if (ok)
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, m_queue.name.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok) {
        AbortDocument();
        return SP_ERROR;
    }
    ::unlink(m_pdfPath.c_str());
    m_pdfPath.clear();
    // Forgetting the job marks the document as done; otherwise the destructor would cancel a job
    // already handed over.
    m_jobId = 0;
    return 1;
}

// Removes the file and resets the state even when there is no job, but then returns SP_ERROR. The
// job number is copied first because it is cleared before the cancel call.
int PrinterDeviceContext::AbortDocument()
{
    CloseWriter();
    if (!m_pdfPath.empty())
        ::unlink(m_pdfPath.c_str());
    m_pdfPath.clear();
    const int job = m_jobId;
    m_jobId = 0;
    m_pages = 0;
    if (!job)
        return SP_ERROR;
    cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.name.c_str(), job, 0);
    return 1;
}

std::shared_ptr<PrinterDeviceContext> MakePrinterContext(const char* device, const void* devMode)
{
    auto dc = std::make_shared<PrinterDeviceContext>();
    if (!dc->Open(device, static_cast<const DEVMODEA*>(devMode)))
        return nullptr;
    return dc;
}

PrinterDeviceContext* AsPrinter(const std::shared_ptr<gdi::DeviceContext>& dc)
{
    // The cast relies on the kind alone, so no other class may set DcKind::Printer.
    return dc && dc->kind == gdi::DcKind::Printer ? static_cast<PrinterDeviceContext*>(dc.get()) : nullptr;
}

} // namespace lum::printing
