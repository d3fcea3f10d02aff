/*
 * Keeps one pen stroke, moved so that it is centred on (0, 0), and plays it back into whatever box
 * its glyph has. A stroke enters through SetStroke or SetStrokeCopy, and TakeStroke measures it
 * there. ApplyProperties then brings its look in line with the glyph's tags, and Draw scales it
 * from the measured size to the box. The hit tests work on the stored points, so they expect
 * stroke coordinates, not canvas ones.
 */
#include "editor/PenPathMaterial.h"

#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/MaterialImage.h"

#include "env/RotatedRect.h"
#include "env/Rotation.h"

#include "afxfile.h"
#include "duzo_brush.h"
#include "duzo_image.h"
#include "duzo_region.h"
#include "gdi.h"

#include <algorithm>

namespace lum::editor {

namespace {

constexpr int32_t kKindTag = GlyphTag("PPT ");
constexpr int32_t kColorTag = GlyphTag("PFCL");
constexpr int32_t kWidthTag = GlyphTag("PPW ");
constexpr int32_t kBorderColorTag = GlyphTag("PPBC");
constexpr int32_t kBorderWidthTag = GlyphTag("PPBW");
constexpr int32_t kBrushTag = GlyphTag("bP  ");
constexpr int32_t kBoxSlack = 50;

// The bounding box of two points widened by the pen width.
RECT SegmentBox(POINT a, POINT b, int32_t width)
{
    return { std::min(a.x, b.x) - width, std::min(a.y, b.y) - width, std::max(a.x, b.x) + width,
        std::max(a.y, b.y) + width };
}

} // namespace

// The bounds are read before Center, and the size is kept as the divisor for Draw's scales. A null
// stroke leaves the size at 0, which makes Draw return early. ApplyProperties swaps m_stroke
// without coming here, so the size stays as measured.
void PenPathMaterial::TakeStroke(std::unique_ptr<PenStroke> stroke)
{
    m_stroke = std::move(stroke);
    m_width = m_height = 0;
    if (!m_stroke)
        return;
    RECT bounds {};
    m_stroke->GetBounds(&bounds);
    m_width = bounds.right - bounds.left;
    m_height = bounds.bottom - bounds.top;
    m_stroke->Center();
}

bool PenPathMaterial::SetStroke(int32_t kindTag, const POINT* points, const int32_t* values, int32_t count,
    uint32_t color, int32_t width, uint32_t borderColor, int32_t borderWidth)
{
    m_stroke.reset();
    std::unique_ptr<PenStroke> stroke = CreatePenStroke(kindTag);
    if (!stroke) {
        TakeStroke(nullptr);
        return false;
    }
    stroke->AppendPoints(points, values, count);
    stroke->SetColor(color);
    stroke->SetWidth(width);
    stroke->SetBorderColor(borderColor);
    stroke->SetBorderWidth(borderWidth);
    TakeStroke(std::move(stroke));
    return true;
}

bool PenPathMaterial::SetStrokeCopy(const PenStroke* stroke)
{
    TakeStroke(stroke ? stroke->Clone() : nullptr);
    return m_stroke != nullptr;
}

void PenPathMaterial::ApplyProperties(const Glyph* glyph)
{
    if (!m_stroke || !glyph)
        return;
    auto* target = const_cast<Glyph*>(glyph);
    // A kind tag of 0 counts as no look stored yet. Once the tags are written, the glyph's values
    // win over the stroke's on later calls.
    if (glyph->GetInt(kKindTag) == 0) {
        // A glyph made from a stroke learns the stroke's look once.
        target->SetInt(kKindTag, m_stroke->GetType());
        target->SetInt(kColorTag, static_cast<int32_t>(m_stroke->GetColor()));
        target->SetInt(kWidthTag, m_stroke->GetWidth());
        target->SetInt(kBorderColorTag, static_cast<int32_t>(m_stroke->GetBorderColor()));
        target->SetInt(kBorderWidthTag, m_stroke->GetBorderWidth());
    }
    const int32_t kind = glyph->GetInt(kKindTag);
    // Another kind means another class, so a new stroke takes over the points and values. For an
    // unknown kind the old stroke stays and still gets the look below.
    if (kind != m_stroke->GetType()) {
        if (std::unique_ptr<PenStroke> other = CreatePenStroke(kind)) {
            other->AppendPoints(m_stroke->GetPoints(), m_stroke->GetValues(), m_stroke->GetCount());
            m_stroke = std::move(other);
        }
    }
    m_stroke->SetColor(static_cast<uint32_t>(glyph->GetInt(kColorTag)));
    m_stroke->SetWidth(glyph->GetInt(kWidthTag));
    m_stroke->SetBorderColor(static_cast<uint32_t>(glyph->GetInt(kBorderColorTag)));
    m_stroke->SetBorderWidth(glyph->GetInt(kBorderWidthTag));
    const int32_t index = glyph->GetInt(kBrushTag);
    if (index >= 1) {
        const TBrush* brush = BrushTable::Instance().GetBrush(index);
        if (brush && !(m_stroke->GetTexture() && m_stroke->GetTexture()->IsEqualBrush(brush)))
            m_stroke->SetTexture(brush);
    }
}

void PenPathMaterial::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t angle, bool)
{
    TImage* working = canvas ? canvas->GetWorkingImage() : nullptr;
    RECT dirty;
    if (!m_stroke || !working || m_width <= 0 || m_height <= 0 || !GetDirtyPixels(canvas, &dirty))
        return;
    // Scales are fixed point with 4096 as 1.0: a stroke 200 wide in a box 300 wide gives 300 *
    // 4096 / 200 = 6144, or 1.5. The product is 64-bit because it passes 32 bits from a width of
    // 524288.
    const int32_t sx = static_cast<int32_t>(int64_t(w) * 4096 / m_width);
    const int32_t sy = static_cast<int32_t>(int64_t(h) * 4096 / m_height);
    HDC dc = working->GetDC();
    if (!dc)
        return;
    // The dirty rectangle includes its right and bottom pixels while a region leaves them out,
    // hence the + 1.
    TRegion clip(RECT { dirty.left, dirty.top, dirty.right + 1, dirty.bottom + 1 });
    if (!IsFullResolution()) {
        // Strokes of some kinds spill; the editor keeps them near their box.
        RECT box { cx - w / 2 - kBoxSlack, cy - h / 2 - kBoxSlack, cx - w / 2 + w + kBoxSlack,
            cy - h / 2 + h + kBoxSlack };
        // The box is turned in logical units and only then mapped to view pixels, the units of the
        // clip. If no polygon can be made, the dirty rectangle alone clips.
        POINT corners[4];
        GetRectCorners(box, cx, cy, angle, corners);
        canvas->LogicalToView(corners, 4);
        TRegion turned;
        turned.CreatePolygon(corners, 4);
        if (turned.GetHandle())
            CombineRgn(clip.GetHandle(), clip.GetHandle(), turned.GetHandle(), RGN_AND);
    }
    SelectClipRgn(dc, clip.GetHandle());
    m_stroke->Draw(canvas, cx, cy, sx, sy, std::min(sx, sy), angle);
    // Asked for again instead of reusing dc, so that the clip comes off the context the image has
    // after the stroke is drawn.
    if (HDC again = working->GetDC()) {
        SelectClipRgn(again, nullptr);
    }
    working->ReleaseDC();
}

bool PenPathMaterial::HitTest(POINT point)
{
    if (!m_stroke)
        return false;
    const POINT* points = m_stroke->GetPoints();
    const int32_t* values = m_stroke->GetValues();
    for (int32_t i = 0; i + 1 < m_stroke->GetCount(); ++i) {
        // The value at a segment's end decides whether it counts; 0 or less marks a gap before
        // that point.
        if (values[i + 1] <= 0)
            continue;
        RECT box = SegmentBox(points[i], points[i + 1], m_stroke->GetWidth());
        if (box.left <= point.x && point.x < box.right && box.top <= point.y && point.y < box.bottom)
            return true;
    }
    return false;
}

bool PenPathMaterial::HitTestRect(const RotatedRect& rect)
{
    if (!m_stroke)
        return false;
    const int32_t count = m_stroke->GetCount();
    const POINT* points = m_stroke->GetPoints();
    const int32_t* values = m_stroke->GetValues();
    // Long strokes are tested in chords over several points: 120 points give a step of 2. This
    // keeps the number of boxes under 100.
    const int32_t step = count >= 50 ? count / 50 : 1;
    for (int32_t s = 0; s < count - step; s += step) {
        int32_t end = s + step;
        // A chord stops before a gap: with s = 4, step = 4 and a 0 at point 6, end becomes 5.
        for (int32_t k = s + 1; k < s + step; ++k) {
            if (values[k] == 0) {
                end = k - 1;
                break;
            }
        }
        if (end > s && values[end] > 0 && rect.IntersectsRect(SegmentBox(points[s], points[end], m_stroke->GetWidth())))
            return true;
    }
    return false;
}

// Without a stroke the record is two zeros. Three points give 8 + 24 + 12 = 44 bytes; colours and
// widths are not part of it, as they travel in the glyph's tags.
CFile* PenPathMaterial::OpenSource(int32_t)
{
    CloseSource();
    auto memory = std::make_unique<CMemFile>(1024);
    const int32_t count = m_stroke ? m_stroke->GetCount() : 0;
    WriteLe32(*memory, m_stroke ? m_stroke->GetType() : 0);
    WriteLe32(*memory, count);
    for (int32_t i = 0; i < count; ++i) {
        WriteLe32(*memory, m_stroke->GetPoints()[i].x);
        WriteLe32(*memory, m_stroke->GetPoints()[i].y);
    }
    for (int32_t i = 0; i < count; ++i)
        WriteLe32(*memory, m_stroke->GetValues()[i]);
    memory->SeekToBegin();
    return HoldOpenFile(std::move(memory));
}

} // namespace lum::editor
