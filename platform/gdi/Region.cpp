// Regions and the DC's clip region.
#include "gdi/DeviceContext.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <QPainterPath>
#include <QPolygon>

#include <cstring>
#include <numeric>

namespace lum::gdi {

int RegionType(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    // Qt keeps a region as non-overlapping rectangles, so a count of one means a plain rectangle
    // and an L shape is already complex.
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRegion* RegionFromHandle(HRGN region)
{
    // The pointer does not own the region: it is valid only while something else keeps the object
    // alive, so use it at once and do not store it.
    auto r = LookupGdiAs<RegionObject>(region);
    return r ? &r->region : nullptr;
}

HRGN CreateRegionHandle(const QRegion& region)
{
    // The object gets its own copy of the region, so the caller's may change or go away
    // afterwards.
    auto r = std::make_shared<RegionObject>();
    r->region = region;
    return static_cast<HRGN>(NewGdiHandle(std::move(r)));
}

namespace {

// Accepts the corners in either order and treats right and bottom as exclusive: (10, 5, 2, 9)
// becomes x 2, y 5, width 8, height 4. Both corners go through ClampCoordinate before the sizes
// are subtracted.
QRect Normalized(int left, int top, int right, int bottom)
{
    int l = ClampCoordinate(std::min(left, right)), t = ClampCoordinate(std::min(top, bottom));
    int r = ClampCoordinate(std::max(left, right)), b = ClampCoordinate(std::max(top, bottom));
    return QRect(l, t, r - l, b - t);
}

// Unlike RegionFromHandle, this shares ownership with the caller and sets the last error when the
// lookup fails.
std::shared_ptr<RegionObject> Region(HRGN region)
{
    auto r = LookupGdiAs<RegionObject>(region);
    if (!r)
        SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

QRegion Combine(const QRegion& a, const QRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND: return a & b;
    case RGN_OR: return a | b;
    case RGN_XOR: return a ^ b;
    case RGN_DIFF: return a - b;
    // RGN_COPY would land here and give back `a`; SetClip and CombineRgn handle that mode before
    // calling.
    default: return a;
    }
}

} // namespace

// The clip as a drawing call sees it, for combining (the whole area when unset).
int SetClip(DeviceContext& d, const QRegion* region, int mode)
{
    // Copying a null region removes the clip, which is different from an empty clip that lets
    // nothing through.
    if (mode == RGN_COPY) {
        if (region)
            d.state.clip = *region;
        else
            d.state.clip.reset();
    } else {
        // The other modes need an operand; the clip is left as it was.
        if (!region)
            return ERROR;
        // An unset clip stands for the whole device area, so RGN_AND with a rectangle gives that
        // rectangle's part of the area, and RGN_DIFF gives the area with a hole.
        QRegion current = d.state.clip ? *d.state.clip : QRegion(d.DeviceArea());
        d.state.clip = Combine(current, *region, mode);
    }
    // The type returned is that of the visible region, not of the stored clip.
    return RegionType(d.VisibleRegion());
}

} // namespace lum::gdi

using namespace lum::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return CreateRegionHandle(QRegion(Normalized(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse)
{
    QPainterPath path;
    // The ellipse sizes are full diameters, so 20 gives a corner radius of 10. Converting to
    // double before std::abs keeps the most negative int from overflowing.
    path.addRoundedRect(Normalized(left, top, right, bottom), std::abs(double(widthEllipse)) / 2.0, std::abs(double(heightEllipse)) / 2.0);
    return CreateRegionHandle(QRegion(path.toFillPolygon().toPolygon()));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return CreateRegionHandle(QRegion(Normalized(left, top, right, bottom), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    // Null arrays are accepted when there are no polygons, and the result is then an empty region
    // rather than a failure.
    if ((!points || !counts) && polygons > 0)
        return nullptr;
    // Alternate filling is even-odd over all the polygons together; winding
    // filling unites the polygons, each filled by its own winding.
    QRegion region;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0)
            return nullptr;
        QPolygon polygon;
        for (int j = 0; j < counts[i]; ++j)
            polygon << QPoint(p[j].x, p[j].y);
        // For squares covering 0..10 and 5..15 on both axes, winding keeps both in full, while
        // alternate drops the shared 5..10 square.
        if (fillMode == WINDING)
            region |= QRegion(polygon, Qt::WindingFill);
        else
            region ^= QRegion(polygon, Qt::OddEvenFill);
        // The polygons lie one after the other in `points`: with counts of 4 and 3, the second
        // starts at points[4].
        p += counts[i];
    }
    return CreateRegionHandle(region);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    INT counts[1] = { count };
    return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data)
{
    // The size must cover a whole header before any header field is read. A transform is not
    // supported, so a non-null one is refused.
    if (!data || size < sizeof(RGNDATAHEADER) || xform) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD headerSize = std::max<DWORD>(data->rdh.dwSize, sizeof(RGNDATAHEADER));
    // The order matters: size - headerSize is unsigned and would wrap if the header were larger
    // than the buffer. Dividing the remainder, rather than multiplying nCount, avoids overflow: 64
    // bytes with a 32-byte header leave room for two 16-byte rectangles.
    if (data->rdh.iType != RDH_RECTANGLES || headerSize > size
        || data->rdh.nCount > (size - headerSize) / sizeof(RECT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto* base = reinterpret_cast<const uint8_t*>(data) + headerSize;
    QList<QRect> rects;
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
        RECT r;
        // dwSize may put the rectangles at an unaligned offset, so each one is copied out rather
        // than read in place.
        std::memcpy(&r, base + i * sizeof(RECT), sizeof(RECT));
        // Empty and reversed rectangles are skipped, not normalized as in CreateRectRgn.
        if (r.right > r.left && r.bottom > r.top)
            rects.append(LogicalRect(r).toRect());
    }
    // The rectangles may come in any order and overlap: unite them.
    QRegion region;
    for (const QRect& r : rects)
        region |= r;
    return CreateRegionHandle(region);
}

DWORD GetRegionData(HRGN region, DWORD size, LPRGNDATA data)
{
    auto r = Region(region);
    if (!r)
        return 0;
    DWORD needed = DWORD(sizeof(RGNDATAHEADER) + sizeof(RECT) * size_t(r->region.rectCount()));
    // Null `data` asks for the size, so callers can call twice. A region of two rectangles needs
    // 32 + 2 * 16 = 64 bytes; a smaller buffer returns 0 and is not written to.
    if (!data)
        return needed;
    if (size < needed)
        return 0;
    data->rdh = RGNDATAHEADER {};
    data->rdh.nCount = DWORD(r->region.rectCount());
    data->rdh.nRgnSize = DWORD(sizeof(RECT) * data->rdh.nCount);
    QRect box = r->region.boundingRect();
    data->rdh.rcBound = box.isEmpty() ? RECT {} : RECT { box.left(), box.top(), box.right() + 1, box.bottom() + 1 };
    auto* out = reinterpret_cast<uint8_t*>(data) + sizeof(RGNDATAHEADER);
    for (const QRect& q : r->region) {
        // QRect::right() and bottom() name the last pixel inside, while RECT is exclusive, hence
        // the + 1.
        RECT rc { q.left(), q.top(), q.right() + 1, q.bottom() + 1 };
        std::memcpy(out, &rc, sizeof rc);
        out += sizeof rc;
    }
    return needed;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode)
{
    // The destination must already be a valid region; its contents are replaced and its handle
    // stays the same.
    auto d = Region(dest), ra = Region(a);
    if (!d || !ra || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // A copy ignores `b`, so it is handled before `b` is looked up and a null handle there is
    // fine.
    if (mode == RGN_COPY) {
        d->region = ra->region;
        return RegionType(d->region);
    }
    auto rb = Region(b);
    if (!rb)
        return ERROR;
    // The result is built before it is assigned, so `dest` may be the same region as `a` or `b`.
    d->region = Combine(ra->region, rb->region, mode);
    return RegionType(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    auto r = Region(region);
    if (!r)
        return ERROR;
    r->region.translate(dx, dy);
    return RegionType(r->region);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    auto r = Region(region);
    if (!r)
        return FALSE;
    r->region = QRegion(Normalized(left, top, right, bottom));
    return TRUE;
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = Region(a), rb = Region(b);
    // ERROR is 0, so a bad handle reads the same as unequal regions.
    if (!ra || !rb)
        return ERROR;
    return ra->region == rb->region;
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto r = Region(region);
    return r && r->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    auto r = Region(region);
    return r && rect && r->region.intersects(Normalized(rect->left, rect->top, rect->right, rect->bottom));
}

int GetRgnBox(HRGN region, LPRECT box)
{
    auto r = Region(region);
    if (!r || !box)
        return ERROR;
    QRect b = r->region.boundingRect();
    *box = r->region.isEmpty() ? RECT {} : RECT { b.left(), b.top(), b.right() + 1, b.bottom() + 1 };
    return RegionType(r->region);
}

int SelectClipRgn(HDC dc, HRGN region)
{
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode)
{
    auto d = LookupDC(dc);
    if (!d || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // Without a region, only RGN_COPY has a meaning: it removes the clip.
    if (!region)
        return mode == RGN_COPY ? SetClip(*d, nullptr, RGN_COPY) : ERROR;
    auto r = Region(region);
    if (!r)
        return ERROR;
    // The region is taken in device units, unmapped, and SetClip stores a copy, so later changes
    // to the caller's region do not affect the DC.
    return SetClip(*d, &r->region, mode);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDC(dc);
    if (!d)
        return ERROR;
    // The rectangle is logical, unlike the region given to ExtSelectClipRgn, so it is mapped to
    // the device first.
    QRegion rect(d->ToDevice(RECT { left, top, right, bottom }));
    return SetClip(*d, &rect, RGN_AND);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDC(dc);
    if (!d)
        return ERROR;
    QRegion rect(d->ToDevice(RECT { left, top, right, bottom }));
    return SetClip(*d, &rect, RGN_DIFF);
}

int OffsetClipRgn(HDC dc, int dx, int dy)
{
    auto d = LookupDC(dc);
    if (!d)
        return ERROR;
    if (d->state.clip) {
        // Subtracting the mapped origin leaves the scaling and drops the translation: with a scale
        // of 2 and an offset of 100, dx = 5 gives 110 - 100 = 10 device units.
        QPointF o = d->LogicalToDevice().map(QPointF(dx, dy)) - d->LogicalToDevice().map(QPointF(0, 0));
        d->state.clip->translate(ClampPixel(o.x()), ClampPixel(o.y()));
    }
    return RegionType(d->VisibleRegion());
}

int GetClipBox(HDC dc, LPRECT rect)
{
    auto d = LookupDC(dc);
    if (!d || !rect)
        return ERROR;
    QRegion visible = d->VisibleRegion();
    QRect box = visible.boundingRect();
    bool invertible = false;
    QTransform inverse = d->LogicalToDevice().inverted(&invertible);
    if (visible.isEmpty() || !invertible) {
        *rect = RECT {};
        return NULLREGION;
    }
    // QRectF's right edge is left + width, already exclusive, so no + 1 is needed here as it is in
    // GetRgnBox.
    QRectF logical = inverse.mapRect(QRectF(box));
    *rect = RECT { ClampPixel(logical.left()), ClampPixel(logical.top()), ClampPixel(logical.right()), ClampPixel(logical.bottom()) };
    return RegionType(visible);
}

int GetClipRgn(HDC dc, HRGN region)
{
    auto d = LookupDC(dc);
    auto r = Region(region);
    if (!d || !r)
        return -1;
    // 0 means that no clip is set, and `region` is left untouched; -1 is the failure value. What
    // is copied below is the clip as set, not the visible region.
    if (!d->state.clip)
        return 0;
    r->region = *d->state.clip;
    return 1;
}

BOOL PtVisible(HDC dc, int x, int y)
{
    auto d = LookupDC(dc);
    return d && d->VisibleRegion().contains(d->ToDevice(x, y));
}

BOOL RectVisible(HDC dc, const RECT* rect)
{
    auto d = LookupDC(dc);
    return d && rect && d->VisibleRegion().intersects(d->ToDevice(*rect));
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
    auto d = LookupDC(dc);
    auto r = Region(region);
    auto b = BrushFromHandle(brush);
    if (!d || !r || !b)
        return FALSE;
    QPainterPath path;
    // Here the region is in logical units and the painter maps it, whereas a clip region is in
    // device units.
    path.addRegion(r->region);
    return d->Paint(d->BoundsOf(r->region.boundingRect(), 1), [&](QPainter& p) {
        // Sets plain painting for this fill, whatever mode the painter arrived with.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillPath(path, d->MakeBrush(b.get()));
    });
}

BOOL PaintRgn(HDC dc, HRGN region)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    return FillRgn(dc, region, static_cast<HBRUSH>(d->state.brushHandle));
}

BOOL InvertRgn(HDC dc, HRGN region)
{
    auto d = LookupDC(dc);
    auto r = Region(region);
    if (!d || !r)
        return FALSE;
    QPainterPath path;
    path.addRegion(r->region);
    return d->Paint(d->BoundsOf(r->region.boundingRect(), 1), [&](QPainter& p) {
        // This mode inverts what is already there and ignores the source, so the black below only
        // marks which pixels to flip.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillPath(path, Qt::black);
    });
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height)
{
    auto d = LookupDC(dc);
    auto r = Region(region);
    auto b = BrushFromHandle(brush);
    if (!d || !r || !b || width < 0 || height < 0)
        return FALSE;
    // The frame is the region less the region shrunk by width x height.
    QRegion inner = r->region;
    // Tries the shifts -width, 0 and width against -height, 0 and height, and keeps what all nine
    // share: a 10 x 10 square with width 2 and height 1 leaves an inner 6 x 8. A zero size gives
    // one pass; std::max keeps the step from being 0, which would loop forever.
    for (int dx = -width; dx <= width; dx += std::max(1, width))
        for (int dy = -height; dy <= height; dy += std::max(1, height))
            inner &= r->region.translated(dx, dy);
    QPainterPath path;
    path.addRegion(r->region - inner);
    return d->Paint(d->BoundsOf(r->region.boundingRect(), 1), [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillPath(path, d->MakeBrush(b.get()));
    });
}
