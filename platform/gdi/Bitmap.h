// Private to the platform layer: bitmaps and DIB sections.
//
// A bitmap's pixels are one block of memory in the DIB layout (rows padded to 4
// bytes, bottom-up unless topDown), the program's own for a DIB section. A
// top-down 32-bit bitmap is painted in place through a QImage over that memory;
// every other layout is painted through a 32-bit copy of the rectangle an
// operation touches, converted back at once (ReadRgb32 / WriteRgb32), so the
// program sees every drawing in its bits as soon as the call returns.
#pragma once

#include "gdi/GdiObject.h"
#include "gdi_types.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <memory>
#include <vector>

namespace lum::gdi {

class BitmapObject : public GdiObject {
public:
    DWORD Type() const override { return OBJ_BITMAP; }

    // Allocates zeroed pixels (or adopts `external`, which must outlive the bitmap).
    // bpp is 1, 4, 8, 16, 24 or 32; masks apply to 16 and 32 bits (BI_BITFIELDS).
    static std::shared_ptr<BitmapObject> Create(int width, int height, int bpp, bool topDown,
                                                std::vector<QRgb> palette = {}, const DWORD* masks = nullptr,
                                                uint8_t* external = nullptr);

    static int Stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }
    bool IsDirect() const { return !direct.isNull(); }
    QRect Rect() const { return QRect(0, 0, width, height); }
    uint8_t* Row(int y) { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
    const uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }

    QRgb PixelAt(int x, int y) const; // opaque qRgb
    void SetPixelAt(int x, int y, QRgb color);
    // The rectangle (within Rect()) as a Format_RGB32 image, and back.
    QImage ReadRgb32(const QRect& rect) const;
    void WriteRgb32(const QRect& rect, const QImage& image);
    // `count` pixels of row y from `left` (within Rect()) as ReadRgb32 gives them.
    void ReadRowRgb32(int y, int left, int count, QRgb* out) const;
    // Writes `color` as opaque pixels over every rectangle of `area` (clipped
    // to Rect()) straight into the rows, without a 32-bit copy: 24 bits and
    // 32-bit BI_RGB only; false, with nothing written, for other layouts.
    bool FillSolid(const QRegion& area, QRgb color);
    int NearestIndex(QRgb color) const;

    int width { 0 };
    int height { 0 };
    int bpp { 32 };
    bool topDown { true };
    bool isDibSection { false };
    int stride { 0 };
    uint8_t* bits { nullptr };
    std::vector<QRgb> palette; // 1, 4 and 8 bits
    DWORD masks[3] { 0, 0, 0 }; // red, green, blue for 16 and 32 bits
    DWORD compression { BI_RGB };
    SIZE dimension;             // SetBitmapDimensionEx, 0.1 mm
    // Over `bits` when painted in place. Never copied: a copy shares the
    // QImage's data, and painting the original would then detach it from `bits`.
    QImage direct;
    std::unique_ptr<uint8_t[]> owned;
};

// The colour table of a DIB header (DIB_RGB_COLORS), or the default one for the depth.
std::vector<QRgb> DibPalette(const BITMAPINFO* info);
std::vector<QRgb> DefaultPalette(int bpp);

} // namespace lum::gdi
