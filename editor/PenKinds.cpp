// The pen kinds that draw with lines, polygons and fills on the working
// image's device context, and the factory of all kinds.
#include "editor/PenKinds.h"

#include "editor/CanvasMapper.h"

#include "env/Rotation.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cmath>

namespace lum::editor {

namespace {

// The top byte of a COLORREF changes how GDI looks the colour up, so it is cleared; red is the
// lowest byte.
COLORREF Rgb(uint32_t color) { return COLORREF(color & 0xFFFFFF); }

// A solid pen selected for one figure, deleted with the guard.
class PenScope {
public:
    PenScope(HDC dc, int width, COLORREF color) : m_dc(dc), m_pen(CreatePen(PS_SOLID, width, color))
    {
        m_old = SelectObject(dc, m_pen);
    }
    ~PenScope()
    {
        // The old pen goes back first, because GDI does not delete a pen that is still selected.
        SelectObject(m_dc, m_old);
        DeleteObject(m_pen);
    }

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

// The same guard for a solid brush. The figures below declare it after the pen or alone, and it
// must outlive the call that fills.
class BrushScope {
public:
    BrushScope(HDC dc, COLORREF color) : m_dc(dc), m_brush(CreateSolidBrush(color)) { m_old = SelectObject(dc, m_brush); }
    ~BrushScope()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_brush);
    }

private:
    HDC m_dc;
    HBRUSH m_brush;
    HGDIOBJ m_old;
};

struct Vec {
    double x, y;
};

// Conversion cuts towards zero instead of rounding, so 2.9 becomes 2 and -2.9 becomes -2.
POINT At(Vec p) { return POINT { LONG(p.x), LONG(p.y) }; }

// Calls `mark(k, P)` for every multiple k of the spacing the segment crosses.
template <typename Mark>
void ForEachMark(const float* lengths, int32_t index, POINT p0, POINT p1, double spacing, Mark mark)
{
    const double l0 = lengths[index], l1 = lengths[index + 1];
    // Points at the same arc length cross no multiple, and t below would divide by zero.
    if (l1 - l0 <= 0)
        return;
    // A mark exactly at the start belongs to the segment before and one at the end to this
    // segment, so neighbours neither repeat nor drop a mark. With spacing 800 and lengths 700 to
    // 1700, first is 1 and last is 2, giving marks at t 0.1 and 0.9.
    const int64_t first = int64_t(l0 / spacing) + 1, last = int64_t(l1 / spacing);
    for (int64_t k = first; k <= last; ++k) {
        const double t = (double(k) * spacing - l0) / (l1 - l0);
        mark(k, Vec { p0.x + (p1.x - p0.x) * t, p0.y + (p1.y - p0.y) * t });
    }
}

// The direction from p0 to p1 scaled by the arc length (the kinds' usual e).
Vec ArcDirection(const float* lengths, int32_t index, POINT p0, POINT p1, float scale)
{
    // The points are in pixels and the lengths are not, so scale brings them together: lengths 0
    // to 1000 at scale 0.1 and a pixel step of (60, 80) give (0.6, 0.8). The result has length 1
    // only as far as the pixel distance agrees with the scaled arc length.
    const double d = (double(lengths[index + 1]) - lengths[index]) * scale;
    if (d <= 0)
        return { 0, 0 };
    return { (p1.x - p0.x) / d, (p1.y - p0.y) / d };
}

// Measures the pixels themselves, so the result is a true unit vector, or zero when both points
// fall on the same pixel.
Vec ExactDirection(POINT p0, POINT p1)
{
    const double d = std::hypot(double(p1.x - p0.x), double(p1.y - p0.y));
    return d > 0 ? Vec { (p1.x - p0.x) / d, (p1.y - p0.y) / d } : Vec { 0, 0 };
}

// A figure of points given as (along e, across n) offsets from a centre.
std::vector<POINT> Figure(Vec centre, Vec e, std::initializer_list<std::pair<double, double>> offsets)
{
    // The normal is e turned by a quarter: for e (1, 0) it is (0, -1), which is upwards where y
    // grows downwards. A zero e collapses the whole figure onto its centre.
    const Vec n { e.y, -e.x };
    std::vector<POINT> points;
    for (const auto& [a, b] : offsets)
        points.push_back(At({ centre.x + a * e.x + b * n.x, centre.y + a * e.y + b * n.y }));
    return points;
}

// Kind is the class being defined, so Clone can create that exact type without each pen writing
// its own. Base lets the sampled pens put OffsetPenStroke between themselves and PenStroke.
template <typename Kind, typename Base = PenStroke> class PenKind : public Base {
public:
    std::unique_ptr<PenStroke> Clone() const override
    {
        auto copy = std::make_unique<Kind>();
        this->CopyDataTo(copy.get());
        return copy;
    }
};

// The code given here has to be the one CreatePenStroke maps to the class, or a stroke made again
// from its type would become another kind.
#define LUM_PEN_TYPE(code) \
    int32_t GetType() const override { return GlyphTag(code); }

// Draws each segment as a line of its own from p0, so it does not depend on the context's current
// position. The pen is made per segment because w may differ between them; the round ends of wide
// GDI pens close the joints.
class PenSolid : public PenKind<PenSolid> {
public:
    LUM_PEN_TYPE("PNSD")
    void DrawSegment(HDC dc, int32_t, POINT p0, POINT p1, int32_t w, float) override
    {
        PenScope pen(dc, w, Rgb(GetColor()));
        MoveToEx(dc, p0.x, p0.y, nullptr);
        LineTo(dc, p1.x, p1.y);
    }
};

// A stroke with a border on both sides. It takes over whole ranges instead of single segments,
// because the border must be down along the entire range before the narrower inner line goes over
// it; segment by segment, each border would cut across the inner line before it.
class PenEdged : public PenKind<PenEdged> {
public:
    LUM_PEN_TYPE("PNEG")

    void DrawRange(HDC hdc, CanvasMapper* canvas, int32_t from, int32_t to) override
    {
        if (!hdc || !canvas || from >= to || to > GetCount())
            return;
        TruncatingRounding rounding;
        const int32_t vw = canvas->GetViewWidth(), lw = canvas->GetLogicalWidth();
        POINT area[2] = { { 0, 0 }, { canvas->GetLogicalWidth(), canvas->GetLogicalHeight() } };
        canvas->LogicalToView(area, 2);
        // The saved state brings back the caller's clip region and current position at the end,
        // both of which change below.
        const int saved = SaveDC(hdc);
        IntersectClipRect(hdc, area[0].x, area[0].y, area[1].x, area[1].y);
        Seed(uint32_t(from) * 128);
        // One point is taken from before the range, so the new part joins the stroke already
        // drawn; point 0 has none before it.
        const int32_t start = std::max(0, from - 1);
        const POINT* points = GetPoints();
        const int32_t* values = GetValues();
        auto pixel = [&](int32_t i) {
            POINT p = points[i];
            canvas->LogicalToView(&p, 1);
            return p;
        };
        for (int pass = 0; pass < 2; ++pass) {
            POINT p = pixel(start);
            MoveToEx(hdc, p.x, p.y, nullptr);
            for (int32_t i = start + 1; i < to; ++i) {
                p = pixel(i);
                int32_t outer, inner;
                Widths(values[i], vw, lw, &outer, &inner);
                // The value belongs to the segment that ends at point i. Zero or less means a gap,
                // where the position moves on without drawing.
                if (values[i] > 0) {
                    PenScope pen(hdc, pass == 0 ? outer : inner, Rgb(pass == 0 ? GetBorderColor() : GetColor()));
                    LineTo(hdc, p.x, p.y);
                } else {
                    MoveToEx(hdc, p.x, p.y, nullptr);
                }
            }
        }
        // Earlier segments crossing the new ones get their inner line back.
        POINT a = pixel(start), b = pixel(to - 1);
        // The margin of 10 pixels keeps the box from being empty when both ends share a row or
        // column. It is spanned by the first and last point of the range, not by those between.
        const RECT box { std::min(a.x, b.x) - 10, std::min(a.y, b.y) - 10, std::max(a.x, b.x) + 10,
            std::max(a.y, b.y) + 10 };
        bool flag = false;
        for (int32_t j = 1; j <= start; ++j) {
            const POINT q = pixel(j);
            if (flag || (q.x >= box.left && q.x < box.right && q.y >= box.top && q.y < box.bottom)) {
                if (values[j] > 0) {
                    int32_t outer, inner;
                    Widths(values[j], vw, lw, &outer, &inner);
                    PenScope pen(hdc, inner, Rgb(GetColor()));
                    const POINT r = pixel(j - 1);
                    MoveToEx(hdc, r.x, r.y, nullptr);
                    LineTo(hdc, q.x, q.y);
                }
                flag = !flag;
            }
        }
        RestoreDC(hdc, saved);
    }

    void DrawTransformed(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw,
        int32_t angle) override
    {
        TImage* image = canvas ? canvas->GetWorkingImage() : nullptr;
        if (!image || GetCount() < 2)
            return;
        // A context that was open before the call stays open after it; one opened here is released
        // here.
        const bool hadDC = image->HasDC();
        HDC dc = image->GetDC();
        if (!dc)
            return;
        TruncatingRounding rounding;
        Seed(0);
        const int32_t vw = canvas->GetViewWidth(), lw = canvas->GetLogicalWidth();
        for (int pass = 0; pass < 2; ++pass) {
            POINT p = TransformPoint(canvas, GetPoints()[0], cx, cy, sx, sy, angle);
            MoveToEx(dc, p.x, p.y, nullptr);
            for (int32_t i = 1; i < GetCount(); ++i) {
                p = TransformPoint(canvas, GetPoints()[i], cx, cy, sx, sy, angle);
                // sw is a factor with 12 fraction bits, 4096 being 1: value 100 with sw 2048 gives
                // 50. The gap test below uses the unscaled value, so a thin segment whose width
                // shrinks to 0 is still drawn, as GDI gives a pen of width 0 one pixel.
                const int32_t value = int32_t((int64_t(GetValues()[i]) * sw) >> 12);
                if (GetValues()[i] > 0) {
                    int32_t outer, inner;
                    Widths(value, vw, lw, &outer, &inner);
                    PenScope pen(dc, pass == 0 ? outer : inner, Rgb(pass == 0 ? GetBorderColor() : GetColor()));
                    LineTo(dc, p.x, p.y);
                } else {
                    MoveToEx(dc, p.x, p.y, nullptr);
                }
            }
        }
        if (!hadDC)
            image->ReleaseDC();
    }

private:
    void Widths(int32_t value, int32_t vw, int32_t lw, int32_t* outer, int32_t* inner) const
    {
        *outer = MulDiv(value, vw, lw);
        // Stands in for a stroke width of 0 in the division below.
        const int32_t width = GetWidth() != 0 ? GetWidth() : 1;
        *inner = MulDiv(value * (GetWidth() - GetBorderWidth()) / width, vw, lw);
        // When the two come within two pixels of each other the inner line gives up one more for
        // the border. Value 100, stroke width 100, border 20 and a view of a tenth give outer 10
        // and inner 8, so inner becomes 7.
        if (*outer <= *inner + 2)
            *inner = std::max(0, *inner - 1);
    }
};

// Scatters small squares of varying brightness along the segment. Every square takes three random
// numbers, in the order brightness, x, y; changing that order or number changes the grain of
// existing strokes.
class PenCrayon : public PenKind<PenCrayon> {
public:
    LUM_PEN_TYPE("PNCR")
    // Opaque squares without outline: filled straight into the working image's
    // pixels (what an opaque text-output fill of each square paints).
    void DrawSegmentOnCanvas(CanvasMapper* canvas, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        TImage* image = canvas->GetWorkingImage();
        // The loop below writes four bytes per pixel, so other depths are turned away.
        if (!image || image->GetBitCount() != 32)
            return;
        const float* lengths = GetLengths();
        // One square for every 5 units of arc length; a segment shorter than that paints none.
        const int32_t count = int32_t((lengths[index + 1] - lengths[index]) / 5);
        if (count <= 0)
            return;
        RECT clip { 0, 0, image->GetWidth(), image->GetHeight() };
        const bool flipped = image->HasDC();
        if (flipped) {
            // Writing pixels directly goes past GDI's clipping, so the bounds of the context's
            // clip region are applied by hand.
            RECT box;
            if (GetClipBox(image->GetDC(), &box) != ERROR)
                clip = { std::max(clip.left, box.left), std::max(clip.top, box.top), std::min(clip.right, box.right),
                    std::min(clip.bottom, box.bottom) };
        }
        const int32_t side = std::max(1, int32_t(50 * scale));
        // Seeding from the segment's index gives the same grain whenever this segment is redrawn,
        // whichever segments come before it.
        Seed(uint32_t(index) * 8);
        // Positions run in fixed point with 16 fraction bits, held in 64 bits so that the shift
        // does not overflow.
        const int64_t stepX = (int64_t(p1.x - p0.x) << 16) / count, stepY = (int64_t(p1.y - p0.y) << 16) / count;
        int64_t x16 = int64_t(p0.x) << 16, y16 = int64_t(p0.y) << 16;
        const uint32_t color = GetColor();
        for (int32_t i = 0; i <= count; ++i, x16 += stepX, y16 += stepY) {
            // s is an even number from 192 to 318, a brightness of 0.75 to 1.24 once divided by
            // 256. At 318 a channel of 200 becomes 248, while 255 would become 316 and is held at
            // 255.
            const int32_t s = (Random() & 0x7E) + 192;
            const BYTE r = BYTE(std::min(255, int((color & 0xFF) * s) >> 8));
            const BYTE g = BYTE(std::min(255, int(((color >> 8) & 0xFF) * s) >> 8));
            const BYTE b = BYTE(std::min(255, int(((color >> 16) & 0xFF) * s) >> 8));
            // Shifts the square by up to about half the width either way: with w 20, a random
            // number of 0 gives -10 and 32767 gives 9.
            const int32_t x = int32_t(x16 >> 16) + int32_t(((2 * int64_t(Random()) - 32767) * w) >> 16);
            const int32_t y = int32_t(y16 >> 16) + int32_t(((2 * int64_t(Random()) - 32767) * w) >> 16);
            for (LONG row = std::max<LONG>(y, clip.top); row < std::min<LONG>(y + side, clip.bottom); ++row) {
                BYTE* line = image->GetLine(row);
                for (LONG col = std::max<LONG>(x, clip.left); col < std::min<LONG>(x + side, clip.right); ++col) {
                    BYTE* p = line + col * 4;
                    // Pixels hold blue first, whereas the colour value holds red lowest.
                    p[0] = b, p[1] = g, p[2] = r, p[3] = flipped ? 255 : 0;
                }
            }
        }
    }
};

// Kinds that draw a curve offset from the stroke, sampled along it.
class OffsetPenStroke : public PenStroke {
public:
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        const float* lengths = GetLengths();
        const double l0 = lengths[index], l1 = lengths[index + 1];
        // The sampling direction would be meaningless for a segment of almost no length.
        if (l1 - l0 < 1e-10)
            return;
        // The step count is rounded down but at least 1, and the samples are then spread evenly:
        // length 120 with step 50 gives two steps, at 0, 60 and 120.
        const int32_t count = std::max(1, int32_t((l1 - l0) / GetStep()));
        const Vec e = ArcDirection(lengths, index, p0, p1, scale);
        for (int32_t k = 0; k <= count; ++k) {
            // s goes on from the stroke's start, so a pattern computed from it keeps its phase
            // from one segment to the next.
            const double s = l0 + k * (l1 - l0) / count;
            const double px = p0.x + double(k) * (p1.x - p0.x) / count, py = p0.y + double(k) * (p1.y - p0.y) / count;
            float ox = 0, oy = 0;
            int32_t penWidth = 0;
            COLORREF color = 0;
            GetOffset(float(e.x), float(e.y), float(s), w, &ox, &oy, &penWidth, &color);
            const POINT point { LONG(px + ox * scale), LONG(py + oy * scale) };
            // Only the first sample of a run sets the position; later segments draw on from where
            // the context stands. Nothing may move that position in between.
            if (!m_runOpen) {
                m_runOpen = true;
                MoveToEx(dc, point.x, point.y, nullptr);
            }
            PenScope pen(dc, penWidth, color);
            LineTo(dc, point.x, point.y);
        }
    }
    // Answers the offset for arc length s, given the direction (ux, uy). The offset is in the
    // units of the lengths, as the caller multiplies it by scale, while width and penWidth are in
    // pixels.
    virtual void GetOffset(float ux, float uy, float s, int32_t width, float* ox, float* oy, int32_t* penWidth,
        COLORREF* color) const = 0;
    virtual float GetStep() const = 0;
};

// Swings from side to side: the offset lies along the normal (uy, -ux), at 100 times the sine of
// an angle that grows with arc length. The line is a quarter of the stroke's width.
class PenWave : public PenKind<PenWave, OffsetPenStroke> {
public:
    LUM_PEN_TYPE("PNZZ")
    float GetStep() const override { return 50; }
    void GetOffset(float ux, float uy, float s, int32_t w, float* ox, float* oy, int32_t* pw, COLORREF* c) const override
    {
        const double amount = 100 * TableSine(int32_t(6 * s));
        *ox = float(amount * uy), *oy = float(amount * -ux);
        *pw = w / 4, *c = Rgb(GetColor());
    }
};

// Loops around the stroke: the offset is the direction turned by a growing angle and lengthened to
// 220, so the drawn point circles a centre that travels along the segment.
class PenCoil : public PenKind<PenCoil, OffsetPenStroke> {
public:
    LUM_PEN_TYPE("PNK2")
    float GetStep() const override { return 25; }
    void GetOffset(float ux, float uy, float s, int32_t w, float* ox, float* oy, int32_t* pw, COLORREF* c) const override
    {
        const int32_t a = int32_t(6 * s);
        const double sn = TableSine(a), cs = TableCosine(a);
        *ox = float(220 * (cs * ux - sn * uy)), *oy = float(220 * (sn * ux + cs * uy));
        *pw = w / 4, *c = Rgb(GetColor());
    }
};

// Takes its colours from the arc length instead of the stroke's colour, going once round the hue
// circle every 36000 units.
class PenRainbow : public PenKind<PenRainbow> {
public:
    LUM_PEN_TYPE("PNRB")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float) override
    {
        const float* lengths = GetLengths();
        // A sample per 100 units matches the hue, which advances 1 degree per sample and 360
        // degrees per 36000 units.
        const int32_t count = std::max(1, int32_t((lengths[index + 1] - lengths[index]) / 100));
        // The hue starts from the segment's own arc length, so segments can be drawn separately:
        // length 9000 gives 90 degrees, sector 1 with f 0.5, which is (127, 255, 0).
        double h = std::fmod(double(lengths[index]), 36000.0) / 100.0;
        const int64_t stepX = (int64_t(p1.x - p0.x) << 16) / count, stepY = (int64_t(p1.y - p0.y) << 16) / count;
        int64_t x16 = int64_t(p0.x) << 16, y16 = int64_t(p0.y) << 16;
        for (int32_t i = 0; i <= count; ++i, x16 += stepX, y16 += stepY) {
            const int sector = int(h / 60);
            const double f = h / 60 - sector;
            double r = 0, g = 0, b = 0;
            switch (sector) {
            case 0: r = 1, g = f; break;
            case 1: r = 1 - f, g = 1; break;
            case 2: g = 1, b = f; break;
            case 3: g = 1 - f, b = 1; break;
            case 4: r = f, b = 1; break;
            default: r = 1, b = 1 - f; break;
            }
            h += 1;
            // Wrapping keeps the sector between 0 and 5; the default case is sector 5.
            if (h >= 360)
                h -= 360;
            PenScope pen(dc, w, RGB(int(255 * r), int(255 * g), int(255 * b)));
            const POINT p { LONG(x16 >> 16), LONG(y16 >> 16) };
            // As with the sampled pens, later segments go on from the context's current position.
            if (!m_runOpen) {
                m_runOpen = true;
                MoveToEx(dc, p.x, p.y, nullptr);
            }
            LineTo(dc, p.x, p.y);
        }
    }
};

// A dot every 800 units of arc length. The spacing does not follow the width, so wide dots can
// overlap.
class PenDotted : public PenKind<PenDotted> {
public:
    LUM_PEN_TYPE("PNST")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float) override
    {
        ForEachMark(GetLengths(), index, p0, p1, 800, [&](int64_t, Vec p) {
            const POINT c = At(p);
            if (w <= 1) {
                SetPixel(dc, c.x, c.y, Rgb(GetColor()));
                return;
            }
            // A round dot of diameter w (what a zero-length line of a round pen paints).
            BrushScope brush(dc, Rgb(GetColor()));
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            // The added 1 makes up for the right and bottom edge, which GDI leaves out of the box:
            // centre 50 and w 10 give 45 to 56.
            Ellipse(dc, c.x - w / 2, c.y - w / 2, c.x - w / 2 + w + 1, c.y - w / 2 + w + 1);
            SelectObject(dc, oldPen);
        });
    }
};

// Five parallel threads made of short dashes. Marks lie 100 units apart and each dash reaches 50
// to either side, so on a straight run the dashes meet end to end.
class PenThreads : public PenKind<PenThreads> {
public:
    LUM_PEN_TYPE("PNHT")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        const Vec e = ArcDirection(GetLengths(), index, p0, p1, scale);
        const double half = 50 * scale;
        PenScope pen(dc, w / 8, Rgb(GetColor()));
        ForEachMark(GetLengths(), index, p0, p1, 100, [&](int64_t, Vec p) {
            for (int j = 0; j < 5; ++j) {
                // c takes -1, -0.6, -0.2, 0.2 and 0.6, so for w 40 the threads lie at -20, -12,
                // -4, 4 and 12 across the stroke.
                const double c = 0.4 * j - 1;
                auto line = Figure(p, e, { { -half, c * w / 2 }, { half, c * w / 2 } });
                MoveToEx(dc, line[0].x, line[0].y, nullptr);
                LineTo(dc, line[1].x, line[1].y);
            }
        });
    }
};

// A row of open links, one every 1000 units. A link is 800 long, which leaves a gap of about 200
// before the next.
class PenChain : public PenKind<PenChain> {
public:
    LUM_PEN_TYPE("PNCH")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        const Vec e = ArcDirection(GetLengths(), index, p0, p1, scale);
        const double m = int32_t(800 * scale), h = w / 2.0;
        PenScope pen(dc, w / 8, Rgb(GetColor()));
        ForEachMark(GetLengths(), index, p0, p1, 1000, [&](int64_t, Vec p) {
            // One unbroken line that hooks back at both ends and crosses the stroke in the middle,
            // spanning m along the stroke and w across it.
            auto link = Figure(p, e, { { -m / 4, 0 }, { -m / 4, h }, { -m / 2, h }, { -m / 2, -h }, { 0, -h }, { 0, h },
                { m / 2, h }, { m / 2, -h }, { m / 4, -h }, { m / 4, 0 } });
            Polyline(dc, link.data(), int(link.size()));
        });
    }
};

// Outlined squares that alternate in place and colour. k counts from the start of the stroke, so
// the alternation carries over from segment to segment.
class PenSquares : public PenKind<PenSquares> {
public:
    LUM_PEN_TYPE("PNSQ")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        const Vec e = ArcDirection(GetLengths(), index, p0, p1, scale);
        const Vec n { e.y, -e.x };
        const uint32_t color = GetColor();
        ForEachMark(GetLengths(), index, p0, p1, 250, [&](int64_t k, Vec p) {
            const double side = k % 2 == 0 ? w / 24.0 : -w / 24.0;
            const Vec c { p.x + side * n.x, p.y + side * n.y };
            const double q = w / 8.0;
            // The first corner is repeated at the end because Polyline does not close the figure.
            auto square = Figure(c, e, { { -q, -q }, { q, -q }, { q, q }, { -q, q }, { -q, -q } });
            // Odd squares take the inverse colour: (200, 30, 0) turns into (55, 225, 255).
            const COLORREF ink = k % 2 == 0 ? Rgb(color) : RGB(255 - (color & 0xFF), 255 - ((color >> 8) & 0xFF), 255 - ((color >> 16) & 0xFF));
            PenScope pen(dc, w / 8, ink);
            Polyline(dc, square.data(), int(square.size()));
        });
    }
};

// Filled stars in a repeating group of three sizes, turned with the stroke.
class PenStars : public PenKind<PenStars> {
public:
    LUM_PEN_TYPE("PNSR")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float) override
    {
        const Vec e = ExactDirection(p0, p1);
        const Vec n { e.y, -e.x };
        ForEachMark(GetLengths(), index, p0, p1, 250, [&](int64_t k, Vec p) {
            // Marks 1, 2 and 3 give j 0, 1 and 2, and mark 4 begins again. With w 48, C is 48, 24
            // and 16: the full star sits on the stroke, the half one ahead of its mark on the
            // normal's side, the third one behind on the other side.
            const int64_t j = ((k - 1) % 3 + 3) % 3;
            double C = w, t = w / 2;
            Vec c = p;
            if (j == 1) {
                C = w / 2, t = w / 4;
                c = { p.x + w / 8.0 * e.x + w / 4.0 * n.x, p.y + w / 8.0 * e.y + w / 4.0 * n.y };
            } else if (j == 2) {
                C = w / 3, t = w / 6;
                c = { p.x - w / 8.0 * e.x - w / 4.0 * n.x, p.y - w / 8.0 * e.y - w / 4.0 * n.y };
            }
            // Four tips with an inner corner between each pair. C is twice t, so the star is
            // longer across the stroke than along it.
            auto star = Figure(c, e, { { -t, 0 }, { -t / 4, -C / 4 }, { 0, -C }, { t / 4, -C / 4 }, { t, 0 },
                { t / 4, C / 4 }, { 0, C }, { -t / 4, C / 4 } });
            PenScope pen(dc, w / 16, Rgb(GetColor()));
            BrushScope brush(dc, Rgb(GetColor()));
            Polygon(dc, star.data(), int(star.size()));
        });
    }
};

// Filled hearts every 500 units, with the lobes towards the normal and the tip away from it, so
// they stand upright where the stroke runs to the right.
class PenHearts : public PenKind<PenHearts> {
public:
    LUM_PEN_TYPE("PNHA")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float scale) override
    {
        const Vec e = ArcDirection(GetLengths(), index, p0, p1, scale);
        const double q = int32_t(w / 3), r = int32_t(w / 4), d = 0.27614237 * r, g = q / 3 + d, W = w;
        ForEachMark(GetLengths(), index, p0, p1, 500, [&](int64_t, Vec p) {
            // PolyBezier needs one start point and three more per curve: these 19 points are six
            // curves, ending where they began.
            auto heart = Figure(p, e, { { 0.4 * W, q / 3 }, { 0.4 * W, -q / 4 }, { 0, -0.8 * q }, { 0, -q },
                { 0, -0.8 * q }, { -0.4 * W, -q / 4 }, { -0.4 * W, q / 3 }, { -0.4 * W, g }, { -(0.2 * W + d), q },
                { -0.2 * W, q }, { -(0.2 * W - d), q }, { 0, q - d }, { 0, q / 3 }, { 0, q - d }, { 0.2 * W - d, q },
                { 0.2 * W, q }, { 0.2 * W + d, q }, { 0.4 * W, g }, { 0.4 * W, q / 3 } });
            PenScope pen(dc, w / 16, Rgb(GetColor()));
            BrushScope brush(dc, Rgb(GetColor()));
            // PolyBezier alone draws just the outline. Collecting it in a path lets
            // StrokeAndFillPath fill it too, with the pen and brush that are still selected then.
            BeginPath(dc);
            PolyBezier(dc, heart.data(), DWORD(heart.size()));
            CloseFigure(dc);
            EndPath(dc);
            StrokeAndFillPath(dc);
        });
    }
};

// Leaves prints on alternating sides of the stroke every 600 units, each a large pad with three
// smaller circles ahead of it, so that they point the way the stroke was drawn.
class PenFootprints : public PenKind<PenFootprints> {
public:
    LUM_PEN_TYPE("PNFM")
    void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t w, float) override
    {
        const Vec e = ExactDirection(p0, p1);
        const Vec n { e.y, -e.x };
        PenScope pen(dc, w / 16, Rgb(GetColor()));
        BrushScope brush(dc, Rgb(GetColor()));
        auto circle = [&](Vec c, double radius) {
            const int32_t x = int32_t(c.x), y = int32_t(c.y), rr = int32_t(radius);
            // The added 1 offsets the edge GDI leaves out, which keeps the circle centred on (x,
            // y).
            Ellipse(dc, x - rr, y - rr, x + rr + 1, y + rr + 1);
        };
        ForEachMark(GetLengths(), index, p0, p1, 600, [&](int64_t k, Vec p) {
            // Even marks step a quarter of the width towards the normal and odd ones the other
            // way.
            const double side = k % 2 == 0 ? w / 4.0 : -w / 4.0;
            const Vec c { p.x + side * n.x, p.y + side * n.y };
            circle(c, 0.33 * w);
            // One toe lies straight ahead and the next two diagonally ahead on either side; for w
            // 100 their radius is 20 against 33 for the pad.
            circle({ c.x + 0.675 * w * e.x, c.y + 0.675 * w * e.y }, 0.2 * w);
            circle({ c.x + 0.45 * w * (e.x + n.x), c.y + 0.45 * w * (e.y + n.y) }, 0.2 * w);
            circle({ c.x + 0.45 * w * (e.x - n.x), c.y + 0.45 * w * (e.y - n.y) }, 0.2 * w);
        });
    }
};

} // namespace

// Makes an empty stroke of the kind a tag names; the caller owns it. A new pen in this style needs
// its case here as well as its class, with the same tag in both.
std::unique_ptr<PenStroke> CreatePenStroke(int32_t kindTag)
{
    switch (kindTag) {
    case GlyphTag("PNSD"): return std::make_unique<PenSolid>();
    case GlyphTag("PNEG"): return std::make_unique<PenEdged>();
    case GlyphTag("PNCR"): return std::make_unique<PenCrayon>();
    case GlyphTag("PNZZ"): return std::make_unique<PenWave>();
    case GlyphTag("PNK2"): return std::make_unique<PenCoil>();
    case GlyphTag("PNRB"): return std::make_unique<PenRainbow>();
    case GlyphTag("PNST"): return std::make_unique<PenDotted>();
    case GlyphTag("PNHT"): return std::make_unique<PenThreads>();
    case GlyphTag("PNCH"): return std::make_unique<PenChain>();
    case GlyphTag("PNSQ"): return std::make_unique<PenSquares>();
    case GlyphTag("PNSR"): return std::make_unique<PenStars>();
    case GlyphTag("PNHA"): return std::make_unique<PenHearts>();
    case GlyphTag("PNFM"): return std::make_unique<PenFootprints>();
    // Tags not listed here are left to the pixel pens' factory, whose answer is passed on as it
    // is.
    default: return CreatePixelPenStroke(kindTag);
    }
}

} // namespace lum::editor
