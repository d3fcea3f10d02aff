// One page of glyphs: a layer of the decor document or a printed sheet of the
// print layout. Its "PPTY" property is its sub-kind.
#pragma once

#include "editor/GlyphComposite.h"

namespace lum::editor {

class GlyphPage : public GlyphComposite {
public:
    int32_t GetType() const override { return tag::Page; }
    void GetTypeInfo(int32_t* kind, int32_t* subKind) const override;
    void Draw(CanvasMapper* canvas) override;
    void Accept(GlyphVisitor* visitor, int32_t argument) override;

    // Kept for the file formats that carry it; every page built here stores 0.
    int32_t GetUpdatePending() const { return m_updatePending; }

private:
    int32_t m_updatePending { 0 };
};

} // namespace lum::editor
