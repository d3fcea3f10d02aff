/*
 * Draws buttons, arrows, text and 3D edges into the caller's device context with plain GDI calls.
 * A painter holds nothing but a scheme index, which SchemeOf turns into a row of kSchemes.
 * DrawButton lays DrawFace over DrawShadow on the same rectangle, so the order decides what stays
 * visible. GetFaceRect is the geometry the face and the arrow share, which makes both move
 * together when pressed. DrawEdge takes system colours instead, and the two free functions at the
 * end choose theirs by cell state.
 */
#include "uikit/UIFramePainter.h"

#include "uikit/GdiObjectSelector.h"
#include "uikit/ScopedGdiObject.h"
#include "uikit/UITheme.h"

#include "gdi.h"
#include "user.h"

#include <algorithm>

namespace {

// kSchemes fills these fields by position, so a field added or moved here shifts the colours after
// it unless both rows follow. The shadow and the arrow have no alt twin.
struct Scheme {
    COLORREF face;
    COLORREF outlineCorner;
    COLORREF outline;
    COLORREF shadowCorner;
    COLORREF shadow;
    COLORREF arrow;
    COLORREF background;
    COLORREF altFace;
    COLORREF altOutlineCorner;
    COLORREF altOutline;
    COLORREF altBackground;
};

constexpr Scheme kSchemes[2] = {
    { RGB(164, 162, 152), RGB(210, 209, 204), RGB(224, 223, 219), RGB(62, 62, 58), RGB(0, 0, 0), RGB(246, 245, 244),
      RGB(204, 203, 200), RGB(203, 247, 218), RGB(214, 215, 214), RGB(170, 195, 169), RGB(227, 247, 206) },
    { RGB(211, 212, 210), RGB(254, 255, 254), RGB(231, 232, 230), RGB(65, 65, 65), RGB(65, 65, 65), RGB(66, 66, 66),
      RGB(255, 255, 255), RGB(171, 172, 170), RGB(214, 215, 214), RGB(191, 192, 190), RGB(211, 212, 210) },
};

const Scheme& SchemeOf(int index)
{
    return kSchemes[index == 1 ? 1 : 0];
}

// Read once: the edges keep the colours the system had at start-up.
struct EdgeColors {
    COLORREF face { GetSysColor(COLOR_BTNFACE) };
    COLORREF light { GetSysColor(COLOR_3DLIGHT) };
    COLORREF highlight { GetSysColor(COLOR_BTNHIGHLIGHT) };
    COLORREF shadow { GetSysColor(COLOR_BTNSHADOW) };
    COLORREF darkShadow { GetSysColor(COLOR_3DDKSHADOW) };
};

const EdgeColors& Edges()
{
    // The colours are read when DrawEdge first needs them; a later change of the system colours
    // does not reach them.
    static const EdgeColors colors;
    return colors;
}

// Rectangle() with a solid 1-pixel pen and either a solid or no brush.
void OutlineRect(HDC dc, const CRect& rect, COLORREF pen, const COLORREF* fill)
{
    HPEN thePen = CreatePen(PS_SOLID, 1, pen);
    HBRUSH brush = fill ? CreateSolidBrush(*fill) : nullptr;
    {
        // The block ends both selections before the objects are deleted, because GDI cannot
        // properly delete a pen or brush still selected into a DC. NULL_BRUSH leaves the inside as
        // it was.
        GdiObjectSelector penGuard(dc, thePen);
        GdiObjectSelector brushGuard = fill ? GdiObjectSelector(dc, brush) : GdiObjectSelector(dc, NULL_BRUSH);
        Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    DeleteObject(thePen);
    if (brush)
        DeleteObject(brush);
}

} // namespace

UIFramePainter::UIFramePainter(int scheme) : m_scheme(scheme == 1 ? 1 : 0) { }

void UIFramePainter::FillBackground(CDC* dc, const CRect& rect, BOOL alt) const
{
    const Scheme& s = SchemeOf(m_scheme);
    dc->FillSolidRect(&rect, alt ? s.altBackground : s.background);
}

void UIFramePainter::DrawButton(CDC* dc, const CRect& rect, BOOL alt, BOOL pressed, BOOL hot) const
{
    if (!pressed)
        DrawShadow(dc, rect);
    DrawFace(dc, rect, alt, pressed, hot);
}

void UIFramePainter::DrawPlainButton(CDC* dc, const CRect& rect, BOOL alt) const
{
    DrawShadow(dc, rect);
    DrawFace(dc, rect, alt, FALSE, FALSE);
}

CRect UIFramePainter::GetFaceRect(const CRect& rect, BOOL pressed)
{
    // For a rectangle from 0 to 20 the face spans pixels 0 to 18 and leaves column and row 19 to
    // the shadow. Pressed, it spans 1 to 19, over the shadow's place.
    CRect face(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
    if (pressed)
        face.OffsetRect(1, 1);
    return face;
}

void UIFramePainter::DrawFace(CDC* dc, const CRect& rect, BOOL alt, BOOL pressed, BOOL hot) const
{
    const Scheme& s = SchemeOf(m_scheme);
    HDC hdc = dc->GetSafeHdc();
    const CRect face = GetFaceRect(rect, pressed);
    OutlineRect(hdc, face, alt ? s.altOutline : s.outline, nullptr);
    SetPixelV(hdc, face.left, face.top, alt ? s.altOutlineCorner : s.outlineCorner);
    // The face covers the outline's right and bottom lines: the outline shows
    // along the top and left only.
    const COLORREF fill = alt ? s.altFace : s.face;
    OutlineRect(hdc, CRect(face.left + 1, face.top + 1, face.right, face.bottom), fill, &fill);
    // Drawn last and around the full face, so the accent also covers the fill on the right and
    // bottom.
    if (hot)
        OutlineRect(hdc, face, AccentColor, nullptr);
}

void UIFramePainter::DrawShadow(CDC* dc, const CRect& rect) const
{
    const Scheme& s = SchemeOf(m_scheme);
    HDC hdc = dc->GetSafeHdc();
    OutlineRect(hdc, rect, s.shadow, &s.shadow);
    SetPixelV(hdc, rect.right - 1, rect.top, s.shadowCorner);
    SetPixelV(hdc, rect.left, rect.bottom - 1, s.shadowCorner);
}

int UIFramePainter::DrawArrow(CDC* dc, const CRect& rect, int direction, BOOL pressed) const
{
    return DrawArrow(dc, rect, direction, pressed, SchemeOf(m_scheme).arrow);
}

int UIFramePainter::DrawArrow(CDC* dc, const CRect& rect, int direction, BOOL pressed, COLORREF color) const
{
    CRect work = GetFaceRect(rect, pressed);
    work.DeflateRect(1, 1);
    // A 20 by 20 button has a 19 pixel face and 17 pixels inside its outline, so size is 17 * 6 /
    // 10 = 10, half is 5 and the result 6. Fewer than 4 pixels inside, in either direction, give
    // no arrow.
    int size = std::min(work.Width() * 6 / 10, work.Height() * 6 / 10);
    // An even size makes the widest line size + 1 pixels, an odd number, so that the tip sits on
    // its middle pixel.
    if (size % 2)
        size -= 1;
    if (size <= 0)
        return 0;
    const int half = size / 2;
    // Scheme 1 has no sideways arrows: Right is drawn as Up and Left as Down.
    if (m_scheme == 1) {
        if (direction == Right)
            direction = Up;
        else if (direction == Left)
            direction = Down;
    }
    HDC hdc = dc->GetSafeHdc();
    const int left = work.left + (work.Width() - size) / 2;
    const int top = work.top + (work.Height() - size) / 2;
    for (int k = 0; k <= half; ++k) {
        // Up and left narrow towards their tip, down and right widen from it.
        const bool narrowFirst = direction == Up || direction == Left;
        // Line k spans these offsets. With size 8 and half 4, Up and Left start at the tip and run
        // 1, 3, 5, 7, 9 pixels, while Down and Right start at the base and run 9, 7, 5, 3, 1.
        const int from = narrowFirst ? half - k : k;
        const int to = narrowFirst ? half + k : size - k;
        for (int offset = from; offset <= to; ++offset) {
            if (direction == Up || direction == Down)
                SetPixelV(hdc, left + offset, top + size / 4 + k, color);
            else if (direction == Left || direction == Right)
                SetPixelV(hdc, left + size / 4 + k, top + size - offset, color);
        }
    }
    // The glyph's depth in lines, also returned when direction is none of the four values and
    // nothing was painted.
    return half + 1;
}

void UIFramePainter::DrawEdge(CDC* dc, const CRect& rect, BOOL flat) const
{
    const EdgeColors& c = Edges();
    // A memory DC belongs to no window: the extended style then counts as 0 and the plain two-ring
    // edge is drawn.
    HWND owner = WindowFromDC(dc->GetSafeHdc());
    const DWORD exStyle = owner ? static_cast<DWORD>(GetWindowLong(owner, GWL_EXSTYLE)) : 0;
    const bool modal = (exStyle & WS_EX_DLGMODALFRAME) != 0;
    const bool statik = (exStyle & WS_EX_STATICEDGE) != 0;

    CRect r = rect;
    if (!modal && !statik) {
        r.DeflateRect(1, 1);
    } else {
        // The frames grow from the inside out, and the inset makes the last one start at the
        // rectangle's own top left corner. Modal or static alone insets 2, both together 3,
        // matching the two or three outward moves below.
        const int inset = 1 + (modal ? 1 : 0) + (statik ? 1 : 0);
        r.left += inset;
        r.top += inset;
    }
    // Flat edges draw the same rectangles in the face colour, so that the edge
    // blends into the control.
    auto frame = [&](const CRect& at, COLORREF topLeft, COLORREF bottomRight) {
        if (flat)
            dc->Draw3dRect(&at, c.face, c.face);
        else
            dc->Draw3dRect(&at, topLeft, bottomRight);
    };
    frame(r, c.darkShadow, c.light);
    r.InflateRect(1, 1);
    frame(r, c.shadow, c.highlight);
    if (modal) {
        if (!flat) {
            frame(r, c.shadow, c.face);
        } else if (statik) {
            CRect larger = r;
            larger.InflateRect(1, 1);
            frame(larger, c.shadow, c.face);
        }
        r.left -= 1;
        r.top -= 1;
        r.right -= statik ? 2 : 1;
        r.bottom -= statik ? 2 : 1;
        frame(r, c.darkShadow, c.darkShadow);
    }
    if (statik) {
        if (modal) {
            r.InflateRect(1, 1);
        } else {
            r.left -= 1;
            r.top -= 1;
        }
        frame(r, c.shadow, c.highlight);
    }
}

int UIFramePainter::DrawTextBuffered(CDC* dc, const CRect& rect, const char* text, UINT format,
                                     BOOL fillBackground) const
{
    HDC target = dc->GetSafeHdc();
    const int width = rect.Width();
    const int height = rect.Height();
    ScopedGdiObject<HDC> buffer(CreateCompatibleDC(target));
    // Made from the target: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
    // compatible with it would lose the colours.
    ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(target, width, height));
    if (!buffer || !bitmap || !text)
        return 0;
    const COLORREF background = GetBkColor(target);
    int result = 0;
    {
        GdiObjectSelector bitmapGuard(buffer, bitmap);
        GdiObjectSelector fontGuard(buffer, GetCurrentObject(target, OBJ_FONT));
        SetBkColor(buffer, background);
        SetTextColor(buffer, GetTextColor(target));
        if (fillBackground) {
            const RECT all { 0, 0, width, height };
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(buffer, &all, brush);
            DeleteObject(brush);
        } else {
            // Without a fill the pixels already on the target come along, so the text lands on
            // them as if drawn there directly.
            BitBlt(buffer, 0, 0, width, height, target, rect.left, rect.top, SRCCOPY);
        }
        SetBkMode(buffer, TRANSPARENT);
        RECT at { 0, 0, width, height };
        result = DrawText(buffer, text, -1, &at, format);
        BitBlt(target, rect.left, rect.top, width, height, buffer, 0, 0, SRCCOPY);
    }
    return result;
}

COLORREF SchemeCellArrowColor(BOOL first, BOOL second, BOOL third)
{
    // The two schemes' own arrow colours: the light one on the dark pressed
    // fill, the dark one on the light fills.
    if (first)
        return RGB(148, 152, 148);
    // first wins over second, as in DrawSchemeCell. third makes no difference, since states 1 and
    // 0 share the dark arrow.
    return second ? SchemeOf(0).arrow : SchemeOf(1).arrow;
}

void DrawSchemeCell(CDC* dc, const CRect& rect, BOOL first, BOOL second, BOOL third)
{
    static constexpr COLORREF kBorder[4] = { RGB(71, 71, 142), RGB(68, 148, 64), RGB(56, 113, 67), RGB(150, 155, 151) };
    static constexpr COLORREF kFill[4] = { RGB(226, 229, 220), RGB(163, 163, 204), RGB(84, 84, 149), RGB(235, 237, 233) };
    static constexpr COLORREF kTopLeft[4] = { RGB(226, 229, 220), RGB(84, 84, 149), RGB(30, 30, 40), RGB(227, 229, 225) };
    static constexpr COLORREF kBottomRight[4] = { RGB(48, 48, 110), RGB(98, 156, 89), RGB(98, 170, 94),
                                                  RGB(148, 152, 148) };
    // The flags may overlap and the highest state wins: first and second together give 3. The
    // value indexes all four tables.
    const int state = first ? 3 : second ? 2 : third ? 1 : 0;
    HDC hdc = dc->GetSafeHdc();
    {
        // The interior keeps whatever brush the DC holds.
        HPEN pen = CreatePen(PS_SOLID, 1, kBorder[state]);
        GdiObjectSelector penGuard(hdc, pen);
        Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
        // Restored by hand, because the guard is still in scope when the pen is deleted.
        penGuard.Restore();
        DeleteObject(pen);
    }
    // On a 20 by 20 cell the border takes pixels 0 and 19, the two-coloured ring 1 and 18 and the
    // fill 2 to 17, so nothing painted by Rectangle's brush remains.
    CRect inner = rect;
    inner.DeflateRect(2, 2);
    dc->FillSolidRect(&inner, kFill[state]);
    inner.InflateRect(1, 1);
    dc->Draw3dRect(&inner, kTopLeft[state], kBottomRight[state]);
    SetPixelV(hdc, rect.left + 1, rect.top + 1, kTopLeft[state]);
    SetPixelV(hdc, rect.right - 2, rect.bottom - 2, kBottomRight[state]);
}
