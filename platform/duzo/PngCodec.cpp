// PNG through libpng's simplified interface: every colour type, bit depth and
// transparency chunk arrives as 8-bit BGR or BGRA.
#include "duzo/Codecs.h"

#include <algorithm>
#include <cstring>

#include <png.h>

namespace lum::duzo {

namespace {

struct PngImage {
    png_image image {};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
};

DWORD BigEndian32(const BYTE* p)
{
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3];
}

// Samples per pixel of an IHDR colour type; 0 for none PNG knows.
int ChannelsOf(BYTE colourType)
{
    switch (colourType) {
    case 0: return 1; // grey
    case 2: return 3; // RGB
    case 3: return 1; // palette index
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    default: return 0;
    }
}

// The private ancillary chunk in which a picture carries its vector form: the
// bytes of an enhanced metafile, kept as the "enhanced_meta_file" item.
constexpr BYTE kVectorChunk[4] = { 'e', 'm', 'F', 'v' };

// The data of the first vector chunk before the picture data; none when
// absent or when the chunk list is damaged up to it.
Span FindVectorChunk(Span bytes)
{
    size_t at = 8; // the signature
    while (at + 12 <= bytes.size) {
        const DWORD length = BigEndian32(bytes.data + at);
        const BYTE* type = bytes.data + at + 4;
        if (length > bytes.size - at - 12)
            return {};
        if (std::memcmp(type, kVectorChunk, 4) == 0)
            return { bytes.data + at + 8, length };
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return {};
        at += 12 + size_t(length);
    }
    return {};
}

} // namespace

bool PngSize(Span bytes, LONG& width, LONG& height)
{
    // The IHDR chunk is always first: signature (8), length (4), "IHDR" (4),
    // width, height, bit depth, colour type.
    if (SniffType(bytes) != DUZO_IMAGE_PNG || bytes.size < 26 || std::memcmp(bytes.data + 12, "IHDR", 4) != 0)
        return false;
    DWORD w = BigEndian32(bytes.data + 16), h = BigEndian32(bytes.data + 20);
    // The rows are deflated: the file must be able to hold them.
    const int bitsPerPixel = bytes.data[24] * ChannelsOf(bytes.data[25]);
    if (!ClaimFits(w, h, bitsPerPixel, bytes.size, kDeflateExpansion))
        return false;
    width = static_cast<LONG>(w);
    height = static_cast<LONG>(h);
    return true;
}

int PngOrientation(Span bytes)
{
    if (SniffType(bytes) != DUZO_IMAGE_PNG)
        return 1;
    // The Exif chunk belongs before the picture data, but writers that add it
    // to a finished file put it after: any chunk up to the end counts.
    for (size_t at = 8; at + 12 <= bytes.size;) {
        const DWORD length = BigEndian32(bytes.data + at);
        const BYTE* type = bytes.data + at + 4;
        if (length > bytes.size - at - 12 || std::memcmp(type, "IEND", 4) == 0)
            break;
        if (std::memcmp(type, "eXIf", 4) == 0)
            return std::max(1, ExifBlockOrientation({ bytes.data + at + 8, length }));
        at += 12 + size_t(length);
    }
    return 1;
}

bool PngDecode(Span bytes, TImage& out)
{
    LONG w = 0, h = 0;
    if (!PngSize(bytes, w, h))
        return false;
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data, bytes.size))
        return false;
    if (!SizeAllowed(png.image.width, png.image.height))
        return false;
    bool alpha = (png.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    if (!out.CreateForOverwrite(static_cast<LONG>(png.image.width), static_cast<LONG>(png.image.height), alpha ? DUZO_PF_32BIT : DUZO_PF_24BIT))
        return false;
    // A negative stride asks libpng for bottom-up rows, our layout.
    if (!png_image_finish_read(&png.image, nullptr, out.GetBits(), -out.GetWidthBytes(), nullptr)) {
        out.Destroy();
        return false;
    }
    if (alpha) {
        BYTE* bits = out.GetBits();
        for (LONG y = 0; y < out.GetHeight(); ++y) {
            BYTE* row = bits + static_cast<size_t>(y) * out.GetWidthBytes();
            for (LONG x = 0; x < out.GetWidth(); ++x)
                row[x * 4 + 3] = static_cast<BYTE>(255 - row[x * 4 + 3]);
        }
    }
    const Span vector = FindVectorChunk(bytes);
    if (vector.size)
        out.AddItem("enhanced_meta_file", vector.data, vector.size);
    return true;
}

bool PngEncode(const TImage& picture, std::vector<BYTE>& out)
{
    TImage converted;
    const TImage* source = &picture;
    int bits = picture.GetBitCount();
    bool grey = picture.GetPixelFormat() == DUZO_PF_GREY8;
    if (!(bits == 24 || bits == 32 || grey)) {
        if (!CopyAtDepth(picture, 24, converted))
            return false;
        source = &converted;
        bits = 24;
    }
    if (bits == 32) {
        // Our fourth byte is a transparency; PNG stores opacity.
        if (source == &picture) {
            converted = picture;
            source = &converted;
        }
        BYTE* data = converted.GetBits();
        for (LONG y = 0; y < converted.GetHeight(); ++y) {
            BYTE* row = data + static_cast<size_t>(y) * converted.GetWidthBytes();
            for (LONG x = 0; x < converted.GetWidth(); ++x)
                row[x * 4 + 3] = static_cast<BYTE>(255 - row[x * 4 + 3]);
        }
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(source->GetWidth());
    png.image.height = static_cast<png_uint_32>(source->GetHeight());
    png.image.format = grey ? PNG_FORMAT_GRAY : bits == 32 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    const png_int_32 stride = -source->GetWidthBytes();
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, source->GetBits(), stride, nullptr) || size == 0)
        return false;
    size_t start = out.size();
    out.resize(start + size);
    if (!png_image_write_to_memory(&png.image, out.data() + start, &size, 0, source->GetBits(), stride, nullptr)) {
        out.resize(start);
        return false;
    }
    out.resize(start + size);
    return true;
}

} // namespace lum::duzo
