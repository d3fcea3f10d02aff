// Private to the platform layer: device contexts.
//
// A DC draws into one of: the bitmap selected in a memory DC, a window's
// Surface (see Surface.h), or nothing (an information DC). Every drawing call
// opens the target for the span of that one call (Paint or Access), so a
// window DC holds its surface's lock only while it draws, and a DIB section's
// bits are up to date whenever the program looks at them.
#pragma once

#include "gdi/Bitmap.h"
#include "gdi/GdiObject.h"
#include "gdi/Objects.h"
#include "gdi/Surface.h"
#include "checked_mutex.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>
#include <optional>
#include <vector>

namespace lum::gdi {

class FontObject;

struct DcState {
    std::shared_ptr<PenObject> pen;
    void* penHandle { nullptr };
    std::shared_ptr<BrushObject> brush;
    void* brushHandle { nullptr };
    std::shared_ptr<GdiObject> font;
    void* fontHandle { nullptr };
    std::shared_ptr<BitmapObject> bitmap;
    void* bitmapHandle { nullptr };

    COLORREF textColor { RGB(0, 0, 0) };
    COLORREF bkColor { RGB(255, 255, 255) };
    COLORREF dcBrushColor { RGB(255, 255, 255) };
    COLORREF dcPenColor { RGB(0, 0, 0) };
    int bkMode { OPAQUE };
    int rop2 { R2_COPYPEN };
    int stretchMode { BLACKONWHITE };
    int polyFillMode { ALTERNATE };
    int mapMode { MM_TEXT };
    int graphicsMode { GM_COMPATIBLE };
    int charExtra { 0 };
    int arcDirection { AD_COUNTERCLOCKWISE };
    UINT textAlign { TA_LEFT | TA_TOP };
    QPoint windowOrg;
    QPoint viewportOrg;
    QSize windowExt { 1, 1 };
    QSize viewportExt { 1, 1 };
    QPoint brushOrg;
    QTransform world;
    std::optional<QRegion> clip; // device units
    QPoint currentPos;           // logical units

    // Path bracket: open between BeginPath and EndPath; kept until used.
    bool pathOpen { false };
    bool pathValid { false };
    QPainterPath path; // device units
};

// Printer DCs (printing/PrinterDc.h) take pictures only, through the
// printing layer; every other drawing call finds nothing to draw on.
enum class DcKind { Memory, Surface, Info, Printer };

// The pixels one drawing call works on. `image` is in its own coordinates;
// device point p is image point p + deviceToImage; `clip` is in image
// coordinates and already includes the DC's clip and the operation's bounds.
//
// A window surface's lock is held from BeginAccess to EndAccess (or the end of
// the access), across the calls of one drawing: the lock analysis cannot
// follow it there, so those three say so.
struct TargetAccess {
    TargetAccess() = default;
    ~TargetAccess() NO_THREAD_SAFETY_ANALYSIS
    {
        if (held)
            held->Unlock();
    }
    TargetAccess(const TargetAccess&) = delete;
    TargetAccess& operator=(const TargetAccess&) = delete;

    QImage* image { nullptr };
    QPoint deviceToImage;
    QRegion clip;
    lum::Mutex* held { nullptr }; // the surface's lock, while held
    QImage staged;
    QRect stagedRect; // device units
};

class DeviceContext : public GdiObject {
public:
    DWORD Type() const override { return kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC; }

    QTransform LogicalToDevice() const;
    QPoint ToDevice(int x, int y) const { return LogicalToDevice().map(QPoint(x, y)); }
    QRect ToDevice(const RECT& r) const;
    // Every pixel the DC can reach, in device units.
    QRect DeviceArea() const;
    // Where drawing may land: the reachable pixels within the clip region.
    QRegion VisibleRegion() const;

    // Opens the target for one call; false when nothing in `deviceBounds` (an
    // empty rect: everything) can be drawn.
    bool BeginAccess(const QRect& deviceBounds, TargetAccess& access) NO_THREAD_SAFETY_ANALYSIS;
    void EndAccess(TargetAccess& access, bool changed = true) NO_THREAD_SAFETY_ANALYSIS;

    // Runs draw(QPainter&) with logical coordinates mapped to the pixels,
    // clipped, aliased, in the ROP2 composition.
    template <class F>
    bool Paint(const QRect& deviceBounds, F&& draw)
    {
        TargetAccess access;
        if (!BeginAccess(deviceBounds, access))
            return true;
        {
            QPainter painter(access.image);
            PreparePainter(painter, access);
            draw(painter);
        }
        EndAccess(access);
        return true;
    }
    void PreparePainter(QPainter& painter, const TargetAccess& access) const;
    // The device rectangle a logical shape can touch, widened by `margin` pixels.
    QRect BoundsOf(const QRectF& logical, int margin = 2) const;

    // Pen and brush as Qt draws them in this DC (Qt::NoPen / Qt::NoBrush for null ones).
    QPen CurrentPen() const;
    QBrush CurrentBrush() const { return MakeBrush(state.brush.get()); }
    QBrush MakeBrush(const BrushObject* brush) const;
    QPainter::CompositionMode Rop2Mode() const;

    // A printer DC's (printing/PrinterDc.h): the device's capabilities, and a
    // picture drawn at device coordinates, clipped to the printable area.
    // Other DCs have neither.
    virtual int PrinterCaps(int) const { return 0; }
    virtual bool PrintPicture(int, int, int, int, const QImage&) { return false; }

    DcKind kind { DcKind::Memory };
    DcState state;
    std::vector<DcState> saved;

    // Window DCs.
    std::shared_ptr<Surface> surface;
    QPoint origin;      // the window's (0,0) in the surface image
    QRegion surfaceClip; // image coordinates
    HWND owner { nullptr };
};

std::shared_ptr<DeviceContext> LookupDC(HDC dc);

// Printer DCs are made by the printing layer, which registers its maker from
// a static initialiser: gdi/ names nothing of that layer, so a program that
// never prints loads none of the print system's libraries. The maker answers
// null for a device that names no queue; without one every printer is unknown.
using PrinterContextMaker = std::shared_ptr<DeviceContext> (*)(const char* device, const void* devMode);
void SetPrinterContextMaker(PrinterContextMaker maker);

// Coordinates far beyond any image are pulled in, so that widths and heights
// computed from them never overflow.
inline int ClampCoordinate(qint64 v)
{
    return int(std::clamp<qint64>(v, -(qint64(1) << 28), qint64(1) << 28));
}
inline int ClampPixel(double v)
{
    if (!std::isfinite(v))
        return 0;
    return ClampCoordinate(qint64(std::llround(std::clamp(v, -1e12, 1e12))));
}
inline QRectF LogicalRect(const RECT& r)
{
    return QRectF(QPointF(ClampCoordinate(r.left), ClampCoordinate(r.top)),
                  QPointF(ClampCoordinate(r.right), ClampCoordinate(r.bottom)));
}
// Combines `region` (device units) into the DC's clip (RGN_COPY with null:
// no clip); answers the type of what stays visible.
int SetClip(DeviceContext& d, const QRegion* region, int mode);
// The stock object, created on first use.
void* StockObject(int index);
// A brush handle as FillRect takes it: a brush, or a system colour index + 1.
std::shared_ptr<BrushObject> BrushFromHandle(HBRUSH brush);

} // namespace lum::gdi
