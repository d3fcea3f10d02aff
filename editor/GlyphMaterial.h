// The glyph that shows a shared material ("GMAT"): pictures, photos, stamps,
// shapes, pen strokes and postmarks on a page. The glyph supplies position,
// size, angle and the kind's properties; the material draws.
//
// The material's id lives in "PMAT" (or "PMCU" when "PMAT" is 0); "PMTA",
// "PMTB" and "PMTC" name further materials. The glyph owns one stocker
// reference for each positive "PMAT", "PMTA", "PMTB" and "PMTC" (taken by
// whoever stored the id) and gives them back when it goes; "PMCU" holds none.
#pragma once

#include "editor/Glyph.h"

namespace lum::editor {

class Material;

namespace tag {
inline constexpr int32_t MaterialGlyph = GlyphTag("GMAT");
inline constexpr int32_t MaterialId = GlyphTag("PMAT");
inline constexpr int32_t CurrentMaterialId = GlyphTag("PMCU");
inline constexpr int32_t MaterialIdA = GlyphTag("PMTA");
inline constexpr int32_t MaterialIdB = GlyphTag("PMTB");
inline constexpr int32_t MaterialIdC = GlyphTag("PMTC");
} // namespace tag

class GlyphMaterial : public Glyph {
public:
    GlyphMaterial() = default;
    ~GlyphMaterial() override;

    int32_t GetType() const override { return tag::MaterialGlyph; }
    // Sub-kind: the material's kind, 0 without one.
    void GetTypeInfo(int32_t* kind, int32_t* subKind) const override;
    void Draw(CanvasMapper* canvas) override;
    void DrawXorFrame(HDC dc, const RECT* rect) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;
    // Holds the materials in full resolution while the glyph is edited or printed.
    bool SetEditFlag() override;
    bool ClearEditFlag() override;
    Glyph* HitTest(const POINT* point) override;
    Glyph* HitTestRect(const RECT* rect) override;
    // Names the same materials and takes a reference of its own on each.
    std::unique_ptr<Glyph> Clone() const override;
    void ReleaseCache() override;
    void Recalc(bool force) override;

    // The material drawn, or null.
    Material* GetMaterial() const;
    // The id properties whose materials the glyph gives back when it goes.
    static bool OwnsMaterialsIn(int32_t idTag);

private:
    // Calls `action` on each stocked material named by a positive owning id.
    template <typename Action> void ForEachOwnedMaterial(Action action) const;
    // The material and the frame's width and height, all non-zero; null otherwise.
    Material* GetHitMaterial(int32_t* frameWidth, int32_t* frameHeight);
};

} // namespace lum::editor
