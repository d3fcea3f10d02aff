// Small fixtures of the print tests: photo files made on the spot (plain and
// with a hand-built Exif block in either byte order) and template files.
#pragma once

#include "print/LayoutPrintJob.h"
#include "print/PrintCore.h"
#include "print/PrinterManager.h"

#include "editor/GlyphPage.h"
#include "env/tests/TempDir.h"

#include "duzo_image.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lum::print::test {

// A JPEG `width` x `height` whose pixel (x, y) has the colour (R, G, B) `colour` gives.
inline std::vector<BYTE> EncodeJpegOf(int width, int height, const std::function<std::array<BYTE, 3>(int, int)>& colour)
{
    TImage picture;
    picture.Create(width, height, DUZO_PF_24BIT);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            BYTE* p = picture.GetLine(y) + x * 3;
            const std::array<BYTE, 3> rgb = colour(int(x), int(y));
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
        }
    std::vector<BYTE> bytes;
    TImageJPEG(95).Encode(picture, bytes);
    return bytes;
}

// A JPEG of one colour (B, G, R), `width` x `height`.
inline std::vector<BYTE> EncodeJpeg(int width, int height, BYTE b = 40, BYTE g = 120, BYTE r = 200)
{
    return EncodeJpegOf(width, height, [&](int, int) { return std::array<BYTE, 3> { r, g, b }; });
}

inline void WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    TempDir::Write(path, std::string(bytes.begin(), bytes.end()));
}

inline std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::string text = TempDir::Read(path);
    return std::vector<BYTE>(text.begin(), text.end());
}

struct ExifLayout {
    bool bigEndian { false };
    int orientation { 1 };  // 0: no Orientation entry
    bool digitized { true }; // DateTimeDigitized in the Exif IFD
    const char* version { nullptr }; // four characters of ExifVersion, or none
};

// An APP1 Exif segment: IFD0 {Orientation, DateTime, Exif IFD pointer}, the
// Exif IFD {ExifVersion, DateTimeOriginal, DateTimeDigitized}, then the date texts.
inline std::vector<BYTE> ExifSegment(const ExifLayout& exif)
{
    std::vector<BYTE> tiff;
    auto put16 = [&](uint32_t v) {
        if (exif.bigEndian)
            tiff.insert(tiff.end(), { BYTE(v >> 8), BYTE(v) });
        else
            tiff.insert(tiff.end(), { BYTE(v), BYTE(v >> 8) });
    };
    auto put32 = [&](uint32_t v) {
        if (exif.bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    const uint32_t ifd0Entries = exif.orientation ? 3 : 2;
    const uint32_t exifEntries = (exif.digitized ? 2 : 1) + (exif.version ? 1 : 0);
    const uint32_t ifd0 = 8;
    const uint32_t exifIfd = ifd0 + 2 + ifd0Entries * 12 + 4;
    const uint32_t texts = exifIfd + 2 + exifEntries * 12 + 4;
    tiff.insert(tiff.end(), exif.bigEndian ? std::initializer_list<BYTE> { 'M', 'M' } : std::initializer_list<BYTE> { 'I', 'I' });
    put16(42);
    put32(ifd0);
    put16(ifd0Entries);
    if (exif.orientation) {
        put16(274), put16(3), put32(1), put16(uint32_t(exif.orientation)), put16(0);
    }
    put16(306), put16(2), put32(20), put32(texts);
    put16(34665), put16(4), put32(1), put32(exifIfd);
    put32(0);
    put16(exifEntries);
    if (exif.version) {
        put16(36864), put16(7), put32(4);
        tiff.insert(tiff.end(), exif.version, exif.version + 4);
    }
    put16(36867), put16(2), put32(20), put32(texts + 20);
    if (exif.digitized) {
        put16(36868), put16(2), put32(20), put32(texts + 40);
    }
    put32(0);
    for (const char* date : { "2001:01:01 01:01:01", "2002:02:02 02:02:02", "2003:03:03 03:03:03" })
        tiff.insert(tiff.end(), date, date + 20);
    std::vector<BYTE> segment { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const size_t length = segment.size() - 2;
    segment[2] = BYTE(length >> 8);
    segment[3] = BYTE(length);
    return segment;
}

// A JPEG whose Exif block directly follows the start marker, so that its
// TIFF header begins at byte 12.
inline std::vector<BYTE> ExifJpeg(const ExifLayout& exif, int width = 24, int height = 16)
{
    std::vector<BYTE> jpeg = EncodeJpeg(width, height);
    std::vector<BYTE> segment = ExifSegment(exif);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// One portrait frame per page over most of an A4 sheet: 30 mm in from the
// top left corner, 150 x 200 mm.
inline std::string OneFrameTemplate()
{
    return "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
           "<frame_group id=\"0\"><frame type=\"0\"><origin left=\"3000\" top=\"3000\" angle=\"0\"/>"
           "<size width=\"15000\" height=\"20000\"/></frame></frame_group></label_template>";
}

// The queue's printer object through the manager, as the settings panel
// makes it: a slot for every printer, then the queue's made; null when the
// queue is not listed. Its index goes to `*index` when asked.
inline PrinterInfo* QueuePrinter(PrinterManager& manager, const std::string& queue, int* index = nullptr)
{
    const int count = manager.Enumerate();
    for (int i = 0; i < count; ++i)
        manager.AddPrinterSlot();
    for (int i = 0; i < count; ++i)
        if (manager.EnsurePrinter(i) && manager.GetPrinterName(i) == queue) {
            if (index)
                *index = i;
            return manager.GetPrinter(i);
        }
    return nullptr;
}

// Reports to nobody and never cancels; keeps the furthest tile the page
// drawing reported.
class QuietProgress : public PrintProgress {
public:
    bool IsCancelled() override { return false; }
    void SetRange(int, int) override { }
    void SetPos(int position) override { furthestTile = position > furthestTile ? position : furthestTile; }
    void SetRange2(int, int) override { }
    void SetPos2(int) override { }
    HWND GetWindow() override { return reinterpret_cast<HWND>(1); }
    void WorkDone(bool) override { }
    int furthestTile { 0 };
};

// Every page of the print layout printed on the printer.
inline int PrintLayout(PrintProgress& progress, PrinterInfo* printer, const std::string& jobName = std::string())
{
    LayoutPrintJob job;
    if (!jobName.empty())
        job.SetJobName(jobName);
    PrintCore* core = PrintCore::Instance();
    return job.Run(printer, progress, core->GetPageWidth(), core->GetPageHeight(), core->GetPage(0), 1, false, 0, 0,
        0, -1);
}

} // namespace lum::print::test
