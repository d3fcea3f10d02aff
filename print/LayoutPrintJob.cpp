/*
 * Prints layout pages on a worker thread, each page as a print document of its own. Run sets the
 * paper and the DC, has the progress object call Start, joins the worker, and only then drops the
 * progress pointer and calls Finish. On the worker, ThreadProc starts the photo decoding and sends
 * pages to PrintPage, which tries the route for the printer's kind and falls back to the generic
 * one when that route answers 0. The routes meet in PrintPageDocument, which holds the sequence
 * from StartDoc to EndDoc or AbortDoc. m_failed stops the page loop and turns Run's result into 0.
 */
#include "print/LayoutPrintJob.h"

#include "print/ExifPrint.h"
#include "print/PhotoPrefetch.h"
#include "print/PrintCore.h"
#include "print/PrinterInfo.h"

#include "editor/EditLock.h"
#include "editor/GlyphPage.h"
#include "editor/PhotoMaterial.h"
#include "env/PrivateMessages.h"
#include "env/RatioFit.h"
#include "env/TextFunctions.h"

#include "duzo_image.h"
#include "kernel_files.h"
#include "kernel_processors.h"
#include "user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <strings.h>

namespace lum::print {
namespace {

// Cuts toward zero, so a caller that wants rounding adds 0.5 first, as ComputeGeometry does for
// the paper size.
int Truncate(double v)
{
    return int(std::trunc(v));
}

} // namespace

LayoutPrintJob::LayoutPrintJob() = default;

LayoutPrintJob::~LayoutPrintJob()
{
    // A std::thread destroyed while joinable ends the program, and the worker uses this object's
    // members, so it has to end before anything here goes away.
    if (m_worker.joinable())
        m_worker.join();
    EndPrefetch();
}

bool LayoutPrintJob::Prepare(PrinterInfo* printer, int32_t pageWidth, int32_t pageHeight, editor::Glyph* firstPage,
    int copies, bool drawFlag, int32_t hAdjust, int32_t vAdjust, int media, int pageToPrint)
{
    // These checks come before the printer is touched, so Run can return 0 without calling Finish.
    // Past them Prepare answers true even if the DC comes out null; ThreadProc turns that case
    // into a failure.
    if (!firstPage || !printer || !printer->GetDevMode())
        return false;
    if (!m_pages)
        m_pages = PrintCore::Instance();
    m_printer = printer;
    m_pageWidth = pageWidth;
    m_pageHeight = pageHeight;
    m_page = firstPage;
    m_copies = copies;
    m_drawFlag = drawFlag;
    m_hAdjust = hAdjust;
    m_vAdjust = vAdjust;
    m_media = media;
    m_pageToPrint = pageToPrint;
    m_pageInProgress = false;
    m_pageCount = m_pages->GetPageCount();
    m_failed = false;
    m_printedPages = 0;
    m_photosNotPrinted.clear();
    // The template belongs to PrintCore, so it is asked only when PrintCore is the page source.
    // With another source m_borderless stays false and pages take the framed path.
    TemplateLayoutRecord* layout = PrintCore::Instance() == m_pages ? PrintCore::Instance()->GetTemplate() : nullptr;
    m_borderless = layout && layout->TouchesPageEdge();

    printer->SetCopiesAndMedia(copies, media);
    DEVMODEA* dm = printer->GetDevMode();
    // Held until Finish, which puts back these five values and nothing else. They have to be read
    // before SetPaperFields overwrites them.
    m_saved = { dm->dmFields, dm->dmOrientation, dm->dmPaperSize, dm->dmPaperLength, dm->dmPaperWidth };
    // Page sizes are in hundredths of a millimetre and the device mode counts tenths, hence the
    // division: a page 21000 wide becomes 2100. The DC is created after this because it is made
    // from the device mode as it stands then.
    printer->SetPaperFields(dm, dm->dmFields | 0x0E, 1, printer->GetPaperSize(), pageWidth / 10, pageHeight / 10);
    m_dc = CreatePrinterDC();
    return true;
}

HDC LayoutPrintJob::CreatePrinterDC()
{
    return m_printer->CreateDC("", m_printer->GetName().c_str(), nullptr, m_printer->GetDevMode(), m_copies, m_media);
}

void LayoutPrintJob::Finish()
{
    // The paper fields go back even when no DC was made, since Prepare changes them before it
    // tries to create one.
    if (m_printer && m_printer->GetDevMode())
        m_printer->SetPaperFields(m_printer->GetDevMode(), m_saved.fields, m_saved.orientation, m_saved.paperSize,
            m_saved.width, m_saved.length);
    if (m_dc && m_printer)
        m_printer->DeleteDC(m_dc);
    m_dc = nullptr;
}

int LayoutPrintJob::Run(PrinterInfo* printer, PrintProgress& progress, int32_t pageWidth, int32_t pageHeight,
    editor::Glyph* firstPage, int copies, bool drawFlag, int32_t hAdjust, int32_t vAdjust, int media, int pageToPrint)
{
    // Prepare clears the failure flag, the printed-page count and the list of missing photos, so
    // one object can run several jobs in turn.
    if (!Prepare(printer, pageWidth, pageHeight, firstPage, copies, drawFlag, hAdjust, vAdjust, media, pageToPrint))
        return 0;
    m_progress = &progress;
    const bool completed = progress.Run([this] { Start(); });
    // The worker reads m_progress and m_dc up to its end, so the join has to come before the
    // pointer is cleared and Finish deletes the DC.
    if (m_worker.joinable())
        m_worker.join();
    const bool cancelled = !completed || progress.IsCancelled();
    m_progress = nullptr;
    Finish();
    return cancelled || m_failed ? 0 : 1;
}

void LayoutPrintJob::Start()
{
    // A second call while a worker is held does nothing; assigning over a joinable std::thread
    // would end the program.
    if (m_worker.joinable())
        return;
    m_worker = std::thread([this] { ThreadProc(); });
}

bool LayoutPrintJob::Cancelled() const
{
    // Without a progress object, which is the case outside Run, the job counts as not cancelled.
    return m_progress && m_progress->IsCancelled();
}

// The worker's whole life. There is no early return, so a missing DC, a cancel and a refused
// document all still reach EndPrefetch and WorkDone at the bottom.
void LayoutPrintJob::ThreadProc()
{
    // A printer whose device context cannot be made prints nothing: that is a failure, not a finished job.
    if (!m_dc)
        m_failed = true;
    if (!Cancelled() && m_printer) {
        DOCINFOA info;
        m_printer->InitDocInfo(&info);
        // info keeps only a pointer to these characters, so the string must outlive the StartDoc
        // calls made in this block.
        const std::string name = GetAppTitle() + " " + m_jobName;
        info.lpszDocName = name.c_str();
        if (m_dc && !Cancelled()) {
            m_progress->SetRange2(0, m_pageCount);
            if (m_pageToPrint < 0) {
                // A negative m_pageToPrint means the whole layout, pages 0 to m_pageCount - 1;
                // otherwise just the page with that index is printed.
                StartPrefetch(0, m_pageCount - 1);
                // A cancel ends the job at the page being drawn: no later page
                // makes a document of its own only to abort it.
                for (int i = 0; i < m_pageCount && !m_failed && !Cancelled(); ++i) {
                    // Two pages decode ahead while this one is drawn.
                    if (m_prefetch) {
                        // Wait comes before the page is drawn, so drawing page 4 waits for page 4
                        // and then asks for 5 and 6. Near the end the requests run past the last
                        // page.
                        m_prefetch->Wait(i);
                        m_prefetch->Request(i + 1);
                        m_prefetch->Request(i + 2);
                    }
                    PrintPage(info, i);
                    m_progress->SetPos(0);
                    m_progress->SetPos2(i + 1);
                }
            } else {
                StartPrefetch(m_pageToPrint, m_pageToPrint);
                if (m_prefetch)
                    m_prefetch->Wait(m_pageToPrint);
                PrintPage(info, m_pageToPrint);
                m_printer->AfterPage(&m_dc, m_copies, m_media);
                m_progress->SetPos(0);
                m_progress->SetPos2(2);
            }
        }
    }
    // Ends the decoding and resets the materials before WorkDone reports the end, so the user
    // interface does not resume while photos are still being put back.
    EndPrefetch();
    if (m_progress)
        m_progress->WorkDone(Cancelled() || m_failed);
}

// Tells each photo the pixel size it will be printed at, then hands the page lists to the
// prefetch. When there is no DC or no usable geometry it returns before changing any material;
// m_prefetch stays null and the pages are drawn without decoding ahead.
void LayoutPrintJob::StartPrefetch(int first, int last)
{
    PageGeometry geometry;
    if (!m_dc || !ComputeGeometry(m_dc, &geometry))
        return;
    const double scaleX = double(geometry.pixelWidth) / geometry.logicalWidth;
    const double scaleY = double(geometry.pixelHeight) / geometry.logicalHeight;
    std::vector<std::vector<editor::PhotoMaterial*>> pages;
    size_t photoCount = 0;
    {
        // Held while glyphs and materials are read and changed, and released before the prefetch
        // is created.
        editor::EditLockGuard lock(editor::GetEditLock());
        for (int i = first; i <= last; ++i) {
            std::vector<editor::PhotoMaterial*> photos;
            for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_pages->GetPage(i))) {
                // Glyph sizes are in page units and may be negative, hence abs. With 21000 units
                // on 4961 pixels, a photo 10000 units wide needs 2362.4 pixels, and ceil makes
                // that 2363 so the decoded picture is not smaller than its place.
                const double width = std::abs(photo.glyph->GetInt(editor::tag::PW)) * scaleX;
                const double height = std::abs(photo.glyph->GetInt(editor::tag::PH)) * scaleY;
                photo.material->SetDrawingSize(int32_t(std::ceil(width)), int32_t(std::ceil(height)));
                photos.push_back(photo.material);
            }
            photoCount += photos.size();
            pages.push_back(std::move(photos));
        }
    }
    // Pages are numbered from `first` in the prefetch: pad the pages before it.
    pages.insert(pages.begin(), size_t(first), {});
    const int cores = GetUsableProcessorCount();
    // No more threads than photos: eight processors and three photos give three.
    m_prefetch = std::make_unique<PhotoPrefetch>(std::move(pages), int(std::min<size_t>(size_t(cores), photoCount)));
}

void LayoutPrintJob::EndPrefetch()
{
    // Both the worker and the destructor call this; the second call finds no prefetch and returns.
    if (!m_prefetch)
        return;
    // The prefetch is stopped and destroyed before the materials are reset, so the two do not work
    // on the same photos at once.
    m_prefetch->Stop();
    m_prefetch.reset();
    editor::EditLockGuard lock(editor::GetEditLock());
    // Goes over all pages of the source, not just those drawn, because a cancelled job can leave
    // photos decoded for pages it never reached. The size 0 by 0 withdraws the one StartPrefetch
    // set.
    for (int i = 0; i < m_pageCount; ++i) {
        for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_pages->GetPage(i))) {
            photo.material->EndFullResolution();
            photo.material->SetDrawingSize(0, 0);
        }
    }
}

// A route's answer of 0 means the page is still to be printed. An answer of 1 ends the matter even
// if the document was refused or cancelled, so such a page is not sent a second time.
void LayoutPrintJob::PrintPage(const DOCINFOA& info, int pageIndex)
{
    // Vendor routes exist only for printers with vendor extensions; a route
    // that gives up leaves the page to the generic path.
    const int kind = m_printer ? m_printer->GetKind() : PrinterKindGeneric;
    if (kind == PrinterKindEpson && PrintPageEpson(info, pageIndex))
        return;
    if (kind == PrinterKindCanonBJ && m_printer->IsExifPrintOn() && PrintPageCanon(info, pageIndex))
        return;
    if ((kind == PrinterKindPrivateDevmode || kind == PrinterKindVelk) && m_printer->IsExifPrintOn()
        && PrintPageJpeg(info, pageIndex))
        return;
    if (kind == PrinterKindDme && m_printer->IsExifPrintOn() && PrintPageDme(info, pageIndex))
        return;
    PrintPageGeneric(info, pageIndex);
}

int LayoutPrintJob::PrintPageJpeg(const DOCINFOA& info, int pageIndex)
{
    JpegPassThroughPrint route;
    return PrintPagePassThrough(info, pageIndex, route, false);
}

int LayoutPrintJob::PrintPageDme(const DOCINFOA& info, int pageIndex)
{
    JpegPassThroughPrintDme route;
    return PrintPagePassThrough(info, pageIndex, route, true);
}

// Runs with `bands` false, so the page consists of what DrawPassThrough sends. One photo that
// fails gives up the entire page: the document is aborted and PrintPage prints it the generic way,
// photos already sent included.
int LayoutPrintJob::PrintPagePassThrough(const DOCINFOA& info, int pageIndex, JpegPassThroughPrint& route, bool dme)
{
    return PrintPageDocument(info, pageIndex, false, [&] {
        for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_page)) {
            const std::string& path = photo.material->GetPath();
            if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                return false;
            // A photo without an image is left out and the rest of the page goes on, whereas a
            // missing file, tested just before, gives up the page.
            if (!photo.material->GetImageHandle())
                continue;
            // Only the lowest bit counts: orientations 1 and 3 turn the picture, 0 and 2 do not.
            const bool turn = (photo.material->GetOrientation() & 1) != 0;
            std::string file;
            const int made = route.IsExif21(path) ? route.CreateTempExifFile(&file, path, turn)
                                                  : route.CreateTempBmpFile(&file, path, turn);
            if (!made)
                return false;
            const bool drawn = DrawPassThrough(route, file, *photo.glyph, dme);
            // Deleted before the result is looked at, so the temporary file is removed on both
            // outcomes.
            DeleteFile(file.c_str());
            if (!drawn)
                return false;
        }
        return true;
    });
}

// Works out target and source rectangles in three ways: a framed page crops the photo to its
// glyph, a borderless `dme` page with margins crops it to the fitted page, and the other
// borderless cases place the whole photo around the centre of the area. Returns false for an
// unreadable file or sizes that come out as zero.
bool LayoutPrintJob::DrawPassThrough(JpegPassThroughPrint& route, const std::string& file, editor::Glyph& glyph, bool dme)
{
    LONG iw = 0, ih = 0;
    {
        // The scope closes the reader before the same file is handed to the driver. The size comes
        // from the temporary file, not the material, since that file may have been turned.
        TImage reader;
        if (reader.Open(file.c_str(), DUZO_OPEN_PATH, -1, 0) < 0 || reader.GetDimension(iw, ih) < 0 || iw <= 0
            || ih <= 0)
            return false;
        reader.Close();
    }
    const int dpiX = GetDeviceCaps(m_dc, LOGPIXELSX), dpiY = GetDeviceCaps(m_dc, LOGPIXELSY);
    const int hr = GetDeviceCaps(m_dc, HORZRES), vr = GetDeviceCaps(m_dc, VERTRES);
    const int ox = GetDeviceCaps(m_dc, PHYSICALOFFSETX), oy = GetDeviceCaps(m_dc, PHYSICALOFFSETY);
    const int rm = GetDeviceCaps(m_dc, PHYSICALWIDTH) - hr - ox, bm = GetDeviceCaps(m_dc, PHYSICALHEIGHT) - vr - oy;
    if (dpiX <= 0 || dpiY <= 0)
        return false;
    // Page units are hundredths of a millimetre, 2540 to the inch: at 254 dpi, 1000 units make 100
    // pixels.
    auto toX = [&](double v) { return int(std::trunc(v * dpiX / 2540.0)); };
    auto toY = [&](double v) { return int(std::trunc(v * dpiY / 2540.0)); };
    // True only if the printer leaves an unprintable strip on all four sides; a single zero margin
    // makes it false.
    const bool margins = ox && oy && rm && bm;

    if (!m_borderless) {
        const int gw = glyph.GetInt(editor::tag::PW), gh = glyph.GetInt(editor::tag::PH);
        // PX and PY give the glyph's centre, so half the size is taken off to reach its top left
        // corner.
        const int gx = glyph.GetInt(editor::tag::PX) - gw / 2, gy = glyph.GetInt(editor::tag::PY) - gh / 2;
        int fw = 0, fh = 0;
        FillSize(int(iw), int(ih), gw, gh, &fw, &fh);
        const int fx = gx + (gw - fw) / 2, fy = gy + (gh - fh) / 2;
        const int dgx = toX(gx), dgy = toY(gy), dgw = toX(gw), dgh = toY(gh);
        const int dfx = toX(fx), dfy = toY(fy), dfw = toX(fw), dfh = toY(fh);
        if (dfw <= 0 || dfh <= 0)
            return false;
        // Turns the overhang of the enlarged photo into source pixels. With a glyph at 500 and
        // 1000 wide, the photo at 0 and 2000 wide, and a 4000 pixel image, sx is 4000 * 500 / 2000
        // = 1000 and sw is 2000: the middle half.
        int sx = std::max(0, int(std::trunc(double(iw) * (dgx - dfx) / dfw)));
        int sy = std::max(0, int(std::trunc(double(ih) * (dgy - dfy) / dfh)));
        int sw = int(std::trunc(double(iw) * dgw / dfw)), sh = int(std::trunc(double(ih) * dgh / dfh));
        // Truncation can push the source rectangle past the image edge by a pixel, so its size is
        // held to what is left after sx and sy.
        sw = std::min(sw, int(iw) - sx);
        sh = std::min(sh, int(ih) - sy);
        // The DC's origin is the corner of the printable area, not of the sheet, so the physical
        // offset is taken off and the user's adjustment added.
        const int x = int(std::trunc(m_hAdjust * double(dpiX) / 2540.0 - ox)) + dgx;
        const int y = int(std::trunc(m_vAdjust * double(dpiY) / 2540.0 - oy)) + dgy;
        return route.DrawFile(m_dc, file, x, y, dgw, dgh, sx, sy, sw, sh);
    }
    RECT area { 0, 0, hr, vr };
    if (dme && margins) {
        // The page fitted and centred; the photo covers it enlarged by 2 mm a side.
        const int w = m_pageWidth, h = m_pageHeight;
        int pw = 0, ph = 0, cw = 0, ch = 0;
        FitSize(w, h, hr, vr, &pw, &ph);
        FillSize(int(iw), int(ih), w + 200, h + 200, &cw, &ch);
        if (cw <= 0 || ch <= 0)
            return false;
        // One millimetre in device pixels, cut down: 300 dpi gives 11.
        const int mx = int(std::trunc(dpiX * 0.03937008)), my = int(std::trunc(dpiY * 0.03937008));
        const int ex = int(std::trunc(double(iw) * mx / ih)), ey = int(std::trunc(double(iw) * my / ih));
        // The product is taken in 64 bits because page units times image pixels can pass 32 bits.
        // With w + 200 = 10000, cw = 20000 and iw = 4000, firstX is 10000 * 4000 / 2 / 20000 =
        // 1000.
        const int firstX = int(int64_t(cw - (w + 200)) * iw / 2 / cw), firstY = int(int64_t(ch - (h + 200)) * ih / 2 / ch);
        int sx = std::max(0, firstX + ex), sy = std::max(0, firstY + ey);
        int sw = int(int64_t(cw + w + 200) * iw / 2 / cw) - firstX - 2 * ex;
        int sh = int(int64_t(ch + h + 200) * ih / 2 / ch) - firstY - 2 * ey;
        sw = std::min(sw, int(iw) - sx);
        sh = std::min(sh, int(ih) - sy);
        return route.DrawFile(m_dc, file, (hr - pw) / 2, (vr - ph) / 2, pw, ph, sx, sy, sw, sh);
    }
    int sw = 0, sh = 0;
    if (margins && !dme) {
        FitSize(int(iw), int(ih), hr, vr, &sw, &sh);
    } else {
        if (m_printer)
            m_printer->BalanceMargins(m_dc, &area);
        const int grow = dme ? 4 : 0;
        const int mx = int(std::trunc(dpiX * 0.03937008)), my = int(std::trunc(dpiY * 0.03937008));
        FillSize(int(iw), int(ih), grow * mx + area.right - area.left, grow * my + area.bottom - area.top, &sw, &sh);
    }
    // Centres the photo in the area. A photo larger than the area starts outside it: 2400 pixels
    // on a width of 2000 from 0 gives left = -200.
    const int left = area.left + (area.right - area.left - sw) / 2, top = area.top + (area.bottom - area.top - sh) / 2;
    return dme ? route.DrawFileStretched(m_dc, file, left, top, sw, sh)
               : route.DrawFile(m_dc, file, left, top, sw, sh, 0, 0, int(iw), int(ih));
}

int LayoutPrintJob::PrintPageCanon(const DOCINFOA& info, int pageIndex)
{
    ExifPrintCanon route;
    // The library is initialised inside the document, so a failure there aborts a document already
    // begun before the generic route starts its own.
    return PrintPageDocument(info, pageIndex, true, [&] {
        if (!route.Initialize())
            return false;
        for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_page)) {
            const std::string& path = photo.material->GetPath();
            if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                return false;
            // The material's own pixels: the bands print them corrected.
            auto* image = const_cast<TImage*>(photo.material->GetImageHandle());
            // Corrects in place, source and target being the same buffer, so the bands drawn
            // afterwards show the result. Pictures that are not 24 bits per pixel are printed
            // uncorrected.
            if (image && image->IsValid() && image->GetBitCount() == 24)
                route.CorrectImage(
                    image->GetBits(), image->GetBits(), path, int(image->GetWidth()), int(image->GetHeight()));
        }
        return true;
    });
}

// Answers 0 only before its document begins. Once past the file check it answers 1 whatever
// happens, so PrintPage does not print the page again.
int LayoutPrintJob::PrintPageEpson(const DOCINFOA& info, int pageIndex)
{
    ExifPrintEpson route;
    if (!route.Initialize())
        return 0;
    const bool exifOn = m_printer->IsExifPrintOn() != 0;
    const bool supported = m_printer->IsExifPrintSupported() != 0;
    // Which photos the driver's Exif printing will see, before the document
    // begins: a photo whose file is gone leaves the page to the generic path.
    bool exifPhoto = false;
    {
        editor::EditLockGuard lock(editor::GetEditLock());
        for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_pages->GetPage(pageIndex))) {
            const std::string& path = photo.material->GetPath();
            if (GetFileAttributes(path.c_str()) == INVALID_FILE_ATTRIBUTES)
                return 0;
            // Once one photo qualifies the remaining files are not examined for Exif, but the loop
            // goes on because each photo's file must still be found.
            exifPhoto = exifPhoto || (photo.material->GetImageHandle() && supported && route.IsExif22(path));
        }
    }
    // Without a photo for it, the page is printed with the driver's Exif
    // printing off, and the job's DC is made with it on again afterwards.
    const bool switchOff = exifOn && !exifPhoto;
    // The setting is changed before the DC is made, so that the new DC is created with it. m_dc is
    // null afterwards if the creation failed.
    auto remakeDC = [this](int exif) {
        m_printer->SetExifPrint(exif);
        if (m_dc)
            m_printer->DeleteDC(m_dc);
        m_dc = CreatePrinterDC();
    };
    if (switchOff) {
        remakeDC(0);
        // Only the DC just made is meant to have the setting off; the printer's own setting goes
        // back on at once.
        m_printer->SetExifPrint(1);
        if (!m_dc) {
            // A DC with the setting on is made again before the job is marked as failed. Answering
            // 1 keeps the generic path from trying this page.
            remakeDC(1);
            m_failed = true;
            return 1;
        }
    }
    const int mode = exifOn ? ExifPrintEpson::kModeOn : ExifPrintEpson::kModeOff;
    PrintPageDocument(info, pageIndex, true, [&] {
        for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_page)) {
            const std::string& path = photo.material->GetPath();
            // The material's own pixels: the bands print them as the libraries made them.
            auto* image = const_cast<TImage*>(photo.material->GetImageHandle());
            if (image && image->IsValid() && image->GetBitCount() == 24 && supported && route.IsExif22(path))
                route.CorrectImage(image->GetBits(), image->GetBits(), path, int(image->GetWidth()),
                    int(image->GetHeight()), mode);
        }
        return true;
    });
    if (switchOff)
        remakeDC(1);
    return 1;
}

int LayoutPrintJob::PrintPageGeneric(const DOCINFOA& info, int pageIndex)
{
    return PrintPageDocument(info, pageIndex, true, nullptr);
}

// The common frame of the routes. 0 is answered only when `beforeBands` gives up; cancel, a
// refused document and a failed EndDoc answer 1, the last two with m_failed set so that the loop
// in ThreadProc stops.
int LayoutPrintJob::PrintPageDocument(
    const DOCINFOA& info, int pageIndex, bool bands, const std::function<bool()>& beforeBands)
{
    // Cancelled before the page began: it makes no document at all.
    if (Cancelled())
        return 1;
    SetAbortProc(m_dc, &PrintJob::PrintAbortProc);
    if (StartDoc(m_dc, &info) <= 0) {
        // The queue refused the document: this page and the ones after it are
        // not printed, and the job does not end as done.
        m_failed = true;
        return 1;
    }
    bool gaveUp = false;
    if (!Cancelled()) {
        StartPage(m_dc);
        // Must be set before PreparePage and `beforeBands`, since the routes' callbacks take their
        // photos from m_page.
        m_page = m_pages->GetPage(pageIndex);
        m_progress->SetPos2(pageIndex);
        m_pageInProgress = true;
        if (bands)
            PreparePage(m_dc, 0);
        {
            editor::EditLockGuard lock(editor::GetEditLock());
            if (m_page)
                m_page->SetEditFlag();
            // An empty `beforeBands`, as on the generic route, counts as success.
            gaveUp = beforeBands && !beforeBands();
        }
        const bool drawn = bands && !gaveUp && !Cancelled();
        if (drawn)
            PrintBands(m_dc);
        std::vector<MissingPhoto> suspects;
        if (m_page) {
            editor::EditLockGuard lock(editor::GetEditLock());
            // Collected before ClearEditFlag, because PhotosWithoutPicture looks only at materials
            // still in full resolution. Pages printed without bands add nothing to the list.
            if (drawn)
                suspects = PhotosWithoutPicture();
            m_page->ClearEditFlag();
        }
        // A photo whose picture could not be had at print time (moved,
        // deleted or damaged since the layout) is missing from its page (its
        // frame left white, or at most its thumbnail drawn): the page still
        // prints, and the caller names the photo afterwards.
        for (const MissingPhoto& photo : suspects)
            if ((photo.certain || !PhotoOpens(photo.path))
                && std::find(m_photosNotPrinted.begin(), m_photosNotPrinted.end(), photo.path) == m_photosNotPrinted.end())
                m_photosNotPrinted.push_back(photo.path);
        ReleaseRenderer();
        if (!gaveUp)
            EndPage(m_dc);
    }
    // A page given up or cancelled is thrown away whole, so m_printedPages counts only documents
    // that EndDoc accepted.
    if (gaveUp || Cancelled())
        AbortDoc(m_dc);
    else if (EndDoc(m_dc) <= 0)
        // The queue never got the page (its scheduler went away, the job was
        // cancelled there): the page is not printed and no later page is tried.
        m_failed = true;
    else
        ++m_printedPages;
    return gaveUp ? 0 : 1;
}

std::vector<LayoutPrintJob::MissingPhoto> LayoutPrintJob::PhotosWithoutPicture() const
{
    // A source that no longer opens gives the placeholder's size in place of
    // a picture (a photo that small of its own is told apart by the caller);
    // one that opens but does not decode gives none, and the drawing falls
    // back to the thumbnail. The prefetch leaves both blank and says so.
    std::vector<MissingPhoto> photos;
    for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(m_page)) {
        const editor::PhotoMaterial& material = *photo.material;
        if (!material.IsFullResolution())
            continue;
        const bool placeholder = material.GetImageWidth() == editor::MaterialImage::kPlaceholderSide
            && material.GetImageHeight() == editor::MaterialImage::kPlaceholderSide;
        // Certain means there is no held picture or the prefetch reports the photo as blank. The
        // placeholder's size alone is only a suspicion, as a real photo may be that small, so
        // PrintPageDocument then tries the file.
        const bool certain = !material.GetHeldPicture() || (m_prefetch && m_prefetch->LeftBlank(&material));
        if (certain || placeholder)
            photos.push_back({ material.GetPath(), certain });
    }
    return photos;
}

// Maps the page in hundredths of a millimetre to device pixels. StartPrefetch uses the same result
// for decoding sizes as PreparePage does for drawing, so the two agree on the scale. False means
// there is nothing usable to draw on.
bool LayoutPrintJob::ComputeGeometry(HDC dc, PageGeometry* geometry)
{
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int pw = GetDeviceCaps(dc, PHYSICALWIDTH), ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
    const int hr = GetDeviceCaps(dc, HORZRES), vr = GetDeviceCaps(dc, VERTRES);
    const int ox = GetDeviceCaps(dc, PHYSICALOFFSETX), oy = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int rm = pw - hr - ox, bm = ph - vr - oy;
    const int32_t w = m_pageWidth, h = m_pageHeight;
    int tileWidth = kTileSize;
    // For this one driver the tiles are 1023 pixels wide instead of 1024; their height is
    // unchanged.
    if (m_printer && m_printer->GetKind() == PrinterKindEpson
        && strcasecmp(m_printer->GetDriverFileName().c_str(), "E_DMAI13.DLL") == 0)
        tileWidth = kTileSize - 1;
    if (dpiX <= 0 || dpiY <= 0 || w <= 0 || h <= 0)
        return false;
    if (m_borderless) {
        RECT area { 0, 0, hr, vr };
        int sw = 0, sh = 0;
        // With margins on all four sides the page is fitted into the printable area; otherwise the
        // margins are balanced and FillSize sets the size. Either way the result is centred.
        if (oy && bm && ox && rm) {
            FitSize(w, h, hr, vr, &sw, &sh);
        } else {
            if (m_printer)
                m_printer->BalanceMargins(dc, &area);
            FillSize(w, h, area.right - area.left, area.bottom - area.top, &sw, &sh);
        }
        const int left = area.left + (area.right - area.left - sw) / 2;
        const int top = area.top + (area.bottom - area.top - sh) / 2;
        *geometry = { w, h, sw, sh, left, top, tileWidth };
    } else {
        // Adding 0.5 before the cut rounds to the nearest unit: 5100 pixels at 600 dpi are 21590.
        int paperW = Truncate(float(pw) * 2540.0f / float(dpiX) + 0.5f);
        int paperH = Truncate(float(ph) * 2540.0f / float(dpiY) + 0.5f);
        int destW = pw, destH = ph;
        // Each axis is limited on its own, keeping the scale at the printer's resolution. Paper
        // 21590 wide with a page of 21000 is cut to 21000 units on 4961 pixels; paper narrower
        // than the page keeps its physical width.
        if (paperW > w) {
            paperW = w;
            destW = int(std::lround(double(w) * dpiX / 2540.0));
        }
        if (paperH > h) {
            paperH = h;
            destH = int(std::lround(double(h) * dpiY / 2540.0));
        }
        *geometry = { paperW, paperH, destW, destH, -ox, -oy, tileWidth };
    }
    return geometry->logicalWidth > 0 && geometry->logicalHeight > 0;
}

// Called between StartPage and the drawing of the bands; PrintPageDocument releases the renderer
// after the page, so each page gets a new one.
void LayoutPrintJob::PreparePage(HDC dc, int)
{
    PageGeometry g;
    if (!ComputeGeometry(dc, &g))
        return;
    m_renderer = std::make_unique<BandedCanvas>();
    bool ok = m_renderer->Setup(
        g.logicalWidth, g.logicalHeight, g.pixelWidth, g.pixelHeight, g.originX, g.originY, g.tileWidth, kTileSize, 32);
    // The user's adjustment applies to framed pages only; a borderless page stays where
    // ComputeGeometry centred it.
    if (ok && !m_borderless && (m_hAdjust || m_vAdjust))
        m_renderer->SetPageOffset(m_hAdjust, m_vAdjust);
    if (ok) {
        m_tileCount = m_renderer->GetTileCount();
    } else {
        // A canvas that could not be set up is dropped and the tile count cleared, so the count
        // does not describe an earlier page.
        m_renderer.reset();
        m_tileCount = 0;
    }
}

} // namespace lum::print
