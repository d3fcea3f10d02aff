// Blits, alpha blending, gradients and DIB transfers.
#include "gdi/Blit.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <cstring>

namespace lum::gdi {
namespace {

// The source is bit 1 of the index into the code, so the result ignores it when bits 2, 3, 6 and 7
// equal bits 0, 1, 4 and 5. For 0xCC the two sides are 0x33 and 0, so the source is used; for 0xF0
// both are 0x30.
bool UsesSource(DWORD rop)
{
    BYTE code = BYTE(rop >> 16);
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The pattern is bit 2 of the index, so the two halves of the code are compared: 0x5A has 5
// against A and uses it, 0xCC has C twice and does not.
bool UsesPattern(DWORD rop)
{
    BYTE code = BYTE(rop >> 16);
    return ((code >> 4) & 0x0f) != (code & 0x0f);
}

// One ternary raster operation on 32-bit pixels, bit by bit: bit i of the
// code is the result for pattern/source/destination bits (i >> 2, i >> 1 & 1, i & 1).
inline uint32_t Rop3(BYTE code, uint32_t p, uint32_t s, uint32_t d)
{
    // Closed forms for particular codes, each equal to what the general loop below would compute.
    // An entry added here must keep that equality.
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x00: return 0;
    case 0xFF: return 0xffffffffu;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x44: return s & ~d;
    case 0x33: return ~s;
    case 0x11: return ~(s | d);
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0xFB: return p | ~s | d;
    // A selection by source bit: where s is 1 the destination stays, where it is 0 the pattern
    // shows. 0xE2 below selects the other way round.
    case 0xB8: return ((p ^ d) & s) ^ p;
    case 0xE2: return ((p ^ d) & s) ^ d;
    default: break;
    }
    uint32_t result = 0;
    // Ors together the input combinations whose code bit is set. Code 0x22 has bits 1 and 5, which
    // are ~p & ~s & d and p & ~s & d, together ~s & d.
    for (int i = 0; i < 8; ++i)
        if (code & (1 << i))
            result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return result;
}

// A monochrome device-dependent bitmap: its pixels are bits, not colours, and
// take the DCs' text and background colours when mixed with colour ones.
bool IsMono(const DeviceContext& d)
{
    // A 1-bit DIB section is excluded, so its pixels go through its own palette like those of a
    // colour bitmap.
    return d.kind == DcKind::Memory && d.state.bitmap && d.state.bitmap->bpp == 1 && !d.state.bitmap->isDibSection;
}

// The device rectangle of a logical (x, y, w, h), with the mirroring the signs
// of the extents ask for once mapped.
QRect DeviceRect(const DeviceContext& d, int x, int y, int w, int h, bool* mirrorX, bool* mirrorY)
{
    QTransform t = d.LogicalToDevice();
    // Both corners are mapped, so a flipped axis in the DC mirrors just as a negative extent does,
    // and the two together cancel. Adding in double avoids int overflow for large extents.
    QPointF a = t.map(QPointF(x, y)), b = t.map(QPointF(double(x) + w, double(y) + h));
    *mirrorX = b.x() < a.x();
    *mirrorY = b.y() < a.y();
    auto c = [](double v) { return ClampPixel(v); };
    int l = c(std::min(a.x(), b.x())), r = c(std::max(a.x(), b.x()));
    int tp = c(std::min(a.y(), b.y())), bt = c(std::max(a.y(), b.y()));
    // A negative extent runs back from the starting pixel, which it includes:
    // (x + w - 1, -w) mirrors a rectangle in place.
    int dx = *mirrorX ? 1 : 0, dy = *mirrorY ? 1 : 0;
    // Under an identity mapping, x = 9 with w = -10 maps to -1..9; the shift by one makes the
    // rectangle cover pixels 0 to 9.
    return QRect(l + dx, tp + dy, r - l, bt - tp);
}

// Source pixels of a DC's device rectangle, as stored (32-bit DIBs keep their
// alpha bytes); what lies outside the source is black.
QImage ReadPixels(DeviceContext& d, const QRect& rect)
{
    // Multiplying in 64 bits keeps huge rectangles from overflowing past the limit of 2^26 pixels,
    // which is 256 MiB at 4 bytes each. Callers have to test for the null image.
    if (rect.isEmpty() || qint64(rect.width()) * rect.height() > (qint64(1) << 26))
        return QImage(); // no source the program has is this large
    QImage out(rect.size(), QImage::Format_RGB32);
    out.fill(0xff000000u);
    if (d.kind == DcKind::Memory && d.state.bitmap) {
        // Reads just the overlap and places it relative to `rect`: with rect.left() at -5, bitmap
        // column 0 goes to output column 5 and the first five stay black.
        QRect inside = rect & d.state.bitmap->Rect();
        if (!inside.isEmpty()) {
            QImage part = d.state.bitmap->ReadRgb32(inside);
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(out.scanLine(inside.top() - rect.top() + y) + 4 * (inside.left() - rect.left()),
                            part.constScanLine(y), 4 * size_t(part.width()));
        }
    } else if (d.kind == DcKind::Surface) {
        Surface& surface = *d.surface;
        // The lock is held until the rows are copied. `origin` moves device coordinates into the
        // surface and is subtracted again to find the place in `out`.
        lum::MutexLock guard(surface.lock);
        QRect inside = rect.translated(d.origin) & surface.image.rect();
        for (int y = 0; y < inside.height(); ++y)
            std::memcpy(out.scanLine(inside.top() - d.origin.y() - rect.top() + y) + 4 * (inside.left() - d.origin.x() - rect.left()),
                        surface.image.constScanLine(inside.top() + y) + 4 * inside.left(), 4 * size_t(inside.width()));
    }
    return out;
}

// The part `visible` of `source` stretched (and mirrored) over `rect`: only
// the pixels that can show are made, whatever the sizes. Nearest-neighbour
// sampling keeps the source's format and raw pixel values; smooth scaling
// (HALFTONE) is used where the whole stretched image is of a sane size.
QImage Fit(const QImage& source, const QRect& rect, const QRect& visible, bool mirrorX, bool mirrorY, bool smooth)
{
    // A null result means there is nothing to draw. BlitImage reports it as failure, AlphaBlend
    // and TransparentBlt as success.
    if (source.isNull() || rect.isEmpty() || visible.isEmpty())
        return QImage();
    // Without scaling or mirroring a crop is enough. `visible` is in device units like `rect`, so
    // it is first made relative to the rectangle's corner.
    if (source.size() == rect.size() && !mirrorX && !mirrorY)
        return source.copy(visible.translated(-rect.topLeft()));
    // This path builds the whole stretched image before cropping, hence the limit of 2^24 pixels;
    // larger ones use nearest-neighbour sampling even when smooth was asked for.
    if (smooth && qint64(rect.width()) * rect.height() <= (qint64(1) << 24)) {
        QImage full = source.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).mirrored(mirrorX, mirrorY);
        return full.copy(visible.translated(-rect.topLeft()));
    }
    QImage out(visible.size(), source.format());
    double sx = double(source.width()) / rect.width(), sy = double(source.height()) / rect.height();
    // The source column for each output column is the same in every row, so it is worked out once.
    std::vector<int> columns(size_t(visible.width()));
    for (int x = 0; x < visible.width(); ++x) {
        // Offsets count from `rect`, not from `visible`, so a partly clipped blit samples the same
        // source pixels as a complete one.
        int dx = visible.left() + x - rect.left();
        if (mirrorX)
            dx = rect.width() - 1 - dx;
        // Samples at pixel centres: 2 source pixels over 4 give sx = 0.5 and columns 0, 0, 1, 1,
        // or 1, 1, 0, 0 when mirrored. The clamp guards against rounding at the edges.
        columns[size_t(x)] = std::clamp(int((dx + 0.5) * sx), 0, source.width() - 1);
    }
    for (int y = 0; y < visible.height(); ++y) {
        int dy = visible.top() + y - rect.top();
        if (mirrorY)
            dy = rect.height() - 1 - dy;
        int row = std::clamp(int((dy + 0.5) * sy), 0, source.height() - 1);
        const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(row));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            o[x] = in[columns[size_t(x)]];
    }
    return out;
}

// The pixels of `rect` a drawing can reach.
QRect VisiblePart(const DeviceContext& d, const QRect& rect)
{
    // A bounding box may include pixels outside the region; the drawing loops still cut to the
    // exact clip rectangles.
    return d.VisibleRegion().boundingRect() & rect;
}

// The destination's brush as pixels over a device rectangle.
QImage PatternPixels(const DeviceContext& d, const QRect& rect)
{
    QImage out(rect.size(), QImage::Format_RGB32);
    const BrushObject* brush = d.state.brush.get();
    // No brush or a null brush supplies black as the pattern operand, instead of leaving the image
    // uninitialised.
    if (!brush || brush->log.lbStyle == BS_NULL) {
        out.fill(0xff000000u);
        return out;
    }
    // A DC brush takes its colour from the DC's current state, not from the brush object.
    if (brush->dcBrush || brush->log.lbStyle == BS_SOLID) {
        out.fill(ToQRgb(brush->dcBrush ? d.state.dcBrushColor : brush->log.lbColor));
        return out;
    }
    // Patterns align to the brush origin in device units; hatches draw their
    // background opaque here, as a blit has no transparent pixels.
    DeviceContext copy;
    // A scratch context lets MakeBrush see an opaque background mode without changing `d`.
    copy.state.bkMode = OPAQUE;
    copy.state.bkColor = d.state.bkColor;
    copy.state.textColor = d.state.textColor;
    QBrush q = copy.MakeBrush(brush);
    // The image starts at rect's corner, so the brush moves back by that much: with brush origin 0
    // and rect.left() 10 it shifts by -10. Neighbouring blits therefore join without a seam in the
    // pattern.
    q.setTransform(QTransform::fromTranslate(d.state.brushOrg.x() - rect.left(), d.state.brushOrg.y() - rect.top()));
    out.fill(ToQRgb(d.state.bkColor));
    QPainter p(&out);
    p.fillRect(out.rect(), q);
    return out;
}

// Applies `rop` over the destination rectangle `rect` (device units). The
// source pixel for device point p is `source` at p - rect.topLeft() +
// sourceOrigin; the pattern image is aligned to `rect`. Either may be null
// when the code does not use it.
BOOL ApplyRop(DeviceContext& d, const QRect& rect, const QImage* source, QPoint sourceOrigin, const QImage& pattern, DWORD rop)
{
    TargetAccess access;
    // No access counts as nothing to draw, hence success. Once BeginAccess has succeeded,
    // EndAccess must follow, so the code between them has no early return.
    if (!d.BeginAccess(rect, access))
        return TRUE;
    BYTE code = BYTE(rop >> 16);
    QRect target = rect.translated(access.deviceToImage);
    for (const QRect& clipRect : access.clip) {
        // `target` and the clip rectangles are in image coordinates. Intersecting with the image's
        // own rectangle keeps the raw row pointers within its memory.
        QRect r = clipRect & target & access.image->rect();
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* dst = reinterpret_cast<uint32_t*>(access.image->scanLine(y)) + r.left();
            // Offsets from the unclipped corner serve both source and pattern, so a clip rectangle
            // that starts 7 pixels in also starts 7 pixels into them. Both images must cover the
            // whole of `rect`.
            int sy = y - target.top(), sx = r.left() - target.left();
            const uint32_t* src = source ? reinterpret_cast<const uint32_t*>(source->constScanLine(sy + sourceOrigin.y())) + sx + sourceOrigin.x() : nullptr;
            const uint32_t* pat = pattern.isNull() ? nullptr : reinterpret_cast<const uint32_t*>(pattern.constScanLine(sy)) + sx;
            // A plain copy moves whole rows, fourth byte included; the loop below sets that byte
            // to 0xff instead.
            if (code == 0xCC && src) {
                std::memcpy(dst, src, 4 * size_t(r.width()));
                continue;
            }
            // A missing operand is passed as 0, which is harmless when the code does not depend on
            // it.
            for (int x = 0; x < r.width(); ++x)
                dst[x] = (Rop3(code, pat ? pat[x] : 0, src ? src[x] : 0, dst[x]) & 0x00ffffffu) | 0xff000000u;
        }
    }
    d.EndAccess(access);
    return TRUE;
}

// Source pixels for a blit into `dest`, with the colour conversions between
// monochrome and colour.
QImage BlitSource(DeviceContext& dest, DeviceContext& src, const QRect& srcRect)
{
    // Two bitmaps of the same kind pass through unconverted. A null result has height 0, so the
    // loops are skipped and it reaches the caller as null.
    QImage pixels = ReadPixels(src, srcRect);
    bool srcMono = IsMono(src), destMono = IsMono(dest);
    if (srcMono && !destMono) {
        QRgb fore = ToQRgb(dest.state.textColor), back = ToQRgb(dest.state.bkColor);
        // Pixels arrive as palette colours, so a 1 bit is recognised by comparing with entry 1.
        // Ones take the destination's background colour and zeros its text colour.
        QRgb one = src.state.bitmap->palette[1] | 0xff000000u;
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = (line[x] | 0xff000000u) == one ? back : fore;
        }
    } else if (destMono && !srcMono) {
        // Going to monochrome, the source DC's background colour turns white and everything else
        // black. The fourth byte is masked off because a 32-bit source may hold anything there.
        QRgb key = ToQRgb(src.state.bkColor) & 0xffffff;
        for (int y = 0; y < pixels.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = (line[x] & 0xffffff) == key ? 0xffffffffu : 0xff000000u;
        }
    }
    return pixels;
}

} // namespace

// A null `sourcePixels` stands for an operation without a source. Source and pattern are both made
// for the visible part alone, which is then passed to ApplyRop as its rectangle, so their origins
// coincide and the source origin is (0, 0).
BOOL BlitImage(DeviceContext& d, int x, int y, int width, int height, const QImage& sourcePixels, bool sourceMirrorX,
               bool sourceMirrorY, DWORD rop)
{
    bool mx = false, my = false;
    QRect rect = DeviceRect(d, x, y, width, height, &mx, &my);
    QRect visible = VisiblePart(d, rect);
    if (visible.isEmpty())
        return TRUE;
    QImage source;
    if (!sourcePixels.isNull()) {
        // Mirroring on both sides cancels out, so the image is flipped on an axis just when the
        // two flags differ.
        source = Fit(sourcePixels.convertToFormat(QImage::Format_RGB32), rect, visible, mx != sourceMirrorX,
                     my != sourceMirrorY, d.state.stretchMode == HALFTONE);
        if (source.isNull())
            return FALSE;
    }
    QImage pattern = UsesPattern(rop) ? PatternPixels(d, visible) : QImage();
    return ApplyRop(d, visible, source.isNull() ? nullptr : &source, QPoint(), pattern, rop);
}

// Decodes source rows straight into the destination with no image in between. False means the case
// is not handled and nothing was drawn, so the caller needs another route; true includes the case
// where there was nothing to draw on.
bool CopyBitmapRows(DeviceContext& d, int x, int y, int width, int height, const BitmapObject& source,
                    QPoint sourceTopLeft)
{
    if (IsMono(d) || d.kind == DcKind::Printer)
        return false;
    bool mx = false, my = false;
    const QRect rect = DeviceRect(d, x, y, width, height, &mx, &my);
    // Rows can be copied as they are only at one-to-one scale. A DC whose mapping changes the size
    // or flips an axis is refused here.
    if (mx || my || rect.width() != width || rect.height() != height)
        return false;
    const QRect from(sourceTopLeft, rect.size());
    // ReadRowRgb32 does not clip, so the complete source rectangle must be inside the bitmap.
    if (!source.Rect().contains(from))
        return false;
    if (d.kind == DcKind::Memory && d.state.bitmap) {
        // Reading rows the copy has already written would copy them twice.
        const BitmapObject& target = *d.state.bitmap;
        const uint8_t* sourceEnd = source.bits + static_cast<size_t>(source.stride) * source.height;
        const uint8_t* targetEnd = target.bits + static_cast<size_t>(target.stride) * target.height;
        // Two half-open ranges overlap when each starts before the other ends. Comparing addresses
        // rather than objects also catches two bitmaps over the same memory. `bits` is the lowest
        // address for either row order.
        if (source.bits < targetEnd && target.bits < sourceEnd)
            return false;
    }
    TargetAccess access;
    if (!d.BeginAccess(rect, access))
        return true;
    const QRect target = rect.translated(access.deviceToImage);
    for (const QRect& clipRect : access.clip) {
        const QRect r = clipRect & target & access.image->rect();
        for (int row = r.top(); row <= r.bottom(); ++row) {
            auto* out = reinterpret_cast<QRgb*>(access.image->scanLine(row)) + r.left();
            // Clipping moves source and destination alike: with target.top() 50 and from.top() 8,
            // image row 53 reads source row 11.
            source.ReadRowRgb32(from.top() + row - target.top(), from.left() + r.left() - target.left(), r.width(), out);
        }
    }
    d.EndAccess(access);
    return true;
}

} // namespace lum::gdi

using namespace lum::gdi;

// Resolves the handles, gets the source pixels and passes them to BlitImage, except for a
// one-to-one copy from a direct bitmap, which goes straight to ApplyRop.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD rop)
{
    auto d = LookupDC(dest);
    if (!d) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QImage source;
    bool smx = false, smy = false;
    // The source handle is looked up only when the operation reads it, which is why PatBlt can
    // pass null.
    if (UsesSource(rop)) {
        auto s = LookupDC(src);
        if (!s) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        QRect srcRect = DeviceRect(*s, xSrc, ySrc, widthSrc, heightSrc, &smx, &smy);
        if (srcRect.isEmpty())
            return FALSE;
        // The common copy between two 32-bit bitmaps reads the source in place.
        bool mx = false, my = false;
        QRect rect = DeviceRect(*d, x, y, width, height, &mx, &my);
        const BitmapObject* bitmap = s->kind == DcKind::Memory ? s->state.bitmap.get() : nullptr;
        // Reading in place requires that nothing is scaled, mirrored, recoloured or patterned. The
        // bitmap must not be the destination's own, or rows already written would be read again as
        // source.
        if (bitmap && bitmap->IsDirect() && bitmap != d->state.bitmap.get() && rect.size() == srcRect.size() && !mx && !my
            && !smx && !smy && !IsMono(*d) && !UsesPattern(rop)) {
            // Cuts the rectangle to pixels the bitmap has, since ApplyRop does not check source
            // bounds. A 100-pixel wide bitmap read from x = 90 for 20 pixels onto x = 5 spans
            // -85..14 there, leaving 5..14. The source origin below advances by whatever was cut
            // from the left and top.
            QRect reachable = rect & bitmap->Rect().translated(rect.topLeft() - srcRect.topLeft());
            return ApplyRop(*d, reachable, &bitmap->direct, srcRect.topLeft() + (reachable.topLeft() - rect.topLeft()), QImage(), rop);
        }
        // BlitSource returns a separate copy, so a blit within one bitmap reads the pixels as they
        // were before it began.
        source = BlitSource(*d, *s, srcRect);
        if (source.isNull())
            return FALSE;
    }
    return BlitImage(*d, x, y, width, height, source, smx, smy, rop);
}

// Equal logical sizes can still stretch, because each DC maps them through its own transform.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    // Codes that need a source are refused first, so StretchBlt never has to look up the null
    // handle passed below.
    if (UsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return StretchBlt(dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, BLENDFUNCTION blend)
{
    auto d = LookupDC(dest);
    auto s = LookupDC(src);
    // Negative extents are refused rather than mirrored, and both Fit calls for blending and
    // masking are told not to mirror.
    if (!d || !s || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || widthSrc < 0 || heightSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool mx = false, my = false, smx = false, smy = false;
    QRect rect = DeviceRect(*d, x, y, width, height, &mx, &my);
    QRect srcRect = DeviceRect(*s, xSrc, ySrc, widthSrc, heightSrc, &smx, &smy);
    if (rect.isEmpty() || srcRect.isEmpty())
        return TRUE;
    // The intersection contains srcRect only when nothing was cut off. Surface sources are not
    // checked here; ReadPixels fills what lies outside them with black.
    if (s->kind == DcKind::Memory && s->state.bitmap && !(srcRect & s->state.bitmap->Rect()).contains(srcRect)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the source must lie within its bitmap
        return FALSE;
    }
    QImage pixels = ReadPixels(*s, srcRect);
    if (pixels.isNull())
        return FALSE;
    // Source alpha counts only for 32-bit bitmaps. For other sources the flag is ignored and the
    // pixels are blended as opaque.
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) && s->state.bitmap && s->state.bitmap->bpp == 32;
    // Per-pixel alpha reads the source as premultiplied ARGB, as it is stored.
    QImage source(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(),
                  perPixel ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    QRect visible = VisiblePart(*d, rect);
    source = Fit(source.copy(), rect, visible, false, false, d->state.stretchMode == HALFTONE);
    if (source.isNull())
        return TRUE;
    // Fit's result starts at the visible corner, so the access and the drawing position must use
    // that rectangle from here on.
    rect = visible;
    TargetAccess access;
    if (!d->BeginAccess(rect, access))
        return TRUE;
    {
        // The inner scope ends the painter before EndAccess is called on the image it paints.
        QPainter p(access.image);
        p.setClipRegion(access.clip);
        // Constant alpha multiplies the per-pixel alpha: 128 gives an opacity of about 0.502, and
        // 255 leaves the source unchanged.
        p.setOpacity(blend.SourceConstantAlpha / 255.0);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.drawImage(rect.topLeft() + access.deviceToImage, source);
    }
    d->EndAccess(access);
    return TRUE;
}

BOOL GdiAlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                   int heightSrc, BLENDFUNCTION blend)
{
    return AlphaBlend(dest, x, y, width, height, src, xSrc, ySrc, widthSrc, heightSrc, blend);
}

// Builds a mask from the source's own colours, scales mask and pixels alike, then copies the
// pixels whose mask is black. White in the mask means transparent.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                    int heightSrc, UINT transparent)
{
    auto d = LookupDC(dest);
    auto s = LookupDC(src);
    if (!d || !s || width < 0 || height < 0 || widthSrc < 0 || heightSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool mx = false, my = false;
    QRect rect = DeviceRect(*d, x, y, width, height, &mx, &my);
    QRect srcRect = DeviceRect(*s, xSrc, ySrc, widthSrc, heightSrc, &mx, &my);
    if (rect.isEmpty() || srcRect.isEmpty())
        return TRUE;
    // The key is compared before scaling, so that scaling never blends it in.
    QImage pixels = ReadPixels(*s, srcRect);
    if (pixels.isNull())
        return FALSE;
    QImage mask(pixels.size(), QImage::Format_RGB32);
    // The key is compared without the fourth byte, which a 32-bit source may have set to something
    // other than 0xff.
    QRgb key = ToQRgb(transparent) & 0xffffff;
    for (int py = 0; py < pixels.height(); ++py) {
        const auto* in = reinterpret_cast<const QRgb*>(pixels.constScanLine(py));
        auto* m = reinterpret_cast<QRgb*>(mask.scanLine(py));
        for (int px = 0; px < pixels.width(); ++px)
            m[px] = (in[px] & 0xffffff) == key ? 0xffffffffu : 0xff000000u;
    }
    QRect visible = VisiblePart(*d, rect);
    // The colours come from BlitSource, which recolours monochrome sources, while the mask was
    // made from the unconverted pixels. Nearest-neighbour sampling with the same rectangles makes
    // both images take each output pixel from the same source pixel.
    QImage source = Fit(BlitSource(*d, *s, srcRect), rect, visible, false, false, false);
    mask = Fit(mask, rect, visible, false, false, false);
    if (source.isNull() || mask.isNull())
        return TRUE;
    rect = visible;
    TargetAccess access;
    if (!d->BeginAccess(rect, access))
        return TRUE;
    QRect target = rect.translated(access.deviceToImage);
    for (const QRect& clipRect : access.clip) {
        QRect r = clipRect & target;
        for (int py = r.top(); py <= r.bottom(); ++py) {
            auto* dst = reinterpret_cast<uint32_t*>(access.image->scanLine(py));
            const auto* in = reinterpret_cast<const uint32_t*>(source.constScanLine(py - target.top()));
            const auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(py - target.top()));
            // QRect's right() and bottom() are the last pixels inside, hence the inclusive loops.
            // Masked pixels leave the destination untouched; copied ones are made opaque.
            for (int px = r.left(); px <= r.right(); ++px)
                if (!(m[px - target.left()] & 0xffffff))
                    dst[px] = in[px - target.left()] | 0xff000000u;
        }
    }
    d->EndAccess(access);
    return TRUE;
}

// Paints the mesh elements in order, each with its own access. A vertex index out of range returns
// FALSE at that element, leaving the earlier ones painted.
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount, ULONG mode)
{
    auto d = LookupDC(dc);
    if (!d || !vertices || (!mesh && meshCount) || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QTransform t = d->LogicalToDevice();
    auto devicePoint = [&](const TRIVERTEX& v) { return t.map(QPointF(v.x, v.y)); };
    // Vertex colours are 16-bit and end up as 0..255: from 0 to 0xff00 at f = 0.5 gives 32640 /
    // 256, truncated to 127. The subtraction is done in int, so falling gradients work too.
    auto channel = [](COLOR16 a, COLOR16 b, double f) { return int((a + (b - a) * f) / 256.0); };
    for (ULONG m = 0; m < meshCount; ++m) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const auto& tri = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
            if (tri.Vertex1 >= vertexCount || tri.Vertex2 >= vertexCount || tri.Vertex3 >= vertexCount)
                return FALSE;
            const TRIVERTEX& a = vertices[tri.Vertex1], &b = vertices[tri.Vertex2], &c = vertices[tri.Vertex3];
            QPointF pa = devicePoint(a), pb = devicePoint(b), pc = devicePoint(c);
            QRectF fbox = QPolygonF({ pa, pb, pc }).boundingRect();
            // Rounding outwards makes the box cover each pixel the triangle may touch; the weight
            // test below rejects the others.
            QRect box(QPoint(ClampPixel(std::floor(fbox.left())), ClampPixel(std::floor(fbox.top()))),
                      QPoint(ClampPixel(std::ceil(fbox.right())), ClampPixel(std::ceil(fbox.bottom()))));
            // Twice the signed area. Its sign cancels in the weights, so the vertices may run in
            // either direction. A degenerate triangle is skipped, as the weights divide by this
            // value.
            double area = (pb.x() - pa.x()) * (pc.y() - pa.y()) - (pc.x() - pa.x()) * (pb.y() - pa.y());
            if (std::abs(area) < 1e-9)
                continue;
            TargetAccess access;
            if (!d->BeginAccess(box, access))
                continue;
            for (const QRect& clipRect : access.clip) {
                QRect r = clipRect & box.translated(access.deviceToImage);
                for (int py = r.top(); py <= r.bottom(); ++py) {
                    auto* line = reinterpret_cast<QRgb*>(access.image->scanLine(py));
                    for (int px = r.left(); px <= r.right(); ++px) {
                        // Tests the pixel's centre, moved back from image to device coordinates,
                        // where the vertices are.
                        QPointF p = QPointF(px + 0.5, py + 0.5) - QPointF(access.deviceToImage);
                        // Each weight is 1 at its own vertex and 0 on the opposite side, and the
                        // three add up to 1. A negative weight puts the point outside; a centre
                        // exactly on an edge is painted.
                        double wa = ((pb.x() - p.x()) * (pc.y() - p.y()) - (pc.x() - p.x()) * (pb.y() - p.y())) / area;
                        double wb = ((pc.x() - p.x()) * (pa.y() - p.y()) - (pa.x() - p.x()) * (pc.y() - p.y())) / area;
                        double wc = 1 - wa - wb;
                        if (wa < 0 || wb < 0 || wc < 0)
                            continue;
                        auto mix = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) {
                            return std::clamp(int((ca * wa + cb * wb + cc * wc) / 256.0), 0, 255);
                        };
                        line[px] = qRgb(mix(a.Red, b.Red, c.Red), mix(a.Green, b.Green, c.Green), mix(a.Blue, b.Blue, c.Blue));
                    }
                }
            }
            d->EndAccess(access);
            continue;
        }
        const auto& gr = static_cast<const GRADIENT_RECT*>(mesh)[m];
        if (gr.UpperLeft >= vertexCount || gr.LowerRight >= vertexCount)
            return FALSE;
        // Copies, so the swaps below do not alter the caller's vertices.
        TRIVERTEX a = vertices[gr.UpperLeft], b = vertices[gr.LowerRight];
        QPointF pa = devicePoint(a), pb = devicePoint(b);
        // Swapping along the gradient's axis keeps each colour at its own end when the vertices
        // come in reverse order. The other axis does not affect colour and is sorted by the min
        // and max below.
        if (pa.x() > pb.x() && mode == GRADIENT_FILL_RECT_H)
            std::swap(a, b), std::swap(pa, pb);
        if (pa.y() > pb.y() && mode == GRADIENT_FILL_RECT_V)
            std::swap(a, b), std::swap(pa, pb);
        // The right and bottom edges are exclusive, while QRect's corner constructor takes the
        // last pixel inside: vertices at 0 and 100 cover pixels 0 to 99.
        QRect rect(QPoint(ClampPixel(std::min(pa.x(), pb.x())), ClampPixel(std::min(pa.y(), pb.y()))),
                    QPoint(ClampPixel(std::max(pa.x(), pb.x())) - 1, ClampPixel(std::max(pa.y(), pb.y())) - 1));
        if (rect.isEmpty())
            continue;
        TargetAccess access;
        if (!d->BeginAccess(rect, access))
            continue;
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        int span = horizontal ? rect.width() : rect.height();
        for (const QRect& clipRect : access.clip) {
            QRect r = clipRect & rect.translated(access.deviceToImage);
            for (int py = r.top(); py <= r.bottom(); ++py) {
                auto* line = reinterpret_cast<QRgb*>(access.image->scanLine(py));
                for (int px = r.left(); px <= r.right(); ++px) {
                    // Measured from the unclipped rectangle's edge, so clipping does not restart
                    // the gradient.
                    int offset = horizontal ? px - access.deviceToImage.x() - rect.left() : py - access.deviceToImage.y() - rect.top();
                    // Dividing by span - 1 gives the last pixel exactly the second colour: a span
                    // of 5 steps through 0, 0.25, 0.5, 0.75 and 1. A single pixel takes the first
                    // colour and avoids a division by zero.
                    double f = span > 1 ? double(offset) / (span - 1) : 0;
                    line[px] = qRgb(channel(a.Red, b.Red, f), channel(a.Green, b.Green, f), channel(a.Blue, b.Blue, f));
                }
            }
        }
        d->EndAccess(access);
    }
    return TRUE;
}
