// Paints the flat buttons, arrows, backgrounds and 3D edges of the program's
// combo boxes, spin controls and scroll bars in one of two colour schemes.
// "alt" is the alternate state each caller chooses (the combo boxes pass their
// disabled state).
#pragma once

#include "afxgdi.h"
#include "afxtypes.h"

class UIFramePainter {
public:
    enum Direction { Up = 1, Down = 2, Left = 4, Right = 8 };

    explicit UIFramePainter(int scheme = 0);

    void FillBackground(CDC* dc, const CRect& rect, BOOL alt) const;
    // The shadow (unless pressed), then the face.
    void DrawButton(CDC* dc, const CRect& rect, BOOL alt, BOOL pressed, BOOL hot) const;
    void DrawPlainButton(CDC* dc, const CRect& rect, BOOL alt) const;
    void DrawFace(CDC* dc, const CRect& rect, BOOL alt, BOOL pressed, BOOL hot) const;
    void DrawShadow(CDC* dc, const CRect& rect) const;
    // The rectangle less its right and bottom pixel, one pixel right and down when pressed.
    static CRect GetFaceRect(const CRect& rect, BOOL pressed);
    // Half the glyph's size plus one, or 0 when the rectangle is too small for one.
    int DrawArrow(CDC* dc, const CRect& rect, int direction, BOOL pressed) const;
    // The same glyph in the given colour.
    int DrawArrow(CDC* dc, const CRect& rect, int direction, BOOL pressed, COLORREF color) const;
    // The 3D edge of a control, shaped after the extended style of the DC's window.
    void DrawEdge(CDC* dc, const CRect& rect, BOOL flat) const;
    // Draws transparently through a buffer of the rectangle's size with the
    // DC's colours and font; answers DrawText's result.
    int DrawTextBuffered(CDC* dc, const CRect& rect, const char* text, UINT format, BOOL fillBackground) const;

    int GetScheme() const { return m_scheme; }

private:
    int m_scheme { 0 };
};

// A framed cell in one of four states: 3 when `first`, else 2 when `second`,
// else 1 when `third`, else 0.
void DrawSchemeCell(CDC* dc, const CRect& rect, BOOL first, BOOL second, BOOL third);
// The colour of an arrow drawn on that cell: dark on the light fills, light on
// the pressed one, grey on the disabled one. (The scheme's own arrow colour is
// near white and would vanish on the light cells.)
COLORREF SchemeCellArrowColor(BOOL first, BOOL second, BOOL third);
