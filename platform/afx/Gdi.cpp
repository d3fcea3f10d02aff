/*
 * Wraps GDI handles and device contexts in C++ objects and finds the object for a handle. Attach
 * enters an object in a process-wide map as owner of its handle and Detach takes it out;
 * FromHandle asks that map first and otherwise makes a temporary wrapper, kept in the thread state
 * until DeleteTempMap. Create methods such as CreateFont pass the new handle to Attach, so a
 * failed GDI call comes back as FALSE. The window DC classes must detach their DC before giving it
 * back, because the base destructor deletes a DC it still owns.
 */
#include <cstdio>
#include <unordered_map>

#include "afx/ThreadState.h"
#include "afxwin.h"
#include "checked_mutex.h"
#include "kernel_system.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNCREATE(CPen, CGdiObject)
IMPLEMENT_DYNCREATE(CBrush, CGdiObject)
IMPLEMENT_DYNCREATE(CFont, CGdiObject)
IMPLEMENT_DYNCREATE(CBitmap, CGdiObject)
IMPLEMENT_DYNCREATE(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CPalette, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

using lum::afx::GetThreadState;

namespace {

// Objects that own their handle, so that FromHandle answers them.
template <class Handle, class Object>
class PermanentMap {
public:
    Object* Find(Handle handle)
    {
        lum::MutexLock guard(m_lock);
        auto it = m_map.find(handle);
        return it == m_map.end() ? nullptr : it->second;
    }
    void Add(Handle handle, Object* object)
    {
        lum::MutexLock guard(m_lock);
        m_map[handle] = object;
    }
    void Remove(Handle handle, Object* object)
    {
        lum::MutexLock guard(m_lock);
        auto it = m_map.find(handle);
        // Add overwrites, so the handle may by now be registered to another object. Only the entry
        // of the object that is letting go is erased; a later owner's entry stays.
        if (it != m_map.end() && it->second == object)
            m_map.erase(it);
    }

private:
    lum::Mutex m_lock;
    std::unordered_map<Handle, Object*> m_map GUARDED_BY(m_lock);
};

PermanentMap<HGDIOBJ, CGdiObject>& GdiObjects()
{
    static PermanentMap<HGDIOBJ, CGdiObject> map;
    return map;
}

PermanentMap<HDC, CDC>& DeviceContexts()
{
    static PermanentMap<HDC, CDC> map;
    return map;
}

// The class of the objects of a handle's type, so that the temporary wrapping a
// handle from SelectObject or CGdiObject::FromHandle is what its callers take it for.
const CRuntimeClass* ClassOfType(DWORD type)
{
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN: return RUNTIME_CLASS(CPen);
    case OBJ_BRUSH: return RUNTIME_CLASS(CBrush);
    case OBJ_FONT: return RUNTIME_CLASS(CFont);
    case OBJ_BITMAP: return RUNTIME_CLASS(CBitmap);
    case OBJ_REGION: return RUNTIME_CLASS(CRgn);
    case OBJ_PAL: return RUNTIME_CLASS(CPalette);
    // GetObjectType answers 0 for a handle it does not know, which ends up here as a plain
    // CGdiObject.
    default: return RUNTIME_CLASS(CGdiObject);
    }
}

} // namespace

// ---- CGdiObject ----

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    return FromHandleOfClass(object, nullptr);
}

CGdiObject* CGdiObject::FromHandleOfClass(HGDIOBJ object, const CRuntimeClass* objectClass)
{
    if (!object)
        return nullptr;
    // An owner comes before any temporary, so a handle attached by a CPen yields that very CPen,
    // whatever class was asked for.
    if (CGdiObject* found = GdiObjects().Find(object))
        return found;
    if (!objectClass)
        objectClass = ClassOfType(::GetObjectType(object));
    // The class is part of the key, so one handle asked for under two classes has a separate entry
    // for each.
    return lum::afx::TemporaryFor(GetThreadState().tempGdiObjects, { object, objectClass }, [object, objectClass] {
        auto* wrapper = static_cast<CGdiObject*>(objectClass->CreateObject());
        // Set directly and not through Attach: the wrapper only borrows the handle and must stay
        // out of the owners' map.
        wrapper->m_hObject = object;
        return wrapper;
    });
}

void CGdiObject::DeleteTempMap()
{
    lum::afx::DeleteTemporaries(GetThreadState().tempGdiObjects, [](CGdiObject& object) { object.m_hObject = nullptr; });
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    // A second handle is refused as well as a null one: the object must be emptied with Detach or
    // DeleteObject before it can hold another.
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    GdiObjects().Add(object, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    if (object)
        GdiObjects().Remove(object, this);
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs before the system call, so the map no longer lists the handle when the system is
    // free to use its value again.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    // Stock objects are permanent: deleting them later is harmless.
    return Attach(::GetStockObject(index));
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap)
{
    return bitmap ? Attach(::CreatePatternBrush(*bitmap)) : FALSE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName)
{
    return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                               outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc)
{
    LOGFONT font {};
    // Without a DC the screen's is borrowed for its resolution, and only that one is released
    // below.
    const HDC screen = dc ? dc->m_hDC : ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (!dc && screen)
        ::ReleaseDC(nullptr, screen);
    // pointSize is in tenths of a point, hence 720 (72 points an inch times 10): 120 at 96 dpi
    // gives 16 and a height of -16. The minus sign asks for character height, not cell height.
    font.lfHeight = -MulDiv(pointSize, dpi, 720);
    font.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", faceName);
    return CreateFontIndirect(&font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return dc ? Attach(::CreateCompatibleBitmap(dc->m_hDC, width, height)) : FALSE;
}

CSize CBitmap::GetBitmapDimension() const
{
    SIZE size {};
    ::GetBitmapDimensionEx(*this, &size);
    return CSize(size);
}

int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode)
{
    return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
}

int CRgn::CopyRgn(CRgn* source)
{
    return source ? ::CombineRgn(*this, *source, nullptr, RGN_COPY) : ERROR;
}

// ---- CDC ----

CDC::~CDC()
{
    // Only a DC registered to this object is deleted. Temporaries from FromHandle are never
    // registered, and the window DC classes have detached by the time this base destructor runs,
    // so their DCs do not reach DeleteDC.
    if (m_hDC && DeviceContexts().Find(m_hDC) == this)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    if (CDC* found = DeviceContexts().Find(dc))
        return found;
    return lum::afx::TemporaryFor(GetThreadState().tempDCs, dc, [dc] {
        auto* wrapper = new CDC;
        wrapper->m_hDC = dc;
        return wrapper;
    });
}

void CDC::DeleteTempMap()
{
    lum::afx::DeleteTemporaries(GetThreadState().tempDCs, [](CDC& dc) { dc.m_hDC = nullptr; });
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    DeviceContexts().Add(dc, this);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    if (dc)
        DeviceContexts().Remove(dc, this);
    m_hDC = nullptr;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    return Attach(::CreateDC(driver, device, output, initData));
}

BOOL CDC::DeleteDC()
{
    return m_hDC ? ::DeleteDC(Detach()) : FALSE;
}

CWnd* CDC::GetWindow() const
{
    return CWnd::FromHandle(::WindowFromDC(m_hDC));
}

CGdiObject* CDC::SelectGdiObject(CGdiObject* object, const CRuntimeClass* objectClass)
{
    if (!object)
        return nullptr;
    // The object selected before is of the same class, even when its handle was
    // deleted while selected and has no type left to tell.
    return CGdiObject::FromHandleOfClass(::SelectObject(m_hDC, object->m_hObject), objectClass);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Zeroed first, so a failed call returns (0, 0), which looks the same as a real origin there.
    // The similar setters and getters below behave alike.
    POINT old {};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
    POINT org {};
    ::GetViewportOrgEx(m_hDC, &org);
    return CPoint(org);
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old {};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return CPoint(old);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT old {};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetWindowOrg() const
{
    POINT org {};
    ::GetWindowOrgEx(m_hDC, &org);
    return CPoint(org);
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    SIZE old {};
    ::SetViewportExtEx(m_hDC, cx, cy, &old);
    return CSize(old);
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    SIZE old {};
    ::SetWindowExtEx(m_hDC, cx, cy, &old);
    return CSize(old);
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT old {};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old {};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

// Leaves the DC's background colour set to color, which later opaque text will use unless the
// caller sets it again.
void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    // ExtTextOut's opaque rectangle paints one colour without a brush.
    ::SetBkColor(m_hDC, color);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, "", 0u, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const CRect rect(x, y, x + cx, y + cy);
    FillSolidRect(&rect, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one short, so the two shared corners take the bottomRight
    // colour. For 0, 0, 10, 6 the top covers x 0 to 8, the left y 0 to 4, the right column is x =
    // 9 and the bottom row y = 5.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    SIZE size {};
    ::GetTextExtentPoint32(m_hDC, text, count, &size);
    return CSize(size);
}

// ---- Window DCs ----

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd)
{
    // wnd must not be null here, since its handle is read directly. BeginPaint fills m_ps, which
    // the destructor needs for EndPaint.
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // Taken out of the map before EndPaint releases the DC, which also leaves the base destructor
    // with nothing to delete.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(AfxGetSafeHwnd(wnd))
{
    // A null wnd gives a null window handle, for which GetDC returns the DC of the whole screen.
    Attach(::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(AfxGetSafeHwnd(wnd))
{
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}
