// What walks a glyph tree through Glyph::Accept: each kind hands itself to the
// operation for its kind. Nothing in the editor supplies a visitor; the
// operations do nothing unless a visitor overrides them.
#pragma once

#include <cstdint>

namespace lum::editor {

class GlyphMaterial;
class GlyphMatrix;
class GlyphTextBase;
class GlyphWordArt;
class GlyphCalendarCell;

class GlyphVisitor {
public:
    virtual ~GlyphVisitor() = default;
    virtual void VisitMaterial(GlyphMaterial* glyph, int32_t argument) { }
    virtual void VisitMatrix(GlyphMatrix* glyph, int32_t argument) { }
    virtual void VisitText(GlyphTextBase* glyph, int32_t argument) { }
    virtual void VisitWordArt(GlyphWordArt* glyph, int32_t argument) { }
    virtual void VisitCalendarCell(GlyphCalendarCell* glyph, int32_t argument) { }
};

} // namespace lum::editor
