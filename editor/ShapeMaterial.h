// The shape material ("MSHP"): one of ten fixed figures kept as a closed Bezier
// outline in shape units (the figure fills -5000..5000 on both axes, y down),
// scaled into the glyph's box, turned with it, stroked with a solid pen and
// optionally filled with a brush of the brush table.
//
// The outline is a start point followed by segments of three points (two
// control points and an end point); a straight edge from A to B is the
// segment (B, A, B). The outline is what the glyph stream embeds.
#pragma once

#include "editor/Material.h"

#include <algorithm>
#include <vector>

class TBrush;

namespace lum::editor {

class ShapeMaterial : public Material {
public:
    static constexpr int32_t kKind = 0x5048534D; // "MSHP"
    static constexpr int32_t kSide = 10000;

    int32_t GetType() const override { return kKind; }
    int32_t GetWidth() override { return kSide; }
    int32_t GetHeight() override { return kSide; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    void DrawDragFrame(HDC dc, const RECT* rect) override;
    Material* Clone() const override;
    // The point count, then the points (x, y), little-endian 32-bit values.
    CFile* OpenSource(int32_t mode) override;
    // Line width "PSW ", colour "PFCL", fill mode "PSBT", brush "bSH ".
    void ApplyProperties(const Glyph* glyph) override;

    // Appends the points when there are at least 2 (the stream reader's setter).
    void AddPoints(const POINT* points, int32_t count);
    const std::vector<POINT>& GetOutline() const { return m_outline; }
    int32_t GetLineWidth() const { return m_lineWidth; }
    int32_t GetFillMode() const { return m_fillMode; }
    const TBrush* GetFillBrush() const { return m_fillBrush; }

private:
    friend bool BuildShapeOutline(ShapeMaterial*, int32_t, const int32_t*);
    // The outline scaled into a box whose shrink factors are sx, sy (1/4096).
    std::vector<POINT> ScaledOutline(int32_t centerX, int32_t centerY, int64_t sx, int64_t sy) const;
    // The box spans the figure plus the line width, so that the stroke stays
    // inside; a line width that would make it 0 or less counts as 1 (no
    // division by zero, no mirrored figure).
    int64_t ShrinkSpan() const { return std::max<int64_t>(1, int64_t(m_lineWidth) + kSide); }

    std::vector<POINT> m_outline;
    int32_t m_lineWidth { 1 };
    uint32_t m_lineColor { 0 };
    int32_t m_fillMode { 0 };
    // Belongs to the brush table.
    TBrush* m_fillBrush { nullptr };
};

// Appends the outline of the figure named by the tag ("STRC", "STTR", "STPG",
// "STHG", "STAR", "STST", "STEL", "STRR", "STHT", "STLI"); false, with
// nothing appended, for any other tag. `values` holds six values: the line's
// diagonal follows the first four as the ends of a drag (a, b)-(c, d); the
// other figures ignore them.
bool BuildShapeOutline(ShapeMaterial* material, int32_t shapeTag, const int32_t values[6]);

// Traces points as the outline stores them (start, then three per segment).
void PathPoints(HDC dc, const POINT* points, int count);

} // namespace lum::editor
