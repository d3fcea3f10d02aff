/*
 * Converts DIB pixels between the packed 1 to 32-bit layouts and 32-bit QRgb values, over memory
 * the bitmap owns or borrows. Create checks the format and sets stride, palette, masks and
 * compression; the pixel and row methods then pick their decoding from bpp and compression, so
 * those fields must stay consistent. ReadRgb32 clips its rectangle and hands rows to ReadRowRgb32,
 * which falls back to PixelAt for the remaining layouts. WriteRgb32 goes the other way through
 * NearestIndex and SetPixelAt, while FillSolid writes rows directly. PixelAt, SetPixelAt and
 * ReadRowRgb32 check no bounds, so callers must clip first.
 */
#include "gdi/Bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lum::gdi {
namespace {

// Extracts one channel of a bit-field pixel, scaled to 0..255.
int Channel(DWORD pixel, DWORD mask)
{
    // An absent channel reads as 0. Without this exit the shift would be 32, undefined for a
    // DWORD, and the division below would be by zero.
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    DWORD max = mask >> shift;
    DWORD v = (pixel & mask) >> shift;
    // Rounds to nearest: mask 0x03e0 gives shift 5 and max 31, so a stored 16 becomes (16 * 255 +
    // 15) / 31 = 132.
    return static_cast<int>((v * 255 + max / 2) / max);
}

// The inverse of Channel: scales 0..255 to the mask's range and moves it into place, so three
// results can be ORed into one pixel. With mask 0x03e0, 132 becomes (132 * 31 + 127) / 255 = 16,
// shifted to 0x200.
DWORD Pack(int value, DWORD mask)
{
    if (!mask)
        return 0;
    int shift = std::countr_zero(mask);
    DWORD max = mask >> shift;
    return ((static_cast<DWORD>(value) * max + 127) / 255) << shift;
}

// The bytes of one period of a fill's row pattern in vector stores: three
// 16-byte registers hold a whole number of 24 and of 32-bit pixels.
constexpr size_t kFillPeriod = 48;

// Writes `bytes` of the row pattern `line` (a row of the fill from its start,
// at least bytes + kFillPeriod long) to `to`. The aligned middle is stored
// from three registers without reading anything: a copy of the pattern row
// (memcpy) reads as much as it writes and took a third longer than a fill.
void FillRow(uint8_t* to, const uint8_t* line, size_t bytes)
{
#if defined(__SSE2__)
    // Bytes up to the next 16-byte boundary, which the aligned stores below require. An address
    // ending in 5 needs 11, an aligned one 0; a short row stops at its own end.
    size_t at = std::min(bytes, size_t((16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15));
    std::memcpy(to, line, at);
    if (at + kFillPeriod <= bytes) {
        // Loading from the same offset keeps the colour bytes in step with the destination. For
        // 24-bit pixels and at = 11, the first byte stored is the third byte of the fourth pixel.
        const uint8_t* phase = line + at % kFillPeriod;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(phase + 32));
        for (; at + kFillPeriod <= bytes; at += kFillPeriod) {
            _mm_store_si128(reinterpret_cast<__m128i*>(to + at), a);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + at + 16), b);
            _mm_store_si128(reinterpret_cast<__m128i*>(to + at + 32), c);
        }
    }
    // Fewer than 48 bytes remain here, whether or not the loop ran.
    std::memcpy(to + at, line + at, bytes - at);
#else
    std::memcpy(to, line, bytes);
#endif
}

} // namespace

// Depths above 8 get an empty palette. At 8 bits the index is the grey level itself.
std::vector<QRgb> DefaultPalette(int bpp)
{
    std::vector<QRgb> palette;
    if (bpp == 1)
        return { qRgb(0, 0, 0), qRgb(255, 255, 255) };
    if (bpp == 4) {
        // Index bits 0, 1 and 2 switch on red, green and blue, and bit 3 selects full intensity:
        // 12 is bright blue. Entries 7 and 8 break the pattern as light and dark grey.
        static const QRgb vga[16] = { qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
                                      qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
                                      qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
                                      qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255) };
        return std::vector<QRgb>(vga, vga + 16);
    }
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i)
            palette.push_back(qRgb(i, i, i));
    }
    return palette;
}

std::vector<QRgb> DibPalette(const BITMAPINFO* info)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount > 8)
        return {};
    // A zero biClrUsed means a full table. The cap at 2^biBitCount stops an oversized count from
    // reading beyond the largest table the depth can have.
    size_t entries = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << h.biBitCount) : size_t(1) << h.biBitCount;
    // The table is found through biSize rather than a fixed struct size, so longer header versions
    // work too.
    const auto* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    std::vector<QRgb> palette;
    for (size_t i = 0; i < entries; ++i)
        palette.push_back(qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue));
    // Pads to full length so that an index beyond the given colours is black: an 8-bit header with
    // 20 colours gets 236 black entries.
    palette.resize(size_t(1) << h.biBitCount, qRgb(0, 0, 0));
    return palette;
}

std::shared_ptr<BitmapObject> BitmapObject::Create(int width, int height, int bpp, bool topDown,
                                                   std::vector<QRgb> palette, const DWORD* masks, uint8_t* external)
{
    // The 32768 limit keeps width * bpp in Stride at or below 1048576, far from int overflow.
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000)
        return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    auto b = std::make_shared<BitmapObject>();
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->topDown = topDown;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes of data in a 16-byte stride.
    b->stride = Stride(width, bpp);
    // Borrowed memory keeps its contents and leaves `owned` empty, so destroying the bitmap does
    // not free it.
    if (external) {
        b->bits = external;
    } else {
        size_t size = static_cast<size_t>(b->stride) * height;
        // Non-throwing new lets a failed allocation come back as a null bitmap instead of an
        // exception.
        b->owned.reset(new (std::nothrow) uint8_t[size]);
        if (!b->owned)
            return nullptr;
        std::memset(b->owned.get(), 0, size);
        b->bits = b->owned.get();
    }
    if (bpp <= 8) {
        b->palette = palette.empty() ? DefaultPalette(bpp) : std::move(palette);
        // A full-length palette makes each index that can be stored in the bits valid, which
        // PixelAt and ReadRowRgb32 rely on.
        b->palette.resize(size_t(1) << bpp, qRgb(0, 0, 0));
    }
    // Masks that are all zero count as not given and fall through to the defaults. Default 16-bit
    // pixels are 5-5-5 and keep compression BI_RGB, yet are still decoded through `masks`.
    if (masks && (bpp == 16 || bpp == 32) && (masks[0] | masks[1] | masks[2])) {
        std::memcpy(b->masks, masks, sizeof b->masks);
        b->compression = BI_BITFIELDS;
    } else if (bpp == 16) {
        b->masks[0] = 0x7c00, b->masks[1] = 0x03e0, b->masks[2] = 0x001f;
    } else if (bpp == 32) {
        b->masks[0] = 0xff0000, b->masks[1] = 0xff00, b->masks[2] = 0xff;
    }
    // The image wraps `bits` without copying, so the memory must already match Format_RGB32.
    // Bottom-up rows would appear upside down. Explicit masks equal to the default ones still
    // qualify.
    if (bpp == 32 && topDown && b->masks[0] == 0xff0000 && b->masks[1] == 0xff00 && b->masks[2] == 0xff)
        b->direct = QImage(b->bits, width, height, b->stride, QImage::Format_RGB32);
    return b;
}

QRgb BitmapObject::PixelAt(int x, int y) const
{
    const uint8_t* row = Row(y);
    switch (bpp) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        return palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
        return palette[(x & 1) ? (row[x >> 1] & 0x0f) : (row[x >> 1] >> 4)];
    case 8:
        return palette[row[x]];
    case 16: {
        DWORD p = row[2 * x] | (row[2 * x + 1] << 8);
        return qRgb(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
    }
    case 24:
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
        DWORD p;
        std::memcpy(&p, row + 4 * x, 4);
        // The fourth byte is replaced by opaque alpha here, whereas ReadRowRgb32 returns it as
        // stored.
        if (compression == BI_RGB)
            return p | 0xff000000u;
        return qRgb(Channel(p, masks[0]), Channel(p, masks[1]), Channel(p, masks[2]));
    }
    }
}

// Smallest squared RGB distance over the palette, ignoring alpha. The strict comparison keeps the
// lowest index on a tie, an exact match ends the search, and an empty palette yields 0.
int BitmapObject::NearestIndex(QRgb color) const
{
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long dr = qRed(palette[i]) - qRed(color), dg = qGreen(palette[i]) - qGreen(color),
             db = qBlue(palette[i]) - qBlue(color);
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}

void BitmapObject::SetPixelAt(int x, int y, QRgb color)
{
    uint8_t* row = Row(y);
    switch (bpp) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (NearestIndex(color))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
        break;
    }
    case 4: {
        int index = NearestIndex(color);
        uint8_t& byte = row[x >> 1];
        // Two pixels share a byte, the even x in the high half, so the neighbour's half is kept.
        byte = (x & 1) ? uint8_t((byte & 0xf0) | index) : uint8_t((byte & 0x0f) | (index << 4));
        break;
    }
    case 8:
        row[x] = uint8_t(NearestIndex(color));
        break;
    case 16: {
        DWORD p = Pack(qRed(color), masks[0]) | Pack(qGreen(color), masks[1]) | Pack(qBlue(color), masks[2]);
        row[2 * x] = uint8_t(p), row[2 * x + 1] = uint8_t(p >> 8);
        break;
    }
    case 24:
        row[3 * x] = uint8_t(qBlue(color)), row[3 * x + 1] = uint8_t(qGreen(color)), row[3 * x + 2] = uint8_t(qRed(color));
        break;
    default: {
        // Plain 32-bit pixels get a zero fourth byte here, while WriteRgb32 copies that byte from
        // its image.
        DWORD p = compression == BI_RGB
            ? (color & 0x00ffffffu)
            : Pack(qRed(color), masks[0]) | Pack(qGreen(color), masks[1]) | Pack(qBlue(color), masks[2]);
        std::memcpy(row + 4 * x, &p, 4);
        break;
    }
    }
}

void BitmapObject::ReadRowRgb32(int y, int left, int count, QRgb* out) const
{
    const uint8_t* row = Row(y);
    if (bpp == 32 && compression == BI_RGB) {
        std::memcpy(out, row + 4 * static_cast<size_t>(left), 4 * static_cast<size_t>(count));
    } else if (bpp == 24) {
        // Whole rows without a per-pixel switch: photos and back buffers pass
        // through here. Four pixels are three little-endian words.
        const uint8_t* in = row + 3 * static_cast<size_t>(left);
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (; x + 4 <= count; x += 4, in += 12) {
                // In memory the 12 bytes are B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3. Pixel 1 thus
                // takes blue from the top of `a` and green and red from the bottom of `b`. No byte
                // past the four pixels is read.
                uint32_t a, b, c;
                std::memcpy(&a, in, 4);
                std::memcpy(&b, in + 4, 4);
                std::memcpy(&c, in + 8, 4);
                out[x] = 0xff000000u | (a & 0xffffffu);
                out[x + 1] = 0xff000000u | a >> 24 | (b & 0xffffu) << 8;
                out[x + 2] = 0xff000000u | b >> 16 | (c & 0xffu) << 16;
                out[x + 3] = 0xff000000u | c >> 8;
            }
        }
        // Takes the last one to three pixels, or the whole row on a big-endian machine.
        for (; x < count; ++x, in += 3)
            out[x] = 0xff000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    } else if (bpp == 8) {
        const uint8_t* in = row + left;
        for (int x = 0; x < count; ++x)
            out[x] = palette[in[x]];
    } else {
        for (int x = 0; x < count; ++x)
            out[x] = PixelAt(left + x, y);
    }
}

QImage BitmapObject::ReadRgb32(const QRect& rect) const
{
    // The image's origin is the corner of the clipped rectangle, not of `rect`; a rectangle wholly
    // outside gives a null image.
    QRect r = rect & Rect();
    QImage image(r.size(), QImage::Format_RGB32);
    for (int y = 0; y < r.height(); ++y)
        ReadRowRgb32(r.top() + y, r.left(), r.width(), reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

void BitmapObject::WriteRgb32(const QRect& rect, const QImage& image)
{
    // Image pixel (0, 0) lands on the clipped corner, matching what ReadRgb32 returns for the same
    // rectangle.
    QRect r = rect & Rect();
    // One palette look-up per run of equal colours keeps mono and 8-bit targets cheap.
    QRgb lastColor = 0;
    int lastIndex = -1;
    const int width = std::min(r.width(), image.width());
    for (int y = 0; y < r.height() && y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (bpp == 32 && compression == BI_RGB) {
            std::memcpy(Row(r.top() + y) + 4 * r.left(), in, 4 * static_cast<size_t>(width));
            continue;
        }
        if (bpp == 24) {
            uint8_t* out = Row(r.top() + y) + 3 * static_cast<size_t>(r.left());
            for (int x = 0; x < width; ++x, out += 3) {
                out[0] = uint8_t(in[x]);
                out[1] = uint8_t(in[x] >> 8);
                out[2] = uint8_t(in[x] >> 16);
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // Setting the alpha byte keeps pixels that differ only there within one run of equal
            // colours.
            QRgb c = in[x] | 0xff000000u;
            if (bpp <= 8) {
                if (lastIndex < 0 || c != lastColor) {
                    lastColor = c;
                    lastIndex = NearestIndex(c);
                }
                int px = r.left() + x;
                uint8_t* row = Row(r.top() + y);
                if (bpp == 8) {
                    row[px] = uint8_t(lastIndex);
                } else if (bpp == 4) {
                    uint8_t& byte = row[px >> 1];
                    byte = (px & 1) ? uint8_t((byte & 0xf0) | lastIndex) : uint8_t((byte & 0x0f) | (lastIndex << 4));
                } else {
                    uint8_t bit = uint8_t(0x80 >> (px & 7));
                    row[px >> 3] = lastIndex ? uint8_t(row[px >> 3] | bit) : uint8_t(row[px >> 3] & ~bit);
                }
            } else {
                // Reached by 16-bit and masked 32-bit bitmaps, which need packing but no palette
                // search.
                SetPixelAt(r.left() + x, r.top() + y, c);
            }
        }
    }
}

bool BitmapObject::FillSolid(const QRegion& area, QRgb color)
{
    const bool rgb32 = bpp == 32 && compression == BI_RGB;
    if (bpp != 24 && !rgb32)
        return false;
    const uint32_t pixel = color | 0xff000000u;
    // One row of the colour in the bitmap's layout, copied into every row.
    std::vector<uint8_t> line;
    for (const QRect& part : area) {
        const QRect r = part & Rect();
        if (r.isEmpty())
            continue;
        const size_t bytes = static_cast<size_t>(r.width()) * (bpp / 8);
        // The line is kept between rectangles and only grows. Both `bytes` and the 48 spare bytes
        // are whole pixels, so filling resumes at a pixel boundary and its last write ends exactly
        // at the end.
        if (line.size() < bytes + kFillPeriod) {
            const size_t had = line.size();
            line.resize(bytes + kFillPeriod);
            for (size_t i = had; i < line.size(); i += bpp / 8) {
                line[i] = uint8_t(qBlue(pixel));
                line[i + 1] = uint8_t(qGreen(pixel));
                line[i + 2] = uint8_t(qRed(pixel));
                if (rgb32)
                    line[i + 3] = uint8_t(qAlpha(pixel));
            }
        }
        for (int y = r.top(); y <= r.bottom(); ++y)
            FillRow(Row(y) + static_cast<size_t>(r.left()) * (bpp / 8), line.data(), bytes);
    }
    return true;
}

} // namespace lum::gdi
