/*
 * Collects the captured points of a pen stroke and walks them pair by pair to paint segments on
 * the canvas's working image. Two passes share this walk: DrawRange paints points just appended,
 * then composes and copies the changed area, while DrawTransformed paints the whole stroke scaled
 * and turned into a glyph and composes nothing. Both hand pixel positions to the virtual
 * DrawSegmentOnCanvas, which finds a device context for DrawSegment. m_runOpen and m_position
 * carry an unfinished polyline from one segment to the next, so segments must be drawn in point
 * order.
 */
#include "editor/PenStroke.h"

#include "editor/CanvasMapper.h"

#include "env/Rotation.h"

#include "duzo_brush.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel.h"

#include <cfenv>
#include <cstring>

#include <algorithm>
#include <cmath>

namespace lum::editor {

PenStroke::PenStroke() = default;
PenStroke::~PenStroke() = default;

void PenStroke::Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw, int32_t angle)
{
    if (GetCount() < 2)
        return;
    BeginDraw(canvas);
    DrawTransformed(canvas, cx, cy, sx, sy, sw, angle);
}

void PenStroke::AppendPoints(const POINT* points, const int32_t* values, int32_t count)
{
    if (!points || !values || count <= 0)
        return;
    // Carries on from the last stored length, so batches add up as one append would: (0,0), (3,4),
    // (3,10) give 0, 5, 11 however they are split. The stroke's first point gets 0.
    float length = m_lengths.empty() ? 0.0f : m_lengths.back();
    for (int32_t i = 0; i < count; ++i) {
        if (!m_points.empty()) {
            // Summed in 32 bits as stored strokes expect; a wrap only misstates the length.
            const uint32_t dx = static_cast<uint32_t>(points[i].x - m_points.back().x);
            const uint32_t dy = static_cast<uint32_t>(points[i].y - m_points.back().y);
            const int32_t squared = static_cast<int32_t>(dx * dx + dy * dy);
            length += static_cast<float>(std::sqrt(static_cast<double>(static_cast<uint32_t>(squared))));
        }
        m_points.push_back(points[i]);
        m_values.push_back(values[i]);
        m_lengths.push_back(length);
    }
}

void PenStroke::GetBounds(RECT* rect) const
{
    if (!rect || m_points.empty())
        return;
    RECT r { m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y };
    for (const POINT& p : m_points) {
        r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x), r.bottom = std::max(r.bottom, p.y);
    }
    int32_t widest = 0;
    // Starts at 1 because a value belongs to the segment ending at its point, and no segment ends
    // at the first one.
    for (size_t i = 1; i < m_values.size(); ++i)
        widest = std::max(widest, m_values[i]);
    const int32_t grow = widest + GetMargin();
    *rect = { r.left - grow, r.top - grow, r.right + grow, r.bottom + grow };
}

void PenStroke::Center()
{
    RECT bounds;
    if (m_points.empty())
        return;
    GetBounds(&bounds);
    // The bounds grow equally on opposite sides, so their centre is that of the bare points.
    // Points spanning x 100 to 300, grown by 800, give (-700 + 1100) / 2 = 200 and end up at -100
    // to 100. An odd sum leaves the centre half a unit off.
    const LONG dx = (bounds.left + bounds.right) / 2, dy = (bounds.top + bounds.bottom) / 2;
    for (POINT& p : m_points)
        p.x -= dx, p.y -= dy;
}

// The mode belongs to the thread's floating-point state, so it also governs the DrawSegment
// overrides called while the guard lives. The destructor restores it on early returns too.
TruncatingRounding::TruncatingRounding() : m_previous(std::fegetround()) { std::fesetround(FE_TOWARDZERO); }
TruncatingRounding::~TruncatingRounding() { std::fesetround(m_previous); }

void PenStroke::AddPoint(HDC hdc, CanvasMapper* canvas, POINT point, int32_t value)
{
    AddPoints(hdc, canvas, &point, &value, 1);
}

void PenStroke::AddPoints(HDC hdc, CanvasMapper* canvas, const POINT* points, const int32_t* values, int32_t count)
{
    if (!points || !values || count <= 0)
        return;
    if (m_points.empty())
        BeginDraw(canvas);
    // Taken before the append, so the range covers just the new points. A stroke's very first
    // point draws nothing, since no segment ends there.
    const int32_t from = GetCount();
    AppendPoints(points, values, count);
    DrawRange(hdc, canvas, from, GetCount());
}

void PenStroke::DrawSegmentOnCanvas(CanvasMapper* canvas, int32_t index, POINT p0, POINT p1, int32_t width,
    float scale)
{
    TImage* image = canvas->GetWorkingImage();
    if (!image)
        return;
    // A glyph drawing holds the working image's device context, clipped to the glyph.
    if (image->HasDC()) {
        DrawSegment(image->GetDC(), index, p0, p1, width, scale);
        return;
    }
    // Live drawing: a device context over the whole picture would convert all of
    // it twice per segment, so the segment is drawn into a small picture of its
    // own and laid onto the working image.
    const LONG pad = LONG(width) * 2 + LONG(800 * scale) + 4;
    // The padding leaves room for what a pen draws beside the straight line: width 10 at scale 0.1
    // gives 20 + 80 + 4 = 104 pixels on each side. The extra 1 is there because right and bottom
    // are exclusive.
    RECT box { std::min(p0.x, p1.x) - pad, std::min(p0.y, p1.y) - pad, std::max(p0.x, p1.x) + pad + 1,
        std::max(p0.y, p1.y) + pad + 1 };
    // Clamped before the size and origin are used: the merge below addresses working image rows
    // directly through this box.
    box.left = std::max<LONG>(box.left, 0), box.top = std::max<LONG>(box.top, 0);
    box.right = std::min(box.right, image->GetWidth()), box.bottom = std::min(box.bottom, image->GetHeight());
    if (box.right <= box.left || box.bottom <= box.top || image->GetBitCount() != 32)
        return;
    TImage scratch;
    if (!scratch.Create(box.right - box.left, box.bottom - box.top, 32))
        return;
    // A fourth byte of 255 counts as "nothing drawn" in the merge below, so the fresh picture
    // starts out fully uncovered.
    for (LONG y = 0; y < scratch.GetHeight(); ++y) {
        BYTE* row = scratch.GetLine(y);
        for (LONG x = 0; x < scratch.GetWidth(); ++x)
            row[x * 4 + 3] = 255;
    }
    HDC dc = scratch.GetDC();
    if (!dc)
        return;
    // The new context knows nothing of the previous segment; an open run gets its pen position
    // back, shifted to the small picture's origin.
    if (m_runOpen)
        MoveToEx(dc, m_position.x - box.left, m_position.y - box.top, nullptr);
    const POINT a { p0.x - box.left, p0.y - box.top }, b { p1.x - box.left, p1.y - box.top };
    DrawSegment(dc, index, a, b, width, scale);
    POINT at {};
    // Read while the context still exists and stored in working image pixels, since the next
    // segment's box has another origin.
    GetCurrentPositionEx(dc, &at);
    m_position = { at.x + box.left, at.y + box.top };
    scratch.ReleaseDC();
    for (LONG y = 0; y < scratch.GetHeight(); ++y) {
        const BYTE* in = scratch.GetLine(y);
        BYTE* out = image->GetLine(box.top + y) + box.left * 4;
        for (LONG x = 0; x < scratch.GetWidth(); ++x, in += 4, out += 4) {
            // Cover is the inverse of the fourth byte. With in[3] = 55 the cover is 200, and 100
            // under 20 becomes (100 * 55 + 20 * 200 + 127) / 255 = 37. An out[3] of 255 drops to
            // 55.
            const int cover = 255 - in[3];
            if (cover == 255) {
                std::memcpy(out, in, 4);
            } else if (cover > 0) {
                for (int k = 0; k < 3; ++k)
                    out[k] = BYTE((out[k] * (255 - cover) + in[k] * cover + 127) / 255);
                out[3] = BYTE(out[3] * (255 - cover) / 255);
            }
        }
    }
}

// Takes page units, tolerates swapped corners and clamps to the page. Composing comes first
// because the composite is what gets copied; with a null hdc the area is composed but not copied.
void PenStroke::FlushRect(HDC hdc, CanvasMapper* canvas, RECT dirty, int32_t margin)
{
    RECT r { std::min(dirty.left, dirty.right) - margin, std::min(dirty.top, dirty.bottom) - margin,
        std::max(dirty.left, dirty.right) + margin, std::max(dirty.top, dirty.bottom) + margin };
    r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, canvas->GetLogicalWidth());
    r.bottom = std::min<LONG>(r.bottom, canvas->GetLogicalHeight());
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    canvas->ComposeRect(r);
    if (!hdc)
        return;
    POINT corners[2] = { { r.left, r.top }, { r.right, r.bottom } };
    canvas->LogicalToView(corners, 2);
    TImage* composite = canvas->GetCompositeImage();
    if (composite)
        composite->Blt(hdc, corners[0].x, corners[0].y, corners[0].x, corners[0].y, corners[1].x - corners[0].x,
            corners[1].y - corners[0].y, SRCCOPY);
}

void PenStroke::DrawRange(HDC hdc, CanvasMapper* canvas, int32_t from, int32_t to)
{
    TImage* image = canvas ? canvas->GetWorkingImage() : nullptr;
    if (!image || to > GetCount() || from >= to)
        return;
    const float scale = float(canvas->GetViewWidth()) / float(canvas->GetLogicalWidth());
    // In page units, like the dirty rectangle: a margin of 500 and a pen width of 300 give 500 +
    // 150 + 2 = 652.
    const int32_t margin = GetMargin() + m_width / 2 + 2;
    const bool hadDC = image->HasDC();
    // The device context flips the image's fourth bytes: it is given back before composing.
    auto release = [&] {
        if (!hadDC)
            image->ReleaseDC();
    };
    TruncatingRounding rounding;
    Seed(uint32_t(from) * 128);
    // Starts one point back so that the first new segment joins the last point already drawn:
    // appending 2 points to 5 gives from = 5, start = 4 and the segments 4-5 and 5-6. From the
    // second point or earlier there is no run to continue, otherwise m_runOpen keeps its state
    // from the previous call.
    int32_t start = from - 1;
    if (start <= 0)
        start = 0, m_runOpen = false;
    BeginRun(canvas);
    POINT prev = m_points[size_t(start)];
    canvas->LogicalToView(&prev, 1);
    RECT dirty { m_points[size_t(start)].x, m_points[size_t(start)].y, m_points[size_t(start)].x,
        m_points[size_t(start)].y };
    bool empty = true;
    for (int32_t i = start + 1; i < to; ++i) {
        POINT cur = m_points[size_t(i)];
        canvas->LogicalToView(&cur, 1);
        if (m_values[size_t(i)] > 0) {
            // MulDiv rounds to the nearest pixel and gives -1 when it fails; thin and failed
            // widths alike are drawn 1 pixel wide.
            int32_t w = MulDiv(m_values[size_t(i)], canvas->GetViewWidth(), canvas->GetLogicalWidth());
            DrawSegmentOnCanvas(canvas, i - 1, prev, cur, w <= 0 ? 1 : w, scale);
            const POINT& a = m_points[size_t(i - 1)];
            const POINT& b = m_points[size_t(i)];
            // Widened by 1 so that a level or upright segment still has an area.
            const RECT piece { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1 };
            if (empty)
                dirty = piece, empty = false;
            else
                dirty = { std::min(dirty.left, piece.left), std::min(dirty.top, piece.top),
                    std::max(dirty.right, piece.right), std::max(dirty.bottom, piece.bottom) };
        } else {
            // A pen lift closes the run and shows what was drawn so far. The dirty area then
            // restarts at this point, so the page between two distant runs is not composed.
            EndRun(canvas);
            BeginRun(canvas);
            m_runOpen = false;
            release();
            if (!empty)
                FlushRect(hdc, canvas, dirty, margin);
            dirty = { m_points[size_t(i)].x, m_points[size_t(i)].y, m_points[size_t(i)].x, m_points[size_t(i)].y };
            empty = true;
        }
        prev = cur;
    }
    // EndRun precedes the release and the flush, so whatever a pen kind paints at the end of a run
    // is in the image before it is composed.
    EndRun(canvas);
    release();
    if (!empty)
        FlushRect(hdc, canvas, dirty, margin);
}

POINT PenStroke::TransformPoint(const CanvasMapper* canvas, POINT p, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
    int32_t angle)
{
    // Scales in 12-bit fixed point with a 64-bit product: 1000 at sx = 6144 gives 1500. Points are
    // taken relative to (0, 0), so a stroke moved there by Center lands around (cx, cy), which is
    // also the pivot of the turn.
    POINT q { cx + LONG((int64_t(p.x) * sx) >> 12), cy + LONG((int64_t(p.y) * sy) >> 12) };
    RotatePoint(&q, cx, cy, angle);
    canvas->LogicalToView(&q, 1);
    return q;
}

void PenStroke::DrawTransformed(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw,
    int32_t angle)
{
    TImage* image = canvas ? canvas->GetWorkingImage() : nullptr;
    if (!image || m_points.empty())
        return;
    const float scale = float(canvas->GetViewWidth()) / float(canvas->GetLogicalWidth());
    const bool hadDC = image->HasDC();
    TruncatingRounding rounding;
    Seed(0);
    m_runOpen = false;
    BeginRun(canvas);
    POINT prev = TransformPoint(canvas, m_points[0], cx, cy, sx, sy, angle);
    for (size_t i = 1; i < m_points.size(); ++i) {
        const POINT cur = TransformPoint(canvas, m_points[i], cx, cy, sx, sy, angle);
        if (m_values[i] > 0) {
            // The width is scaled by sw before it goes to pixels: 300 at sw = 2048 is 150 page
            // units.
            const int32_t w = MulDiv(int32_t((int64_t(m_values[i]) * sw) >> 12), canvas->GetViewWidth(),
                canvas->GetLogicalWidth());
            DrawSegmentOnCanvas(canvas, int32_t(i - 1), prev, cur, w <= 0 ? 1 : w, scale);
        } else {
            // Unlike the live pass, a lift here just marks the run as closed; EndRun is called
            // once, after the last segment.
            m_runOpen = false;
        }
        prev = cur;
    }
    EndRun(canvas);
    if (!hadDC)
        image->ReleaseDC();
}

// The clone is made before the old brush is freed, so passing the stroke's own texture works. Null
// removes the texture.
void PenStroke::SetTexture(const TBrush* brush) { m_texture.reset(brush ? brush->Clone() : nullptr); }

// The points, values and lengths are parallel arrays and must be copied together. The target must
// not be null, and its former data is replaced.
void PenStroke::CopyDataTo(PenStroke* target) const
{
    target->m_points = m_points;
    target->m_values = m_values;
    target->m_lengths = m_lengths;
    target->m_width = m_width;
    target->m_color = m_color;
    target->SetTexture(m_texture.get());
    target->m_borderWidth = m_borderWidth;
    target->m_borderColor = m_borderColor;
}

} // namespace lum::editor
