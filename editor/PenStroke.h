// A freehand pen stroke: points in page units as captured, the width of the
// segment ending at each point (0 where the pen was lifted), the running arc
// length, and the pen's look. The pen kinds derive from it and draw; this base
// keeps the data, the bounds and the centring that the pen path material and
// the pen tool share.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBrush;

namespace lum::editor {

class CanvasMapper;

class PenStroke {
public:
    static constexpr int32_t kMargin = 500;

    PenStroke();
    virtual ~PenStroke();
    PenStroke(const PenStroke&) = delete;
    PenStroke& operator=(const PenStroke&) = delete;

    virtual int32_t GetType() const = 0;
    virtual std::unique_ptr<PenStroke> Clone() const = 0;
    virtual int32_t GetMargin() const { return kMargin; }
    // False when the pen cannot put anything on the page (a texture pen
    // without a texture it can use): such a stroke is not made at all.
    virtual bool CanDraw() const { return true; }
    virtual void BeginDraw(CanvasMapper* canvas) { }
    // A run of connected segments starts and ends (a pen lift ends one).
    virtual void BeginRun(CanvasMapper* canvas) { }
    virtual void EndRun(CanvasMapper* canvas) { }
    // Live drawing of the segments ending at points from..to-1 onto the canvas's
    // working image; the changed area is composed and copied to `hdc`.
    virtual void DrawRange(HDC hdc, CanvasMapper* canvas, int32_t from, int32_t to);
    // The whole stroke into a glyph box: moved to (cx, cy), scaled by sx, sy
    // (widths by sw; 4096 = 1) and turned by `angle`.
    virtual void DrawTransformed(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw,
        int32_t angle);
    // One segment from point `index` to index + 1, p0 and p1 in pixels, the
    // width in pixels (at least 1), scale in pixels per page unit. The base
    // draws through the working image's device context with DrawSegment.
    virtual void DrawSegmentOnCanvas(CanvasMapper* canvas, int32_t index, POINT p0, POINT p1, int32_t width,
        float scale);
    virtual void DrawSegment(HDC dc, int32_t index, POINT p0, POINT p1, int32_t width, float scale) { }

    // Appends and draws the new segments live (BeginDraw first for an empty stroke).
    void AddPoint(HDC hdc, CanvasMapper* canvas, POINT point, int32_t value);
    void AddPoints(HDC hdc, CanvasMapper* canvas, const POINT* points, const int32_t* values, int32_t count);

    // Nothing for fewer than 2 points.
    void Draw(CanvasMapper* canvas, int32_t cx, int32_t cy, int32_t sx, int32_t sy, int32_t sw, int32_t angle);
    // Appends without drawing; the arc lengths follow.
    void AppendPoints(const POINT* points, const int32_t* values, int32_t count);
    // Every point, widened by the largest segment width and the margin;
    // unchanged for an empty stroke.
    void GetBounds(RECT* rect) const;
    // Moves the points so that the bounds' centre falls on (0, 0).
    void Center();

    int32_t GetCount() const { return static_cast<int32_t>(m_points.size()); }
    const POINT* GetPoints() const { return m_points.data(); }
    const int32_t* GetValues() const { return m_values.data(); }
    const float* GetLengths() const { return m_lengths.data(); }
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t width) { m_width = width; }
    uint32_t GetColor() const { return m_color; }
    // A colour without an opacity byte is made opaque.
    void SetColor(uint32_t color) { m_color = color < 0x1000000 ? color | 0xFF000000 : color; }
    int32_t GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int32_t width) { m_borderWidth = width; }
    uint32_t GetBorderColor() const { return m_borderColor; }
    void SetBorderColor(uint32_t color) { m_borderColor = color; }
    const TBrush* GetTexture() const { return m_texture.get(); }
    // Keeps a clone; the caller keeps its brush.
    void SetTexture(const TBrush* brush);

protected:
    // The data a clone of any kind copies (its run state starts afresh).
    void CopyDataTo(PenStroke* target) const;
    // The stroke's own random numbers (0..32767), reseeded at fixed points of
    // every pass so that each redraw gives the same pixels.
    void Seed(uint32_t seed) { m_random = seed; }
    int32_t Random()
    {
        m_random = m_random * 214013u + 2531011u;
        return int32_t((m_random >> 16) & 0x7FFF);
    }
    // A stored point moved, scaled and turned into the glyph box, in pixels.
    static POINT TransformPoint(const CanvasMapper* canvas, POINT p, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
        int32_t angle);
    // Composes the page rectangle (widened by the margin) and copies it to hdc.
    void FlushRect(HDC hdc, CanvasMapper* canvas, RECT dirty, int32_t margin);

    bool m_runOpen { false };
    // Where a live run's polyline stopped, in pixels (a new device context each segment).
    POINT m_position {};

private:
    std::vector<POINT> m_points;
    std::vector<int32_t> m_values;
    std::vector<float> m_lengths;
    int32_t m_width { 300 };
    uint32_t m_color { 0 };
    std::unique_ptr<TBrush> m_texture;
    int32_t m_borderWidth { 0 };
    uint32_t m_borderColor { 0 };
    uint32_t m_random { 0 };
};

// Float-to-integer conversions truncate while a drawing pass runs (rotations
// included); the previous rounding mode comes back with the guard.
class TruncatingRounding {
public:
    TruncatingRounding();
    ~TruncatingRounding();
    TruncatingRounding(const TruncatingRounding&) = delete;
    TruncatingRounding& operator=(const TruncatingRounding&) = delete;

private:
    int m_previous;
};

// A stroke of the kind named by the tag, null for a kind this program does not draw.
std::unique_ptr<PenStroke> CreatePenStroke(int32_t kindTag);

} // namespace lum::editor
