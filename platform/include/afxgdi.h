// Drawing objects of the class library: CDC and the window DCs (CPaintDC,
// CClientDC, CWindowDC), and CGdiObject with CPen, CBrush, CFont, CBitmap,
// CRgn and CPalette. An object owns the handle it created or attached and
// deletes it when destroyed; FromHandle wraps a foreign handle in a temporary
// object that is deleted at idle and never deletes the handle.
#pragma once

#include "afxobj.h"
#include "afxstr.h"
#include "afxtypes.h"
#include "gdi.h"
#include "user.h"

// Puts C++ objects around GDI handles, so that handles are freed by destructors and drawing reads
// as method calls. A Create call in the pen, brush, font, bitmap and region classes gets a handle
// from the API function of the same name and gives it to Attach; the typed conversion operators
// hand it back wherever GDI wants a handle. CDC holds a device context and mostly forwards inline
// to the API with m_hDC. Its SelectObject overloads answer the object that was replaced, and by
// GDI's rules that one must be selected back before the new one is destroyed.
class CWnd;
class CDC;
class CBitmap;

class CGdiObject : public CObject {
    // Lets an object be made from its CRuntimeClass alone, which needs the default constructor
    // below.
    DECLARE_DYNCREATE(CGdiObject)
public:
    CGdiObject() = default;
    // An object must be selected out of its DC before this runs, because GDI does not delete an
    // object that is still selected.
    ~CGdiObject() override { DeleteObject(); }
    // Two objects holding one handle would both delete it, hence no copying.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // The pointer may be to a temporary, so use it within the current message and do not store it;
    // DeleteTempMap would leave it dangling.
    static CGdiObject* FromHandle(HGDIOBJ object);
    static void DeleteTempMap();
    // The Create functions of the derived classes pass the API's result straight in, so a null
    // arrives here when the API call failed, and the BOOL answered here becomes theirs.
    BOOL Attach(HGDIOBJ object);
    // Gives up ownership: afterwards the caller has to delete the handle, and the destructor no
    // longer does.
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    // The :: is needed because the unqualified name would find this member again. Note the order:
    // the handle goes first in the API call, then size and buffer.
    int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }

    HGDIOBJ m_hObject { nullptr };

protected:
    // CDC needs this to reach the protected FromHandleOfClass.
    friend class CDC;
    // The permanent object of `object`, else this thread's temporary of
    // `objectClass` (null: the class of the handle's type).
    static CGdiObject* FromHandleOfClass(HGDIOBJ object, const CRuntimeClass* objectClass);
};

class CPen : public CGdiObject {
    DECLARE_DYNCREATE(CPen)
public:
    CPen() = default;
    // A constructor cannot answer CreatePen's BOOL, so a caller that has to know about failure
    // tests GetSafeHandle for null.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // The downcast is unchecked and relies on the object found or made being of the class named in
    // RUNTIME_CLASS, so pass only a pen's handle. The FromHandle functions of the other derived
    // classes work the same way.
    static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(FromHandleOfClass(pen, RUNTIME_CLASS(CPen))); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNCREATE(CBrush)
public:
    CBrush() = default;
    // Explicit, so that a plain colour number does not turn into a brush by implicit conversion.
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(FromHandleOfClass(brush, RUNTIME_CLASS(CBrush))); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
    // Defined out of line because CBitmap is only forward-declared at this point.
    BOOL CreatePatternBrush(CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
    DECLARE_DYNCREATE(CFont)
public:
    static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(FromHandleOfClass(font, RUNTIME_CLASS(CFont))); }
    BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR faceName);
    // `pointSize` in tenths of a point, at the DC's resolution (the screen's without one).
    BOOL CreatePointFont(int pointSize, LPCSTR faceName, CDC* dc = nullptr);
    // Answers the number of bytes copied, 0 on failure, as ::GetObject does.
    int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNCREATE(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(FromHandleOfClass(bitmap, RUNTIME_CLASS(CBitmap))); }
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    // The bitmap takes the colour format of `dc`. Pass the window's DC, not a fresh memory DC:
    // that one has a monochrome bitmap selected and would give a monochrome result.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    CSize GetBitmapDimension() const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CRgn : public CGdiObject {
    DECLARE_DYNCREATE(CRgn)
public:
    static CRgn* FromHandle(HRGN region) { return static_cast<CRgn*>(FromHandleOfClass(region, RUNTIME_CLASS(CRgn))); }
    // The right and bottom edges lie outside the region: (0, 0, 10, 10) covers pixels 0 to 9 both
    // ways.
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreatePolygonRgn(const POINT* points, int count, int mode) { return Attach(::CreatePolygonRgn(points, count, mode)); }
    // Stores the combination of `a` and `b` in this object's region. GDI writes into an existing
    // region and makes no new one, so this object must already hold a handle, for example from
    // CreateRectRgn(0, 0, 0, 0).
    int CombineRgn(CRgn* a, CRgn* b, int mode);
    // As with CombineRgn, this object needs a region of its own before the call.
    int CopyRgn(CRgn* source);
    // Passing *this goes through operator HRGN, which yields the handle.
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL RectInRegion(LPCRECT rect) const { return ::RectInRegion(*this, rect); }
    int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
    // Reshapes the region already held and keeps its handle, where CreateRectRgn would make
    // another one.
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
    // `other` is dereferenced, so it must not be null.
    BOOL EqualRgn(CRgn* other) const { return ::EqualRgn(*this, *other); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

// Has no Create functions of its own: a palette gets in through Attach or FromHandle.
class CPalette : public CGdiObject {
    DECLARE_DYNCREATE(CPalette)
public:
    static CPalette* FromHandle(HPALETTE palette) { return static_cast<CPalette*>(FromHandleOfClass(palette, RUNTIME_CLASS(CPalette))); }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

// One handle, m_hDC, serves both drawing and queries. The inline methods add no checks; they
// answer what GDI answers.
class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Message map entries use this for the HDC that comes with a message. Such a DC belongs to the
    // sender, so use it during the handler and do not keep it.
    static CDC* FromHandle(HDC dc);
    static void DeleteTempMap();
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
    BOOL DeleteDC();
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    CWnd* GetWindow() const;

    // Answers a number for RestoreDC. Saves nest: after two calls that gave 1 and 2, RestoreDC(1)
    // undoes both, and RestoreDC(-1) undoes just the latest.
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    CGdiObject* SelectStockObject(int index) { return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index))); }
    // GDI replaces an object with one of the same kind, so selecting a pen gives back a pen;
    // passing the matching runtime class is what makes the downcast of the answer valid. The three
    // overloads that follow rely on the same rule.
    CPen* SelectObject(CPen* pen) { return static_cast<CPen*>(SelectGdiObject(pen, RUNTIME_CLASS(CPen))); }
    CBrush* SelectObject(CBrush* brush) { return static_cast<CBrush*>(SelectGdiObject(brush, RUNTIME_CLASS(CBrush))); }
    CFont* SelectObject(CFont* font) { return static_cast<CFont*>(SelectGdiObject(font, RUNTIME_CLASS(CFont))); }
    CBitmap* SelectObject(CBitmap* bitmap) { return static_cast<CBitmap*>(SelectGdiObject(bitmap, RUNTIME_CLASS(CBitmap))); }
    // Null leaves the class of the answered object to the handle's own type.
    CGdiObject* SelectObject(CGdiObject* object) { return SelectGdiObject(object, nullptr); }
    // Works on bare handles without wrapper objects, which suits code that saves a handle and
    // later puts it back.
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    // A null region removes the clip region. The test comes first because converting *region would
    // dereference the null pointer.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }
    // GDI accepts a null region here only with RGN_COPY, which resets the clipping.
    int SelectClipRgn(CRgn* region, int mode) { return ::ExtSelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr, mode); }
    // This can only shrink the clip area. To widen it again, use RestoreDC or SelectClipRgn with
    // null.
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    BOOL RectVisible(LPCRECT rect) const { return ::RectVisible(m_hDC, rect); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }

    // The attribute setters in this group answer the previous value, so that a caller can put it
    // back when done.
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(m_hDC, mode); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int GetMapMode() const { return ::GetMapMode(m_hDC); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
    CPoint GetViewportOrg() const;
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
    CPoint GetWindowOrg() const;
    // Extents count only in MM_ISOTROPIC and MM_ANISOTROPIC, so call SetMapMode first. In
    // MM_ISOTROPIC set the window extent before the viewport extent, because GDI adjusts the
    // latter to keep both axes to one scale.
    CSize SetViewportExt(int cx, int cy);
    CSize SetWindowExt(int cx, int cy);
    void LPtoDP(LPPOINT points, int count = 1) const { ::LPtoDP(m_hDC, points, count); }
    // A RECT has the layout of two POINTs, so {10, 20, 30, 40} is converted as the corners (10,
    // 20) and (30, 40). Where the mapping flips an axis, top can come out greater than bottom.
    void LPtoDP(LPRECT rect) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    void DPtoLP(LPPOINT points, int count = 1) const { ::DPtoLP(m_hDC, points, count); }
    void DPtoLP(LPRECT rect) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(rect), 2); }
    CPoint SetBrushOrg(int x, int y);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    // Starts at the current position and moves it to (x, y). The end pixel itself is not drawn.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    BOOL Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
    BOOL Polygon(const POINT* points, int count) { return ::Polygon(m_hDC, points, count); }
    // The first point is the start and each curve takes three more, so `count` is 4, 7, 10 and so
    // on.
    BOOL PolyBezier(const POINT* points, int count) { return ::PolyBezier(m_hDC, points, static_cast<DWORD>(count)); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    // `pt` is no position: it holds the width and height of the ellipse that rounds the corners.
    BOOL RoundRect(LPCRECT rect, POINT pt) { return RoundRect(rect->left, rect->top, rect->right, rect->bottom, pt.x, pt.y); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    // The two points only give directions from the centre of the ellipse, so they need not lie on
    // it.
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    // The brush is dereferenced and must not be null; the same goes for FrameRect, FillRgn and
    // FrameRgn.
    void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, *brush); }
    void FillSolidRect(LPCRECT rect, COLORREF color);
    // cx and cy are a width and a height, unlike the right and bottom that Rectangle takes.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, *brush); }
    void InvertRect(LPCRECT rect) { ::InvertRect(m_hDC, rect); }
    // Drawn by XOR, so a second call with the same rectangle takes it off again.
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    // `rect` is not const because BF_ADJUST shrinks it to the area inside the edge.
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    BOOL FillRgn(CRgn* region, CBrush* brush) { return ::FillRgn(m_hDC, *region, *brush); }
    BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *region, *brush, w, h); }
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
    COLORREF SetPixel(POINT pt, COLORREF color) { return SetPixel(pt.x, pt.y, color); }
    // Answers CLR_INVALID for a point outside the clip area.
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    // `src` may be null for raster operations that use no source, such as BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xSrc, ySrc, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xSrc, ySrc, wSrc, hSrc, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOut(m_hDC, x, y, text, count); }
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    // `dx` is null for the font's own spacing, else it holds an advance for each of the `count`
    // characters.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCSTR text, UINT count, const INT* dx)
    {
        return ::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const INT* dx)
    {
        return ExtTextOut(x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
    }
    // A count of -1 means text that ends at its NUL. With DT_CALCRECT nothing is drawn and `rect`
    // is resized to fit.
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format) { return ::DrawText(m_hDC, text, count, rect, format); }
    int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
    // Measures with the font selected at the time, so select the font before asking.
    CSize GetTextExtent(LPCSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const { return ::GetTextMetrics(m_hDC, metrics); }
    int GetTextFace(int count, LPSTR face) const { return ::GetTextFaceA(m_hDC, count, face); }

    HDC m_hDC { nullptr };

private:
    // Common path of the typed SelectObject overloads. `objectClass` is the class wanted for the
    // object that is answered.
    CGdiObject* SelectGdiObject(CGdiObject* object, const CRuntimeClass* objectClass);
};

// The DC of a WM_PAINT handler: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
    // DYNAMIC and not DYNCREATE, because there is no default constructor to create it with.
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    // Filled by BeginPaint; rcPaint is the area to redraw. EndPaint takes the same structure, so
    // leave its contents alone.
    PAINTSTRUCT m_ps {};

protected:
    // Kept because EndPaint needs the window as well as m_ps.
    HWND m_hWnd { nullptr };
};

// Draws in the client area, with (0, 0) at its top left corner, outside WM_PAINT. Make it a local
// variable so that the DC goes back to the window soon.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd { nullptr };
};

// Covers the whole window, frame and caption included, with (0, 0) at the window's top left
// corner.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd { nullptr };
};
