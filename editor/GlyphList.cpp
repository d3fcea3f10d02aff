/*
 * Searches, prunes and summarises a vector of glyph pointers. The two bounds queries share one
 * loop, Union, and differ in the Glyph method they hand to it. The sibling helpers take the parent
 * of the first entry as their reference, so the order of the list decides which glyphs count as
 * siblings.
 */
#include "editor/GlyphList.h"

#include "editor/Glyph.h"

#include <algorithm>

namespace lum::editor {

bool GlyphList::Contains(const Glyph* glyph) const
{
    return std::find(m_glyphs.begin(), m_glyphs.end(), glyph) != m_glyphs.end();
}

bool GlyphList::Remove(const Glyph* glyph)
{
    // std::remove moves the kept entries to the front in their old order, and the erase cuts off
    // the tail, so duplicates go in one pass.
    auto it = std::remove(m_glyphs.begin(), m_glyphs.end(), glyph);
    bool found = it != m_glyphs.end();
    m_glyphs.erase(it, m_glyphs.end());
    return found;
}

Glyph* GlyphList::GetCommonParent() const
{
    Glyph* first = GetFirst();
    return first ? first->GetParent() : nullptr;
}

bool GlyphList::GetBounds(RECT* bounds) const { return Union(&Glyph::GetBounds, bounds); }

bool GlyphList::GetPaintBounds(RECT* bounds) const { return Union(&Glyph::GetPaintBounds, bounds); }

bool GlyphList::Union(bool (Glyph::*of)(RECT*), RECT* bounds) const
{
    RECT result {};
    for (Glyph* glyph : m_glyphs) {
        if (!glyph)
            continue;
        RECT r {};
        (glyph->*of)(&r);
        // Bounds with left 50 and right 10 become 10 to 50; unswapped they would count as empty
        // and be skipped below.
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        // Union as the window system does it: empty rectangles add nothing.
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        // While the result is empty, the first real rectangle replaces it. Merging {10, 10, 20,
        // 20} with the initial zeros would give {0, 0, 20, 20} and drag the union to the origin.
        if (result.left >= result.right || result.top >= result.bottom) {
            result = r;
            continue;
        }
        result.left = std::min(result.left, r.left);
        result.top = std::min(result.top, r.top);
        result.right = std::max(result.right, r.right);
        result.bottom = std::max(result.bottom, r.bottom);
    }
    if (bounds)
        *bounds = result;
    return result.left < result.right && result.top < result.bottom;
}

int32_t GlyphList::GetCommonInt(int32_t tag, int32_t* state) const
{
    int32_t found = 0;
    int32_t value = 0;
    for (Glyph* glyph : m_glyphs) {
        if (!glyph)
            continue;
        int32_t type = 0, size = 0;
        const void* data = nullptr;
        // Type and size are checked before GetInt, so a tag that holds something else counts as
        // absent.
        if (!glyph->GetProperty(tag, &type, &size, &data) || type != kPropInt || size != 4)
            continue;
        int32_t v = glyph->GetInt(tag);
        if (found == 0) {
            value = v;
            found = 1;
        } else if (v != value) {
            // Values 5, 5, 7 stop here with state 2, and the answer is still the first value, 5.
            found = 2;
            break;
        }
    }
    if (state)
        *state = found;
    return value;
}

size_t CountSiblingsInList(const GlyphList& list)
{
    if (list.IsEmpty())
        return 0;
    Glyph* parent = list.GetCommonParent();
    return static_cast<size_t>(std::count_if(list.begin(), list.end(),
        [parent](Glyph* g) { return g && g->GetParent() == parent; }));
}

size_t KeepSiblingsInList(GlyphList& list)
{
    if (list.IsEmpty())
        return 0;
    Glyph* parent = list.GetCommonParent();
    auto& items = list.Items();
    items.erase(std::remove_if(items.begin(), items.end(),
                    [parent](Glyph* g) { return !g || g->GetParent() != parent; }),
        items.end());
    return items.size();
}

} // namespace lum::editor
