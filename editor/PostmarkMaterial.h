// The postmark material ("MPSM"): a design of the suite's resource library
// (outline figures and up to three lines of the user's text, straight or
// along an arc) filled as one shape with a brush at any size and angle. Small
// postmarks are drawn at two or three times their resolution and reduced, so
// their edges stay smooth. Without the library no postmark draws.
//
// A design record, little-endian 32-bit fields at these byte offsets: 0 name
// code, 4 design width, 8 design height, 12 and 16 the text centre, then three
// line records of 12 bytes from 20 (layout: -1 none, 0 straight, 1 upper arc,
// 2 lower arc; radius; size, the font being (size x 1000) >> 8 high), 56 the
// figure count, and at 60, 64 and 68 the byte offsets (from the record's
// start) of each figure's point count, each figure's type index (0 closed
// only, 1 curves, 2 lines) and all figures' points in 1/10000 of the design.
#pragma once

#include "editor/Material.h"

#include <string>
#include <vector>

class TBrush;

namespace lum::editor {

class PostmarkMaterial : public Material {
public:
    static constexpr int32_t kKind = 0x4D53504D; // "MPSM"
    // Limits on what a design record may claim, so that a damaged library
    // cannot make the editor read or allocate without bound.
    static constexpr int32_t kMaxFigures = 4096;
    static constexpr int32_t kMaxPoints = 1 << 20;

    PostmarkMaterial();

    int32_t GetType() const override { return kKind; }
    int32_t GetWidth() override { return m_designWidth; }
    int32_t GetHeight() override { return m_designHeight; }
    void Draw(CanvasMapper* canvas, int32_t centerX, int32_t centerY, int32_t width, int32_t height, int32_t angle,
        bool toComposite) override;
    Material* Clone() const override { return new PostmarkMaterial; }
    // Empty: the postmark is rebuilt from its glyph's properties.
    CFile* OpenSource(int32_t mode) override;
    // "PPMT", "PPMA", "PPMB", "PPMC", "FF2 " (else "FF1 ") and the brush "bPM ".
    void ApplyProperties(const Glyph* glyph) override;

    size_t GetPointCount() const { return m_points.size(); }
    // 2 or 3 below 128 and 64 pixels a side, else 1.
    static int Oversampling(LONG widthPixels, LONG heightPixels);

private:
    void RebuildOutline();
    void AddTextLines(const BYTE* record);

    int32_t m_kind { -1 };
    std::string m_lines[3];
    std::string m_face;
    int32_t m_designWidth { 1 };
    int32_t m_designHeight { 1 };
    std::vector<BYTE> m_types;
    std::vector<POINT> m_points;
    TBrush* m_brush { nullptr };
};

// Text lines of a design: those before the first line whose layout is -1; 0
// for an unknown design.
int GetPostmarkLineCount(int32_t kind);

} // namespace lum::editor
