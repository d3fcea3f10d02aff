// Pens, brushes and bitmaps.
#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <cstring>

using namespace lum::gdi;

namespace {

HPEN NewPen(std::shared_ptr<PenObject> pen)
{
    return static_cast<HPEN>(NewGdiHandle(std::move(pen)));
}

HBRUSH NewBrush(std::shared_ptr<BrushObject> brush)
{
    return static_cast<HBRUSH>(NewGdiHandle(std::move(brush)));
}

HBITMAP NewBitmap(std::shared_ptr<BitmapObject> bitmap)
{
    // Lets callers pass on the result of BitmapObject::Create unchecked, since a null one becomes
    // an error here.
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(NewGdiHandle(std::move(bitmap)));
}

// Bytes a DIB's pixel rows take, or 0 when the header is unusable.
size_t DibImageSize(const BITMAPINFOHEADER& h)
{
    // INT32_MIN is refused before std::abs sees it, as its positive value does not fit an int. A
    // negative height is otherwise fine and means top-down rows. The limit of 0x8000 a side also
    // bounds the product below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biWidth > 0x8000 || std::abs(h.biHeight) > 0x8000)
        return 0;
    return size_t(BitmapObject::Stride(h.biWidth, h.biBitCount)) * size_t(std::abs(h.biHeight));
}

bool SupportedDib(const BITMAPINFOHEADER& h)
{
    // Longer headers pass, because they begin with the same fields.
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 24:
        return h.biCompression == BI_RGB;
    case 16: case 32:
        return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    default:
        return false;
    }
}

// The masks are found biSize bytes from the start of the header. The result points into the
// caller's memory, so it is good only as long as that is.
const DWORD* DibMasks(const BITMAPINFO* info)
{
    if (info->bmiHeader.biCompression != BI_BITFIELDS)
        return nullptr;
    return reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize);
}

} // namespace

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->style = DWORD(style);
    // A negative width becomes 0.
    p->width = std::max(0, width);
    // Styled pens are one pixel wide whatever width was asked.
    if (style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME && p->width > 1)
        p->width = 1;
    // Keeps the three colour bytes and drops the top one, which can hold flags in a COLORREF.
    p->color = color & 0x00ffffffu;
    return NewPen(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    // Only the x of the width counts; y is ignored.
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    // User-defined dashes need an array of 1 to 16 lengths. For other styles both the array and
    // its count are ignored.
    if (!brush || ((style & PS_STYLE_MASK) == PS_USERSTYLE && (!styles || !styleCount || styleCount > 16))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // A pen that is not geometric is cosmetic, and those are accepted only with width 1.
    if (!geometric && width != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_shared<PenObject>();
    p->style = style;
    // The cap keeps a large DWORD from turning negative as an int.
    p->width = int(std::min<DWORD>(width, 0x7fff));
    p->color = brush->lbColor & 0x00ffffffu;
    p->extended = true;
    p->brush = *brush;
    // Copied, so the caller may free its array once the pen is made.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE)
        p->userStyle.assign(styles, styles + styleCount);
    return NewPen(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<BrushObject>();
    b->log.lbColor = color & 0x00ffffffu;
    return NewBrush(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // The hatch constants are consecutive, so a range test is enough.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->log = LOGBRUSH { BS_HATCHED, color & 0x00ffffffu, ULONG_PTR(hatch) };
    return NewBrush(std::move(b));
}

// Takes the pixels now, so later drawing into the bitmap or deleting it does not change the brush.
// At most the top left 8 x 8 pixels are used: a 20 x 5 bitmap gives an 8 x 5 pattern.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    auto source = LookupGdiAs<BitmapObject>(bitmap);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto b = std::make_shared<BrushObject>();
    b->log = LOGBRUSH { BS_PATTERN, 0, ULONG_PTR(bitmap) };
    QRect area(0, 0, std::min(source->width, 8), std::min(source->height, 8));
    if (source->width <= 8 && source->height <= 8)
        area = source->Rect();
    b->pattern = source->ReadRgb32(area);
    // A monochrome source also keeps its raw bits, row by row, so pixel (x, y) is at y *
    // area.width() + x. The leftmost pixel is a byte's highest bit: x = 2 shifts by 5.
    if (source->bpp == 1) {
        b->monoPattern = true;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                b->monoBits.push_back((source->Row(y)[x >> 3] >> (7 - (x & 7))) & 1);
    }
    return NewBrush(std::move(b));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    // SupportedDib goes before the size, so DibImageSize sees only known bit depths.
    if (!info || !SupportedDib(info->bmiHeader) || !DibImageSize(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The pixels follow the header and its colour table or masks. At 4 bits per pixel with
    // biClrUsed 0 the table has 16 entries, so after a 40-byte header the pixels start at 40 + 64
    // = 104. Three bit-field masks take as much room as three entries, giving 52.
    size_t colors = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : (h.biCompression == BI_BITFIELDS ? 3 : 0);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(info) + h.biSize + colors * sizeof(RGBQUAD);
    auto bm = BitmapObject::Create(h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biHeight < 0, DibPalette(info), DibMasks(info));
    if (!bm)
        return nullptr;
    // One copy is enough because the bitmap is created with the DIB's own width, depth and row
    // order, so the rows match.
    std::memcpy(bm->bits, bits, DibImageSize(h));
    auto b = std::make_shared<BrushObject>();
    b->log = LOGBRUSH { BS_DIBPATTERNPT, usage, ULONG_PTR(packedDib) };
    // The pattern comes from the temporary bitmap, so drawing does not need the caller's memory
    // afterwards.
    b->pattern = bm->ReadRgb32(bm->Rect());
    return NewBrush(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    // lbHatch changes meaning with the style: a hatch number, a bitmap handle or a pointer to a
    // packed DIB. In the last case lbColor carries the colour usage instead of a colour.
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    case BS_DIBPATTERNPT:
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), brush->lbColor);
    case BS_NULL: {
        auto b = std::make_shared<BrushObject>();
        b->log = LOGBRUSH { BS_NULL, 0, 0 };
        return NewBrush(std::move(b));
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(StockObject(9)); // as the system does: the stock 1 x 1 bitmap
    // Just two depths are stored. Anything other than 1 bit per pixel becomes 32, and the loop
    // below converts the caller's pixels.
    int bpp = bitsPerPixel == 1 ? 1 : 32;
    auto b = BitmapObject::Create(width, height, bpp, true);
    if (b && bits) {
        // The caller's rows are padded to 2 bytes; ours to 4.
        size_t srcStride = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
        const auto* src = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y) {
            // At 24 bits per pixel a row of 3 pixels has 9 bytes and takes 10 in the caller's
            // memory.
            const uint8_t* row = src + srcStride * size_t(y);
            if (bitsPerPixel == 1 || bitsPerPixel == 32) {
                // The two strides can differ by the padding, so the shorter one limits the copy:
                // 10 monochrome pixels take 2 bytes there and 4 here.
                std::memcpy(b->Row(y), row, std::min(srcStride, size_t(b->stride)));
            } else if (bitsPerPixel == 24) {
                // The source bytes run blue, green, red, hence the reversed indices.
                for (int x = 0; x < width; ++x)
                    b->SetPixelAt(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
            } else if (bitsPerPixel == 16) {
                for (int x = 0; x < width; ++x) {
                    // Read low byte first as 5 bits of red, 6 of green and 5 of blue, each scaled
                    // to 0..255: 0xF800 gives red 255 and nothing else.
                    unsigned p = row[2 * x] | (row[2 * x + 1] << 8);
                    b->SetPixelAt(x, y, qRgb(((p >> 11) & 31) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31));
                }
            } else if (bitsPerPixel == 8) {
                // Without a palette to consult, each byte is used as a grey level.
                for (int x = 0; x < width; ++x)
                    b->SetPixelAt(x, y, qRgb(row[x], row[x], row[x]));
            }
        }
    }
    return NewBitmap(std::move(b));
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap)
{
    return bitmap ? CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel, bitmap->bmBits) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    auto d = LookupDC(dc);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // An empty size gets the shared stock bitmap rather than an error. It is a permanent handle,
    // so deleting it has no effect.
    if (width <= 0 || height <= 0)
        return static_cast<HBITMAP>(StockObject(9));
    // A memory DC's bitmap decides: a fresh memory DC holds a monochrome one.
    int bpp = d->kind == DcKind::Memory && d->state.bitmap && d->state.bitmap->bpp == 1 ? 1 : 32;
    return NewBitmap(BitmapObject::Create(width, height, bpp, true));
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height)
{
    return CreateCompatibleBitmap(dc, width, height);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    // Cleared before any check, so a caller never finds a stale pointer after a failure.
    if (bits)
        *bits = nullptr;
    // A file-mapping section is refused, so the pixels are always the bitmap's own and offset
    // plays no part.
    if (!info || section || !SupportedDib(info->bmiHeader) || !DibImageSize(info->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // With any usage other than DIB_RGB_COLORS the table after the header does not hold colours,
    // so the default palette for the depth stands in.
    std::vector<QRgb> palette = usage == DIB_RGB_COLORS ? DibPalette(info) : DefaultPalette(h.biBitCount);
    // The sign of biHeight becomes the row-order flag and its absolute value the height.
    auto b = BitmapObject::Create(h.biWidth, std::abs(h.biHeight), h.biBitCount, h.biHeight < 0, std::move(palette), DibMasks(info));
    if (!b) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b->isDibSection = true;
    // Read before b is moved away below. The memory belongs to the bitmap, so the caller must not
    // free it or use it once the bitmap is gone.
    if (bits)
        *bits = b->bits;
    return NewBitmap(std::move(b));
}
