#include "editor/ViewMapping.h"

#include "kernel_system.h"

#include <cmath>

namespace lum::editor {

namespace {

bool InRange(int32_t size) { return size >= 1 && size <= ViewMapping::kMaxSize; }

// The view size for a logical size and scale, or 0 when it falls outside the
// allowed range. Worked out in floating point before the truncation, so that a
// huge or non-finite scale is refused instead of overflowing the conversion.
int32_t ScaledSize(int32_t logical, float scale)
{
    float product = static_cast<float>(logical) * scale;
    double size = static_cast<double>(product) + 0.5;
    if (!(size >= 1.0 && size < ViewMapping::kMaxSize + 1.0))
        return 0;
    return static_cast<int32_t>(size);
}

} // namespace

bool ViewMapping::SetSize(int32_t logicalWidth, int32_t logicalHeight, float scaleX, float scaleY)
{
    if (!InRange(logicalWidth) || !InRange(logicalHeight))
        return false;
    int32_t viewWidth = ScaledSize(logicalWidth, scaleX);
    int32_t viewHeight = ScaledSize(logicalHeight, scaleY);
    if (!InRange(viewWidth) || !InRange(viewHeight))
        return false;
    m_logicalWidth = logicalWidth;
    m_logicalHeight = logicalHeight;
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    return true;
}

void ViewMapping::LogicalToView(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i) {
        points[i].x = MulDiv(points[i].x, m_viewWidth, m_logicalWidth);
        points[i].y = MulDiv(points[i].y, m_viewHeight, m_logicalHeight);
    }
}

void ViewMapping::ViewToLogical(POINT* points, int count) const
{
    for (int i = 0; points && i < count; ++i) {
        points[i].x = MulDiv(points[i].x, m_logicalWidth, m_viewWidth);
        points[i].y = MulDiv(points[i].y, m_logicalHeight, m_viewHeight);
    }
}

} // namespace lum::editor
