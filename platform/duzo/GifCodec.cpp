// GIF through giflib: the first picture of the file on the logical screen; the
// transparent index, when there is one, becomes the "color_key" attribute.
#include "duzo/Codecs.h"

#include <algorithm>
#include <cstring>

#include <gif_lib.h>

namespace lum::duzo {

namespace {

// Input cursor that giflib reaches through UserData. It borrows the bytes, and `at` never passes
// their end because ReadBytes clamps each step.
struct Reader {
    Span bytes;
    size_t at { 0 };
};

// Copies what is asked for or what is left, whichever is smaller. With 10 bytes left and 255
// asked, it returns 10, then 0 on the next call, and giflib takes a short count as a read error.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    if (count <= 0)
        return 0;
    size_t n = std::min(size_t(count), r->bytes.size - r->at);
    std::memcpy(buffer, r->bytes.data + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

// Closes the decoder on each return path. Callers declare it after the Reader, so it is destroyed
// first, while UserData still points at a live object.
struct GifHandle {
    GifFileType* gif { nullptr };
    ~GifHandle()
    {
        if (gif) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

// DGifOpen already reads the screen descriptor, so the size can be checked before any pixel memory
// is taken. When that check fails the handle stays filled, and its destructor closes it.
bool OpenGif(Span bytes, Reader& reader, GifHandle& handle)
{
    if (SniffType(bytes) != DUZO_IMAGE_GIF)
        return false;
    reader.bytes = bytes;
    int error = 0;
    handle.gif = DGifOpen(&reader, ReadBytes, &error);
    // The screen is made whole, one byte a pixel, from what the file holds.
    return handle.gif && ClaimFits(handle.gif->SWidth, handle.gif->SHeight, 8, bytes.size, kMostExpansion);
}

} // namespace

// Gives the size of the logical screen, not of the first picture, which matches what GifDecode
// creates. The outputs are written only on success.
bool GifSize(Span bytes, LONG& width, LONG& height)
{
    Reader reader;
    GifHandle handle;
    if (!OpenGif(bytes, reader, handle))
        return false;
    width = handle.gif->SWidth;
    height = handle.gif->SHeight;
    return true;
}

// Walks the records up to the first image descriptor, then paints that picture onto a screen-sized
// 8-bit image. `out` is left alone until Create.
bool GifDecode(Span bytes, TImage& out)
{
    Reader reader;
    GifHandle handle;
    if (!OpenGif(bytes, reader, handle))
        return false;
    GifFileType* gif = handle.gif;
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == TERMINATE_RECORD_TYPE)
            return false; // no picture at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            // giflib puts the sub-block's length in its first byte, so the data starts at block +
            // 1. A later control block before the picture replaces the index found earlier.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb {};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks must be read up to the null one, or the next record type
            // would be taken from the middle of this extension.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return false;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        break;
    }
    const GifImageDesc& desc = gif->Image;
    // The picture's own colour map takes precedence over the screen's.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0 || map->ColorCount > 256)
        return false;
    const LONG width = gif->SWidth, height = gif->SHeight;
    // The picture's rectangle is claimed separately from the screen's and may be larger, and it
    // sets the line buffer and the number of rows to decode.
    if (desc.Width <= 0 || desc.Height <= 0 || !ClaimFits(desc.Width, desc.Height, 8, bytes.size, kMostExpansion))
        return false;
    if (!out.Create(width, height, DUZO_PF_8BIT))
        return false;
    // Indices beyond the map's count become black instead of keeping the grey ramp that Create
    // sets up.
    RGBQUAD palette[256] {};
    for (int i = 0; i < map->ColorCount; ++i)
        palette[i] = RGBQUAD { map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0 };
    out.SetPalette(palette, 256);
    // Outside the first picture the screen shows the transparent index when there
    // is one, else the background colour.
    BYTE fill = static_cast<BYTE>(transparent >= 0 ? transparent : gif->SBackGroundColor);
    for (LONG y = 0; y < height; ++y)
        std::memset(out.GetLine(y), fill, size_t(width));

    std::vector<GifPixelType> line(size_t(desc.Width));
    // Clips one decoded row to the screen. With Left 300 on a screen 310 wide, only x 0 to 9 are
    // stored, at columns 300 to 309.
    auto store = [&](int row) {
        LONG y = desc.Top + row;
        if (y < 0 || y >= height)
            return;
        BYTE* dst = out.GetLine(y);
        for (int x = 0; x < desc.Width; ++x) {
            LONG sx = desc.Left + x;
            if (sx >= 0 && sx < width)
                dst[sx] = line[x];
        }
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes. For a height of 10 they are 0, 8, then 4, then 2,
        // 6, then 1, 3, 5, 7, 9.
        static const int start[] = { 0, 4, 2, 1 }, step[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int row = start[pass]; row < desc.Height; row += step[pass]) {
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                    // A file that ends early gives no picture instead of a partly painted one.
                    out.Destroy();
                    return false;
                }
                store(row);
            }
    } else {
        for (int row = 0; row < desc.Height; ++row) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
                out.Destroy();
                return false;
            }
            store(row);
        }
    }
    if (transparent >= 0 && transparent < 256)
        out.AddInt32("color_key", transparent);
    return true;
}

namespace {

struct Writer {
    std::vector<BYTE>* out;
};

int WriteBytes(GifFileType* gif, const GifByteType* buffer, int count)
{
    auto* w = static_cast<Writer*>(gif->UserData);
    w->out->insert(w->out->end(), buffer, buffer + count);
    return count;
}

} // namespace

// Appends a one-picture GIF to `out`. An 8-bit picture keeps its exact indices and palette; other
// depths are reduced to 256 colours.
bool GifEncode(const TImage& picture, std::vector<BYTE>& out)
{
    if (!picture.IsValid())
        return false;
    const LONG width = picture.GetWidth(), height = picture.GetHeight();
    // GIF stores each side in 16 bits.
    if (width > 65535 || height > 65535)
        return false;
    std::vector<GifPixelType> indices(size_t(width) * height);
    std::vector<GifColorType> colours(256);
    int colourCount = 256;
    if (picture.GetBitCount() == 8) {
        const RGBQUAD* pal = picture.GetPalette();
        for (int i = 0; i < 256; ++i)
            colours[i] = GifColorType { pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue };
        for (LONG y = 0; y < height; ++y)
            std::memcpy(indices.data() + size_t(y) * width, picture.GetLine(y), size_t(width));
    } else {
        TImage rgb;
        if (!CopyAtDepth(picture, 24, rgb))
            return false;
        std::vector<GifByteType> r(indices.size()), g(indices.size()), b(indices.size());
        for (LONG y = 0; y < height; ++y) {
            const BYTE* row = rgb.GetLine(y);
            for (LONG x = 0; x < width; ++x) {
                size_t i = size_t(y) * width + x;
                // Rows are stored blue, green, red, while the quantizer wants one plane per
                // colour.
                b[i] = row[x * 3];
                g[i] = row[x * 3 + 1];
                r[i] = row[x * 3 + 2];
            }
        }
        if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colourCount, r.data(), g.data(), b.data(), indices.data(), colours.data()) == GIF_ERROR)
            return false;
        // The quantizer may lower the count, and GifMakeMapObject accepts only powers of two.
        colourCount = 256;
    }
    ColorMapObject* map = GifMakeMapObject(colourCount, colours.data());
    if (!map)
        return false;
    Writer writer { &out };
    // Bytes already in `out` belong to the caller; a failure cuts back to this point.
    size_t start = out.size();
    int error = 0;
    GifFileType* gif = EGifOpen(&writer, WriteBytes, &error);
    bool ok = gif != nullptr;
    if (ok) {
        // The control extension needs GIF89a, and the version is written together with the screen
        // descriptor, so it must be set before that.
        EGifSetGifVersion(gif, true);
        LONG key = picture.FindInt32("color_key", -1);
        ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) != GIF_ERROR;
        // After quantizing, the old index no longer names the same colour, so the key is written
        // for 8-bit pictures only.
        if (ok && picture.GetBitCount() == 8 && key >= 0 && key < 256) {
            GraphicsControlBlock gcb {};
            gcb.TransparentColor = key;
            GifByteType ext[4];
            size_t n = EGifGCBToExtension(&gcb, ext);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) != GIF_ERROR;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_ERROR;
        for (LONG y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * width, width) != GIF_ERROR;
        // Closing writes the trailer and frees the encoder, so it runs after a failure too, and
        // its own result counts.
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            ok = false;
    }
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    GifFreeMapObject(map);
    if (!ok)
        out.resize(start);
    return ok;
}

} // namespace lum::duzo
