// CPoint, CSize and CRect: value types over POINT, SIZE and RECT with the
// class library's operators. Rectangles are half-open (right and bottom lie
// just outside), as the window system's.
#pragma once

#include "user_rect.h"
#include "wintypes.h"

// Does the arithmetic on points, extents and rectangles that window code would otherwise write out
// field by field. The three classes add no data and no virtual functions to their base structures,
// so each converts to and from its base. Compound operators change the object in place, while the
// binary rectangle operators work on a copy and return it. A point or size moves a rectangle; a
// RECT pointer to the right of a rectangle grows or shrinks it instead. Edges are stored as given,
// and NormalizeRect puts them in order.
class CSize;
class CRect;

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int x0, int y0) { x = x0; y = y0; }
    CPoint(POINT pt) : POINT(pt) { }
    CPoint(SIZE size) { x = size.cx; y = size.cy; }
    // Low word x, high word y, each signed (as message parameters carry them).
    explicit CPoint(DWORD packed) { x = static_cast<SHORT>(LOWORD(packed)); y = static_cast<SHORT>(HIWORD(packed)); }

    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT pt) { Offset(pt.x, pt.y); }
    void Offset(SIZE size) { Offset(size.cx, size.cy); }
    // The pointer is to this object itself, so a function that writes through it changes the
    // point.
    operator LPPOINT() { return this; }

    bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const { return !(*this == pt); }
    void operator+=(SIZE size) { Offset(size); }
    void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
    void operator+=(POINT pt) { Offset(pt); }
    void operator-=(POINT pt) { Offset(-pt.x, -pt.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
    // Two points differ by a size, whereas a point less a SIZE is again a point. The body has to
    // wait until CSize is complete.
    inline CSize operator-(POINT pt) const;
    CPoint operator-() const { return CPoint(-x, -y); }
    inline CRect operator+(const RECT* rect) const;
    inline CRect operator-(const RECT* rect) const;
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int cx0, int cy0) { cx = cx0; cy = cy0; }
    CSize(SIZE size) : SIZE(size) { }
    CSize(POINT pt) { cx = pt.x; cy = pt.y; }
    // The SHORT casts keep the signs: 0xFFFE0003 gives cx 3 and cy -2. Being explicit, it keeps a
    // plain number from turning into a size unnoticed.
    explicit CSize(DWORD packed) { cx = static_cast<SHORT>(LOWORD(packed)); cy = static_cast<SHORT>(HIWORD(packed)); }

    bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
    bool operator!=(SIZE size) const { return !(*this == size); }
    void operator+=(SIZE size) { cx += size.cx; cy += size.cy; }
    void operator-=(SIZE size) { cx -= size.cx; cy -= size.cy; }
    CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
    CPoint operator+(POINT pt) const { return CPoint(cx + pt.x, cy + pt.y); }
    CPoint operator-(POINT pt) const { return CPoint(cx - pt.x, cy - pt.y); }
    inline CRect operator+(const RECT* rect) const;
    inline CRect operator-(const RECT* rect) const;
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& rect) : RECT(rect) { }
    CRect(const RECT* rect) { if (rect) static_cast<RECT&>(*this) = *rect; }
    // The second argument is an extent here but a corner in the next constructor: with (10, 20)
    // and (30, 40), right and bottom become 40 and 60 here, 30 and 40 there.
    CRect(POINT pt, SIZE size) { left = pt.x; top = pt.y; right = pt.x + size.cx; bottom = pt.y + size.cy; }
    CRect(POINT topLeft, POINT bottomRight) { left = topLeft.x; top = topLeft.y; right = bottomRight.x; bottom = bottomRight.y; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // The corner accessors return references into the rectangle, relying on left, top and right,
    // bottom lying in memory as x, y do. Writing to a corner moves two edges and leaves the
    // others, so the size changes.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division drops the fraction toward zero: edges 0 and 3 give 1, edges -3 and 0 give
    // -1.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) has no area and is empty, but it is not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const { return ::PtInRect(this, pt); }
    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    // A null pointer leaves the rectangle as it was.
    void CopyRect(const RECT* rect) { if (rect) static_cast<RECT&>(*this) = *rect; }
    BOOL EqualRect(const RECT* rect) const { return rect && ::EqualRect(this, rect); }

    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // The fields of r are margins for the four sides, not a position, and r must not be null.
    void InflateRect(const RECT* r) { left -= r->left; top -= r->top; right += r->right; bottom += r->bottom; }
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // Nothing stops the edges from crossing: a width of 10 deflated by 6 on each side becomes -2.
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(const RECT* r) { left += r->left; top += r->top; right -= r->right; bottom -= r->bottom; }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    void NormalizeRect()
    {
        // Swapping keeps the same two edges but makes Width non-negative: left 30 and right 10
        // become 10 and 30. A rectangle dragged out leftward or upward needs this before hit
        // tests.
        if (left > right) { const LONG t = left; left = right; right = t; }
        if (top > bottom) { const LONG t = top; top = bottom; bottom = t; }
    }
    BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }

    // The cast selects RECT's own assignment; a plain *this = rect would call this operator again
    // without end.
    CRect& operator=(const RECT& rect) { static_cast<RECT&>(*this) = rect; return *this; }
    bool operator==(const RECT& rect) const { return left == rect.left && top == rect.top && right == rect.right && bottom == rect.bottom; }
    bool operator!=(const RECT& rect) const { return !(*this == rect); }
    void operator+=(POINT pt) { OffsetRect(pt); }
    void operator+=(SIZE size) { OffsetRect(size); }
    void operator+=(const RECT* r) { InflateRect(r); }
    void operator-=(POINT pt) { OffsetRect(-pt.x, -pt.y); }
    void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
    void operator-=(const RECT* r) { DeflateRect(r); }
    // This rectangle is both a source and the destination, so its old value is lost.
    void operator&=(const RECT& rect) { ::IntersectRect(this, this, &rect); }
    void operator|=(const RECT& rect) { ::UnionRect(this, this, &rect); }
    CRect operator+(POINT pt) const { CRect r(*this); r.OffsetRect(pt); return r; }
    CRect operator-(POINT pt) const { CRect r(*this); r.OffsetRect(-pt.x, -pt.y); return r; }
    CRect operator+(SIZE size) const { CRect r(*this); r.OffsetRect(size); return r; }
    CRect operator-(SIZE size) const { CRect r(*this); r.OffsetRect(-size.cx, -size.cy); return r; }
    CRect operator+(const RECT* rect) const { CRect r(*this); r.InflateRect(rect); return r; }
    CRect operator-(const RECT* rect) const { CRect r(*this); r.DeflateRect(rect); return r; }
    CRect operator&(const RECT& rect) const { CRect r; ::IntersectRect(&r, this, &rect); return r; }
    CRect operator|(const RECT& rect) const { CRect r; ::UnionRect(&r, this, &rect); return r; }
};

inline CSize CPoint::operator-(POINT pt) const { return CSize(x - pt.x, y - pt.y); }
inline CRect CPoint::operator+(const RECT* rect) const { CRect r(rect); r.OffsetRect(*this); return r; }
// The order of operands misleads: the result is the rectangle moved back by the point. CPoint(3,
// 4) minus (10, 20, 30, 40) gives (7, 16, 27, 36). The rectangle pointed to is not changed, and
// the pointer must not be null.
inline CRect CPoint::operator-(const RECT* rect) const { CRect r(rect); r.OffsetRect(-x, -y); return r; }
inline CRect CSize::operator+(const RECT* rect) const { CRect r(rect); r.OffsetRect(*this); return r; }
inline CRect CSize::operator-(const RECT* rect) const { CRect r(rect); r.OffsetRect(-cx, -cy); return r; }
