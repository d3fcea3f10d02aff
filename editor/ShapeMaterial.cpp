/*
 * Holds shapes as Bezier outlines and paints them with a brush, a pen or both. BuildShapeOutline
 * picks a builder by tag, and the builders work in a square from -5000 to 5000 about the origin.
 * Draw scales those points, turns them, maps them to view pixels and uses the same result for fill
 * and stroke, with the settings ApplyProperties last stored. An outline is one start point
 * followed by groups of three, as PolyBezier expects, so straight edges are stored as curves too.
 */
#include "editor/ShapeMaterial.h"

#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialImage.h"

#include "env/Rotation.h"

#include "afxfile.h"
#include "duzo_brush.h"
#include "duzo_region.h"
#include "gdi.h"
#include "kernel_system.h"

#include <algorithm>
#include <initializer_list>

namespace lum::editor {

namespace {

constexpr int32_t kLineWidthTag = GlyphTag("PSW ");
constexpr int32_t kShapeColorTag = GlyphTag("PFCL");
constexpr int32_t kFillModeTag = GlyphTag("PSBT");
constexpr int32_t kShapeBrushTag = GlyphTag("bSH ");

using Outline = std::vector<POINT>;

// Straight edges through the corners and back to the first.
void Polygon(Outline& out, std::initializer_list<POINT> corners)
{
    // At least one corner is required. Every edge adds three points after the start, so n corners
    // give 3n + 1 points, 13 for a rectangle. The control points are the edge's own ends, which
    // keeps the curve on the straight line.
    const POINT first = *corners.begin();
    out.push_back(first);
    POINT from = first;
    auto edge = [&](POINT to) {
        out.push_back(to);
        out.push_back(from);
        out.push_back(to);
        from = to;
    };
    for (auto it = corners.begin() + 1; it != corners.end(); ++it)
        edge(*it);
    edge(first);
}

void Straight(Outline& out, POINT to)
{
    // The outline must already hold a start point. It is copied because the push_back calls change
    // what back() refers to.
    POINT from = out.back();
    out.push_back(to);
    out.push_back(from);
    out.push_back(to);
}

// Continues from the last point: a and b are the control points and c is the end, which the next
// segment starts from.
void Curve(Outline& out, POINT a, POINT b, POINT c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

void Rectangle(Outline& out, const int32_t*) { Polygon(out, { { -5000, -5000 }, { 5000, -5000 }, { 5000, 5000 }, { -5000, 5000 } }); }
void Triangle(Outline& out, const int32_t*) { Polygon(out, { { 0, -5000 }, { -5000, 5000 }, { 5000, 5000 } }); }

void Pentagon(Outline& out, const int32_t*)
{
    Polygon(out, { { -3076, 5000 }, { 3076, 5000 }, { 5000, -1149 }, { 0, -5000 }, { -5000, -1149 } });
}

void Hexagon(Outline& out, const int32_t*)
{
    Polygon(out, { { 0, 5000 }, { 5000, 2486 }, { 5000, -2486 }, { 0, -5000 }, { -5000, -2486 }, { -5000, 2486 } });
}

void Arrow(Outline& out, const int32_t*)
{
    Polygon(out, { { 0, -5000 }, { 5000, 0 }, { 2500, 0 }, { 2500, 5000 }, { -2500, 5000 }, { -2500, 0 }, { -5000, 0 } });
}

void Star(Outline& out, const int32_t*)
{
    Polygon(out, { { 0, -5000 }, { -1012, -1393 }, { -4755, -1545 }, { -1638, 532 }, { -2938, 4045 }, { 0, 1722 },
        { 2938, 4045 }, { 1638, 532 }, { 4755, -1545 }, { 1012, -1393 } });
}

void Ellipse(Outline& out, const int32_t*)
{
    // Four quarter arcs. The control offset 2761 is 5000 x 0.5523, the usual factor for drawing a
    // quarter circle as one Bezier curve.
    out.push_back({ -5000, 0 });
    Curve(out, { -5000, -2761 }, { -2761, -5000 }, { 0, -5000 });
    Curve(out, { 2761, -5000 }, { 5000, -2761 }, { 5000, 0 });
    Curve(out, { 5000, 2761 }, { 2761, 5000 }, { 0, 5000 });
    Curve(out, { -2761, 5000 }, { -5000, 2761 }, { -5000, 0 });
}

void RoundedRectangle(Outline& out, const int32_t*)
{
    // Each corner takes up 500 of the 10000 units along both sides. Width and height are scaled
    // separately, so corners stretch with a shape that is not square.
    out.push_back({ -4500, -5000 });
    Straight(out, { 4500, -5000 });
    Curve(out, { 4638, -5000 }, { 5000, -4638 }, { 5000, -4500 });
    Straight(out, { 5000, 4500 });
    Curve(out, { 5000, 4638 }, { 4638, 5000 }, { 4500, 5000 });
    Straight(out, { -4500, 5000 });
    Curve(out, { -4638, 5000 }, { -5000, 4638 }, { -5000, 4500 });
    Straight(out, { -5000, -4500 });
    Curve(out, { -5000, -4638 }, { -4638, -5000 }, { -4500, -5000 });
}

void Heart(Outline& out, const int32_t*)
{
    // Runs from the right side down to the tip at (0, 5000), up the left side, over the left lobe
    // to the notch at (0, -2500), and over the right lobe back to the start.
    out.push_back({ 5000, -1666 });
    Curve(out, { 5000, 1250 }, { 0, 4000 }, { 0, 5000 });
    Curve(out, { 0, 4000 }, { -5000, 1250 }, { -5000, -1666 });
    Curve(out, { -5000, -3046 }, { -3880, -5000 }, { -2500, -5000 });
    Curve(out, { -1120, -5000 }, { 0, -3620 }, { 0, -2500 });
    Curve(out, { 0, -3620 }, { 1120, -5000 }, { 2500, -5000 });
    Curve(out, { 3880, -5000 }, { 5000, -3046 }, { 5000, -1666 });
}

void Line(Outline& out, const int32_t* v)
{
    // Only the signs of the differences count; they choose the diagonal. Values 10, 10, 50, 40
    // give a line from (-5000, -5000) to (5000, 5000); with 5 as the last value it runs from
    // (-5000, 5000) to (5000, -5000). A zero difference counts as negative.
    const LONG x1 = v[2] - v[0] > 0 ? -5000 : 5000, y1 = v[3] - v[1] > 0 ? -5000 : 5000;
    out.push_back({ x1, y1 });
    out.push_back({ -x1, -y1 });
    out.push_back({ x1, y1 });
    out.push_back({ -x1, -y1 });
}

struct ShapeEntry {
    int32_t tag;
    // Every builder has this signature so that one table can hold them, but only Line reads the
    // values.
    void (*build)(Outline&, const int32_t*);
};

constexpr ShapeEntry kShapes[] = {
    { GlyphTag("STEL"), Ellipse },
    { GlyphTag("STRR"), RoundedRectangle },
    { GlyphTag("STRC"), Rectangle },
    { GlyphTag("STLI"), Line },
    { GlyphTag("STST"), Star },
    { GlyphTag("STTR"), Triangle },
    { GlyphTag("STPG"), Pentagon },
    { GlyphTag("STHG"), Hexagon },
    { GlyphTag("STAR"), Arrow },
    { GlyphTag("STHT"), Heart },
};

} // namespace

// Appends to the outline without clearing it. Null values stand for six zeros, and an unknown tag
// answers false and adds nothing.
bool BuildShapeOutline(ShapeMaterial* material, int32_t shapeTag, const int32_t values[6])
{
    static const int32_t kNoValues[6] = {};
    for (const ShapeEntry& entry : kShapes) {
        if (entry.tag == shapeTag) {
            entry.build(material->m_outline, values ? values : kNoValues);
            return true;
        }
    }
    return false;
}

void PathPoints(HDC dc, const POINT* points, int count)
{
    if (count > 0)
        PolyBezier(dc, points, static_cast<DWORD>(count));
}

void ShapeMaterial::AddPoints(const POINT* points, int32_t count)
{
    // The points are appended as they come, so the caller must keep the pattern of one start point
    // and groups of three.
    if (points && count >= 2)
        m_outline.insert(m_outline.end(), points, points + count);
}

std::vector<POINT> ShapeMaterial::ScaledOutline(int32_t cx, int32_t cy, int64_t sx, int64_t sy) const
{
    std::vector<POINT> points(m_outline.size());
    // The scales are fixed-point with 4096 as one, and the products are 64-bit. With sx 82, 5000
    // becomes 410000 >> 12 = 100, while -5000 becomes -101, because the shift rounds down.
    for (size_t i = 0; i < m_outline.size(); ++i)
        points[i] = { LONG(cx + ((m_outline[i].x * sx) >> 12)), LONG(cy + ((m_outline[i].y * sy) >> 12)) };
    return points;
}

void ShapeMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle, bool)
{
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    RECT clip;
    if (m_outline.size() < 2 || !working || !GetDirtyPixels(canvas, &clip))
        return;
    // Mode 0 strokes, 1 fills and 2 does both; other values draw nothing.
    if (m_fillMode < 0 || m_fillMode > 2)
        return;
    // Multiplying by 4096 before the division keeps the fraction that ScaledOutline later shifts
    // out.
    const int64_t sx = int64_t(w) * 4096 / ShrinkSpan();
    const int64_t sy = int64_t(h) * 4096 / ShrinkSpan();
    // A pen has a single width, so it follows the mean of the two scales.
    const int64_t average = (sx + sy) / 2;
    std::vector<POINT> points = ScaledOutline(cx, cy, sx, sy);
    const int count = static_cast<int>(points.size());
    // cx and cy are logical coordinates, so the turn has to come before the points are mapped to
    // the view.
    RotatePoints(points.data(), count, cx, cy, angle);
    canvas->LogicalToView(points.data(), count);

    if (m_fillMode >= 1 && m_fillBrush) {
        if (m_fillBrush->GetType() == TBrush::kTexture) {
            auto* texture = static_cast<TBrushTexture*>(m_fillBrush);
            // A texture must follow the shape, so its origin is the centre in view pixels and its
            // angle is the shape's, both set before Fill.
            POINT origin { cx, cy };
            canvas->LogicalToView(&origin, 1);
            texture->SetOrigin(origin);
            texture->SetAngle(angle);
            // Combines the view's pixels per logical unit with the smaller shape scale. The
            // constant equals 33 / 4096, which takes out the fixed-point factor, and one ratio for
            // both axes keeps the texture undistorted.
            float ratio = float(double(canvas->GetViewWidth()) / canvas->GetLogicalWidth() * std::min(sx, sy)
                * 0.008056640625);
            texture->SetTextureRatio(ratio, ratio);
        }
        TRegion region;
        if (HDC dc = working->GetDC()) {
            BeginPath(dc);
            PathPoints(dc, points.data(), count);
            EndPath(dc);
            region.Reset(PathToRegion(dc));
            working->ReleaseDC();
        }
        // Without a DC or a region from the path there is nothing to fill, but the stroke below is
        // still tried.
        if (region.GetHandle()) {
            TRegion dirty(clip);
            // Cuts the fill down to the dirty rectangle, so pixels outside it stay as they are.
            CombineRgn(region.GetHandle(), region.GetHandle(), dirty.GetHandle(), RGN_AND);
            m_fillBrush->Fill(working, region, 1);
        }
    }
    // The stroke comes after the fill so that the line lies on top of it.
    if (m_fillMode == 0 || m_fillMode == 2) {
        HDC dc = working->GetDC();
        if (!dc)
            return;
        IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        // Scales the line with the shape, then from logical units to pixels: width 100 at average
        // 2048 gives 50, and a view of 500 pixels over 1000 logical units makes it 25. GDI draws a
        // pen of width 0 one pixel wide.
        const int penWidth = MulDiv(int((int64_t(m_lineWidth) * average) >> 12), canvas->GetViewWidth(),
            canvas->GetLogicalWidth());
        HPEN pen = CreatePen(PS_SOLID, penWidth, m_lineColor & 0xFFFFFF);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        BeginPath(dc);
        PathPoints(dc, points.data(), count);
        EndPath(dc);
        StrokePath(dc);
        // The pen must be out of the DC before it can be deleted.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        // Takes off the clip set above before the DC is given back.
        SelectClipRgn(dc, nullptr);
        working->ReleaseDC();
    }
}

// Draws the outline unturned in the rectangle, using the DC's own coordinates.
void ShapeMaterial::DrawDragFrame(HDC dc, const RECT* rect)
{
    if (!dc || !rect || m_outline.size() < 2)
        return;
    const int64_t sx = int64_t(rect->right - rect->left) * 4096 / ShrinkSpan();
    const int64_t sy = int64_t(rect->bottom - rect->top) * 4096 / ShrinkSpan();
    std::vector<POINT> points
        = ScaledOutline((rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2, sx, sy);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // White combined by XOR inverts what is there, so a second call with the same rectangle wipes
    // the frame out again.
    int oldMode = SetROP2(dc, R2_XORPEN);
    PathPoints(dc, points.data(), static_cast<int>(points.size()));
    SetROP2(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

Material* ShapeMaterial::Clone() const
{
    auto* copy = new ShapeMaterial;
    copy->m_outline = m_outline;
    copy->m_lineWidth = m_lineWidth;
    copy->m_lineColor = m_lineColor;
    copy->m_fillMode = m_fillMode;
    // The brush is shared, not copied. Draw sets a texture's origin, angle and ratio anew each
    // time, so clones do not depend on each other's settings.
    copy->m_fillBrush = m_fillBrush;
    return copy;
}

CFile* ShapeMaterial::OpenSource(int32_t)
{
    CloseSource();
    auto memory = std::make_unique<CMemFile>(1024);
    // The point count comes first, then x and y of each point, four bytes apiece: a rectangle's 13
    // points take 4 + 13 x 8 = 108 bytes. The mode is ignored.
    WriteLe32(*memory, static_cast<int32_t>(m_outline.size()));
    for (const POINT& p : m_outline) {
        WriteLe32(*memory, p.x);
        WriteLe32(*memory, p.y);
    }
    // Rewinds so that a reader starts at the count.
    memory->SeekToBegin();
    return HoldOpenFile(std::move(memory));
}

void ShapeMaterial::ApplyProperties(const Glyph* glyph)
{
    if (!glyph)
        return;
    m_lineWidth = glyph->GetInt(kLineWidthTag);
    m_lineColor = static_cast<uint32_t>(glyph->GetInt(kShapeColorTag));
    m_fillMode = glyph->GetInt(kFillModeTag);
    int32_t index = glyph->GetInt(kShapeBrushTag);
    // Without a positive index the brush set earlier stays in use.
    if (index <= 0)
        return;
    TBrush* brush = BrushTable::Instance().GetBrush(index);
    // An equal brush does not replace the current one, and neither does an index for which the
    // table has no brush.
    if (brush && !(m_fillBrush && m_fillBrush->IsEqualBrush(brush)))
        m_fillBrush = brush;
}

} // namespace lum::editor
