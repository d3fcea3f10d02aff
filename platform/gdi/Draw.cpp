// Rectangles and pixels.
#include "gdi/DeviceContext.h"

#include "gdi.h"

namespace lum::gdi {
namespace {

bool EmptyRect(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}

QRectF Logical(const RECT& r)
{
    return LogicalRect(r);
}

// The brush calls: fill paints the rectangle (or its frame) with the DC's form
// of the brush, which is copied whatever the ROP2.
template <typename Fill>
int FillWithBrush(HDC dc, const RECT* rect, HBRUSH brush, Fill fill)
{
    auto d = LookupDC(dc);
    auto b = BrushFromHandle(brush);
    if (!d || !b || !rect)
        return 0;
    if (EmptyRect(rect))
        return 1;
    QBrush q = d->MakeBrush(b.get());
    QRectF r = Logical(*rect);
    d->Paint(d->BoundsOf(r, 0), [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        fill(p, r, q);
    });
    return 1;
}

// The pixel calls: onPixel gets the target image and the point in it that
// logical (x, y) maps to; CLR_INVALID when the DC is unknown or the pixel is
// out of reach.
template <typename OnPixel>
COLORREF AtPixel(HDC dc, int x, int y, bool changes, OnPixel onPixel)
{
    auto d = LookupDC(dc);
    if (!d)
        return CLR_INVALID;
    QPoint p = d->ToDevice(x, y);
    TargetAccess access;
    if (!d->BeginAccess(QRect(p, QSize(1, 1)), access))
        return CLR_INVALID;
    const COLORREF result = onPixel(*access.image, p + access.deviceToImage);
    d->EndAccess(access, changes);
    return result;
}

// A solid colour over a rectangle of a 24 or 32-bit bitmap, under a mapping
// that only moves, is written straight into the bitmap's rows: painting it
// would copy the rectangle out as 32 bits and back. False when the fill must
// be painted.
bool FillBitmapInPlace(HDC dc, const RECT* rect, HBRUSH brush)
{
    auto d = LookupDC(dc);
    if (!d || d->kind != DcKind::Memory || !d->state.bitmap || IsPermanentGdiHandle(d->state.bitmapHandle))
        return false;
    const QTransform t = d->LogicalToDevice();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::trunc(t.dx()) || t.dy() != std::trunc(t.dy()))
        return false;
    auto b = BrushFromHandle(brush);
    if (!b)
        return false;
    const QBrush q = d->MakeBrush(b.get());
    if (q.style() != Qt::SolidPattern || q.color().alpha() != 255)
        return false;
    return d->state.bitmap->FillSolid(d->VisibleRegion() & d->ToDevice(*rect), q.color().rgb());
}

} // namespace
} // namespace lum::gdi

using namespace lum::gdi;

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!EmptyRect(rect) && FillBitmapInPlace(dc, rect, brush))
        return 1;
    return FillWithBrush(dc, rect, brush, [](QPainter& p, const QRectF& r, const QBrush& q) { p.fillRect(r, q); });
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    return FillWithBrush(dc, rect, brush, [](QPainter& p, const QRectF& r, const QBrush& q) {
        QPainterPath frame;
        frame.addRect(r);
        frame.addRect(r.adjusted(1, 1, -1, -1));
        frame.setFillRule(Qt::OddEvenFill);
        p.fillPath(frame, q);
    });
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    auto d = LookupDC(dc);
    if (!d || !rect)
        return FALSE;
    if (EmptyRect(rect))
        return TRUE;
    QRectF r = Logical(*rect);
    return d->Paint(d->BoundsOf(r, 0), [&](QPainter& p) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(r, Qt::black);
    });
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    auto d = LookupDC(dc);
    if (!d || !rect)
        return FALSE;
    if (EmptyRect(rect))
        return TRUE;
    // A dotted frame XORed on, so that drawing it again takes it away.
    QRect r = d->ToDevice(*rect);
    TargetAccess access;
    if (!d->BeginAccess(r, access))
        return TRUE;
    auto flip = [&](int x, int y) {
        QPoint ip = QPoint(x, y) + access.deviceToImage;
        if (((x + y) & 1) == 0 && access.clip.contains(ip)) {
            auto* line = reinterpret_cast<QRgb*>(access.image->scanLine(ip.y()));
            line[ip.x()] ^= 0x00ffffffu;
        }
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        flip(x, r.top());
        if (r.bottom() != r.top())
            flip(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        flip(r.left(), y);
        if (r.right() != r.left())
            flip(r.right(), y);
    }
    d->EndAccess(access);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    return AtPixel(dc, x, y, true, [color](QImage& image, QPoint ip) {
        reinterpret_cast<QRgb*>(image.scanLine(ip.y()))[ip.x()] = ToQRgb(color);
        return color & 0x00ffffffu;
    });
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    return SetPixel(dc, x, y, color) != CLR_INVALID;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    return AtPixel(dc, x, y, false, [](const QImage& image, QPoint ip) {
        return FromQRgb(reinterpret_cast<const QRgb*>(image.constScanLine(ip.y()))[ip.x()]);
    });
}
