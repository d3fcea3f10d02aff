// The editor's one selection: the glyphs the next command acts on, kept apart from
// glyphs that were selected but are locked against editing ("PCSL"). Hidden photo
// objects and everything inside them leave the selection at every change. Every
// change posts WM_GLYPH_SELECTION_CHANGED to the listener windows. The lists hold
// pointers into the document's tree and keep nothing alive. User-interface thread
// only.
#pragma once

#include "editor/GlyphList.h"

#include "wintypes.h"

#include <vector>

namespace lum::editor {

class SelectedGlyph {
public:
    static SelectedGlyph& Instance();
    // The next Instance is empty and has no listeners.
    static void DestroyInstance();

    // Clears, then selects the glyph (into the locked list when its "PCSL" is set).
    void Select(Glyph* glyph);
    void SelectList(const GlyphList& list);
    // Empties the locked list; with the toggle flag each listed glyph is added or
    // removed, without it the selection becomes the list. "PCSL" is not looked at.
    void Toggle(const GlyphList* list, bool toggle);
    void SelectOne(Glyph* glyph, bool toggle);
    // Appends a glyph that is not yet selected; false for one that is.
    bool Add(Glyph* glyph);
    bool AddList(const GlyphList& list);
    void Clear();

    const GlyphList& GetList() const { return m_list_glyph; }
    const GlyphList& GetCantSelectList() const { return m_list_glyph_cant_select; }
    bool GetBounds(RECT* bounds) const { return m_list_glyph.GetBounds(bounds); }

    void AddListener(HWND window) { m_listeners.push_back(window); }
    void RemoveListener(HWND window);
    // Drops hidden photo objects, then posts the counts to every listener.
    void Notify();

    // The wParam and lParam that Notify posts for the current lists.
    WPARAM GetCountsWord() const;
    LPARAM GetSiblingCountsWord() const;

private:
    SelectedGlyph() = default;
    void AppendSelecting(Glyph* glyph);

    GlyphList m_list_glyph;
    GlyphList m_list_glyph_cant_select;
    std::vector<HWND> m_listeners;
};

// Removes from the list every glyph that is, or lies inside, a hidden photo object
// ("FLPO" set and "PHD " nonzero); answers how many were removed.
size_t DropLockedGlyphs(GlyphList& list);

} // namespace lum::editor
