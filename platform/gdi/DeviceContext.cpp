/*
 * Turns a device context's state into what Qt needs for one drawing call: a logical-to-device
 * transform, a clip region, a target image, a pen, a brush and a composition mode. Paint, in the
 * header, runs the sequence: BeginAccess picks the image and clip, PreparePainter sets up the
 * painter, and EndAccess publishes the result. Coordinates pass from logical to device to image,
 * the last two differing by deviceToImage. Staged pixels and a surface's dirty region are recorded
 * only in EndAccess.
 */
#include "gdi/DeviceContext.h"

#include "gdi.h"

#include <mutex>

namespace lum::gdi {

std::shared_ptr<DeviceContext> LookupDC(HDC dc)
{
    return LookupGdiAs<DeviceContext>(dc);
}

// QTransform products apply the left factor first, so a point goes through the world transform,
// then the window origin, the scale and the viewport origin. With windowOrg 10, windowExt 100,
// viewportExt 200 and viewportOrg 5, logical 60 becomes 50, then 100, then 105.
QTransform DeviceContext::LogicalToDevice() const
{
    const DcState& s = state;
    QTransform page = QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y());
    if (s.mapMode != MM_TEXT && s.windowExt.width() && s.windowExt.height())
        page *= QTransform::fromScale(double(s.viewportExt.width()) / s.windowExt.width(),
                                      double(s.viewportExt.height()) / s.windowExt.height());
    page *= QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
    return s.graphicsMode == GM_ADVANCED ? s.world * page : page;
}

QRect DeviceContext::ToDevice(const RECT& r) const
{
    QTransform t = LogicalToDevice();
    QRectF logical = LogicalRect(r);
    QPointF a = t.map(logical.topLeft()), b = t.map(logical.bottomRight());
    auto c = [](double v) { return ClampPixel(v); };
    // Right and bottom are exclusive in a RECT but inclusive in a QRect, hence the - 1: 0 to 10
    // becomes pixels 0 to 9. Min and max restore the order when the mapping flips an axis.
    return QRect(QPoint(c(std::min(a.x(), b.x())), c(std::min(a.y(), b.y()))),
                 QPoint(c(std::max(a.x(), b.x())) - 1, c(std::max(a.y(), b.y())) - 1));
}

QRect DeviceContext::DeviceArea() const
{
    switch (kind) {
    case DcKind::Memory:
        return state.bitmap ? state.bitmap->Rect() : QRect();
    case DcKind::Surface:
        return surfaceClip.boundingRect().translated(-origin);
    case DcKind::Info:
    case DcKind::Printer:
        break;
    }
    return QRect();
}

QRegion DeviceContext::VisibleRegion() const
{
    QRegion visible = kind == DcKind::Surface ? surfaceClip.translated(-origin) : QRegion(DeviceArea());
    if (state.clip)
        visible &= *state.clip;
    return visible;
}

QRect DeviceContext::BoundsOf(const QRectF& logical, int margin) const
{
    QRectF m = LogicalToDevice().mapRect(logical.normalized());
    // Rounds outwards, so that a partly touched pixel counts: 0.5 to 9.5 with margin 2 gives -2 to
    // 12, both included.
    return QRect(QPoint(ClampPixel(std::floor(m.left())) - margin, ClampPixel(std::floor(m.top())) - margin),
                 QPoint(ClampPixel(std::ceil(m.right())) + margin, ClampPixel(std::ceil(m.bottom())) + margin));
}

bool DeviceContext::BeginAccess(const QRect& deviceBounds, TargetAccess& access)
{
    if (kind == DcKind::Info || kind == DcKind::Printer)
        return false;
    if (kind == DcKind::Memory && (!state.bitmap || IsPermanentGdiHandle(state.bitmapHandle)))
        return false; // the 1 x 1 stock bitmap of a fresh memory DC takes no drawing
    QRegion visible = VisibleRegion();
    if (!deviceBounds.isEmpty())
        visible &= deviceBounds;
    if (visible.isEmpty())
        return false;

    if (kind == DcKind::Surface) {
        surface->lock.Lock();
        // Recorded at once, so that the early return below leaves the unlocking to the destructor
        // of TargetAccess.
        access.held = &surface->lock;
        if (surface->image.isNull())
            return false;
        access.image = &surface->image;
        access.deviceToImage = origin;
        access.clip = visible.translated(origin) & surface->image.rect();
        return !access.clip.isEmpty();
    }
    BitmapObject& bitmap = *state.bitmap;
    if (bitmap.IsDirect()) {
        if (bitmap.direct.constBits() != bitmap.bits) // defensive: never paint anywhere but the bits
            bitmap.direct = QImage(bitmap.bits, bitmap.width, bitmap.height, bitmap.stride, QImage::Format_RGB32);
        access.image = &bitmap.direct;
        access.clip = visible;
        return true;
    }
    // Other formats are drawn on a 32-bit copy of just the box around the visible region. If the
    // box starts at device point (30, 40), that point is pixel (0, 0) of the copy.
    access.stagedRect = visible.boundingRect();
    access.staged = bitmap.ReadRgb32(access.stagedRect);
    access.image = &access.staged;
    access.deviceToImage = -access.stagedRect.topLeft();
    access.clip = visible.translated(access.deviceToImage);
    return true;
}

void DeviceContext::EndAccess(TargetAccess& access, bool changed)
{
    if (changed && !access.staged.isNull())
        state.bitmap->WriteRgb32(access.stagedRect, access.staged);
    // The dirty region belongs to the shared surface, so it is extended before the lock is
    // released.
    if (changed && kind == DcKind::Surface && access.held)
        surface->dirty += AreaToShow(access.clip);
    if (access.held) {
        access.held->Unlock();
        access.held = nullptr;
    }
}

// The pen is Qt's source and the pixel its destination. Negated pairs are spelled out:
// R2_NOTMERGEPEN, not (pen or pixel), equals not pen and not pixel. R2_COPYPEN takes the default,
// which replaces the pixel when the colour is opaque.
QPainter::CompositionMode DeviceContext::Rop2Mode() const
{
    switch (state.rop2) {
    case R2_BLACK: return QPainter::RasterOp_ClearDestination;
    case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
    case R2_WHITE: return QPainter::RasterOp_SetDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void DeviceContext::PreparePainter(QPainter& painter, const TargetAccess& access) const
{
    // A single rectangle clips fastest as a rectangle; the whole image needs none.
    if (access.clip.rectCount() == 1) {
        QRect only = access.clip.boundingRect();
        if (only != access.image->rect())
            painter.setClipRect(only);
    } else {
        painter.setClipRegion(access.clip);
    }
    // Set after the clip: a painter reads clip shapes through its current transform, and
    // access.clip is already in image coordinates. The added translation takes device points to
    // image points.
    painter.setTransform(LogicalToDevice() * QTransform::fromTranslate(access.deviceToImage.x(), access.deviceToImage.y()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(Rop2Mode());
    painter.setBackground(ToQColor(state.bkColor));
    painter.setBackgroundMode(state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
}

QPen DeviceContext::CurrentPen() const
{
    const PenObject* pen = state.pen.get();
    if (!pen || pen->Style() == PS_NULL)
        return QPen(Qt::NoPen);
    QColor color = ToQColor(pen->dcPen ? state.dcPenColor : pen->color);
    if (pen->extended && pen->brush.lbStyle == BS_SOLID)
        color = ToQColor(pen->brush.lbColor);
    QPen q(color);
    if (!pen->IsGeometric()) {
        // Cosmetic keeps the line one pixel wide whatever the transform; the geometric width below
        // is in logical units and scales.
        q.setCosmetic(true);
        q.setWidth(1);
        // A cosmetic line leaves out its last pixel.
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        q.setWidthF(std::max(1, pen->width));
        switch (pen->style & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE: q.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: q.setCapStyle(Qt::FlatCap); break;
        default: q.setCapStyle(Qt::RoundCap); break;
        }
        switch (pen->style & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL: q.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: q.setJoinStyle(Qt::MiterJoin); break;
        default: q.setJoinStyle(Qt::RoundJoin); break;
        }
    }
    // Styled lines: the cosmetic patterns are in pixels; a geometric pen scales
    // them by its width (Qt measures dashes in pen widths for both).
    bool styled = !pen->IsGeometric() || (pen->style & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (styled) {
        QList<qreal> dashes;
        switch (pen->Style()) {
        case PS_DASH: dashes = { 18, 6 }; break;
        case PS_DOT: dashes = { 3, 3 }; break;
        case PS_DASHDOT: dashes = { 9, 6, 3, 6 }; break;
        case PS_DASHDOTDOT: dashes = { 9, 3, 3, 3, 3, 3 }; break;
        case PS_ALTERNATE: dashes = { 1, 1 }; break;
        case PS_USERSTYLE:
            for (DWORD d : pen->userStyle)
                dashes.append(std::max<qreal>(d, 0.001));
            // Qt wants dashes and gaps in pairs, so a lone { 5 } becomes { 5, 5 }.
            if (dashes.size() % 2)
                dashes.append(dashes.back());
            break;
        default: break;
        }
        // Turns the pixel patterns into pen widths: PS_DASH { 18, 6 } becomes { 6, 2 }. The lower
        // limit keeps PS_ALTERNATE at 1 instead of a third.
        if (pen->IsGeometric() && pen->Style() != PS_USERSTYLE)
            for (qreal& d : dashes)
                d = std::max<qreal>(d / 3, 1);
        if (!dashes.isEmpty())
            q.setDashPattern(dashes);
    }
    return q;
}

namespace {

// Tells whether a pixel of the 8 x 8 tile lies on a hatch line. Straight lines use only the last
// row or column, so repeated tiles show one line every 8 pixels.
bool HatchSet(int hatch, int x, int y)
{
    switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

} // namespace

QBrush DeviceContext::MakeBrush(const BrushObject* brush) const
{
    if (!brush)
        return QBrush(Qt::NoBrush);
    if (brush->dcBrush)
        return QBrush(ToQColor(state.dcBrushColor));
    QImage tile;
    switch (brush->log.lbStyle) {
    case BS_SOLID:
        return QBrush(ToQColor(brush->log.lbColor));
    case BS_HATCHED: {
        // Alpha is needed because in transparent mode the pixels between the lines are 0 and let
        // the target show through.
        tile = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
        QRgb background = state.bkMode == OPAQUE ? ToQRgb(state.bkColor) : 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, HatchSet(int(brush->log.lbHatch), x, y) ? ToQRgb(brush->log.lbColor) : background);
        break;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
    case BS_PATTERN8X8:
    case BS_DIBPATTERN8X8:
        // A monochrome pattern takes its two colours from the DC at the time of the call. monoBits
        // has one entry per pixel, row by row, so (3, 2) in a tile 8 wide is entry 19.
        if (brush->monoPattern) {
            tile = QImage(brush->pattern.size(), QImage::Format_RGB32);
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x)
                    tile.setPixel(x, y, brush->monoBits[size_t(y * tile.width() + x)] ? ToQRgb(state.bkColor) : ToQRgb(state.textColor));
        } else {
            tile = brush->pattern;
        }
        break;
    default:
        return QBrush(Qt::NoBrush);
    }
    if (tile.isNull())
        return QBrush(Qt::NoBrush);
    QBrush q(tile);
    // Patterns are aligned to the brush origin in device units.
    bool invertible = false;
    // The painter's transform applies to the brush too, so the origin is first mapped back to
    // logical units. With only a viewport origin of (10, 10), brushOrg (16, 16) gives anchor (6,
    // 6), which the painter brings back to (16, 16). Without an inverse the tile keeps its default
    // position.
    QPointF anchor = LogicalToDevice().inverted(&invertible).map(QPointF(state.brushOrg));
    if (invertible)
        q.setTransform(QTransform::fromTranslate(anchor.x(), anchor.y()));
    return q;
}

} // namespace lum::gdi
