// The framing styles of photos: margins around the photo area, a decoration
// painted into a saved copy of the area being drawn, and the photo's visible
// shape. The photo is warped into its area, then the saved copy (with the
// decoration) comes back everywhere outside the shape.
#include "editor/PhotoFrameStyles.h"

#include "editor/CanvasMapper.h"
#include "editor/MaterialImage.h"
#include "editor/VArededorLib.h"

#include "env/RatioFit.h"
#include "env/Rotation.h"

#include "duzo_image.h"
#include "duzo_region.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lum::editor {

namespace {

// Control point distance for a quarter ellipse as a fraction of the full axis. The usual factor
// for a radius is 4/3 * (sqrt(2) - 1), about 0.5523; this is half of it, so an oval 200 wide gets
// handles of 55.
constexpr double kKappa = 0.2761423749154;

// Right and bottom are counted from the left and top, so odd sizes survive the halving: width 5
// around 10 gives 8 to 13.
RECT Centred(int32_t cx, int32_t cy, int32_t w, int32_t h) { return { cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h }; }

// Points of the page mapped to the temporary image's pixels.
std::vector<POINT> InTempPixels(const FrameDrawing& d, std::vector<POINT> points)
{
    for (POINT& p : points)
        p = d.ToTemp(p);
    return points;
}

// A closed figure through the points (Bezier segments or straight lines) as
// the device context's path.
void TraceClosedPath(HDC dc, const POINT* points, int count, bool bezier)
{
    // Starting a path discards the one the context held. PolyBezier needs 3n + 1 points: a start,
    // then two controls and an end for each curve. CloseFigure adds the line back to the start, so
    // callers need not repeat the first point.
    BeginPath(dc);
    if (bezier)
        PolyBezier(dc, points, DWORD(count));
    else
        Polyline(dc, points, count);
    CloseFigure(dc);
    EndPath(dc);
}

// Assembled byte by byte, so the field may lie at an unaligned address; four bytes must be
// readable. The top bit gives the sign: four 0xFF bytes are -1.
int32_t FrameLe32(const BYTE* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// White paper with a scalloped edge around the photo. The paper is painted over the whole outer
// area of the saved copy; making the inner rectangle the photo's shape then lets the paper come
// back just around it.
class StampFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFST"); }
    void GetMargins(RECT* m) const override { *m = { 400, 400, 400, 400 }; }
    void DrawDecoration(FrameDrawing& d) override
    {
        const std::vector<POINT> path = InTempPixels(d, StampFramePath(d.outer));
        d.PaintPaper(path.data(), int(path.size()), true);
        d.ClipToInner();
    }
};

// Same scheme as the scalloped stamp, but the paper's edge is a straight-sided zigzag, held 40
// page units short of the outer right and bottom edges.
class ZigzagStampFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFS2"); }
    void GetMargins(RECT* m) const override { *m = { 400, 400, 400, 400 }; }
    void DrawDecoration(FrameDrawing& d) override
    {
        const std::vector<POINT> polygon = InTempPixels(d, ZigzagFramePolygon(d.outer, 40));
        d.PaintPaper(polygon.data(), int(polygon.size()), false);
        d.ClipToInner();
    }
};

// Has no margins and paints nothing: the zigzag itself is the photo's shape, so the untouched page
// reappears in the notches.
class PinkedFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFS3"); }
    void GetMargins(RECT* m) const override { *m = {}; }
    void DrawDecoration(FrameDrawing& d) override
    {
        const std::vector<POINT> polygon = InTempPixels(d, ZigzagFramePolygon(d.outer, 0));
        d.SetShape(polygon.data(), int(polygon.size()), false);
    }
};

// Cuts the photo to an ellipse made of four Bezier quarters, hence 1 + 4 * 3 = 13 points.
class OvalFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFCC"); }
    void GetMargins(RECT* m) const override { *m = {}; }
    void DrawDecoration(FrameDrawing& d) override
    {
        const RECT& s = d.S;
        // Built in the unturned pixels of S; ShapeFromPixels does the turning. For S of 200 x 100
        // at the origin the handles are 55 and 27, and the first quarter runs from (0, 50) through
        // (0, 23) and (45, 0) to (100, 0).
        const LONG hw = (s.right - s.left) / 2, hh = (s.bottom - s.top) / 2, mx = s.left + hw, my = s.top + hh;
        const LONG kx = LONG(kKappa * (s.right - s.left)), ky = LONG(kKappa * (s.bottom - s.top));
        std::vector<POINT> path = { { s.left, my }, { s.left, my - ky }, { mx - kx, s.top }, { mx, s.top },
            { mx + kx, s.top }, { s.right, my - ky }, { s.right, my }, { s.right, my + ky }, { mx + kx, s.bottom },
            { mx, s.bottom }, { mx - kx, s.bottom }, { s.left, my + ky }, { s.left, my } };
        d.ShapeFromPixels(path, true);
    }
};

// Cuts the photo to a heart of six Bezier curves (19 points), walked from the right side down to
// the tip, up the left side and over both lobes.
class HeartFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFHT"); }
    void GetMargins(RECT* m) const override { *m = {}; }
    void DrawDecoration(FrameDrawing& d) override
    {
        const RECT& s = d.S;
        const LONG W = s.right - s.left, H = s.bottom - s.top, hw = W / 2, hh = H / 2;
        const LONG mx = s.left + hw, my = s.top + hh, rx = mx + hw, l = s.left, t = s.top;
        // The widest level lies a sixth of the height above the middle, and the dip between the
        // lobes a quarter above it. With a height of 240 from 0 that is 80 for the sides, 60 for
        // the dip and 240 for the tip.
        const LONG kx = LONG(kKappa * hw), ky = LONG(kKappa * hh), y0 = my - H / 6;
        const LONG low = LONG(my + 0.8 * hh);
        std::vector<POINT> path = { { rx, y0 }, { rx, my + H / 8 }, { mx, low }, { mx, my + hh }, { mx, low },
            { l, my + H / 8 }, { l, y0 }, { l, y0 - ky }, { mx - hw / 2 - kx, t }, { mx - hw / 2, t },
            { mx - hw / 2 + kx, t }, { mx, t + ky }, { mx, my - H / 4 }, { mx, t + ky }, { mx + hw / 2 - kx, t },
            { mx + hw / 2, t }, { mx + hw / 2 + kx, t }, { rx, y0 - ky }, { rx, y0 } };
        d.ShapeFromPixels(path, true);
    }
};

// A soft shadow along the bottom and right edges. Margins exist on those two sides alone, so the
// photo area sits off the glyph's centre. The shadow is gathered in a strength mask first and then
// applied to the saved copy in one go.
class ShadowFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFSD"); }
    void GetMargins(RECT* m) const override { *m = { 0, 0, 200, 200 }; }
    void DrawDecoration(FrameDrawing& d) override
    {
        TImage* temp = d.temp;
        const LONG tw = temp->GetWidth(), th = temp->GetHeight();
        // One strength per pixel of the saved copy. Overlapping discs keep the larger value
        // instead of adding up, so a row of close discs gives an even band.
        std::vector<BYTE> mask(size_t(tw) * size_t(th), 0);
        // The disc's diameter is 400 page units in pixels, and r2 its squared radius. Strength
        // falls from 128 at the centre to 0 at the rim: with a diameter of 20, a pixel 5 away gets
        // 128 - 128 * 25 / 100 = 96.
        const int dp = MulDiv(400, d.canvas->GetViewWidth(), d.canvas->GetLogicalWidth());
        const int r2 = dp * dp / 4;
        auto disc = [&](int x, int y) {
            const int half = dp / 2 + 1;
            for (int py = y - half; py <= y + half; ++py) {
                const int dy = py - y;
                if (py < 0 || py >= th || r2 - dy * dy <= 0)
                    continue;
                for (int px = x - half; px <= x + half; ++px) {
                    const int dx = px - x, dd = dx * dx + dy * dy;
                    if (px < 0 || px >= tw || dd >= r2)
                        continue;
                    BYTE& m = mask[size_t(py) * size_t(tw) + size_t(px)];
                    m = BYTE(std::max<int>(m, 128 - 128 * dd / std::max(1, r2)));
                }
            }
        };
        // Sets a disc at two-pixel steps along the longer axis, with the other coordinate in
        // 12-bit fixed point. From (0, 0) to (20, 5) there are 10 steps, and y gains 2048, half a
        // pixel, at each.
        auto line = [&](POINT a, POINT b) {
            a = d.ToTemp(a), b = d.ToTemp(b);
            const int dx = b.x - a.x, dy = b.y - a.y;
            const bool alongX = std::abs(dx) >= std::abs(dy);
            const int major = alongX ? std::abs(dx) : std::abs(dy);
            const int steps = std::max(1, major / 2);
            const int64_t minorStep = (int64_t(alongX ? dy : dx) << 12) / steps;
            int64_t minor = int64_t(alongX ? a.y : a.x) << 12;
            for (int i = 0; i <= steps; ++i, minor += minorStep) {
                const int m = a.x + (alongX ? (dx > 0 ? 2 * i : -2 * i) : 0);
                const int n = a.y + (alongX ? 0 : (dy > 0 ? 2 * i : -2 * i));
                if (alongX)
                    disc(m, int(minor >> 12));
                else
                    disc(int(minor >> 12), n);
            }
        };
        // Both lines begin 200 units in from their corner, which makes the shadow look cast down
        // and to the right. They run along the photo's edge, so the inner half of each disc ends
        // up under the photo and the outer half fills the 200 unit margin.
        const RECT& in = d.inner;
        line({ in.left + 200, in.bottom }, { in.right, in.bottom });
        line({ in.right, in.top + 200 }, { in.right, in.bottom });
        const uint32_t colour = GetColor();
        const int target[3] = { int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF) };
        for (LONG y = 0; y < th; ++y) {
            BYTE* row = temp->GetLine(y);
            for (LONG x = 0; x < tw; ++x) {
                const int m = mask[size_t(y) * size_t(tw) + size_t(x)];
                if (!m)
                    continue;
                BYTE* p = row + x * 4;
                // A fourth byte of 255 marks a pixel with nothing on it: it takes the shadow's
                // colour outright and shows its strength in the fourth byte. Elsewhere the colour
                // is mixed in by m / 256: at strength 128 a channel of 200 over a target of 0
                // becomes 100, and a fourth byte of 100 becomes 50.
                if (p[3] == 255) {
                    p[0] = BYTE(target[0]), p[1] = BYTE(target[1]), p[2] = BYTE(target[2]);
                    p[3] = BYTE(255 - m);
                } else {
                    for (int k = 0; k < 3; ++k)
                        p[k] = BYTE(p[k] + (((target[k] - p[k]) * m) >> 8));
                    p[3] = BYTE(p[3] - p[3] * m / 256);
                }
            }
        }
        d.ClipToInner();
    }
};

// A plain white mat, 300 units wide on each side.
class MatFrame : public StyledPhotoFrame {
public:
    int32_t GetType() const override { return GlyphTag("PFNO"); }
    void GetMargins(RECT* m) const override { *m = { 300, 300, 300, 300 }; }
    void DrawDecoration(FrameDrawing& d) override
    {
        POINT corners[4];
        // Taken with angle 0 because ToTemp does the turning; turned corners would be turned
        // twice.
        GetRectCorners(d.outer, 0, 0, 0, corners);
        for (POINT& p : corners)
            p = d.ToTemp(p);
        d.PaintPaper(corners, 4, false);
        d.ClipToInner();
    }
};

// A frame described by a record of the frame library: figures that decorate the photo, followed by
// figures that open onto it. The object keeps just the index and looks the record up again for
// each use, so a frame without a record has type 0, no margins and no decoration.
class ResourceFrame : public StyledPhotoFrame {
public:
    explicit ResourceFrame(int index) : m_index(index) { }
    int32_t GetType() const override
    {
        const BYTE* record = VArededorLib::Instance().GetPhotoFrameState(m_index, 0);
        return record ? FrameLe32(record) : 0;
    }
    void GetMargins(RECT* m) const override
    {
        *m = {};
        const BYTE* record = VArededorLib::Instance().GetPhotoFrameState(m_index, 0);
        // Must agree with the test for `coloured` in DrawDecoration: the margins make room for the
        // shifted copy of the openings, which is painted under the same condition.
        if (!record || (GetColor() >> 24) != 0)
            return;
        const int32_t dx = FrameLe32(record + 20), dy = FrameLe32(record + 24);
        // The margin opens on the side the copy is shifted to: dx = -150 and dy = 80 give 150 on
        // the left and 80 at the bottom.
        m->left = dx < 0 ? -dx : 0, m->top = dy < 0 ? -dy : 0;
        m->right = dx > 0 ? dx : 0, m->bottom = dy > 0 ? dy : 0;
    }
    void DrawDecoration(FrameDrawing& d) override
    {
        const RECT& in = d.inner;
        const LONG W = in.right - in.left, H = in.bottom - in.top;
        // Upright and square areas use state 1 of the record, wide ones state 0. The type and the
        // margins are read from state 0 whatever the proportions.
        const BYTE* record = VArededorLib::Instance().GetPhotoFrameState(m_index, W <= H ? 1 : 0);
        if (!record)
            return;
        const int32_t decorations = FrameLe32(record + 4), openings = FrameLe32(record + 8);
        const int32_t dx = FrameLe32(record + 20), dy = FrameLe32(record + 24);
        // These three offsets count from the start of the record. Counts and kinds hold one 32-bit
        // value per figure, points two per point.
        const BYTE* counts = record + FrameLe32(record + 28);
        const BYTE* kinds = record + FrameLe32(record + 32);
        const BYTE* points = record + FrameLe32(record + 36);
        // Leaving here or in the loop below happens before anything is painted and sets no shape.
        if (decorations < 0 || openings < 0 || decorations + openings > 4096)
            return;
        const LONG mx = (in.left + in.right) / 2, my = (in.top + in.bottom) / 2;
        struct Figure {
            int kind;
            std::vector<POINT> points;
        };
        std::vector<Figure> figures;
        // Runs on across figures, because their points are stored back to back without a separate
        // start for each.
        size_t at = 0;
        for (int32_t f = 0; f < decorations + openings; ++f) {
            const int32_t n = FrameLe32(counts + 4 * f);
            if (n < 0 || n > (1 << 20))
                return;
            Figure figure { FrameLe32(kinds + 4 * f), {} };
            // Coordinates are ten-thousandths of the photo area, measured from its centre: in an
            // area 800 wide, 2500 lies 200 to the right of the middle and 5000 on the right edge.
            for (int32_t i = 0; i < n; ++i, ++at)
                figure.points.push_back({ LONG(mx + int64_t(FrameLe32(points + 8 * at)) * W / 10000),
                    LONG(my + int64_t(FrameLe32(points + 8 * at + 4)) * H / 10000) });
            figures.push_back(std::move(figure));
        }
        const bool coloured = (GetColor() >> 24) == 0;
        // Adds the figures first to last - 1 to a path the caller has opened. Kind 1 is a Bezier
        // outline and needs 3n + 1 points, kind 2 a polygon of at least 2; figures of another kind
        // or count are left out. The points are copied, so the same openings can be traced again
        // with another shift.
        auto trace = [&](HDC dc, int first, int last, POINT shift, bool toTemp) {
            for (int f = first; f < last; ++f) {
                std::vector<POINT> pts = figures[size_t(f)].points;
                for (POINT& p : pts) {
                    p.x += shift.x, p.y += shift.y;
                    p = toTemp ? d.ToTemp(p) : d.ToWorking(p);
                }
                if (figures[size_t(f)].kind == 1 && pts.size() >= 4 && (pts.size() - 1) % 3 == 0)
                    PolyBezier(dc, pts.data(), DWORD(pts.size()));
                else if (figures[size_t(f)].kind == 2 && pts.size() >= 2)
                    Polyline(dc, pts.data(), int(pts.size()));
                else
                    continue;
                CloseFigure(dc);
            }
        };
        if (coloured) {
            HDC dc = d.temp->GetDC();
            if (dc) {
                // The pen has the fill's colour, so no separate outline shows; width 0 means one
                // pixel.
                HPEN pen = CreatePen(PS_SOLID, 0, COLORREF(GetColor() & 0xFFFFFF));
                HBRUSH brush = CreateSolidBrush(COLORREF(GetColor() & 0xFFFFFF));
                HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
                BeginPath(dc);
                trace(dc, 0, decorations, { 0, 0 }, true);
                EndPath(dc);
                StrokeAndFillPath(dc);
                // The shifted copy of the openings looks like a shadow: the photo later covers it
                // inside the real openings, and the part that sticks out remains.
                if (dx != 0 || dy != 0) {
                    BeginPath(dc);
                    trace(dc, decorations, decorations + openings, { dx, dy }, true);
                    EndPath(dc);
                    StrokeAndFillPath(dc);
                }
                SelectObject(dc, oldPen), SelectObject(dc, oldBrush);
                DeleteObject(pen), DeleteObject(brush);
                d.temp->ReleaseDC();
            }
        }
        HDC dc = d.temp->GetDC();
        if (!dc)
            return;
        // The unshifted openings go into one path, so a single region describes the photo's
        // visible shape even with several openings. PathToRegion uses up the path, and d.shape
        // takes over the handle.
        BeginPath(dc);
        trace(dc, decorations, decorations + openings, { 0, 0 }, true);
        EndPath(dc);
        d.shape.Reset(PathToRegion(dc));
        d.hasShape = true;
        d.temp->ReleaseDC();
    }

private:
    int m_index;
};

} // namespace

// --- what a decoration works with

POINT FrameDrawing::ToWorking(POINT page) const
{
    // The turn is done in page units about the glyph's centre, and the result is then mapped to
    // pixels.
    RotatePoint(&page, cx, cy, angle);
    canvas->LogicalToView(&page, 1);
    return page;
}

POINT FrameDrawing::ToTemp(POINT page) const
{
    // P is the pixel area the temporary image copies, so P must be set before this is called. With
    // P.left = 120, working column 150 is column 30 of the copy. Points outside the copy give
    // coordinates beyond its edges.
    const POINT p = ToWorking(page);
    return { p.x - P.left, p.y - P.top };
}

void FrameDrawing::PaintPaper(const POINT* points, int count, bool bezier)
{
    HDC dc = temp->GetDC();
    if (!dc)
        return;
    // White paper with a thin grey outline. The old objects are selected back before the pen is
    // deleted, because GDI does not delete a pen still in use; the stock brush needs no deletion.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    TraceClosedPath(dc, points, count, bezier);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldPen), SelectObject(dc, oldBrush);
    DeleteObject(pen);
    temp->ReleaseDC();
}

// Draws nothing: the temporary image just lends its context to turn the outline into a region in
// its own pixels. A second call replaces the first shape. When the context cannot be had, the
// former state stays.
void FrameDrawing::SetShape(const POINT* points, int count, bool bezier)
{
    HDC dc = temp->GetDC();
    if (!dc)
        return;
    TraceClosedPath(dc, points, count, bezier);
    shape.Reset(PathToRegion(dc));
    hasShape = true;
    temp->ReleaseDC();
}

// For outlines laid out in unturned working pixels, such as those built from S. They are turned
// about the glyph's centre in pixels, then shifted to the copy's origin; ToTemp would not do here,
// as it expects page units.
void FrameDrawing::ShapeFromPixels(std::vector<POINT> points, bool bezier)
{
    POINT centre { cx, cy };
    canvas->LogicalToView(&centre, 1);
    RotatePoints(points.data(), int(points.size()), centre.x, centre.y, angle);
    for (POINT& p : points)
        p.x -= P.left, p.y -= P.top;
    SetShape(points.data(), int(points.size()), bezier);
}

// Shows the photo in the whole inner rectangle. Decorations painted into the saved copy before or
// after this call stay visible just outside that rectangle.
void FrameDrawing::ClipToInner()
{
    POINT corners[4];
    GetRectCorners(inner, 0, 0, 0, corners);
    for (POINT& p : corners)
        p = ToTemp(p);
    SetShape(corners, 4, false);
}

// --- shapes, shared with the tests

std::vector<POINT> StampFramePath(const RECT& outer)
{
    const LONG l = outer.left, t = outer.top, R = outer.right - 40, B = outer.bottom - 40;
    const double Wd = R - l, Hd = B - t;
    // Fits one tooth more than the number of whole 400s, so teeth are below 400 units long, and
    // splits each into quarters. A width of 4040 gives Wd = 4000, 11 teeth of 363 and qx = 90.
    const LONG nx = LONG(Wd / 400 + 1), ny = LONG(Hd / 400 + 1);
    const LONG qx = LONG(LONG(Wd / nx) / 4), qy = LONG(LONG(Hd / ny) / 4);
    std::vector<POINT> path { { l, t + qy } };
    // The four edges clockwise from the top left: (ax, ay) points along the edge and (nx, ny) into
    // the frame. One loop can thus trace all of them, with `at` turning a distance along and a
    // depth into a page point.
    struct Edge {
        POINT origin;
        int ax, ay, nx, ny;
        LONG along, depth, count;
    } edges[4] = { { { l, t }, 1, 0, 0, 1, qx, qy, nx }, { { R, t }, 0, 1, -1, 0, qy, qx, ny },
        { { R, B }, -1, 0, 0, -1, qx, qy, nx }, { { l, B }, 0, -1, 1, 0, qy, qx, ny } };
    for (const Edge& e : edges) {
        auto at = [&](double a, double n) {
            return POINT { LONG(e.origin.x + LONG(a) * e.ax + LONG(n) * e.nx), LONG(e.origin.y + LONG(a) * e.ay + LONG(n) * e.ny) };
        };
        const double k = kKappa, qa = e.along, qn = e.depth;
        // A tooth takes four quarters: a curve out to the edge, two straight quarters, and a curve
        // back in. At a quarter of 90, the third tooth (i = 2) starts at 720, is straight from 810
        // to 990 and ends at 1080.
        for (LONG i = 0; i < e.count; ++i) {
            const double X = 4.0 * i * qa;
            path.push_back(at(X + LONG(k * qa), qn));
            path.push_back(at(X + qa, LONG(k * qn)));
            path.push_back(at(X + qa, 0));
            path.push_back(at(X + 3 * qa, 0));
            // The straight part is also a Bezier curve, with its controls on the line, because the
            // outline goes to PolyBezier as one list. Additions in threes keep the total at 3n +
            // 1.
            path.push_back(at(X + qa, 0));
            path.push_back(at(X + 3 * qa, 0));
            // The last tooth stops on the edge without curving in. The first curve of the next
            // edge goes on from there and rounds the corner; after the left edge, closing the
            // figure joins the start.
            if (i + 1 == e.count)
                break;
            path.push_back(at(X + 3 * qa, LONG(k * qn)));
            path.push_back(at(X + 4 * qa - LONG(k * qa), qn));
            path.push_back(at(X + 4 * qa, qn));
        }
    }
    return path;
}

std::vector<POINT> ZigzagFramePolygon(const RECT& outer, LONG inset)
{
    const LONG l = outer.left, t = outer.top;
    const double Wd = outer.right - l - inset, Hd = outer.bottom - t - inset;
    // A side has one tooth per whole 400 units, while its length is split into one span more to
    // leave room for the corners. With 4000 and no inset that is 10 teeth, spans of 363 and a half
    // span of 181; a side below 400 gets no teeth.
    const LONG nx = LONG(Wd / 400), ny = LONG(Hd / 400);
    const LONG qx = LONG(LONG(Wd / (nx + 1)) / 2), qy = LONG(LONG(Hd / (ny + 1)) / 2);
    const LONG R = l + LONG(Wd), B = t + LONG(Hd);
    std::vector<POINT> p { { l + qx, t + qy } };
    // Goes clockwise, alternating a tip on the edge with a notch half a span deep. With qx = 181
    // the first tip is at l + 362 and the next notch at l + 543. Each edge is measured from its
    // own starting corner, so what the divisions drop collects at its far end.
    for (LONG k = 1; k <= nx; ++k)
        p.push_back({ l + 2 * k * qx, t }), p.push_back({ l + (2 * k + 1) * qx, t + qy });
    for (LONG k = 1; k <= ny; ++k)
        p.push_back({ R, t + 2 * k * qy }), p.push_back({ R - qx, t + (2 * k + 1) * qy });
    for (LONG k = 1; k <= nx; ++k)
        p.push_back({ R - 2 * k * qx, B }), p.push_back({ R - (2 * k + 1) * qx, B - qy });
    for (LONG k = 1; k <= ny; ++k)
        p.push_back({ l, B - 2 * k * qy }), p.push_back({ l + qx, B - (2 * k + 1) * qy });
    return p;
}

// --- the framed warp

void StyledPhotoFrame::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle,
    const TImage* image, const RECT* crop, bool fill)
{
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    // The copying below moves four bytes per pixel, hence the demand for 32 bits.
    if (w < 1 || h < 1 || !working || !image || !image->IsValid() || working->GetBitCount() != 32)
        return;
    const RECT source = crop ? *crop : RECT { 0, 0, image->GetWidth(), image->GetHeight() };
    const int cw = int(source.right - source.left), ch = int(source.bottom - source.top);
    if (cw <= 0 || ch <= 0)
        return;
    RECT margins;
    GetMargins(&margins);
    // Without filling, the box first shrinks to the photo's proportions, so the frame hugs the
    // photo instead of the glyph's box.
    if (!fill) {
        int fw = 0, fh = 0;
        FitSize(cw, ch, w, h, &fw, &fh);
        w = fw, h = fh;
    }
    RECT inner;
    DeflateRectKeepAspect(Centred(cx, cy, w, h), margins, &inner);
    const int32_t iw = inner.right - inner.left, ih = inner.bottom - inner.top;
    if (iw < 1 || ih < 1)
        return;
    RECT from = source;
    // Measured against the inner area, not the box, as the margins are already taken off. If 300 x
    // 200 covers an inner 100 x 100 at 150 x 100, columns 50 to 250 are shown.
    if (fill) {
        int fw = 0, fh = 0;
        FillSize(cw, ch, iw, ih, &fw, &fh);
        if (fw <= 0 || fh <= 0)
            return;
        from = { LONG(source.left + int64_t(fw - iw) * cw / 2 / fw), LONG(source.top + int64_t(fh - ih) * ch / 2 / fh),
            LONG(source.left + int64_t(fw + iw) * cw / 2 / fw), LONG(source.top + int64_t(fh + ih) * ch / 2 / fh) };
    }
    FrameDrawing d;
    d.canvas = canvas, d.cx = cx, d.cy = cy, d.angle = angle, d.inner = inner;
    // The outer size is rebuilt from the inner area that resulted, so the margins keep their exact
    // widths around it.
    d.ow = iw + margins.left + margins.right, d.oh = ih + margins.top + margins.bottom;
    d.outer = Centred(cx, cy, d.ow, d.oh);
    RECT dirty;
    if (!canvas->GetDirtyRect(&dirty))
        return;
    POINT corners[4];
    GetRectCorners(d.outer, cx, cy, angle, corners);
    RECT bounds;
    GetBoundingRect(corners, 4, &bounds);
    // Holds both the turned and the unturned outer rectangle, then is cut to the canvas's dirty
    // area so that nothing beyond it is copied or restored.
    d.work = { std::min(bounds.left, d.outer.left), std::min(bounds.top, d.outer.top),
        std::max(bounds.right, d.outer.right), std::max(bounds.bottom, d.outer.bottom) };
    d.work = { std::max(d.work.left, dirty.left), std::max(d.work.top, dirty.top), std::min(d.work.right, dirty.right),
        std::min(d.work.bottom, dirty.bottom) };
    if (d.work.right <= d.work.left || d.work.bottom <= d.work.top)
        return;
    auto toPixels = [&](const RECT& r) {
        POINT c[2] = { { r.left, r.top }, { r.right, r.bottom } };
        canvas->LogicalToView(c, 2);
        return RECT { c[0].x, c[0].y, c[1].x, c[1].y };
    };
    d.R = toPixels(d.outer), d.P = toPixels(d.work), d.S = toPixels(inner);
    d.P.left = std::max<LONG>(d.P.left, 0), d.P.top = std::max<LONG>(d.P.top, 0);
    // Right and bottom of P are inclusive, unlike those of the page rectangles: columns 10 to 19
    // make a copy 10 wide.
    d.P.right = std::min<LONG>(d.P.right, working->GetWidth() - 1);
    d.P.bottom = std::min<LONG>(d.P.bottom, working->GetHeight() - 1);
    if (d.P.right < d.P.left || d.P.bottom < d.P.top)
        return;
    // The saved copy of the working area that the decoration paints on.
    TImage temp;
    const LONG tw = d.P.right - d.P.left + 1, th = d.P.bottom - d.P.top + 1;
    if (!temp.Create(tw, th, 32))
        return;
    // Has to happen before the warp, which writes straight into the working image. The copy keeps
    // the page as it was beneath the frame.
    for (LONG y = 0; y < th; ++y)
        std::memcpy(temp.GetLine(y), working->GetLine(d.P.top + y) + d.P.left * 4, size_t(tw) * 4);
    d.temp = &temp;
    // Paints into the copy and may set d.shape. The context fields above must be filled in by now,
    // since ToTemp and ShapeFromPixels read them.
    DrawDecoration(d);

    const LONG rows = image->GetHeight();
    const RECT stored { from.left, rows - from.bottom, from.right, rows - from.top };
    // The photo area turns about the glyph's centre, with the decoration and
    // the photo's shape: with margins unlike on its sides (the shadow's) the
    // area's own centre lies off the glyph's and turns with it.
    POINT centre { (inner.left + inner.right) / 2, (inner.top + inner.bottom) / 2 };
    RotatePoint(&centre, cx, cy, angle);
    MaterialImage::WarpIntoCanvas(canvas, centre.x, centre.y, iw, ih, angle, false, image, &stored,
        canvas->GetCanvasKind() == CanvasMapper::kPrintCanvas);

    // Outside the photo's shape the saved area with its decoration comes back.
    std::vector<uint8_t> inside(size_t(tw) * size_t(th), d.hasShape ? 0 : 1);
    if (d.hasShape && d.shape.GetHandle()) {
        // The rectangles are in the copy's pixels and may reach beyond it when the frame is partly
        // outside the dirty area, so they are clamped before the mask is written.
        for (const RECT& r : d.shape.GetRects())
            for (LONG y = std::max<LONG>(r.top, 0); y < std::min(r.bottom, th); ++y)
                for (LONG x = std::max<LONG>(r.left, 0); x < std::min(r.right, tw); ++x)
                    inside[size_t(y) * size_t(tw) + size_t(x)] = 1;
    }
    for (LONG y = 0; y < th; ++y) {
        BYTE* out = working->GetLine(d.P.top + y) + d.P.left * 4;
        const BYTE* saved = temp.GetLine(y);
        for (LONG x = 0; x < tw; ++x)
            if (!inside[size_t(y) * size_t(tw) + size_t(x)])
                std::memcpy(out + x * 4, saved + x * 4, 4);
    }
}

// Built-in codes are tried first, so a library frame with the same code is not reached. Among
// library frames the first match wins, and a code found nowhere gives null, which callers must
// expect.
std::unique_ptr<PhotoFrame> CreateStyledPhotoFrame(int32_t code)
{
    switch (code) {
    case GlyphTag("PFST"): return std::make_unique<StampFrame>();
    case GlyphTag("PFS2"): return std::make_unique<ZigzagStampFrame>();
    case GlyphTag("PFS3"): return std::make_unique<PinkedFrame>();
    case GlyphTag("PFCC"): return std::make_unique<OvalFrame>();
    case GlyphTag("PFHT"): return std::make_unique<HeartFrame>();
    case GlyphTag("PFSD"): return std::make_unique<ShadowFrame>();
    case GlyphTag("PFNO"): return std::make_unique<MatFrame>();
    default:
        break;
    }
    VArededorLib& library = VArededorLib::Instance();
    for (int i = 0; i < library.GetPhotoFrameCount(); ++i)
        if (library.GetPhotoFrameCode(i) == code)
            return std::make_unique<ResourceFrame>(i);
    return nullptr;
}

} // namespace lum::editor
