// Creating DCs, selecting objects and the DC's attributes.
#include "gdi/DeviceContext.h"
#include "gdi/Font.h"

#include "gdi.h"
#include "winerror.h"
#include "kernel_handles.h"
#include "user.h"


#include <atomic>
#include <cstring>

namespace lum::gdi {
namespace {

// Read once per printer request in CreateDCA and replaced by SetPrinterContextMaker. While it is
// null, CreateDCA can open nothing but the display. It is atomic, so setting it on one thread
// while another creates a DC is no data race.
std::atomic<PrinterContextMaker> g_printerMaker { nullptr };

// Each selection is stored twice: the resolved object, and the handle that SelectObject and
// GetCurrentObject hand back. Both halves of a pair must change together, or a caller that
// restores the old handle would select something other than what was in use. The creating
// functions run this before NewGdiHandle, so no handle leads to a DC without its default objects.
void InitState(DcState& s, bool memory)
{
    s.pen = LookupGdiAs<PenObject>(StockObject(BLACK_PEN));
    s.penHandle = StockObject(BLACK_PEN);
    s.brush = LookupGdiAs<BrushObject>(StockObject(WHITE_BRUSH));
    s.brushHandle = StockObject(WHITE_BRUSH);
    s.font = LookupGdi(StockObject(SYSTEM_FONT));
    s.fontHandle = StockObject(SYSTEM_FONT);
    // Other kinds of DC keep the bitmap fields as DcState initialises them, which matches
    // SelectObject refusing a bitmap for them.
    if (memory) {
        s.bitmapHandle = StockObject(9);
        s.bitmap = LookupGdiAs<BitmapObject>(s.bitmapHandle);
    }
}

// Unlike plain LookupDC, a failed lookup here also sets the last error. Callers keep the returned
// shared pointer for the whole call, so the context stays alive even if its handle is deleted
// meanwhile.
std::shared_ptr<DeviceContext> DcOrError(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d)
        SetLastError(ERROR_INVALID_HANDLE);
    return d;
}

// The screen as the window system reports it, so that window and device
// metrics agree.
QSize ScreenSize()
{
    return QSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// Lets a setter store a value and return the previous one in a single expression, as the GDI
// setters must. Both arguments have to be of exactly the same type, since T is deduced from each.
template <class T>
T Swap(T& field, T value)
{
    T old = field;
    field = value;
    return old;
}

} // namespace

// Chooses between showing the changed rectangles one by one and showing their bounding box. Two
// 10x10 rectangles cost 200 + 2 * 4096 = 8392: inside a 200x200 box (40000) they stay separate,
// inside a 50x50 box (2500) the whole box is cheaper. The result covers at least the changed area,
// but may include unchanged pixels.
QRegion AreaToShow(const QRegion& changed)
{
    // What a copy of one rectangle to the screen costs beyond its pixels (a
    // request of its own to the window system), in pixels copied.
    constexpr qint64 kRectCost = 64 * 64;
    const QRect bounds = changed.boundingRect();
    const int count = changed.rectCount();
    if (count > 1) {
        // Summed in 64 bits, with one factor widened before each multiplication, because the
        // product of two int extents can overflow an int.
        qint64 area = 0;
        for (const QRect& rect : changed)
            area += qint64(rect.width()) * rect.height();
        if (area + kRectCost * count < qint64(bounds.width()) * bounds.height())
            return changed;
    }
    // Reached for a single rectangle, for an empty region, whose bounds are empty too, and where
    // separate copies would save nothing.
    return QRegion(bounds);
}

// The DC shares ownership of the surface, so the surface lives at least as long as the DC. A null
// surface yields a null handle and leaves the last error untouched.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, QPoint origin, const QRegion& clip, HWND owner)
{
    if (!surface)
        return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->kind = DcKind::Surface;
    dc->surface = std::move(surface);
    dc->origin = origin;
    dc->surfaceClip = clip;
    dc->owner = owner;
    InitState(dc->state, false);
    return static_cast<HDC>(NewGdiHandle(std::move(dc)));
}

// Changes the DC in place, so its handle, selected objects and saved states survive a new origin
// or clip. A bad handle or another kind of DC is ignored without an error.
void SetSurfaceDCGeometry(HDC dc, QPoint origin, const QRegion& clip)
{
    if (auto d = LookupDC(dc); d && d->kind == DcKind::Surface) {
        d->origin = origin;
        d->surfaceClip = clip;
    }
}

// Refuses other kinds of DC, so a memory or printer DC passed here by mistake is not destroyed.
// DeleteDC makes no such distinction.
BOOL ReleaseSurfaceDC(HDC dc)
{
    auto d = LookupDC(dc);
    if (!d || d->kind != DcKind::Surface)
        return FALSE;
    return DeleteGdiHandle(dc);
}

HWND SurfaceDCOwner(HDC dc)
{
    auto d = LookupDC(dc);
    return d && d->kind == DcKind::Surface ? d->owner : nullptr;
}

void SetPrinterContextMaker(PrinterContextMaker maker) { g_printerMaker = maker; }

} // namespace lum::gdi

using namespace lum::gdi;

// The given DC is merely checked, and null is accepted. Nothing is copied from it: the new DC
// starts with the stock objects and default attributes, whatever the other one has selected.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !LookupDC(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto d = std::make_shared<DeviceContext>();
    d->kind = DcKind::Memory;
    InitState(d->state, true);
    return static_cast<HDC>(NewGdiHandle(std::move(d)));
}

// The display is meant when the driver is "DISPLAY", or when the driver is null and the device is
// "DISPLAY", in any letter case. Any other combination goes to the printer maker, which receives
// the device name and initData but not the driver name.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const void* initData)
{
    bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) || (!driver && device && strcasecmp(device, "DISPLAY") == 0);
    if (!display) {
        // Loaded into a local so that the null test and the call use the same pointer, even if the
        // maker is replaced in between.
        const PrinterContextMaker make = g_printerMaker.load();
        auto printer = make ? make(device, initData) : nullptr;
        if (!printer) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Runs after the maker, so a pen, brush or font the maker put into the state is replaced
        // by the stock one.
        InitState(printer->state, false);
        return static_cast<HDC>(NewGdiHandle(std::move(printer)));
    }
    auto d = std::make_shared<DeviceContext>();
    d->kind = DcKind::Info;
    InitState(d->state, false);
    return static_cast<HDC>(NewGdiHandle(std::move(d)));
}

BOOL DeleteDC(HDC dc)
{
    if (!DcOrError(dc))
        return FALSE;
    return DeleteGdiHandle(dc);
}

// Pushes a copy of the whole DcState, including the mapping, the current position and any open
// path. The surface, its origin and surfaceClip lie outside that state and are not saved. The
// returned level counts from 1, which leaves 0 free to mean failure.
int SaveDC(HDC dc)
{
    auto d = DcOrError(dc);
    if (!d)
        return 0;
    d->saved.push_back(d->state);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    auto d = DcOrError(dc);
    if (!d)
        return FALSE;
    // A negative value counts back from the newest save: with three saved states, -1 gives level 3
    // and -3 gives level 1. Zero stays zero, and -4 also gives 0, so the range check below rejects
    // both.
    int level = saved < 0 ? int(d->saved.size()) + saved + 1 : saved;
    if (level < 1 || level > int(d->saved.size()))
        return FALSE;
    // Must come before the resize, which destroys this entry along with the newer ones. Restoring
    // level 2 of 3 leaves just level 1 on the stack.
    d->state = d->saved[size_t(level - 1)];
    d->saved.resize(size_t(level - 1));
    return TRUE;
}

// Returns the handle that was selected before, so the caller can put it back later. The object's
// own type decides which slot it fills, and the pointer and handle of that slot are replaced
// together.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    auto d = DcOrError(dc);
    auto o = LookupGdi(object);
    if (!d || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DcState& s = d->state;
    switch (o->Type()) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        s.pen = std::static_pointer_cast<PenObject>(o);
        return Swap(s.penHandle, object);
    case OBJ_BRUSH:
        s.brush = std::static_pointer_cast<BrushObject>(o);
        return Swap(s.brushHandle, object);
    case OBJ_FONT:
        s.font = o;
        return Swap(s.fontHandle, object);
    case OBJ_BITMAP:
        // The refusal returns null but sets no last error, unlike a bad handle above.
        if (d->kind != DcKind::Memory)
            return nullptr;
        s.bitmap = std::static_pointer_cast<BitmapObject>(o);
        return Swap(s.bitmapHandle, object);
    case OBJ_REGION:
        // A region becomes the clip and has no slot of its own, so the result is SelectClipRgn's
        // status code cast to a handle. It must not be passed back to SelectObject as a previous
        // object.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    default:
        return nullptr;
    }
}

// Answers with the stored handle without looking it up again. Types that have no slot in the
// state, such as regions, give null.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    auto d = LookupDC(dc);
    if (!d)
        return nullptr;
    switch (type) {
    case OBJ_PEN: return d->state.penHandle;
    case OBJ_BRUSH: return d->state.brushHandle;
    case OBJ_FONT: return d->state.fontHandle;
    case OBJ_BITMAP: return d->state.bitmapHandle;
    default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    auto o = LookupGdi(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return o->Type();
}

BOOL DeleteObject(HGDIOBJ object)
{
    auto o = LookupGdi(object);
    // DCs are turned away here and have to go through DeleteDC or ReleaseSurfaceDC.
    if (!o || o->Type() == OBJ_DC || o->Type() == OBJ_MEMDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting a permanent handle reports success but leaves it in place, so callers may delete
    // whatever they hold without checking for stock objects first.
    if (IsPermanentGdiHandle(object))
        return TRUE;
    return DeleteGdiHandle(object);
}

// Generates a setter that returns the previous value and a getter, both over one field of DcState.
// Values are stored without a range check, unlike the mode pairs further down. The failure value
// is given per attribute because 0 can be a real setting, black for a colour for instance.
#define LUM_DC_ATTRIBUTE(Type, Setter, Getter, field, failure)  \
    Type Setter(HDC dc, Type value)                             \
    {                                                           \
        auto d = DcOrError(dc);                                 \
        return d ? Swap(d->state.field, value) : (failure);     \
    }                                                           \
    Type Getter(HDC dc)                                         \
    {                                                           \
        auto d = DcOrError(dc);                                 \
        return d ? d->state.field : (failure);                  \
    }

LUM_DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bkColor, CLR_INVALID)
LUM_DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, textColor, CLR_INVALID)
LUM_DC_ATTRIBUTE(COLORREF, SetDCBrushColor, GetDCBrushColor, dcBrushColor, CLR_INVALID)
LUM_DC_ATTRIBUTE(COLORREF, SetDCPenColor, GetDCPenColor, dcPenColor, CLR_INVALID)
LUM_DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, textAlign, GDI_ERROR)
LUM_DC_ATTRIBUTE(int, SetTextCharacterExtra, GetTextCharacterExtra, charExtra, int(0x80000000))
#undef LUM_DC_ATTRIBUTE

#define LUM_DC_MODE(Setter, Getter, field, low, high)            \
    int Setter(HDC dc, int value)                                \
    {                                                            \
        auto d = DcOrError(dc);                                  \
        if (!d || value < (low) || value > (high)) {             \
            SetLastError(ERROR_INVALID_PARAMETER);               \
            return 0;                                            \
        }                                                        \
        return Swap(d->state.field, value);                      \
    }                                                            \
    int Getter(HDC dc)                                           \
    {                                                            \
        auto d = DcOrError(dc);                                  \
        return d ? d->state.field : 0;                           \
    }

LUM_DC_MODE(SetBkMode, GetBkMode, bkMode, TRANSPARENT, OPAQUE)
LUM_DC_MODE(SetROP2, GetROP2, rop2, R2_BLACK, R2_WHITE)
LUM_DC_MODE(SetStretchBltMode, GetStretchBltMode, stretchMode, BLACKONWHITE, HALFTONE)
LUM_DC_MODE(SetPolyFillMode, GetPolyFillMode, polyFillMode, ALTERNATE, WINDING)
LUM_DC_MODE(SetArcDirection, GetArcDirection, arcDirection, AD_COUNTERCLOCKWISE, AD_CLOCKWISE)
#undef LUM_DC_MODE

namespace {

// Callers pass null when they don't want the old value, so a null pointer is skipped and doesn't
// count as a failure.
void StorePoint(LPPOINT out, QPoint p)
{
    if (out)
        out->x = p.x(), out->y = p.y();
}

void StoreSize(LPSIZE out, QSize s)
{
    if (out)
        out->cx = s.width(), out->cy = s.height();
}

// The extents a fixed mapping mode implies at 96 pixels per inch (y grows upwards).
void FixedExtents(DcState& s)
{
    // Logical units per inch. With the viewport at 96 by -96 pixels, MM_LOENGLISH maps 100 units
    // to 96 pixels, and a y of 100 lands 96 pixels above the origin. Modes that aren't fixed
    // return early and keep their extents.
    int perInch = 0;
    switch (s.mapMode) {
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    default: return;
    }
    s.windowExt = QSize(perInch, perInch);
    s.viewportExt = QSize(96, -96);
}

// Isotropic mapping keeps one unit the same size on both axes by shrinking the
// viewport extent along the axis that would otherwise stretch more.
void FixIsotropic(DcState& s)
{
    // Zero window extents would divide by zero below. The mode test lets callers run this for
    // anisotropic mapping as well, where it changes nothing.
    if (s.mapMode != MM_ISOTROPIC || !s.windowExt.width() || !s.windowExt.height())
        return;
    // Pixels per logical unit on each axis. For a 100x100 window and a 200x-100 viewport these are
    // 2 and -1, so the width shrinks to 1 * 100 and the viewport becomes 100x-100. Sizes are
    // compared without sign and the sign is put back afterwards, so a flipped axis stays flipped.
    double xr = double(s.viewportExt.width()) / s.windowExt.width();
    double yr = double(s.viewportExt.height()) / s.windowExt.height();
    if (std::abs(xr) < std::abs(yr))
        s.viewportExt.setHeight(int(std::lround((yr < 0 ? -1 : 1) * std::abs(xr) * s.windowExt.height())));
    else if (std::abs(yr) < std::abs(xr))
        s.viewportExt.setWidth(int(std::lround((xr < 0 ? -1 : 1) * std::abs(yr) * s.windowExt.width())));
}

// XFORM and QTransform both multiply row vectors, so the elements carry over in the same order,
// without transposing.
QTransform ToQTransform(const XFORM& x)
{
    return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

// A transform the layer can draw with: finite, and invertible.
bool Usable(const QTransform& t)
{
    // The numbers come straight from the caller's XFORM or from a product with it. NaN has to be
    // caught here, since it could slip through a test that merely asks whether the determinant is
    // zero.
    for (qreal v : { t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy() })
        if (!std::isfinite(v))
            return false;
    return t.isInvertible() && std::isfinite(t.determinant());
}

} // namespace

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    auto d = DcOrError(dc);
    if (!d)
        return FALSE;
    StorePoint(old, Swap(d->state.brushOrg, QPoint(x, y)));
    return TRUE;
}

BOOL GetBrushOrgEx(HDC dc, LPPOINT org)
{
    auto d = DcOrError(dc);
    if (!d)
        return FALSE;
    StorePoint(org, d->state.brushOrg);
    return TRUE;
}

// The DC affects just success or failure. The top byte, which is not part of the RGB value, is
// cleared, and the colour is otherwise returned unchanged.
COLORREF GetNearestColor(HDC dc, COLORREF color)
{
    return LookupDC(dc) ? (color & 0x00ffffffu) : CLR_INVALID;
}

int GetDeviceCaps(HDC dc, int index)
{
    auto d = LookupDC(dc);
    if (!d)
        return 0;
    // A printer context answers from its own metrics, so nothing below applies to it. The
    // remaining kinds, memory DCs included, report the screen's size.
    if (d->kind == DcKind::Printer)
        return d->PrinterCaps(index);
    QSize screen = ScreenSize();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch: 25.4 / 96 written as 254 / 960 to stay in integers. A
    // width of 1920 gives 508. Multiplying first matters, as 254 / 960 alone would be 0.
    case HORZSIZE: return screen.width() * 254 / 960;
    case VERTSIZE: return screen.height() * 254 / 960;
    case HORZRES:
    case DESKTOPHORZRES: return screen.width();
    case VERTRES:
    case DESKTOPVERTRES: return screen.height();
    // A memory DC reports the depth of its selected bitmap, so the answer can change after
    // SelectObject.
    case BITSPIXEL: return d->kind == DcKind::Memory && d->state.bitmap ? d->state.bitmap->bpp : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return 0x1 | 0x2 | 0x10 | 0x20; // constant and per-pixel alpha, gradient rectangles and triangles
    default: return 0;
    }
}

int SetMapMode(HDC dc, int mode)
{
    auto d = DcOrError(dc);
    if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    // The new mode has to be stored first, because FixIsotropic and FixedExtents read it from the
    // state. The origins are left alone by every branch.
    int old = Swap(d->state.mapMode, mode);
    if (mode == MM_TEXT) {
        d->state.windowExt = d->state.viewportExt = QSize(1, 1);
    } else if (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) {
        // Switching from a fixed mode keeps that mode's extents as the start.
        if (old == MM_TEXT)
            d->state.windowExt = d->state.viewportExt = QSize(1, 1);
        FixIsotropic(d->state);
    } else {
        FixedExtents(d->state);
    }
    return old;
}

int GetMapMode(HDC dc)
{
    auto d = DcOrError(dc);
    return d ? d->state.mapMode : 0;
}

// Generates set, get and offset functions for one origin. They work in every mapping mode, unlike
// the extent setters, which store a new value just in the isotropic and anisotropic modes. Offset
// hands out the old origin before adding to it.
#define LUM_ORIGIN(Set, Get, Offset, field)                                   \
    BOOL Set(HDC dc, int x, int y, LPPOINT old)                               \
    {                                                                         \
        auto d = DcOrError(dc);                                               \
        if (!d)                                                               \
            return FALSE;                                                     \
        StorePoint(old, Swap(d->state.field, QPoint(x, y)));                  \
        return TRUE;                                                          \
    }                                                                         \
    BOOL Get(HDC dc, LPPOINT org)                                             \
    {                                                                         \
        auto d = DcOrError(dc);                                               \
        if (!d)                                                               \
            return FALSE;                                                     \
        StorePoint(org, d->state.field);                                      \
        return TRUE;                                                          \
    }                                                                         \
    BOOL Offset(HDC dc, int dx, int dy, LPPOINT old)                          \
    {                                                                         \
        auto d = DcOrError(dc);                                               \
        if (!d)                                                               \
            return FALSE;                                                     \
        StorePoint(old, d->state.field);                                      \
        d->state.field += QPoint(dx, dy);                                     \
        return TRUE;                                                          \
    }

LUM_ORIGIN(SetViewportOrgEx, GetViewportOrgEx, OffsetViewportOrgEx, viewportOrg)
LUM_ORIGIN(SetWindowOrgEx, GetWindowOrgEx, OffsetWindowOrgEx, windowOrg)
#undef LUM_ORIGIN

#define LUM_EXTENT(Set, Get, field)                                           \
    BOOL Set(HDC dc, int cx, int cy, LPSIZE old)                              \
    {                                                                         \
        auto d = DcOrError(dc);                                               \
        if (!d)                                                               \
            return FALSE;                                                     \
        StoreSize(old, d->state.field);                                       \
        if (d->state.mapMode != MM_ISOTROPIC && d->state.mapMode != MM_ANISOTROPIC) \
            return TRUE;                                                      \
        if (!cx || !cy)                                                       \
            return FALSE;                                                     \
        d->state.field = QSize(cx, cy);                                       \
        FixIsotropic(d->state);                                               \
        return TRUE;                                                          \
    }                                                                         \
    BOOL Get(HDC dc, LPSIZE ext)                                              \
    {                                                                         \
        auto d = DcOrError(dc);                                               \
        if (!d)                                                               \
            return FALSE;                                                     \
        StoreSize(ext, d->state.field);                                       \
        return TRUE;                                                          \
    }

LUM_EXTENT(SetViewportExtEx, GetViewportExtEx, viewportExt)
LUM_EXTENT(SetWindowExtEx, GetWindowExtEx, windowExt)
#undef LUM_EXTENT

int SetGraphicsMode(HDC dc, int mode)
{
    auto d = DcOrError(dc);
    if (!d || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    return Swap(d->state.graphicsMode, mode);
}

int GetGraphicsMode(HDC dc)
{
    auto d = DcOrError(dc);
    return d ? d->state.graphicsMode : 0;
}

// Needs GM_ADVANCED to be set first. The matrix is checked before it is stored, so a rejected one
// leaves the previous transform in force.
BOOL SetWorldTransform(HDC dc, const XFORM* xform)
{
    auto d = DcOrError(dc);
    if (!d || !xform || d->state.graphicsMode != GM_ADVANCED)
        return FALSE;
    QTransform t = ToQTransform(*xform);
    if (!Usable(t))
        return FALSE;
    d->state.world = t;
    return TRUE;
}

BOOL GetWorldTransform(HDC dc, XFORM* xform)
{
    auto d = DcOrError(dc);
    if (!d || !xform)
        return FALSE;
    const QTransform& t = d->state.world;
    *xform = XFORM { FLOAT(t.m11()), FLOAT(t.m12()), FLOAT(t.m21()), FLOAT(t.m22()), FLOAT(t.dx()), FLOAT(t.dy()) };
    return TRUE;
}

BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode)
{
    auto d = DcOrError(dc);
    if (!d || d->state.graphicsMode != GM_ADVANCED)
        return FALSE;
    // Starts as the identity, so MWT_IDENTITY has nothing to compute and ignores xform, which may
    // then be null.
    QTransform t;
    switch (mode) {
    case MWT_IDENTITY:
        break;
    case MWT_LEFTMULTIPLY:
        if (!xform)
            return FALSE;
        // The left factor acts on a point first. With a world that moves x by 10 and an xform that
        // doubles it, x = 5 becomes 10 and then 20 here, but 15 and then 30 with
        // MWT_RIGHTMULTIPLY.
        t = ToQTransform(*xform) * d->state.world;
        break;
    case MWT_RIGHTMULTIPLY:
        if (!xform)
            return FALSE;
        t = d->state.world * ToQTransform(*xform);
        break;
    default:
        return FALSE;
    }
    // The product needs its own check: two usable matrices can still multiply to one that
    // overflows or can no longer be inverted.
    if (!Usable(t))
        return FALSE;
    d->state.world = t;
    return TRUE;
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count)
{
    auto d = DcOrError(dc);
    // A null array is accepted when the count is 0, which then succeeds without doing anything.
    if (!d || (!points && count))
        return FALSE;
    // Built once for the whole array. The points are overwritten in place, each mapped in floating
    // point before ClampPixel turns it back into an integer coordinate.
    QTransform t = d->LogicalToDevice();
    for (int i = 0; i < count; ++i) {
        QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i].x = ClampPixel(p.x()), points[i].y = ClampPixel(p.y());
    }
    return TRUE;
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count)
{
    auto d = DcOrError(dc);
    if (!d || (!points && count))
        return FALSE;
    bool invertible = false;
    QTransform t = d->LogicalToDevice().inverted(&invertible);
    // Checked before the loop, so on failure the caller's points are all still unchanged.
    if (!invertible)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i].x = ClampPixel(p.x()), points[i].y = ClampPixel(p.y());
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old)
{
    auto d = DcOrError(dc);
    if (!d)
        return FALSE;
    StorePoint(old, Swap(d->state.currentPos, QPoint(x, y)));
    // The current position is kept in logical units, but path points are stored in device units. A
    // later change of mapping therefore doesn't move what is already in the path.
    if (d->state.pathOpen)
        d->state.path.moveTo(d->LogicalToDevice().map(QPointF(x, y)));
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos)
{
    auto d = DcOrError(dc);
    if (!d)
        return FALSE;
    StorePoint(pos, d->state.currentPos);
    return TRUE;
}
