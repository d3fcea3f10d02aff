// TIFF through libtiff over memory: any layout libtiff's RGBA reader knows
// (strips, tiles, the common photometrics and compressions); written as 8-bit
// RGB or RGBA strips.
#include "duzo/Codecs.h"

#include <algorithm>
#include <cstring>

#include <tiffio.h>

namespace lum::duzo {

namespace {

// The handle libtiff passes back to the callbacks. Reading uses data and leaves out null; writing
// uses out, and size is then the furthest end written. The buffers belong to the caller.
struct Memory {
    const BYTE* data { nullptr };
    std::vector<BYTE>* out { nullptr }; // writing
    toff_t size { 0 };
    toff_t at { 0 };
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t count)
{
    auto* m = static_cast<Memory*>(h);
    // At the end of the data the result is 0, and a request reaching beyond it is cut short: 100
    // bytes asked at position 950 of 1000 yield 50.
    if (count <= 0 || m->at >= m->size)
        return 0;
    toff_t n = std::min<toff_t>(toff_t(count), m->size - m->at);
    const BYTE* src = m->out ? m->out->data() : m->data;
    std::memcpy(buffer, src + m->at, size_t(n));
    m->at += n;
    return tmsize_t(n);
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t count)
{
    auto* m = static_cast<Memory*>(h);
    if (!m->out || count < 0)
        return -1;
    // libtiff goes back to fill in offsets once it knows them, so a write may land on earlier
    // bytes. The buffer then keeps its length, and size does not shrink.
    toff_t end = m->at + toff_t(count);
    if (end > m->out->size())
        m->out->resize(size_t(end));
    std::memcpy(m->out->data() + m->at, buffer, size_t(count));
    m->at = end;
    m->size = std::max(m->size, end);
    return count;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    // toff_t is unsigned, so a negative offset works by wrapping around: 100 plus -20 gives 80. A
    // read position may equal the size but not pass it, while a writer may leave a gap, which
    // WriteProc fills with zeros.
    toff_t at = base + offset;
    if (!m->out && at > m->size)
        return toff_t(-1);
    m->at = at;
    return at;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Memory*>(h)->size; }
// Returning 0 says the data cannot be mapped, so libtiff reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) { }

// A nonzero result tells libtiff the message is dealt with, so its global handlers print nothing.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// No single allocation of libtiff may exceed what the largest allowed picture
// needs, so a lying strip or tile size fails instead of allocating.
TIFF* OpenMemory(Memory& m, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    // The limit is four bytes for each allowed pixel but at most 2 GiB, which is reached at
    // 536,870,912 pixels.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<LONGLONG>(MaxPixels() * 4, 1LL << 31)));
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    TIFF* tif = TIFFClientOpenExt("memory", mode, &m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
    // libtiff copies the options when it opens, so they can go at once, even after a failure. m is
    // kept by address and has to outlive the returned handle.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Closes the TIFF on early returns too. Declare it after the Memory and buffer it uses, so that it
// is destroyed first: closing a TIFF being written can still call WriteProc.
struct TiffHandle {
    TIFF* tif { nullptr };
    ~TiffHandle()
    {
        if (tif)
            TIFFClose(tif);
    }
};

// Plain 8-bit RGB(A) rows straight from the strips: the general RGBA reader
// would premultiply an unassociated alpha and lose colour under transparency.
bool ReadRgbRows(TIFF* tif, LONG width, LONG height, int samples, TImage& out)
{
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    // A fourth sample counts as alpha when the file declares an extra sample, whatever its type;
    // without that declaration it is skipped and the picture becomes 24-bit.
    const bool alpha = samples == 4 && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0;
    const bool associated = alpha && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    const tmsize_t lineBytes = TIFFScanlineSize(tif);
    // The pixel loop reads `samples` bytes for each pixel, so a shorter scanline would take it
    // past the end of the buffer.
    if (lineBytes < tmsize_t(width) * samples)
        return false;
    std::vector<BYTE> line(static_cast<size_t>(lineBytes));
    if (!out.CreateForOverwrite(width, height, alpha ? DUZO_PF_32BIT : DUZO_PF_24BIT))
        return false;
    const int outBytes = alpha ? 4 : 3;
    for (LONG y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), uint32_t(y), 0) < 0) {
            out.Destroy();
            return false;
        }
        BYTE* dst = out.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            const BYTE* p = line.data() + size_t(x) * samples;
            BYTE a = alpha ? p[3] : 255;
            BYTE r = p[0], g = p[1], b = p[2];
            // Associated alpha means the colours were multiplied by it, so they are divided back:
            // 64 at alpha 128 gives 64 * 255 / 128 = 127. Alpha 0 cannot be divided by, 255
            // changes nothing, and min holds a colour larger than its alpha at 255.
            if (associated && a != 0 && a != 255) {
                r = BYTE(std::min(255, r * 255 / a));
                g = BYTE(std::min(255, g * 255 / a));
                b = BYTE(std::min(255, b * 255 / a));
            }
            dst[x * outBytes + 0] = b;
            dst[x * outBytes + 1] = g;
            dst[x * outBytes + 2] = r;
            // The picture's fourth byte runs opposite to TIFF alpha: 0 is opaque and 255 fully
            // transparent.
            if (alpha)
                dst[x * outBytes + 3] = BYTE(255 - a);
        }
    }
    return true;
}

// The most bytes of samples that one byte of the strips can unpack to.
LONGLONG ExpansionOf(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return kStoredExpansion;
    case COMPRESSION_PACKBITS: return kPackBitsExpansion;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return kDeflateExpansion;
    case COMPRESSION_LZW: return kTiffLzwExpansion;
    default: return kMostExpansion;
    }
}

// Opens a TIFF held in bytes and reads its size, which must be one we decode
// and one the file can hold; m keeps the reading position and must outlive h.
bool OpenForReading(Span bytes, Memory& m, TiffHandle& h, uint32_t& w, uint32_t& hh)
{
    if (SniffType(bytes) != DUZO_IMAGE_TIFF)
        return false;
    m = Memory { bytes.data, nullptr, bytes.size, 0 };
    h.tif = OpenMemory(m, "rm");
    if (!h.tif || !TIFFGetField(h.tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(h.tif, TIFFTAG_IMAGELENGTH, &hh))
        return false;
    uint16_t bps = 0, spp = 0, compression = COMPRESSION_NONE;
    // A file may omit these tags; the defaulted call then supplies the standard value, such as one
    // bit and one sample.
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_COMPRESSION, &compression);
    // The product of two 16-bit fields can exceed an int, so it is formed in 64 bits and tested
    // against 1024 before the cast. Three samples of 8 bits give 24.
    const LONGLONG bitsPerPixel = LONGLONG(bps) * spp;
    return bitsPerPixel <= 1024 && ClaimFits(w, hh, int(bitsPerPixel), bytes.size, ExpansionOf(compression));
}

} // namespace

bool TiffSize(Span bytes, LONG& width, LONG& height)
{
    Memory m;
    TiffHandle h;
    uint32_t w = 0, hh = 0;
    if (!OpenForReading(bytes, m, h, w, hh))
        return false;
    width = LONG(w);
    height = LONG(hh);
    return true;
}

int TiffOrientation(Span bytes)
{
    Memory m;
    TiffHandle h;
    uint32_t w = 0, hh = 0;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // libtiff drops a value outside 1..8 when it reads the directory.
    if (!OpenForReading(bytes, m, h, w, hh) || !TIFFGetFieldDefaulted(h.tif, TIFFTAG_ORIENTATION, &orientation))
        return 1;
    return orientation >= ORIENTATION_TOPLEFT && orientation <= ORIENTATION_LEFTBOT ? int(orientation) : 1;
}

bool TiffDecode(Span bytes, TImage& out)
{
    Memory m;
    TiffHandle h;
    uint32_t w = 0, hh = 0;
    if (!OpenForReading(bytes, m, h, w, hh))
        return false;
    uint16_t bps = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(h.tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(h.tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // The picture is read as stored, its first row on top; the caller turns
    // it as the orientation asks, for every format alike.
    if (bps == 8 && (spp == 3 || spp == 4) && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG
        && !TIFFIsTiled(h.tif))
        return ReadRgbRows(h.tif, LONG(w), LONG(hh), spp, out);
    char message[1024] = "";
    // Layouts other than contiguous 8-bit RGB strips come here, such as tiles, palettes or
    // separate planes; libtiff first says whether its RGBA converter can handle them.
    if (!TIFFRGBAImageOK(h.tif, message))
        return false;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    bool alpha = TIFFGetField(h.tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes
        && (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(w) * hh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Asked for the file's own orientation, the reader flips nothing: the
    // raster's first row is the first row stored.
    if (!TIFFReadRGBAImageOriented(h.tif, w, hh, raster.data(), orientation, 1))
        return false;
    if (!out.CreateForOverwrite(LONG(w), LONG(hh), alpha ? DUZO_PF_32BIT : DUZO_PF_24BIT))
        return false;
    const int bpp = alpha ? 4 : 3;
    for (uint32_t y = 0; y < hh; ++y) {
        const uint32_t* src = raster.data() + size_t(y) * w;
        BYTE* dst = out.GetLine(LONG(y));
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t p = src[x];
            dst[x * bpp + 0] = BYTE(TIFFGetB(p));
            dst[x * bpp + 1] = BYTE(TIFFGetG(p));
            dst[x * bpp + 2] = BYTE(TIFFGetR(p));
            if (alpha)
                dst[x * bpp + 3] = BYTE(255 - TIFFGetA(p));
        }
    }
    return true;
}

bool TiffEncode(const TImage& picture, int compressMode, std::vector<BYTE>& out)
{
    TImage source;
    bool alpha = picture.GetBitCount() == 32;
    if (!CopyAtDepth(picture, alpha ? 32 : 24, source))
        return false;
    uint16_t compression = COMPRESSION_LZW;
    switch (compressMode) {
    case 0: compression = COMPRESSION_NONE; break;
    case 1: compression = COMPRESSION_LZW; break;
    case 2: compression = COMPRESSION_PACKBITS; break;
    case 3: compression = COMPRESSION_ADOBE_DEFLATE; break;
    default: return false;
    }
    // TIFF offsets count from the start of the file, so the picture is built in a buffer of its
    // own and appended to out at the end. A failure thus leaves out as it was.
    std::vector<BYTE> bytes;
    Memory m { nullptr, &bytes, 0, 0 };
    TiffHandle h { OpenMemory(m, "w") };
    if (!h.tif)
        return false;
    const uint32_t w = uint32_t(source.GetWidth()), hh = uint32_t(source.GetHeight());
    const int channels = alpha ? 4 : 3;
    TIFFSetField(h.tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(h.tif, TIFFTAG_IMAGELENGTH, hh);
    TIFFSetField(h.tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(h.tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(h.tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(h.tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(h.tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(h.tif, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to these codecs, so it can be set only once the compression is
    // chosen. It stores differences between neighbouring pixels, which tend to pack better.
    if (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE)
        TIFFSetField(h.tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (alpha) {
        // The colours are written as the picture holds them, not multiplied by alpha, and the tag
        // has to say so.
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(h.tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The default strip size is worked out from the length of a line, so the width, depth and
    // sample tags have to be set first.
    TIFFSetField(h.tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(h.tif, 0));
    std::vector<BYTE> row(size_t(w) * channels);
    for (uint32_t y = 0; y < hh; ++y) {
        const BYTE* src = source.GetLine(LONG(y));
        for (uint32_t x = 0; x < w; ++x) {
            row[x * channels + 0] = src[x * channels + 2];
            row[x * channels + 1] = src[x * channels + 1];
            row[x * channels + 2] = src[x * channels + 0];
            if (alpha)
                row[x * 4 + 3] = BYTE(255 - src[x * 4 + 3]);
        }
        if (TIFFWriteScanline(h.tif, row.data(), y, 0) < 0)
            return false;
    }
    // TIFFClose returns nothing, so this flush is where a failed write can still be noticed.
    if (!TIFFFlush(h.tif))
        return false;
    // The TIFF is closed before its bytes are copied, so that nothing is written to them
    // afterwards. Clearing the pointer keeps TiffHandle from closing it a second time.
    TIFFClose(h.tif);
    h.tif = nullptr;
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

} // namespace lum::duzo
