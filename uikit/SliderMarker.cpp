/*
 * Builds the marker from one-pixel lines: a stem between two bars, each bar five pixels wide at
 * its outer end and three where it meets the stem.
 */
#include "uikit/SliderMarker.h"

#include "gdi.h"

void DrawLine(HDC dc, int x1, int y1, int x2, int y2)
{
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

void DrawSliderMarker(HDC dc, int x, int height)
{
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(148, 224, 248));
    HGDIOBJ old = ::SelectObject(dc, pen);
    DrawLine(dc, x - 2, 3, x + 3, 3);
    DrawLine(dc, x - 1, 4, x + 2, 4);
    DrawLine(dc, x, 4, x, height);
    DrawLine(dc, x - 1, height - 2, x + 2, height - 2);
    DrawLine(dc, x - 2, height - 1, x + 3, height - 1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}
