#include "editor/PenStroke.h"

#include "duzo_brush.h"

#include <algorithm>
#include <cmath>

namespace lum::editor {

PenStroke::PenStroke() = default;
PenStroke::~PenStroke() = default;

std::unique_ptr<PenStroke> CreatePenStroke(int32_t)
{
    // The pen kinds register nothing yet: every stored kind is unknown.
    return nullptr;
}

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
    const LONG dx = (bounds.left + bounds.right) / 2, dy = (bounds.top + bounds.bottom) / 2;
    for (POINT& p : m_points)
        p.x -= dx, p.y -= dy;
}

void PenStroke::SetTexture(const TBrush* brush) { m_texture.reset(brush ? brush->Clone() : nullptr); }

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
