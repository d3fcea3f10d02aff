// Moving pixels between bitmaps and the DIB layout of the program's memory.
#include "gdi/Blit.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <cstring>

namespace lum::gdi {
namespace {

// Accepts an uncompressed or bit-field DIB with sides of 1 to 32768 pixels; a negative height
// means top-down rows. INT32_MIN is turned away before std::abs, which has no int result for it.
bool ValidDibHeader(const BITMAPINFOHEADER& h)
{
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > 0x8000
        || std::abs(h.biHeight) > 0x8000)
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24: return h.biCompression == BI_RGB;
    case 16: case 32: return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default: return false;
    }
}

const DWORD* Masks(const BITMAPINFO* info)
{
    if (info->bmiHeader.biCompression != BI_BITFIELDS)
        return nullptr;
    return reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize);
}

// `rows` rows of a DIB's pixels as a bitmap over the caller's memory: only
// read, never written, and not copied (a photo's DIB is tens of megabytes, of
// which a blit may read a few rows).
std::shared_ptr<const BitmapObject> FromDibRows(const BITMAPINFO* info, const void* bits, int rows, bool topDown)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    return BitmapObject::Create(h.biWidth, rows, h.biBitCount, topDown, DibPalette(info), Masks(info),
                                const_cast<uint8_t*>(static_cast<const uint8_t*>(bits)));
}

// A palette of 6 x 6 x 6 colours and grays for 8-bit copies of colour bitmaps.
std::vector<QRgb> ColorCube()
{
    // Six levels 51 apart run from 0 to 255, and colour (r, g, b) sits at index 36r + 6g + b. The
    // 216 cube entries leave 40, filled with grays from 0 to 234 in steps of 6.
    std::vector<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; palette.size() < 256; ++i)
        palette.push_back(qRgb(i * 6, i * 6, i * 6));
    return palette;
}

// The caller's memory must have room for the whole palette after the header: 1024 bytes for 256
// entries.
void WriteColorTable(BITMAPINFO* info, const std::vector<QRgb>& palette)
{
    auto* colors = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize);
    for (size_t i = 0; i < palette.size(); ++i)
        colors[i] = RGBQUAD { BYTE(qBlue(palette[i])), BYTE(qGreen(palette[i])), BYTE(qRed(palette[i])), 0 };
}

} // namespace
} // namespace lum::gdi

using namespace lum::gdi;

// Cuts the source rectangle out of the DIB as 32-bit pixels, black where it reaches beyond the
// DIB, and hands them to the printer or to BlitImage. Success answers the full source height, even
// when part of it lay outside.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc, int heightSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto d = LookupDC(dc);
    if (!d || !info || !bits || !ValidDibHeader(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int rows = std::abs(h.biHeight);
    auto dib = FromDibRows(info, bits, rows, h.biHeight < 0);
    if (!dib)
        return 0;
    // ySrc counts from the bottom row of a bottom-up DIB.
    bool mx = widthSrc < 0, my = heightSrc < 0;
    // In 64 bits, then limited to the DIB: the source can only be read where it is.
    qint64 left = std::min<qint64>(xSrc, qint64(xSrc) + widthSrc), top = std::min<qint64>(ySrc, qint64(ySrc) + heightSrc);
    qint64 w = std::abs(qint64(widthSrc)), hgt = std::abs(qint64(heightSrc));
    // Turns a distance from the bottom into one from the top: of 100 rows, ySrc 10 and height 20
    // give 100 - 10 - 20 = 70.
    if (h.biHeight > 0)
        top = rows - top - hgt;
    QRect src(ClampCoordinate(left), ClampCoordinate(top), ClampCoordinate(w), ClampCoordinate(hgt));
    // The source may reach far beyond the DIB, so its size has a limit of its own: 2^26 pixels are
    // 256 MiB at 4 bytes each. A heightSrc of INT_MIN, clamped to 2^28, also stops here, before
    // the plain int std::abs calls below.
    if (src.isEmpty() || qint64(src.width()) * src.height() > (qint64(1) << 26))
        return 0;
    QRect inside = src & dib->Rect();
    // A picture shown as it is (a back buffer copied to a window) goes row by
    // row into the target, without a 32-bit copy of the whole source first.
    if (rop == SRCCOPY && !mx && !my && inside == src && widthSrc == width && heightSrc == height
        && CopyBitmapRows(*d, x, y, width, height, *dib, src.topLeft()))
        return std::abs(heightSrc);
    QImage pixels;
    if (inside == src) {
        pixels = dib->ReadRgb32(src);
    } else {
        pixels = QImage(src.size(), QImage::Format_RGB32);
        pixels.fill(0xff000000u);
    }
    if (!inside.isEmpty() && inside != src) {
        // Lays the existing part at its offset: if the source starts at row -5, the DIB's top row
        // lands in row 5 of pixels.
        QImage part = dib->ReadRgb32(inside);
        for (int row = 0; row < part.height(); ++row)
            std::memcpy(pixels.scanLine(inside.top() - src.top() + row) + 4 * (inside.left() - src.left()),
                        part.constScanLine(row), 4 * size_t(part.width()));
    }
    if (d->kind == DcKind::Printer) {
        // Pictures go to paper as they are: copies only.
        if (rop != SRCCOPY || !d->PrintPicture(x, y, width, height, pixels.mirrored(mx, my)))
            return 0;
        return std::abs(heightSrc);
    }
    BlitImage(*d, x, y, width, height, pixels, mx, my, rop);
    return std::abs(heightSrc);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!info || !bits || !ValidDibHeader(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    UINT rows = UINT(std::abs(h.biHeight));
    if (startScan >= rows)
        return 0;
    // startScan is below rows here, so the difference cannot wrap: 100 rows from 90 on leave at
    // most 10.
    lines = std::min(lines, rows - startScan);
    // Only the bands given are drawn; place them in a full-height DIB.
    size_t stride = size_t(BitmapObject::Stride(h.biWidth, h.biBitCount));
    // info still gives the full height, and StretchDIBits works on that many rows; handing it bits
    // directly could read past the band.
    std::vector<uint8_t> full(stride * rows);
    // startScan counts in storage order for either layout.
    std::memcpy(full.data() + size_t(startScan) * stride, bits, stride * lines);
    if (!StretchDIBits(dc, x, y, int(width), int(height), xSrc, ySrc, int(width), int(height), full.data(), info, usage, SRCCOPY))
        return 0;
    return int(lines);
}

// Works in three ways: a biBitCount of 0 asks only for a description of the bitmap, null bits for
// the header and colour table, and anything else converts the rows too. At 8 bits or fewer, info
// needs room for the colour table.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    auto b = LookupGdiAs<BitmapObject>(bitmap);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Describe the bitmap itself.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(b->bpp);
        h.biCompression = b->compression;
        h.biSizeImage = DWORD(BitmapObject::Stride(b->width, b->bpp) * b->height);
        h.biClrUsed = 0;
        return 1;
    }
    if (h.biWidth <= 0)
        h.biWidth = b->width;
    if (h.biHeight == 0)
        h.biHeight = b->height;
    if (!ValidDibHeader(h)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<QRgb> palette;
    // With equal depths the bitmap's own palette is handed out, since its colours are the ones the
    // rows use. Otherwise 8 bits get the colour cube, and 1 or 4 bits the default palette.
    if (h.biBitCount <= 8)
        palette = b->bpp == h.biBitCount ? b->palette : (h.biBitCount == 8 ? ColorCube() : DefaultPalette(h.biBitCount));
    int stride = BitmapObject::Stride(h.biWidth, h.biBitCount);
    h.biSizeImage = DWORD(stride * std::abs(h.biHeight));
    if (h.biBitCount <= 8) {
        h.biClrUsed = 0;
        WriteColorTable(info, palette);
    }
    if (!bits)
        return b->height;
    int rows = std::abs(h.biHeight);
    if (start >= UINT(rows))
        return 0;
    lines = std::min<UINT>(lines, UINT(rows) - start);
    // Holds just the rows asked for, top-down, so that the loop fills them in output order and one
    // memcpy delivers them.
    auto out = BitmapObject::Create(h.biWidth, int(lines), h.biBitCount, true, palette, Masks(info));
    if (!out)
        return 0;
    for (UINT i = 0; i < lines; ++i) {
        int r = int(start + i);
        int vy = h.biHeight < 0 ? r : b->height - 1 - r; // bottom-up rows count from the bottom
        // A DIB taller than the bitmap has rows with no counterpart: with a bitmap 50 high,
        // bottom-up row 60 gives -11 and is skipped, though still counted in the result.
        if (vy < 0 || vy >= b->height)
            continue;
        QImage row = b->ReadRgb32(QRect(0, vy, std::min(b->width, h.biWidth), 1));
        out->WriteRgb32(QRect(0, int(i), row.width(), 1), row);
    }
    std::memcpy(bits, out->bits, size_t(stride) * lines);
    return int(lines);
}

// The reverse of GetDIBits: converts each row given and writes it where the header's orientation
// puts it. Row 0 of a bottom-up DIB goes to the bitmap's bottom row, whatever the DIB's own
// height.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    auto b = LookupGdiAs<BitmapObject>(bitmap);
    if (!b || !bits || !info || !ValidDibHeader(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int rows = std::abs(h.biHeight);
    if (start >= UINT(rows))
        return 0;
    lines = std::min<UINT>(lines, UINT(rows) - start);
    // Rows in storage order, counted from the first one given.
    auto in = FromDibRows(info, bits, int(lines), true);
    if (!in)
        return 0;
    for (UINT i = 0; i < lines; ++i) {
        int r = int(start + i);
        int vy = h.biHeight < 0 ? r : b->height - 1 - r;
        if (vy < 0 || vy >= b->height)
            continue;
        QImage row = in->ReadRgb32(QRect(0, int(i), std::min(in->width, b->width), 1));
        b->WriteRgb32(QRect(0, vy, row.width(), 1), row);
    }
    return int(lines);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage)
{
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only the size and the monochrome case are taken from header; other depths become 32 bits.
    // The sign of biHeight is dropped, as SetDIBits reads the orientation from info.
    auto b = BitmapObject::Create(header->biWidth, std::abs(header->biHeight), header->biBitCount == 1 ? 1 : 32, true);
    if (!b)
        return nullptr;
    // The handle must exist first, because SetDIBits finds the bitmap through it.
    HBITMAP handle = static_cast<HBITMAP>(NewGdiHandle(b));
    if ((init & CBM_INIT) && bits && info)
        SetDIBits(dc, handle, 0, UINT(std::abs(info->bmiHeader.biHeight)), bits, info, usage);
    return handle;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits)
{
    auto b = LookupGdiAs<BitmapObject>(bitmap);
    if (!b || size < 0)
        return 0;
    // Rows here are padded to 2 bytes, not to 4 as in a DIB: 3 pixels of 24 bits make 72 bits, so
    // 10 bytes instead of 12.
    size_t stride = size_t((b->width * b->bpp + 15) / 16) * 2;
    if (!bits)
        return LONG(stride * size_t(b->height));
    auto* out = static_cast<uint8_t*>(bits);
    size_t copied = 0;
    // The last row may be cut short: with a stride of 10 and a size of 25, the steps are 10, 10
    // and 5 bytes.
    for (int y = 0; y < b->height && copied < size_t(size); ++y) {
        size_t n = std::min(stride, size_t(size) - copied);
        std::memcpy(out + copied, b->Row(y), std::min(n, size_t(b->stride)));
        copied += n;
    }
    return LONG(copied);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits)
{
    auto b = LookupGdiAs<BitmapObject>(bitmap);
    if (!b || !bits)
        return 0;
    size_t stride = size_t((b->width * b->bpp + 15) / 16) * 2;
    const auto* in = static_cast<const uint8_t*>(bits);
    size_t used = 0;
    // Unlike GetBitmapBits, this takes whole rows only: 25 bytes at a stride of 10 fill two rows
    // and answer 20.
    for (int y = 0; y < b->height && used + stride <= size; ++y) {
        std::memcpy(b->Row(y), in + used, std::min(stride, size_t(b->stride)));
        used += stride;
    }
    return LONG(used);
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size)
{
    auto b = LookupGdiAs<BitmapObject>(bitmap);
    if (!b || !size)
        return FALSE;
    *size = b->dimension;
    return TRUE;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors)
{
    auto d = LookupDC(dc);
    if (!d || !colors || !d->state.bitmap || d->state.bitmap->bpp > 8)
        return 0;
    const auto& palette = d->state.bitmap->palette;
    UINT n = 0;
    // Stops at the end of the palette: asking for 10 entries from 250 on in a palette of 256
    // yields 6.
    for (; n < count && start + n < palette.size(); ++n) {
        QRgb c = palette[start + n];
        colors[n] = RGBQUAD { BYTE(qBlue(c)), BYTE(qGreen(c)), BYTE(qRed(c)), 0 };
    }
    return n;
}

// Changes palette entries in place and leaves the pixels' indexes alone. Colours past the
// palette's end are ignored, so the table never grows; the result counts those set.
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors)
{
    auto d = LookupDC(dc);
    if (!d || !colors || !d->state.bitmap || d->state.bitmap->bpp > 8)
        return 0;
    auto& palette = d->state.bitmap->palette;
    UINT n = 0;
    for (; n < count && start + n < palette.size(); ++n)
        palette[start + n] = qRgb(colors[n].rgbRed, colors[n].rgbGreen, colors[n].rgbBlue);
    return n;
}
