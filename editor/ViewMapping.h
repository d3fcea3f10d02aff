// The scale between page units (1/100 mm in the editor) and pixels: a logical
// size in page units and the view size in pixels that it maps onto. Every size
// lies between 1 and kMaxSize, so a mapping never divides by zero.
#pragma once

#include "wintypes.h"

#include <cstdint>

namespace lum::editor {

class ViewMapping {
public:
    static constexpr int32_t kMaxSize = 100000;

    ViewMapping() = default;
    virtual ~ViewMapping() = default;

    // view size := logical size x scale + 0.5, truncated. Refused, leaving the
    // mapping as it was, when a logical or view size falls outside 1..kMaxSize.
    bool SetSize(int32_t logicalWidth, int32_t logicalHeight, float scaleX, float scaleY);

    // Page units to pixels and back, in place, rounding to the nearest.
    virtual void LogicalToView(POINT* points, int count) const;
    virtual void ViewToLogical(POINT* points, int count) const;

    int32_t GetLogicalWidth() const { return m_logicalWidth; }
    int32_t GetLogicalHeight() const { return m_logicalHeight; }
    int32_t GetViewWidth() const { return m_viewWidth; }
    int32_t GetViewHeight() const { return m_viewHeight; }

protected:
    // Back to 1 x 1 without checks (Release of the canvas).
    void ResetSize() { m_logicalWidth = m_logicalHeight = m_viewWidth = m_viewHeight = 1; }

private:
    int32_t m_logicalWidth { 1 };
    int32_t m_logicalHeight { 1 };
    int32_t m_viewWidth { 1 };
    int32_t m_viewHeight { 1 };
};

} // namespace lum::editor
