/*
 * Takes glyphs out of one container, shifts them and puts them into another, keeping what it needs
 * to reverse that. Do sorts the glyphs by child index once, then records the moved glyphs, their
 * indexes and the old property values; Undo consumes these, so it needs a successful Do before it.
 * A redo finds the source through the glyphs' common parent again, which works because Undo has
 * put them back.
 */
#include "editor/MoveBetweenPagesCommand.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphPage.h"

#include <algorithm>

namespace lum::editor {

MoveBetweenPagesCommand::MoveBetweenPagesCommand(const GlyphList& targets, Glyph* destination, int32_t dx, int32_t dy, int32_t sourcePage)
    : EditCommand(targets), m_working(targets), m_destination(destination), m_dx(dx), m_dy(dy), m_sourcePage(sourcePage)
{
    KeepSiblingsInList(m_working);
}

int32_t MoveBetweenPagesCommand::GetPage() const { return IsUndone() ? m_sourcePage : EditCommand::GetPage(); }

bool MoveBetweenPagesCommand::Do()
{
    GlyphComposite* destination = AsContainer(m_destination);
    GlyphComposite* source = AsContainer(m_working.GetCommonParent());
    if (!destination || !source)
        return false;
    m_sourceParent = source;
    auto& items = m_working.Items();
    if (!m_sorted) {
        std::stable_sort(items.begin(), items.end(),
            [source](Glyph* a, Glyph* b) { return source->IndexOfChild(a) < source->IndexOfChild(b); });
        m_sorted = true;
    }
    GlyphPage* sourcePage = source->GetParent() ? FindPageFrom(source->GetParent()) : nullptr;

    // A redo runs Do again on the restored values: the records of the first run
    // describe the same change.
    m_recorder.Clear();
    m_moved.Clear();
    m_indexes.clear();
    for (Glyph* g : items) {
        // Each index is taken after the earlier removals: moving B and D out of A B C D records 1
        // and 2. Undo inserts in reverse, D at 2 and then B at 1, which restores A B C D.
        int32_t index = source->RemoveChild(g);
        if (index < 0)
            continue;
        m_moved.Add(g);
        m_indexes.push_back(index);
    }
    for (Glyph* g : m_targets) {
        if (!g)
            continue;
        g->SetInt(tag::PX, static_cast<int32_t>(int64_t { g->GetInt(tag::PX) } + m_dx), &m_recorder);
        g->SetInt(tag::PY, static_cast<int32_t>(int64_t { g->GetInt(tag::PY) } + m_dy), &m_recorder);
    }
    // Going from last to first leaves the first moved glyph foremost, so the order among them is
    // kept.
    for (size_t i = m_moved.GetCount(); i-- > 0;)
        destination->AddChildFront(m_moved[i]);
    if (sourcePage)
        sourcePage->SetBool(tag::PhotoObjectChanged, true, &m_recorder);
    if (Glyph* destinationParent = destination->GetParent())
        destinationParent->SetBool(tag::PhotoObjectChanged, true, &m_recorder);
    SetUndone(false);
    return true;
}

bool MoveBetweenPagesCommand::Undo()
{
    GlyphComposite* destination = AsContainer(m_destination);
    if (!destination || !m_sourceParent)
        return false;
    for (Glyph* g : m_moved)
        destination->RemoveChild(g);
    m_recorder.ReplayOldValues();
    for (size_t i = m_moved.GetCount(); i-- > 0;)
        m_sourceParent->InsertChildAt(m_moved[i], static_cast<size_t>(m_indexes[i]));
    m_moved.Clear();
    m_indexes.clear();
    SetUndone(true);
    return true;
}

} // namespace lum::editor
