/*
 * Keeps the selection in a main list and a locked list and reports changes to the listener
 * windows. Select and SelectList sort glyphs between the two by their lock property, whereas
 * Toggle and Add put them straight into the main list. Changes end in Notify, which filters the
 * main list first and only then counts, so the posted numbers describe the filtered selection.
 */
#include "editor/SelectedGlyph.h"

#include "editor/EditorMessages.h"
#include "editor/Glyph.h"
#include "editor/MessagePoster.h"

#include <algorithm>
#include <memory>

namespace lum::editor {

namespace {

std::unique_ptr<SelectedGlyph>& TheSelectedGlyph()
{
    // The holder outlives the object in it, so Instance can make a new one after DestroyInstance.
    // References obtained earlier are dangling from then on.
    static std::unique_ptr<SelectedGlyph> instance;
    return instance;
}

bool IsHiddenPhotoObject(const Glyph* g) { return g->GetBool(tag::PhotoObject) && g->GetInt(tag::Hidden) != 0; }

DWORD PackCounts(size_t high, size_t low)
{
    // Each count keeps its low 16 bits: 1 locked and 3 selected give 0x00010003.
    return (static_cast<DWORD>(high & 0xFFFF) << 16) | static_cast<DWORD>(low & 0xFFFF);
}

} // namespace

SelectedGlyph& SelectedGlyph::Instance()
{
    auto& instance = TheSelectedGlyph();
    if (!instance)
        instance.reset(new SelectedGlyph);
    return *instance;
}

void SelectedGlyph::DestroyInstance() { TheSelectedGlyph().reset(); }

void SelectedGlyph::AppendSelecting(Glyph* glyph)
{
    // The glyph must not be null, and the caller has to call Notify once the lists are filled.
    if (glyph->GetBool(tag::SelectionLock))
        m_list_glyph_cant_select.Add(glyph);
    else
        m_list_glyph.Add(glyph);
}

void SelectedGlyph::Select(Glyph* glyph)
{
    // Clear notifies as well, so listeners first get a message for the empty selection and then
    // one for the new glyph.
    Clear();
    if (glyph)
        AppendSelecting(glyph);
    Notify();
}

void SelectedGlyph::SelectList(const GlyphList& list)
{
    // The list may be one of ours (an undo hands back a command's selection).
    GlyphList copy = list;
    Clear();
    for (Glyph* g : copy)
        if (g)
            AppendSelecting(g);
    Notify();
}

void SelectedGlyph::Toggle(const GlyphList* list, bool toggle)
{
    m_list_glyph_cant_select.Clear();
    if (!list || list->IsEmpty()) {
        m_list_glyph.Clear();
    } else if (toggle) {
        // The loop changes the main list, which may be the very list passed in, so it walks a
        // copy.
        GlyphList copy = *list;
        for (Glyph* g : copy) {
            if (m_list_glyph.Contains(g))
                m_list_glyph.Remove(g);
            else
                m_list_glyph.Add(g);
        }
    } else {
        m_list_glyph = GlyphList(*list);
    }
    Notify();
}

void SelectedGlyph::SelectOne(Glyph* glyph, bool toggle)
{
    // A null glyph leaves this list empty, which Toggle takes as a request to deselect everything,
    // even with the toggle flag set.
    GlyphList list;
    if (glyph)
        list.Add(glyph);
    Toggle(&list, toggle);
}

bool SelectedGlyph::Add(Glyph* glyph)
{
    if (!glyph || m_list_glyph.Contains(glyph))
        return false;
    m_list_glyph.Add(glyph);
    Notify();
    return true;
}

bool SelectedGlyph::AddList(const GlyphList& list)
{
    GlyphList copy = list;
    bool all = true;
    // Add stands first in the expression so that it still runs after an earlier glyph was refused.
    for (Glyph* g : copy)
        all = Add(g) && all;
    // Each successful Add has already posted; this call also covers a list from which nothing was
    // added.
    Notify();
    return all;
}

void SelectedGlyph::Clear()
{
    m_list_glyph.Clear();
    m_list_glyph_cant_select.Clear();
    Notify();
}

void SelectedGlyph::RemoveListener(HWND window)
{
    // Removes every entry of the window, even if it was added more than once.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), window), m_listeners.end());
}

WPARAM SelectedGlyph::GetCountsWord() const
{
    return PackCounts(m_list_glyph_cant_select.GetCount(), m_list_glyph.GetCount());
}

LPARAM SelectedGlyph::GetSiblingCountsWord() const
{
    return static_cast<LPARAM>(PackCounts(CountSiblingsInList(m_list_glyph_cant_select), CountSiblingsInList(m_list_glyph)));
}

void SelectedGlyph::Notify()
{
    DropLockedGlyphs(m_list_glyph);
    WPARAM wParam = GetCountsWord();
    LPARAM lParam = GetSiblingCountsWord();
    for (HWND window : m_listeners)
        PostEditorMessage(window, WM_GLYPH_SELECTION_CHANGED, wParam, lParam);
}

size_t DropLockedGlyphs(GlyphList& list)
{
    if (!list.GetCommonParent())
        return 0;
    auto& items = list.Items();
    size_t before = items.size();
    // Every ancestor up to the root is looked at, so that nothing inside a hidden
    // photo object stays selected, however it was selected.
    items.erase(std::remove_if(items.begin(), items.end(),
                    [](Glyph* g) {
                        // The walk starts at the glyph itself, so a hidden photo object is dropped
                        // as well as its contents.
                        for (const Glyph* a = g; a; a = a->GetParent())
                            if (IsHiddenPhotoObject(a))
                                return true;
                        return false;
                    }),
        items.end());
    return before - items.size();
}

} // namespace lum::editor
