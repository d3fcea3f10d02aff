/*
 * Changes the depth, size, smoothness and orientation of TImage pictures and resamples them into
 * 32-bit memory. Averaging cannot work on palette indices, so blurring and resizing first turn
 * indexed pictures into 24-bit colour, while turning and mirroring only widen 1 and 4-bit pixels
 * to bytes and keep the palette. Results of another size or layout are built in a second TImage
 * and swapped in at the end, so a failed allocation leaves the picture's content in place. The
 * preparing conversion is not undone, however: after FALSE a picture may have a new depth.
 */
#include "duzo_effect.h"
#include "duzo/Resample.h"

#include <algorithm>
#include <cstring>

using namespace lum::duzo;

namespace {

bool IsGrey(const TImage& image)
{
    return image.GetPixelFormat() == DUZO_PF_GREY8;
}

// The colour of pixel x of row `row` as B, G, R, fourth byte.
void PixelAt(const TImage& image, const BYTE* row, LONG x, BYTE out[4])
{
    // From 24 bits up the pixel holds its colour; below that it holds a palette index, packed with
    // the leftmost pixel in the highest bits. At 1 bit, x = 10 is in byte 1, shifted right by 7 -
    // 2 = 5.
    const int bits = image.GetBitCount();
    if (bits >= 24) {
        const BYTE* p = row + x * (bits / 8);
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = bits == 32 ? p[3] : 0;
        return;
    }
    int index = 0;
    if (bits == 8)
        index = row[x];
    else if (bits == 4)
        index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
    else
        index = (row[x / 8] >> (7 - (x & 7))) & 1;
    const RGBQUAD* palette = image.GetPalette();
    // An index past the end of the palette, or a missing palette, gives black instead of reading
    // outside it.
    const RGBQUAD c = palette && index < image.GetPaletteCount() ? palette[index] : RGBQUAD {};
    out[0] = c.rgbBlue;
    out[1] = c.rgbGreen;
    out[2] = c.rgbRed;
    out[3] = 0;
}

// Indexed pictures of 1 and 4 bits as 8-bit ones with the same palette, so that
// geometry works on whole bytes.
bool ExpandToBytes(TImage& image)
{
    const int bits = image.GetBitCount();
    if (bits != 1 && bits != 4)
        return true;
    TImage wide;
    if (!wide.Create(image.GetWidth(), image.GetHeight(), DUZO_PF_8BIT))
        return false;
    // The zeroed table makes the entries past the old palette black, so all 256 byte values have a
    // colour.
    RGBQUAD palette[256] {};
    image.GetPalette(palette, image.GetPaletteCount());
    wide.SetPalette(palette, 256);
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* in = image.GetLine(y);
        BYTE* out = wide.GetLine(y);
        for (LONG x = 0; x < image.GetWidth(); ++x)
            out[x] = bits == 4 ? ((x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4)) : (in[x / 8] >> (7 - (x & 7))) & 1;
    }
    image.SwapPixels(wide);
    return true;
}

Plane WholePlane(TImage& image)
{
    return Plane { image.GetBits(), image.GetWidthBytes(), image.GetWidth(), image.GetHeight(), image.GetBitCount() / 8 };
}

// Pictures the resampler and blur can work on directly: grey, 24 and 32 bits.
bool MakeSmoothable(TImage& image)
{
    const int bits = image.GetBitCount();
    // An 8-bit picture passes only when grey: the mean of two palette indices would be an
    // unrelated colour.
    if (bits == 24 || bits == 32 || IsGrey(image))
        return true;
    return TEffectImage::ConvertDepth(&image, 24) != FALSE;
}

} // namespace

BOOL TEffectImage::ConvertDepth(TImage* image, int bitCount)
{
    if (!image || !image->IsValid() || (bitCount != 8 && bitCount != 24 && bitCount != 32))
        return FALSE;
    // Equal depth is not enough at 8 bits: an indexed picture still has to be turned into grey
    // levels.
    if (image->GetBitCount() == bitCount && (bitCount != 8 || IsGrey(*image)))
        return TRUE;
    TImage out;
    if (!out.Create(image->GetWidth(), image->GetHeight(), bitCount == 8 ? DUZO_PF_GREY8 : bitCount))
        return FALSE;
    const int outBytes = bitCount / 8;
    for (LONG y = 0; y < image->GetHeight(); ++y) {
        const BYTE* in = image->GetLine(y);
        BYTE* o = out.GetLine(y);
        for (LONG x = 0; x < image->GetWidth(); ++x) {
            BYTE c[4];
            PixelAt(*image, in, x, c);
            if (outBytes == 1) {
                // The weights add up to 256, so white stays 255 and the shift replaces a division;
                // 128 rounds. Pure red gives (255 * 77 + 128) >> 8 = 77.
                o[x] = static_cast<BYTE>((c[2] * 77 + c[1] * 150 + c[0] * 29 + 128) >> 8);
            } else {
                // Going from 24 to 32 bits the fourth byte becomes 0, as PixelAt sets it; going
                // from 32 to 24 it is dropped.
                std::memcpy(o + x * outBytes, c, size_t(outBytes));
            }
        }
    }
    image->SwapPixels(out);
    return TRUE;
}

BOOL TEffectImage::Blur3x3(TImage* image)
{
    if (!image || !image->IsValid() || !MakeSmoothable(*image))
        return FALSE;
    const LONG w = image->GetWidth(), h = image->GetHeight();
    const int c = image->GetBitCount() / 8;
    const LONG stride = image->GetWidthBytes();
    // The sums read from this copy because the picture is overwritten in place: without it, pixels
    // already blurred would enter their neighbours' sums.
    std::vector<BYTE> copy(image->GetBits(), image->GetBits() + image->GetSize());
    BYTE* bits = image->GetBits();
    for (LONG y = 0; y < h; ++y) {
        // Beyond the edges the nearest row or column is repeated, so the weights add up to 16
        // there too and borders do not darken.
        const BYTE* rows[3] = { copy.data() + size_t(std::max<LONG>(y - 1, 0)) * stride, copy.data() + size_t(y) * stride,
                                copy.data() + size_t(std::min<LONG>(y + 1, h - 1)) * stride };
        BYTE* out = bits + size_t(y) * stride;
        for (LONG x = 0; x < w; ++x) {
            const LONG xs[3] = { std::max<LONG>(x - 1, 0), x, std::min<LONG>(x + 1, w - 1) };
            for (int k = 0; k < c; ++k) {
                int sum = 0;
                static const int weight[3] = { 1, 2, 1 };
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i)
                        sum += rows[j][xs[i] * c + k] * weight[i] * weight[j];
                // The nine weights add up to 16 and 8 rounds. A lone 255 on black becomes (255 * 4
                // + 8) >> 4 = 64, its side neighbours 32 and its corner neighbours 16.
                out[x * c + k] = static_cast<BYTE>((sum + 8) >> 4);
            }
        }
    }
    return TRUE;
}

// The destination sets the size and the depth; an indexed one becomes 24-bit first. The source is
// never changed: where its layout differs, a converted copy is read.
BOOL TEffectImage::Resize(TImage* destination, const TImage* source)
{
    if (!destination || !source || !destination->IsValid() || !source->IsValid())
        return FALSE;
    if (!MakeSmoothable(*destination))
        return FALSE;
    TImage converted;
    const TImage* src = source;
    const int bits = destination->GetBitCount();
    if (source->GetBitCount() != bits || (bits == 8 && !IsGrey(*source))) {
        converted = *source;
        if (!ConvertDepth(&converted, bits))
            return FALSE;
        src = &converted;
    }
    // Both planes start at GetBits and follow the stored row order, so the picture is not flipped.
    Plane from { const_cast<BYTE*>(src->GetBits()), src->GetWidthBytes(), src->GetWidth(), src->GetHeight(), bits / 8 };
    return Resample(from, WholePlane(*destination), Filter::Linear) ? TRUE : FALSE;
}

BOOL TEffectImage::ResizeToRgb32(const TImage& source, const RECT& from, BYTE* bits, LONG stride, LONG width,
                                 LONG height)
{
    const int bitCount = source.GetBitCount();
    if (!source.IsValid() || (bitCount != 24 && bitCount != 32) || !bits || width <= 0 || height <= 0
        || stride < width * 4)
        return FALSE;
    // Only the part of the area inside the picture is read, yet it still fills the whole output:
    // -10 to 90 becomes 0 to 90, stretched over the full width.
    const RECT area { std::max<LONG>(from.left, 0), std::max<LONG>(from.top, 0),
                      std::min<LONG>(from.right, source.GetWidth()), std::min<LONG>(from.bottom, source.GetHeight()) };
    if (area.right <= area.left || area.bottom <= area.top)
        return FALSE;
    // The stored rows run bottom-up: the area's top row is read first, walking
    // the rows backwards.
    const int c = bitCount / 8;
    const LONG rowBytes = source.GetWidthBytes();
    // With 100 rows and an area starting at row 10, this is stored row 89; the negative stride
    // below then leads down the picture, giving output with its top row first.
    const BYTE* top = source.GetBits() + size_t(source.GetHeight() - 1 - area.top) * rowBytes + size_t(area.left) * c;
    const Plane in { const_cast<BYTE*>(top), -rowBytes, area.right - area.left, area.bottom - area.top, c };
    const Plane out { bits, stride, width, height, 4 };
    if (!Resample(in, out, Filter::Linear))
        return FALSE;
    // Whatever a 32-bit source held in its fourth byte, the output is made opaque.
    if (c == 4)
        for (LONG y = 0; y < height; ++y) {
            BYTE* row = bits + size_t(y) * stride;
            for (LONG x = 0; x < width; ++x)
                row[size_t(x) * 4 + 3] = 255;
        }
    return TRUE;
}

BOOL TEffectImage::Resize(TImage* image, LONG width, LONG height)
{
    if (!image || !image->IsValid() || !MakeSmoothable(*image))
        return FALSE;
    // A side of zero or less, as scaling a very thin picture may give, becomes one pixel.
    width = std::max<LONG>(width, 1);
    height = std::max<LONG>(height, 1);
    TImage out;
    if (!out.CreateForOverwrite(width, height, image->GetPixelFormat()) || !Resize(&out, image))
        return FALSE;
    image->SwapPixels(out);
    return TRUE;
}

BOOL TEffectImage::Rotate(TImage* image, int orientation)
{
    if (!image || !image->IsValid() || orientation < 1 || orientation > 8)
        return FALSE;
    if (orientation == 1)
        return TRUE;
    if (!ExpandToBytes(*image))
        return FALSE;
    const LONG w = image->GetWidth(), h = image->GetHeight();
    // Codes 5 to 8 exchange rows and columns, so the output's sides are swapped.
    const bool swap = orientation >= 5;
    const LONG ow = swap ? h : w, oh = swap ? w : h;
    TImage out;
    if (!out.CreateForOverwrite(ow, oh, image->GetPixelFormat()))
        return FALSE;
    if (image->GetPaletteCount())
        out.SetPalette(image->GetPalette(), image->GetPaletteCount());
    const int c = image->GetBitCount() / 8;
    // Along an output row the source pixel moves by one pixel (a turn of half
    // a circle or a mirror) or by one row (a quarter turn): its first pixel
    // and that step give the row, a whole camera photo in a blink.
    const ptrdiff_t down = image->GetHeight() > 1 ? image->GetLine(1) - image->GetLine(0) : 0;
    for (LONG oy = 0; oy < oh; ++oy) {
        LONG sx = 0, sy = oy;
        ptrdiff_t step = c;
        // Take code 6 on a picture 3 wide and 2 high: output row 0 starts at column 0 of the
        // bottom row and steps up, reading bottom left, then top left, which is a clockwise
        // quarter turn. Since the step is a signed distance between lines, it holds for either
        // storage order.
        switch (orientation) {
        case 2: sx = w - 1; step = -c; break;
        case 3: sx = w - 1; sy = h - 1 - oy; step = -c; break;
        case 4: sy = h - 1 - oy; break;
        case 5: sx = oy; sy = 0; step = down; break;
        case 6: sx = oy; sy = h - 1; step = -down; break;
        case 7: sx = w - 1 - oy; sy = h - 1; step = -down; break;
        case 8: sx = w - 1 - oy; sy = 0; step = down; break;
        default: break;
        }
        const BYTE* from = image->GetLine(sy) + sx * c;
        BYTE* o = out.GetLine(oy);
        if (c == 3) {
            for (LONG ox = 0; ox < ow; ++ox, o += 3, from += step)
                o[0] = from[0], o[1] = from[1], o[2] = from[2];
        } else {
            for (LONG ox = 0; ox < ow; ++ox, o += c, from += step)
                std::memcpy(o, from, size_t(c));
        }
    }
    image->SwapPixels(out);
    return TRUE;
}

// Code 8 makes the last column, read downwards, the first output row.
BOOL TEffectImage::RotateLeft90(TImage* image)
{
    return Rotate(image, 8);
}

BOOL TEffectImage::RotateRight90(TImage* image)
{
    return Rotate(image, 6);
}

BOOL TEffectImage::RotateRight180(TImage* image)
{
    return Rotate(image, 3);
}

BOOL TEffectImage::ConvertIndexToAlpha(TImage* image, int key)
{
    if (!image || !image->IsValid() || image->GetBitCount() > 8)
        return FALSE;
    // A negative key asks for the picture's own "color_key"; without that attribute the call
    // fails.
    if (key < 0)
        key = image->FindInt32("color_key", -1);
    // Checked before expansion, which pads the palette to 256 entries: key 20 must fail for a
    // 16-colour picture.
    if (key < 0 || key >= image->GetPaletteCount())
        return FALSE;
    // Expanding a copy keeps the caller's picture at its own depth if a later step fails.
    TImage indexed = *image;
    if (!ExpandToBytes(indexed))
        return FALSE;
    TImage out;
    if (!out.Create(image->GetWidth(), image->GetHeight(), DUZO_PF_32BIT))
        return FALSE;
    const RGBQUAD* palette = indexed.GetPalette();
    for (LONG y = 0; y < out.GetHeight(); ++y) {
        const BYTE* in = indexed.GetLine(y);
        BYTE* o = out.GetLine(y);
        for (LONG x = 0; x < out.GetWidth(); ++x) {
            const RGBQUAD& c = palette[in[x]];
            o[x * 4 + 0] = c.rgbBlue;
            o[x * 4 + 1] = c.rgbGreen;
            o[x * 4 + 2] = c.rgbRed;
            o[x * 4 + 3] = in[x] == key ? 255 : 0;
        }
    }
    image->SwapPixels(out);
    // The attribute names a palette index, which has no meaning once the pixels are 32-bit.
    image->RemoveAttr("color_key");
    return TRUE;
}
