// Path brackets and what can be done with a finished path.
#include "gdi/DeviceContext.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"

#include <QPainterPathStroker>

namespace lum::gdi {
namespace {

// A finished path (EndPath called), or null with ERROR_CAN_NOT_COMPLETE.
std::shared_ptr<DeviceContext> WithPath(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d)
        return nullptr;
    // BeginPath leaves open true and valid false, Discard clears both, and EndPath leaves the one
    // pair that passes here.
    if (d->state.pathOpen || !d->state.pathValid) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    return d;
}

void Discard(DeviceContext& d)
{
    d.state.path = QPainterPath();
    d.state.pathValid = false;
    d.state.pathOpen = false;
}

// Flattens the path into one polygon per subpath, rounded to whole device pixels. Winding unites
// the parts while alternate XORs them, so a square inside another square becomes a hole under
// alternate and disappears into the outer one under winding.
QRegion RegionOf(const QPainterPath& path, int fillMode)
{
    QRegion region;
    Qt::FillRule rule = fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        QRegion part(polygon.toPolygon(), rule);
        region = rule == Qt::WindingFill ? region | part : region ^ part;
    }
    return region;
}

BOOL PaintPath(HDC dc, bool fill, bool stroke)
{
    auto d = WithPath(dc);
    if (!d)
        return FALSE;
    bool invertible = false;
    // The path is stored in device units but the painter works in logical ones, so it is mapped
    // back with the transform in force now.
    QTransform toLogical = d->LogicalToDevice().inverted(&invertible);
    QPainterPath path = invertible ? toLogical.map(d->state.path) : QPainterPath();
    path.setFillRule(d->state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    // `path` is already a copy, so the DC's path can go here; it is used up even when the next
    // check leaves nothing to paint.
    Discard(*d);
    if (path.isEmpty() || d->state.rop2 == R2_NOP)
        return TRUE;
    QPen pen = stroke ? d->CurrentPen() : QPen(Qt::NoPen);
    QBrush brush = fill ? d->CurrentBrush() : QBrush(Qt::NoBrush);
    // The pen's width widens the bounds on each side: a pen 5 wide gives a margin of 7.
    int margin = 2 + (d->state.pen ? d->state.pen->width : 0);
    return d->Paint(d->BoundsOf(path.controlPointRect(), margin), [&](QPainter& p) {
        if (brush.style() != Qt::NoBrush)
            p.fillPath(path, brush);
        if (pen.style() != Qt::NoPen)
            p.strokePath(path, pen);
    });
}

} // namespace
} // namespace lum::gdi

using namespace lum::gdi;

BOOL BeginPath(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    d->state.path = QPainterPath();
    // Points enter the path already in device units, so a later change of transform does not move
    // them. Starting at the current position lets a following LineTo continue from there.
    d->state.path.moveTo(d->LogicalToDevice().map(QPointF(d->state.currentPos)));
    d->state.pathOpen = true;
    d->state.pathValid = false;
    return TRUE;
}

BOOL EndPath(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d || !d->state.pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    d->state.pathOpen = false;
    d->state.pathValid = true;
    return TRUE;
}

BOOL AbortPath(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d)
        return FALSE;
    Discard(*d);
    return TRUE;
}

BOOL CloseFigure(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d || !d->state.pathOpen) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return FALSE;
    }
    // Qt adds a line back to the figure's start if the figure does not end there; GetPath later
    // turns that line into PT_CLOSEFIGURE.
    d->state.path.closeSubpath();
    return TRUE;
}

BOOL FillPath(HDC dc)
{
    return PaintPath(dc, true, false);
}

BOOL StrokePath(HDC dc)
{
    return PaintPath(dc, false, true);
}

BOOL StrokeAndFillPath(HDC dc)
{
    return PaintPath(dc, true, true);
}

HRGN PathToRegion(HDC dc)
{
    auto d = WithPath(dc);
    if (!d)
        return nullptr;
    QRegion region = RegionOf(d->state.path, d->state.polyFillMode);
    Discard(*d);
    return CreateRegionHandle(region);
}

BOOL SelectClipPath(HDC dc, int mode)
{
    auto d = WithPath(dc);
    // A bad mode fails before Discard, so the finished path survives it.
    if (!d || mode < RGN_AND || mode > RGN_COPY)
        return FALSE;
    QRegion region = RegionOf(d->state.path, d->state.polyFillMode);
    Discard(*d);
    // An empty clip still counts as success, since NULLREGION differs from ERROR.
    return SetClip(*d, &region, mode) != ERROR;
}

int GetPath(HDC dc, LPPOINT points, LPBYTE types, int count)
{
    auto d = WithPath(dc);
    if (!d)
        return -1;
    bool invertible = false;
    QTransform toLogical = d->LogicalToDevice().inverted(&invertible);
    const QPainterPath& path = d->state.path;
    struct Entry { QPointF p; BYTE type; };
    std::vector<Entry> entries;
    size_t figureStart = 0;
    // With a move to (0,0) and lines to (10,0), (0,10) and (0,0), the last entry is dropped and
    // (0,10) gets the flag, leaving three entries.
    auto closeFigure = [&] {
        // A figure that returns to its start by a line is a closed figure:
        // the closing line is implied by PT_CLOSEFIGURE on its last point.
        if (entries.size() >= figureStart + 3 && entries.back().type == PT_LINETO
            && entries.back().p == entries[figureStart].p) {
            entries.pop_back();
            entries.back().type |= PT_CLOSEFIGURE;
        }
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        QPainterPath::Element e = path.elementAt(i);
        QPointF p = invertible ? toLogical.map(QPointF(e.x, e.y)) : QPointF(e.x, e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeFigure();
            // A move with nothing drawn after it is no figure.
            if (!entries.empty() && entries.back().type == PT_MOVETO)
                entries.pop_back();
            figureStart = entries.size();
            entries.push_back({ p, PT_MOVETO });
            break;
        case QPainterPath::LineToElement:
            entries.push_back({ p, PT_LINETO });
            break;
        // Qt stores a cubic as one curve element and two data elements; all three become
        // PT_BEZIERTO, so each curve yields three entries.
        default:
            entries.push_back({ p, PT_BEZIERTO });
            break;
        }
    }
    closeFigure();
    if (!entries.empty() && entries.back().type == PT_MOVETO)
        entries.pop_back();
    // A count of 0 only asks for the number of entries, so it is answered before the buffers are
    // checked.
    if (count == 0)
        return int(entries.size());
    if (!points || !types || count < int(entries.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        points[i] = POINT { ClampPixel(entries[i].p.x()), ClampPixel(entries[i].p.y()) };
        types[i] = entries[i].type;
    }
    return int(entries.size());
}

BOOL FlattenPath(HDC dc)
{
    auto d = WithPath(dc);
    if (!d)
        return FALSE;
    QPainterPath flat;
    // Each subpath comes back as straight lines only; the path stays finished and in device units.
    for (const QPolygonF& polygon : d->state.path.toSubpathPolygons())
        flat.addPolygon(polygon);
    d->state.path = flat;
    return TRUE;
}

BOOL WidenPath(HDC dc)
{
    auto d = WithPath(dc);
    if (!d)
        return FALSE;
    QPen pen = d->CurrentPen();
    if (pen.style() == Qt::NoPen)
        return FALSE;
    QPainterPathStroker stroker(pen);
    // Widths are logical: measure them in device units.
    QPointF unit = d->LogicalToDevice().map(QPointF(1, 0)) - d->LogicalToDevice().map(QPointF(0, 0));
    // The length of one logical x unit on the device: at a scale of 2, a pen 3 wide strokes 6
    // device units.
    qreal scale = std::hypot(unit.x(), unit.y());
    stroker.setWidth(pen.isCosmetic() ? 1 : pen.widthF() * (scale > 0 ? scale : 1));
    // The stroker took the pen's dashes too; the outline is made from the undashed line.
    stroker.setDashPattern(Qt::SolidLine);
    d->state.path = stroker.createStroke(d->state.path).simplified();
    return TRUE;
}
