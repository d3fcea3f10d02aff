/*
 * Changes a container's child list in ways that can be taken back and made again. Do finds the
 * container and records what it altered; Undo works back through that record. A command owns a
 * glyph only while it is out of the tree, so ownership has to change together with the child list.
 * Undoing a delete or a reorder relies on the parent that Do stored.
 */
#include "editor/StructureCommands.h"

#include "editor/GlyphComposite.h"

#include <algorithm>

namespace lum::editor {

AddCommand::AddCommand(const GlyphList& containers, Glyph* glyph) : EditCommand(containers), m_glyph(glyph)
{
    m_selection.Add(glyph);
}

AddCommand::AddCommand(const GlyphList& containers, Glyph* glyph, size_t index)
    : EditCommand(containers), m_glyph(glyph), m_insert(true), m_index(index)
{
    m_selection.Add(glyph);
}

AddCommand::~AddCommand()
{
    if (!m_inTree)
        delete m_glyph;
}

GlyphComposite* AddCommand::Container() const { return AsContainer(m_targets.GetFirst()); }

bool AddCommand::Do()
{
    GlyphComposite* container = Container();
    if (!container || !m_glyph)
        return false;
    if (m_insert)
        container->InsertChildAt(m_glyph, m_index);
    else
        container->AddChildFront(m_glyph);
    m_inTree = true;
    SetUndone(false);
    return true;
}

bool AddCommand::Undo()
{
    GlyphComposite* container = Container();
    if (!container)
        return false;
    // A negative answer means nothing was removed, so m_inTree stays set and the destructor leaves
    // the glyph alone.
    if (container->RemoveChild(m_glyph) >= 0)
        m_inTree = false;
    SetUndone(true);
    return true;
}

DeleteCommand::DeleteCommand(const GlyphList& targets) : EditCommand(targets), m_working(targets)
{
    KeepSiblingsInList(m_working);
}

DeleteCommand::~DeleteCommand()
{
    for (auto& [glyph, index] : m_removed)
        delete glyph;
}

bool DeleteCommand::Do()
{
    m_parent = AsContainer(m_working.GetCommonParent());
    if (!m_parent)
        return false;
    m_removed.clear();
    // Each index is taken after the earlier removals: taking B and then D out of A B C D E records
    // 1 and 2, not 1 and 3.
    for (Glyph* g : m_working) {
        int32_t index = m_parent->RemoveChild(g);
        if (index >= 0)
            m_removed.emplace_back(g, index);
    }
    SetUndone(false);
    return true;
}

bool DeleteCommand::Undo()
{
    if (!m_parent)
        return false;
    // Inserting in the reverse order of the removals gives every glyph back the
    // index it had, whatever order the targets were listed in.
    for (auto it = m_removed.rbegin(); it != m_removed.rend(); ++it)
        m_parent->InsertChildAt(it->first, static_cast<size_t>(it->second));
    // The parent owns the glyphs again; entries left here would be deleted by the destructor while
    // still in the tree.
    m_removed.clear();
    SetUndone(true);
    return true;
}

OrderCommand::OrderCommand(const GlyphList& targets, int32_t mode) : EditCommand(targets), m_working(targets), m_mode(mode)
{
    KeepSiblingsInList(m_working);
}

bool OrderCommand::Do()
{
    if (m_mode < kOrderToFront || m_mode > kOrderToBack)
        return false;
    m_parent = AsContainer(m_working.GetCommonParent());
    if (!m_parent)
        return false;
    GlyphComposite* parent = m_parent;
    auto& items = m_working.Items();
    // Bottom-most (highest index) first.
    std::stable_sort(items.begin(), items.end(),
        [parent](Glyph* a, Glyph* b) { return parent->IndexOfChild(a) > parent->IndexOfChild(b); });

    m_moves.clear();
    size_t count = parent->GetChildCount();
    size_t last = count > 0 ? count - 1 : 0;
    auto move = [&](Glyph* g, auto target) {
        size_t from = parent->IndexOfChild(g);
        // A negative index becomes a huge size_t, so this one test skips it too.
        if (from >= count)
            return;
        size_t to = target(from);
        parent->MoveChild(from, to);
        m_moves.emplace_back(from, to);
    };
    switch (m_mode) {
    case kOrderToFront:
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            move(*it, [](size_t) { return size_t { 0 }; });
        break;
    // Top-most first, so that neighbours move together: B and C in A B C D give B C A D. In the
    // other order C would pass B and B would pass it back, changing nothing.
    case kOrderForward:
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            move(*it, [](size_t b) { return b > 0 ? b - 1 : 0; });
        break;
    case kOrderBackward:
        for (Glyph* g : items)
            move(g, [last](size_t b) { return b + 1 > last ? last : b + 1; });
        break;
    case kOrderToBack:
        for (Glyph* g : items)
            move(g, [last](size_t) { return last; });
        break;
    }
    SetUndone(false);
    return true;
}

// Replays the recorded pairs without sorting again; Undo has restored the order they were taken
// from, so the indices still fit.
bool OrderCommand::Redo()
{
    if (!m_parent)
        return false;
    for (auto [from, to] : m_moves)
        m_parent->MoveChild(from, to);
    SetUndone(false);
    return true;
}

bool OrderCommand::Undo()
{
    if (!m_parent)
        return false;
    // Each pair holds only for the list as it stood at that move, so the last move is reversed
    // first, with its ends swapped.
    for (auto it = m_moves.rbegin(); it != m_moves.rend(); ++it)
        m_parent->MoveChild(it->second, it->first);
    SetUndone(true);
    return true;
}

} // namespace lum::editor
