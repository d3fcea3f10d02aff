/*
 * Computes sizes and rectangles that keep a width to height ratio, holding no state between calls.
 * FitSize and FillSize share AspectSize and differ only in which side of the box sets the scale.
 * DeflateRectKeepAspect chooses a side in the same way for a rectangle less its margins, and both
 * paths round the derived side through RoundSide.
 */
#include "env/RatioFit.h"

#include <climits>
#include <cmath>

namespace {

// Rounds through single precision, as the sizes always have been, then to an
// integer. A degenerate ratio (a zero width or height somewhere) can make the
// value infinite or NaN; it is pinned to the int range instead of overflowing.
int RoundSide(double value)
{
    const float f = static_cast<float>(value);
    if (std::isnan(f))
        return 0;
    // This is the largest float below 2^31, so anything that passes the test converts to an int
    // without overflow.
    if (f >= 2147483520.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(std::lrint(f));
}

enum class Bound { Width, Height };

BOOL AspectSize(int w, int h, int W, int H, int* width, int* height, bool fill)
{
    int outW = 0, outH = 0;
    BOOL ok = FALSE;
    if (h != 0 && H != 0) {
        const double ratio = static_cast<double>(w) / h;
        const float F = static_cast<float>(H);
        const float boxRatio = static_cast<float>(W) / F;
        // A 400x300 source (ratio 1.33) and a 200x200 box (ratio 1): fitting takes the width,
        // giving 200x150, while filling takes the height, giving 267x200. Equal ratios go to
        // Height in both modes.
        const Bound bound = fill ? (ratio >= boxRatio ? Bound::Height : Bound::Width)
                                 : (ratio > boxRatio ? Bound::Width : Bound::Height);
        if (bound == Bound::Width) {
            outW = W < 1 ? 1 : W;
            outH = RoundSide(W / ratio);
            if (outH < 1)
                outH = 1;
        } else {
            outH = H < 1 ? 1 : H;
            outW = RoundSide(ratio * F);
            if (outW < 1)
                outW = 1;
        }
        ok = TRUE;
    }
    if (width)
        *width = outW;
    if (height)
        *height = outH;
    return ok;
}

}

BOOL FitSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int* width, int* height)
{
    return AspectSize(srcWidth, srcHeight, boxWidth, boxHeight, width, height, false);
}

BOOL FillSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int* width, int* height)
{
    return AspectSize(srcWidth, srcHeight, boxWidth, boxHeight, width, height, true);
}

void DeflateRectKeepAspect(const RECT& r, const RECT& m, RECT* result)
{
    if (!result)
        return;
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    const double ratio = static_cast<double>(w) / h;
    const int cw = w - m.left - m.right;
    const int ch = h - m.top - m.bottom;
    const float F = static_cast<float>(ch);
    if (ratio > cw / F) {
        // The halved slack drops an odd pixel, which stays in the rectangle. For 400x300 with
        // margins of 20, the other branch has 360x260 left and wants a width of 347, so d is 13 /
        // 2 = 6 and the result is 348 wide.
        const int d = (ch - RoundSide(cw / ratio)) / 2;
        *result = { r.left + m.left, r.top + m.top + d, r.right - m.right, r.bottom - m.bottom - d };
    } else {
        const int d = (cw - RoundSide(ratio * F)) / 2;
        *result = { r.left + m.left + d, r.top + m.top, r.right - m.right - d, r.bottom - m.bottom };
    }
}
