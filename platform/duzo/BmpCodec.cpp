// BMP of our own: the core (12-byte), OS/2 2.x (16..64), info (40) and V2..V5
// headers; 1, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields. Every read is
// checked against the end of the file.
#include "duzo/Codecs.h"

#include <algorithm>
#include <cstring>

namespace lum::duzo {

namespace {

DWORD Le32(const BYTE* p)
{
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

constexpr DWORD kAlphaBitFields = 6;

// What ParseHeader gathers from the different header layouts, so the decoder needn't know them
// all. Both offsets count from the start of the file.
struct Header {
    LONG width { 0 };
    LONG height { 0 }; // absolute
    bool topDown { false };
    int bits { 0 };
    DWORD compression { BI_RGB };
    DWORD colours { 0 };
    DWORD masks[4] { 0, 0, 0, 0 }; // red, green, blue, alpha
    bool core { false };
    size_t paletteAt { 0 };
    size_t dataAt { 0 };
};

// Bytes of a stored row, padded to a multiple of four: 5 pixels of 24 bits are 120 bits, (120 +
// 31) / 32 = 4 words, 16 bytes.
size_t RowStride(const Header& h)
{
    return ((size_t(h.width) * h.bits + 31) / 32) * 4;
}

// Fills h and returns true if the depth, the coding and the extent of the pixel data fit together.
// BmpDecode leans on these checks and doesn't repeat them, so a new depth or coding has to be
// admitted here with its own limit on size.
bool ParseHeader(Span b, Header& h)
{
    if (b.size < 26 || b.data[0] != 'B' || b.data[1] != 'M')
        return false;
    const DWORD offBits = Le32(b.data + 10);
    const DWORD size = Le32(b.data + 14);
    const BYTE* p = b.data + 14;
    if (size == 12) {
        h.core = true;
        h.width = Le16(p + 4);
        h.height = Le16(p + 6);
        if (Le16(p + 8) != 1)
            return false;
        h.bits = Le16(p + 10);
    } else if (size >= 16 && size <= 124) {
        if (b.size < 14 + size)
            return false;
        LONG height = static_cast<LONG>(Le32(p + 8));
        h.width = static_cast<LONG>(Le32(p + 4));
        // Has no positive counterpart in a LONG, so negating it below would overflow.
        if (height == INT32_MIN)
            return false;
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        if (Le16(p + 12) != 1)
            return false;
        h.bits = Le16(p + 14);
        h.compression = size >= 20 ? Le32(p + 16) : BI_RGB;
        h.colours = size >= 36 ? Le32(p + 32) : 0;
        // OS/2 2.x headers give 3 and 4 other meanings (Huffman, RLE24): not supported.
        if (size == 64 && (h.compression == 3 || h.compression == 4))
            return false;
        if (size >= 52)
            for (int i = 0; i < (size >= 56 ? 4 : 3); ++i)
                h.masks[i] = Le32(p + 40 + 4 * i);
        // A 40-byte header has no room for masks: they follow it and push the palette back, by 12
        // bytes for three or 16 for four.
        if (size == 40 && (h.compression == BI_BITFIELDS || h.compression == kAlphaBitFields)) {
            int count = h.compression == kAlphaBitFields ? 4 : 3;
            if (b.size < 14 + 40 + 4 * size_t(count))
                return false;
            for (int i = 0; i < count; ++i)
                h.masks[i] = Le32(p + 40 + 4 * i);
            h.paletteAt = 14 + 40 + 4 * size_t(count);
        }
    } else {
        return false;
    }
    if (!h.paletteAt)
        h.paletteAt = 14 + size;
    // Has to come before the RowStride division at the end, since a zero width would make the
    // divisor zero.
    if (!SizeAllowed(h.width, h.height))
        return false;
    switch (h.bits) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32: break;
    default: return false;
    }
    bool ok = h.compression == BI_RGB || (h.compression == BI_RLE8 && h.bits == 8) || (h.compression == BI_RLE4 && h.bits == 4)
        || ((h.compression == BI_BITFIELDS || h.compression == kAlphaBitFields) && (h.bits == 16 || h.bits == 32));
    if (!ok)
        return false;
    h.dataAt = offBits;
    if (h.dataAt < h.paletteAt || h.dataAt >= b.size)
        return false;
    // Stored rows must all be in the file; run lengths can skip, so they are
    // held to the most any coding unpacks to.
    const size_t coded = b.size - h.dataAt;
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4)
        return ClaimFits(h.width, h.height, h.bits, coded, kMostExpansion);
    // Dividing avoids a product that could overflow. With a stride of 16 and 3 rows, 47 bytes give
    // 2 and are refused, 48 give 3.
    return coded / RowStride(h) >= size_t(h.height);
}

// Reads a field by its mask, scaled to 0..255.
struct Field {
    int shift { 0 };
    int bits { 0 };
    // Mask 0x03E0 gives shift 5 and bits 5. A zero mask returns early, as the first loop would not
    // end, and Get then answers 0.
    explicit Field(DWORD mask)
    {
        if (!mask)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    BYTE Get(DWORD pixel) const
    {
        if (!bits)
            return 0;
        DWORD v = (pixel >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
        // Wide fields keep their top 8 bits, narrow ones are stretched so that their maximum
        // becomes 255: 16 of 31 gives 16 * 255 / 31 = 131.
        if (bits >= 8)
            return static_cast<BYTE>(v >> (bits - 8));
        return static_cast<BYTE>(v * 255 / ((1u << bits) - 1));
    }
};

// Unpacks pairs of bytes into one palette index per byte of out, which is why RLE4 also needs an
// 8-bit picture. A non-zero first byte repeats the second: 05 12 gives 1 2 1 2 1 in RLE4 and five
// times 0x12 in RLE8. A zero first byte introduces an escape.
bool DecodeRle(Span b, const Header& h, TImage& out)
{
    // Rows run bottom-up; the decoder's y counts stored rows.
    const BYTE* p = b.data + h.dataAt;
    const BYTE* end = b.data + b.size;
    LONG x = 0, y = 0;
    const bool four = h.compression == BI_RLE4;
    // Runs and deltas can leave the picture, so each pixel is tested here; one outside is dropped
    // but still moves x.
    auto put = [&](BYTE index) {
        if (x < h.width && y < h.height) {
            LONG row = h.topDown ? y : h.height - 1 - y;
            out.GetLine(row)[x] = index;
        }
        ++x;
    };
    while (p + 2 <= end) {
        BYTE count = p[0], value = p[1];
        p += 2;
        if (count) {
            for (int i = 0; i < count; ++i)
                put(four ? static_cast<BYTE>((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (p + 2 > end)
                return false;
            x += p[0];
            y += p[1];
            p += 2;
        } else { // absolute run of `value` pixels, padded to a word
            // 5 pixels of RLE4 take 3 bytes, padded to 4.
            size_t bytes = four ? (value + 1) / 2 : value;
            size_t padded = (bytes + 1) & ~size_t(1);
            if (size_t(end - p) < bytes)
                return false;
            for (int i = 0; i < value; ++i)
                put(four ? static_cast<BYTE>((i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4)) : p[i]);
            // The pad byte may be missing at the end of the file, and p must not pass end.
            p += std::min(padded, size_t(end - p));
        }
        // Past the last stored row there is nothing left to draw, so a missing end-of-bitmap mark
        // is forgiven here.
        if (y >= h.height)
            return true;
    }
    // Ran out of data before the end-of-bitmap mark: truncated.
    return false;
}

} // namespace

// Needs the header alone; on failure width and height stay as they were.
bool BmpSize(Span bytes, LONG& width, LONG& height)
{
    Header h;
    if (!ParseHeader(bytes, h))
        return false;
    width = h.width;
    height = h.height;
    return true;
}

bool BmpDecode(Span b, TImage& out)
{
    Header h;
    if (!ParseHeader(b, h))
        return false;
    const bool indexed = h.bits <= 8;
    bool alpha = false;
    if (h.bits == 32 && h.compression != BI_RGB)
        alpha = h.masks[3] != 0;
    // RLE4 is unpacked to 8 bits. A 32-bit bit-field file without an alpha mask becomes 24 bits,
    // as does a 16-bit one.
    int format = indexed ? (h.compression == BI_RLE4 ? DUZO_PF_8BIT : h.bits) : (h.bits == 32 && (alpha || h.compression == BI_RGB)) ? DUZO_PF_32BIT : DUZO_PF_24BIT;
    // Run-length data may skip pixels, which stay black; plain rows cover them all.
    const bool runLength = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    if (!(runLength ? out.Create(h.width, h.height, format) : out.CreateForOverwrite(h.width, h.height, format)))
        return false;

    if (indexed) {
        RGBQUAD palette[256] {};
        DWORD count = h.colours ? std::min<DWORD>(h.colours, 1u << h.bits) : 1u << h.bits;
        size_t entry = h.core ? 3 : 4;
        for (DWORD i = 0; i < count; ++i) {
            size_t at = h.paletteAt + i * entry;
            // Tests three bytes, since the fourth is not used; stopping at dataAt keeps pixel data
            // from being read as colours.
            if (at + 3 > h.dataAt || at + 3 > b.size)
                break; // a short palette leaves the rest black
            palette[i] = RGBQUAD { b.data[at], b.data[at + 1], b.data[at + 2], 0 };
        }
        out.SetPalette(palette, h.compression == BI_RLE4 ? 16 : int(1u << h.bits));
    }
    if (runLength) {
        if (!DecodeRle(b, h, out)) {
            out.Destroy();
            return false;
        }
        return true;
    }

    const size_t stride = RowStride(h); // every row is in the file (ParseHeader)
    DWORD masks[4] = { h.masks[0], h.masks[1], h.masks[2], h.masks[3] };
    if (h.compression == BI_RGB && h.bits == 16) {
        // Plain 16-bit pixels carry no masks and are 5-5-5.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const Field red(masks[0]), green(masks[1]), blue(masks[2]), alphaField(masks[3]);
    for (LONG sy = 0; sy < h.height; ++sy) {
        const BYTE* src = b.data + h.dataAt + size_t(sy) * stride;
        LONG y = h.topDown ? sy : h.height - 1 - sy;
        BYTE* dst = out.GetLine(y);
        // These rows already have the picture's layout and are copied whole. The fourth byte of a
        // 32-bit pixel is passed on as stored, unlike the alpha field below.
        if (indexed || h.bits == 24 || (h.bits == 32 && h.compression == BI_RGB)) {
            std::memcpy(dst, src, std::min<size_t>(stride, size_t(out.GetWidthBytes())));
            continue;
        }
        const int outBytes = out.GetBitCount() / 8;
        for (LONG x = 0; x < h.width; ++x) {
            DWORD pixel = h.bits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
            BYTE* d = dst + x * outBytes;
            d[0] = blue.Get(pixel);
            d[1] = green.Get(pixel);
            d[2] = red.Get(pixel);
            // The file's alpha field is opacity, the picture's fourth byte transparency: 255 in
            // the file becomes 0.
            if (outBytes == 4)
                d[3] = static_cast<BYTE>(255 - alphaField.Get(pixel));
        }
    }
    return true;
}

// Appends the file to out, leaving what is there in place. The picture's own header, palette and
// pixel bytes are copied as they lie in memory, so no row is converted.
bool BmpEncode(const TImage& picture, std::vector<BYTE>& out)
{
    const BITMAPINFO* info = picture.GetBITMAPINFO();
    if (!info)
        return false;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const size_t headerBytes = sizeof(BITMAPINFOHEADER) + header.biClrUsed * sizeof(RGBQUAD);
    BITMAPFILEHEADER file;
    file.bfOffBits = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + headerBytes);
    const size_t total = file.bfOffBits + size_t(picture.GetSize());
    if (total > 0xFFFFFFFFu)
        return false;
    file.bfSize = static_cast<DWORD>(total);
    size_t start = out.size();
    out.resize(start + total);
    BYTE* p = out.data() + start;
    std::memcpy(p, &file, sizeof file);
    std::memcpy(p + sizeof file, info, headerBytes);
    std::memcpy(p + file.bfOffBits, picture.GetBits(), picture.GetSize());
    return true;
}

} // namespace lum::duzo
