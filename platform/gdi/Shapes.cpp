// Shapes, lines, curves and flood fills.
#include "gdi/DeviceContext.h"

#include "gdi.h"

#include <QPainterPath>

#include <cmath>
#include <deque>

namespace lum::gdi {
namespace {

// Adds the logical shape to the open path, or draws it: filled with the brush
// (when `fill`), then outlined with the pen. `inside`, when given, is what the
// brush fills instead of the shape (Rectangle keeps its fill off the outline).
BOOL DrawShape(DeviceContext& d, const QPainterPath& shape, bool fill, bool stroke = true,
               const QPainterPath* inside = nullptr)
{
    DcState& s = d.state;
    // An open path only records the shape, in device units, as figures of its own; pen, brush and
    // ROP2 matter later, when the path is painted. Calls that must continue the current figure,
    // such as LineTo, add to the path themselves.
    if (s.pathOpen) {
        s.path.addPath(d.LogicalToDevice().map(shape));
        return TRUE;
    }
    if (s.rop2 == R2_NOP)
        return TRUE;
    QPen pen = stroke ? d.CurrentPen() : QPen(Qt::NoPen);
    QBrush brush = fill ? d.CurrentBrush() : QBrush(Qt::NoBrush);
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return TRUE;
    // The stroke reaches beyond the shape, so the pen's width is added to the bounds.
    int margin = 2 + (s.pen ? s.pen->width : 0);
    return d.Paint(d.BoundsOf(shape.controlPointRect(), margin), [&](QPainter& p) {
        // An empty `inside` fills nothing; only a null one falls back to the shape.
        if (brush.style() != Qt::NoBrush)
            p.fillPath(inside ? *inside : shape, brush);
        if (pen.style() != Qt::NoPen)
            p.strokePath(shape, pen);
    });
}

// The rectangle a shape's outline runs along: its pixels reach right - 1 and bottom - 1.
QRectF OutlineRect(int left, int top, int right, int bottom)
{
    // The corners may come in any order. (0, 0, 10, 10) becomes a rectangle from 0 to 9, so a
    // one-pixel outline lands on pixels 0 and 9.
    QRectF r(QPointF(std::min(left, right), std::min(top, bottom)), QPointF(std::max(left, right), std::max(top, bottom)));
    return r.adjusted(0, 0, -1, -1);
}

// Angle in degrees (counterclockwise on screen, 0 at three o'clock) of the
// radial through (x, y) of the ellipse in `r`.
double RadialAngle(const QRectF& r, int x, int y)
{
    QPointF c = r.center();
    // The radii are kept at 0.5 or more, so a flat rectangle causes no division by zero.
    double rx = std::max(r.width() / 2, 0.5), ry = std::max(r.height() / 2, 0.5);
    // Dividing by the radii turns the ellipse into a circle, which is how Qt measures arc angles.
    // With radii 10 and 5, a point 10 right and 5 above the centre gives 45 degrees. The y term is
    // negated because y grows downwards.
    return std::atan2(-(y - c.y()) / ry, (x - c.x()) / rx) * 180.0 / M_PI;
}

QPainterPath ArcPath(const DeviceContext& d, const QRectF& r, int xs, int ys, int xe, int ye, QPointF* start = nullptr)
{
    double a0 = RadialAngle(r, xs, ys), a1 = RadialAngle(r, xe, ye);
    double sweep = a1 - a0;
    // The sweep ends up above 0 and at most 360 counterclockwise, or the negative of that range
    // clockwise. From 0 to 90 degrees it is 90 one way and -270 the other; equal angles give the
    // full ellipse rather than nothing.
    if (d.state.arcDirection == AD_COUNTERCLOCKWISE) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    QPainterPath path;
    path.arcMoveTo(r, a0);
    // Read before arcTo moves on, so this is the arc's first point.
    if (start)
        *start = path.currentPosition();
    path.arcTo(r, a0, sweep);
    return path;
}

QPolygonF ToPolygon(const POINT* points, int count)
{
    QPolygonF polygon;
    // `count` must not be negative; the callers check it first.
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << QPointF(points[i].x, points[i].y);
    return polygon;
}

} // namespace
} // namespace lum::gdi

using namespace lum::gdi;

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QRectF outline = OutlineRect(left, top, right, bottom);
    QPainterPath path;
    path.addRect(outline);
    // The brush fills only the pixels inside the outline (or, without a pen,
    // up to right - 1 and bottom - 1), so that a ROP2 mix touches each pixel once.
    bool pen = d->CurrentPen().style() != Qt::NoPen;
    // For (0, 0, 10, 10) the outline covers pixels 0 and 9, and the fill runs from 1 to 9,
    // covering pixels 1 to 8. Without a pen it runs from 0 to 9.
    QRectF fill = pen ? outline.adjusted(1, 1, 0, 0) : outline;
    QPainterPath inside;
    // A rectangle two pixels wide is all outline: its fill has width 0 and `inside` stays empty.
    if (fill.width() > 0 && fill.height() > 0)
        inside.addRect(fill);
    return DrawShape(*d, path, true, true, &inside);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QPainterPath path;
    // The corner sizes are full diameters and are halved into radii; converting to double first
    // keeps std::abs from overflowing.
    path.addRoundedRect(OutlineRect(left, top, right, bottom), std::abs(double(width)) / 2.0, std::abs(double(height)) / 2.0);
    return DrawShape(*d, path, true);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QPainterPath path;
    path.addEllipse(OutlineRect(left, top, right, bottom));
    return DrawShape(*d, path, true);
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons)
{
    auto d = LookupDC(dc);
    if (!d || !points || !counts || polygons <= 0)
        return FALSE;
    QPainterPath path;
    path.setFillRule(d->state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        // Drawing waits until each count has been checked, so a bad one fails with nothing drawn.
        if (counts[i] < 2)
            return FALSE;
        path.addPolygon(ToPolygon(p, counts[i]));
        // Closing adds the last edge, so callers need not repeat the first point.
        path.closeSubpath();
        p += counts[i];
    }
    return DrawShape(*d, path, true);
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    INT counts[1] = { count };
    return PolyPolygon(dc, points, counts, 1);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    // The current position is neither used nor moved; ArcTo is the variant that does both.
    return DrawShape(*d, ArcPath(*d, OutlineRect(left, top, right, bottom), xStart, yStart, xEnd, yEnd), false);
}

BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QPointF start;
    QPainterPath arc = ArcPath(*d, OutlineRect(left, top, right, bottom), xStart, yStart, xEnd, yEnd, &start);
    QPainterPath path;
    path.moveTo(d->state.currentPos);
    // A straight line joins the current position to the arc's start, and the arc then continues
    // the same figure, so the pen strokes the corner as a join.
    path.lineTo(start);
    path.connectPath(arc);
    // Set before drawing, so the position moves whether the arc is painted or only recorded in an
    // open path.
    d->state.currentPos = path.currentPosition().toPoint();
    return DrawShape(*d, path, false);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QPainterPath path = ArcPath(*d, OutlineRect(left, top, right, bottom), xStart, yStart, xEnd, yEnd);
    // The closing line runs straight from the arc's end to its start; Pie goes through the centre
    // instead.
    path.closeSubpath();
    return DrawShape(*d, path, true);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QRectF r = OutlineRect(left, top, right, bottom);
    QPainterPath arc = ArcPath(*d, r, xStart, yStart, xEnd, yEnd);
    QPainterPath path;
    path.moveTo(r.center());
    // Element 0 is the arc's own starting move, so this draws the first radius; closing the
    // subpath draws the second.
    path.lineTo(arc.elementAt(0));
    path.connectPath(arc);
    path.closeSubpath();
    return DrawShape(*d, path, true);
}

BOOL LineTo(HDC dc, int x, int y)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    QPainterPath path;
    path.moveTo(d->state.currentPos);
    path.lineTo(x, y);
    d->state.currentPos = QPoint(x, y);
    // DrawShape would add the segment as a new figure, and CloseFigure would then close only that
    // one segment.
    if (d->state.pathOpen) {
        // Continue the figure already open in the path.
        d->state.path.lineTo(d->LogicalToDevice().map(QPointF(x, y)));
        return TRUE;
    }
    return DrawShape(*d, path, false);
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    auto d = LookupDC(dc);
    // The current position is left alone here, unlike in PolylineTo.
    if (!d || !points || count < 2)
        return FALSE;
    QPainterPath path;
    path.addPolygon(ToPolygon(points, count));
    return DrawShape(*d, path, false);
}

BOOL PolylineTo(HDC dc, const POINT* points, int count)
{
    auto d = LookupDC(dc);
    if (!d || !points || count < 1)
        return FALSE;
    // As in LineTo, the points go straight into the path so that the open figure carries on, each
    // one mapped to device units.
    if (d->state.pathOpen) {
        QTransform t = d->LogicalToDevice();
        for (int i = 0; i < count; ++i)
            d->state.path.lineTo(t.map(QPointF(points[i].x, points[i].y)));
        d->state.currentPos = QPoint(points[count - 1].x, points[count - 1].y);
        return TRUE;
    }
    QPainterPath path;
    path.moveTo(d->state.currentPos);
    for (int i = 0; i < count; ++i)
        path.lineTo(points[i].x, points[i].y);
    d->state.currentPos = QPoint(points[count - 1].x, points[count - 1].y);
    return DrawShape(*d, path, false);
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    auto d = LookupDC(dc);
    if (!d || !points || !counts)
        return FALSE;
    QPainterPath path;
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; ++i) {
        // The upper limit keeps the conversion to int below from going negative. As in
        // PolyPolygon, a bad count fails before anything is drawn.
        if (counts[i] < 2 || counts[i] > 0x1000000)
            return FALSE;
        path.addPolygon(ToPolygon(p, int(counts[i])));
        p += counts[i];
    }
    return DrawShape(*d, path, false);
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count)
{
    auto d = LookupDC(dc);
    // One starting point plus three per curve, so 4, 7 and 10 are valid counts.
    if (!d || !points || count < 4 || (count - 1) % 3)
        return FALSE;
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    // With 7 points the loop runs at 1 and 4; each curve takes two control points and an end, and
    // starts where the last one ended.
    for (DWORD i = 1; i + 2 < count; i += 3)
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x, points[i + 2].y);
    return DrawShape(*d, path, false);
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count)
{
    auto d = LookupDC(dc);
    // The current position is the starting point, so the count is a plain multiple of three.
    if (!d || !points || count < 3 || count % 3)
        return FALSE;
    // One loop serves both cases: an open path takes mapped points directly, while the local path
    // takes logical ones through an identity transform.
    QTransform t = d->state.pathOpen ? d->LogicalToDevice() : QTransform();
    QPainterPath path;
    path.moveTo(d->state.currentPos);
    QPainterPath& target = d->state.pathOpen ? d->state.path : path;
    // Qt would start an empty path at (0, 0), so the current position is put in first.
    if (d->state.pathOpen && target.elementCount() == 0)
        target.moveTo(t.map(QPointF(d->state.currentPos)));
    for (DWORD i = 0; i + 2 < count; i += 3)
        target.cubicTo(t.map(QPointF(points[i].x, points[i].y)), t.map(QPointF(points[i + 1].x, points[i + 1].y)),
                       t.map(QPointF(points[i + 2].x, points[i + 2].y)));
    d->state.currentPos = QPoint(points[count - 1].x, points[count - 1].y);
    if (d->state.pathOpen)
        return TRUE;
    return DrawShape(*d, path, false);
}

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type)
{
    auto d = LookupDC(dc);
    if (!d || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE))
        return FALSE;
    QPoint seed = d->ToDevice(x, y);
    QRegion area;
    {
        // The access lives in its own block and is ended before Paint is called below. Once
        // BeginAccess has succeeded, each way out must call EndAccess.
        TargetAccess access;
        if (!d->BeginAccess(QRect(), access))
            return FALSE;
        const QImage& image = *access.image;
        // The mask drops alpha here and in `inside`, so only the RGB values are compared.
        QRgb key = ToQRgb(color) & 0xffffff;
        // The search runs in image coordinates; deviceToImage is added here and taken off again
        // when the spans become a region.
        QPoint start = seed + access.deviceToImage;
        // A border fill spreads over pixels that differ from the colour, a surface fill over
        // pixels that match it. The clip bounds both, so the fill cannot spread around through
        // clipped pixels.
        auto inside = [&](int px, int py) {
            if (!access.clip.contains(QPoint(px, py)))
                return false;
            QRgb c = reinterpret_cast<const QRgb*>(image.constScanLine(py))[px] & 0xffffff;
            return type == FLOODFILLBORDER ? c != key : c == key;
        };
        // The bounds test must come first, because `inside` reads the pixel straight from the scan
        // line.
        if (!image.rect().contains(start) || !inside(start.x(), start.y())) {
            d->EndAccess(access, false);
            return FALSE;
        }
        // Scanline fill: spans are collected as rectangles, painted below with the brush.
        QImage seen(image.size(), QImage::Format_Mono);
        seen.fill(0);
        std::deque<QPoint> work { start };
        QList<QRect> spans;
        while (!work.empty()) {
            QPoint p = work.front();
            work.pop_front();
            // A pixel can be queued more than once, or queued without matching, so both are tested
            // when it is taken out.
            if (seen.pixelIndex(p) || !inside(p.x(), p.y()))
                continue;
            int l = p.x(), r = p.x();
            // The span grows left and right as far as pixels match and are unseen; the edge test
            // stands first so that no pixel outside the image is read.
            while (l > 0 && !seen.pixelIndex(l - 1, p.y()) && inside(l - 1, p.y()))
                --l;
            while (r + 1 < image.width() && !seen.pixelIndex(r + 1, p.y()) && inside(r + 1, p.y()))
                ++r;
            for (int i = l; i <= r; ++i) {
                seen.setPixel(i, p.y(), 1);
                // Only the pixels directly above and below are queued, so the fill does not slip
                // through a diagonal gap.
                for (int ny : { p.y() - 1, p.y() + 1 })
                    if (ny >= 0 && ny < image.height() && !seen.pixelIndex(i, ny))
                        work.push_back(QPoint(i, ny));
            }
            spans.append(QRect(l, p.y(), r - l + 1, 1));
        }
        for (const QRect& span : spans)
            area += span.translated(-access.deviceToImage);
        d->EndAccess(access, false);
    }
    QBrush brush = d->CurrentBrush();
    QPainterPath path;
    path.addRegion(area);
    bool invertible = false;
    // The area is in device units but the painter expects logical ones, so the path is mapped
    // back; for the same reason Paint gets the bounding rectangle without BoundsOf.
    QTransform toLogical = d->LogicalToDevice().inverted(&invertible);
    if (!invertible)
        return FALSE;
    return d->Paint(area.boundingRect(), [&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillPath(toLogical.map(path), brush);
    });
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF color)
{
    // The colour is the border that stops the fill, not the colour being replaced.
    return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER);
}

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    auto d = LookupDC(dc);
    if (!d || !rect)
        return FALSE;
    // Works on a copy that each ring shrinks; the caller's rectangle changes only with BF_ADJUST.
    RECT r = *rect;
    struct Colors { int lt, rb; };
    // Picks the top-left and bottom-right colours of one ring. Raised wins if both bits are set,
    // and with neither the ring is left out and takes no space.
    auto colors = [&](UINT raised, UINT sunken, Colors up, Colors down) -> std::optional<Colors> {
        if (edge & raised)
            return up;
        if (edge & sunken)
            return down;
        return std::nullopt;
    };
    std::optional<Colors> outer = colors(BDR_RAISEDOUTER, BDR_SUNKENOUTER, { COLOR_3DLIGHT, COLOR_3DDKSHADOW },
                                         { COLOR_3DSHADOW, COLOR_3DHIGHLIGHT });
    std::optional<Colors> inner = colors(BDR_RAISEDINNER, BDR_SUNKENINNER, { COLOR_3DHIGHLIGHT, COLOR_3DSHADOW },
                                         { COLOR_3DDKSHADOW, COLOR_3DLIGHT });
    // The style flags are applied in turn and each replaces the colours before it, so BF_MONO wins
    // over BF_FLAT, which wins over BF_SOFT. None of them adds a ring that `edge` did not ask for.
    if (flags & BF_SOFT) {
        if (outer)
            outer = (edge & BDR_RAISEDOUTER) ? Colors { COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW } : Colors { COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT };
        if (inner)
            inner = (edge & BDR_RAISEDINNER) ? Colors { COLOR_3DLIGHT, COLOR_3DSHADOW } : Colors { COLOR_3DSHADOW, COLOR_3DLIGHT };
    }
    if (flags & BF_FLAT) {
        if (outer)
            outer = Colors { COLOR_3DSHADOW, COLOR_3DSHADOW };
        if (inner)
            inner = Colors { COLOR_3DFACE, COLOR_3DFACE };
    }
    if (flags & BF_MONO) {
        if (outer)
            outer = Colors { COLOR_WINDOWFRAME, COLOR_WINDOWFRAME };
        if (inner)
            inner = Colors { COLOR_WINDOW, COLOR_WINDOW };
    }
    auto band = [&](const Colors& c) {
        // Top-left lines stop one pixel short of the far corners, which the
        // bottom-right lines draw.
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        HBRUSH lt = GetSysColorBrush(c.lt), rb = GetSysColorBrush(c.rb);
        RECT line;
        // The comma joins the assignment and the fill into one statement, so both depend on the
        // flag.
        if (flags & BF_TOP)
            line = RECT { r.left, r.top, r.right - 1, r.top + 1 }, FillRect(dc, &line, lt);
        if (flags & BF_LEFT)
            line = RECT { r.left, r.top, r.left + 1, r.bottom - 1 }, FillRect(dc, &line, lt);
        if (flags & BF_BOTTOM)
            line = RECT { r.left, r.bottom - 1, r.right, r.bottom }, FillRect(dc, &line, rb);
        if (flags & BF_RIGHT)
            line = RECT { r.right - 1, r.top, r.right, r.bottom }, FillRect(dc, &line, rb);
        // Shrinking waits until all the lines are drawn, since they share the same rectangle, and
        // only sides that were drawn move. With all four sides, (0, 0, 10, 10) becomes (1, 1, 9,
        // 9) for the next ring.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    };
    // The outer ring must come first, because the inner one is drawn in the rectangle it leaves.
    if (outer)
        band(*outer);
    if (inner)
        band(*inner);
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    // Hands back what is left inside the rings: two full rings turn (0, 0, 10, 10) into (2, 2, 8,
    // 8).
    if (flags & BF_ADJUST)
        *rect = r;
    return TRUE;
}
