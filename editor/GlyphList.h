// An ordered list of glyph pointers that does not own its glyphs: the selection,
// the targets of an edit command, the glyphs being copied.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lum::editor {

class Glyph;

class GlyphList {
public:
    GlyphList() = default;
    GlyphList(std::initializer_list<Glyph*> glyphs) : m_glyphs(glyphs) { }

    size_t GetCount() const { return m_glyphs.size(); }
    bool IsEmpty() const { return m_glyphs.empty(); }
    Glyph* operator[](size_t index) const { return m_glyphs[index]; }
    Glyph* GetFirst() const { return m_glyphs.empty() ? nullptr : m_glyphs.front(); }
    Glyph* GetLast() const { return m_glyphs.empty() ? nullptr : m_glyphs.back(); }

    void Add(Glyph* glyph) { m_glyphs.push_back(glyph); }
    void Append(const GlyphList& other) { m_glyphs.insert(m_glyphs.end(), other.begin(), other.end()); }
    bool Contains(const Glyph* glyph) const;
    // Removes every entry equal to the glyph; answers whether there was one.
    bool Remove(const Glyph* glyph);
    void RemoveAt(size_t index) { m_glyphs.erase(m_glyphs.begin() + static_cast<ptrdiff_t>(index)); }
    void Clear() { m_glyphs.clear(); }

    std::vector<Glyph*>::const_iterator begin() const { return m_glyphs.begin(); }
    std::vector<Glyph*>::const_iterator end() const { return m_glyphs.end(); }
    std::vector<Glyph*>& Items() { return m_glyphs; }
    const std::vector<Glyph*>& Items() const { return m_glyphs; }

    // The parent of the first glyph; null for an empty list.
    Glyph* GetCommonParent() const;
    // The union of the normalised bounds of the glyphs, starting from {0, 0, 0, 0};
    // answers whether it is not empty.
    bool GetBounds(RECT* bounds) const;
    // The same of the areas their drawings cover (Glyph::GetPaintBounds).
    bool GetPaintBounds(RECT* bounds) const;
    // The integer value of the tag (references followed) on the first glyph that
    // has it; state 0 when none has it, 1 when all that have it agree, 2 otherwise.
    int32_t GetCommonInt(int32_t tag, int32_t* state) const;

    bool operator==(const GlyphList& other) const { return m_glyphs == other.m_glyphs; }

private:
    bool Union(bool (Glyph::*bounds)(RECT*), RECT* result) const;

    std::vector<Glyph*> m_glyphs;
};

// The number of glyphs whose parent is the parent of the first glyph.
size_t CountSiblingsInList(const GlyphList& list);
// Removes every glyph whose parent is not the parent of the first; answers the new count.
size_t KeepSiblingsInList(GlyphList& list);

} // namespace lum::editor
