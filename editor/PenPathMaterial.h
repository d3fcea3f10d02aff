// The pen path material ("MPTH"): one freehand pen stroke, centred on (0, 0),
// drawn into its glyph's box. Its natural size is the stroke's bounds.
#pragma once

#include "editor/Material.h"
#include "editor/PenStroke.h"

#include <memory>

namespace lum::editor {

class PenPathMaterial : public Material {
public:
    static constexpr int32_t kKind = 0x4854504D; // "MPTH"

    int32_t GetType() const override { return kKind; }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    // A point near a drawn segment, widened by the pen width.
    bool HitTest(POINT point) override;
    bool HitTestRect(const RotatedRect& rect) override;
    // A new, empty pen path.
    Material* Clone() const override { return new PenPathMaterial; }
    // The kind tag, the point count n, n points (x, y), then n values; little-endian 32-bit.
    CFile* OpenSource(int32_t mode) override;
    // "PPT ", "PFCL", "PPW ", "PPBC", "PPBW" and the texture "bP  ".
    void ApplyProperties(const Glyph* glyph) override;

    // A stroke of the kind from stored data; false (and no stroke) for an unknown kind.
    bool SetStroke(int32_t kindTag, const POINT* points, const int32_t* values, int32_t count, uint32_t color,
        int32_t width, uint32_t borderColor, int32_t borderWidth);
    // A copy of the pen tool's stroke.
    bool SetStrokeCopy(const PenStroke* stroke);
    const PenStroke* GetStroke() const { return m_stroke.get(); }

private:
    void TakeStroke(std::unique_ptr<PenStroke> stroke);

    std::unique_ptr<PenStroke> m_stroke;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
};

} // namespace lum::editor
