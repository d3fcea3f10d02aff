#include "editor/GlyphPage.h"

namespace lum::editor {

void GlyphPage::GetTypeInfo(int32_t* kind, int32_t* subKind) const
{
    if (kind)
        *kind = GetType();
    if (subKind)
        *subKind = GetInt(tag::PageKind);
}

// A page skips itself when hidden with exactly 1; any other nonzero value is then
// caught by the composite's own test.
void GlyphPage::Draw(CanvasMapper* canvas)
{
    if (GetInt(tag::Hidden) == 1)
        return;
    GlyphComposite::Draw(canvas);
}

void GlyphPage::Accept(GlyphVisitor* visitor, int32_t argument)
{
    if (GetInt(tag::Hidden) == 1)
        return;
    GlyphComposite::Accept(visitor, argument);
}

} // namespace lum::editor
