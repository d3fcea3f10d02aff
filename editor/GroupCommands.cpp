#include "editor/GroupCommands.h"

#include "editor/GlyphComposite.h"

#include <algorithm>

namespace lum::editor {

MakeGroupCommand::MakeGroupCommand(const GlyphList& targets)
    : EditCommand(targets), m_working(targets), m_group(new GlyphGroup)
{
    KeepSiblingsInList(m_working);
}

MakeGroupCommand::~MakeGroupCommand()
{
    if (!m_groupInTree)
        delete m_group;
}

bool MakeGroupCommand::Do()
{
    m_parent = AsContainer(m_working.GetCommonParent());
    if (!m_parent || m_groupInTree)
        return false;
    GlyphComposite* parent = m_parent;
    auto& items = m_working.Items();
    // Top-most (lowest index) first.
    std::stable_sort(items.begin(), items.end(),
        [parent](Glyph* a, Glyph* b) { return parent->IndexOfChild(a) < parent->IndexOfChild(b); });

    m_indexes.clear();
    size_t smallest = SIZE_MAX;
    for (Glyph* g : items) {
        int32_t index = parent->RemoveChild(g);
        m_indexes.push_back(index);
        if (index < 0)
            continue;
        m_group->AddChild(g);
        smallest = std::min(smallest, static_cast<size_t>(index));
    }
    parent->InsertChildAt(m_group, smallest);
    m_groupInTree = true;
    m_group->FitToChildren();
    SetUndone(false);
    return true;
}

bool MakeGroupCommand::Undo()
{
    if (!m_parent || !m_groupInTree)
        return false;
    m_parent->RemoveChild(m_group);
    m_groupInTree = false;
    auto& items = m_working.Items();
    for (size_t i = items.size(); i-- > 0;) {
        if (m_indexes[i] < 0)
            continue;
        m_group->RemoveChild(items[i]);
        m_parent->InsertChildAt(items[i], static_cast<size_t>(m_indexes[i]));
    }
    m_indexes.clear();
    SetUndone(true);
    return true;
}

BreakGroupCommand::BreakGroupCommand(const GlyphList& targets) : EditCommand(targets), m_working(targets)
{
    KeepSiblingsInList(m_working);
    auto& items = m_working.Items();
    items.erase(std::remove_if(items.begin(), items.end(),
                    [](Glyph* g) { return g->GetType() != tag::Group || g->GetBool(tag::PhotoObject) || !g->AsComposite(); }),
        items.end());
    m_parent = AsContainer(m_working.GetCommonParent());
}

BreakGroupCommand::~BreakGroupCommand()
{
    // The children of a broken group belong to the tree now.
    for (auto& [group, index] : m_broken) {
        group->DetachAllChildren();
        delete group;
    }
}

bool BreakGroupCommand::Do()
{
    if (!m_parent)
        return false;
    m_broken.clear();
    for (Glyph* g : m_working) {
        GlyphComposite* group = g->AsComposite();
        int32_t index = m_parent->RemoveChild(group);
        if (index < 0)
            continue;
        m_broken.emplace_back(group, index);
        for (size_t i = 0; i < group->GetChildCount(); ++i)
            m_parent->InsertChildAt(group->GetChild(i), static_cast<size_t>(index) + i);
    }
    SetUndone(false);
    return true;
}

bool BreakGroupCommand::Undo()
{
    if (!m_parent)
        return false;
    // Newest first: the reverse of Do puts every group back at its own index even
    // when the groups were listed out of stacking order.
    for (auto it = m_broken.rbegin(); it != m_broken.rend(); ++it) {
        GlyphComposite* group = it->first;
        for (size_t i = 0; i < group->GetChildCount(); ++i) {
            Glyph* child = group->GetChild(i);
            m_parent->RemoveChild(child);
            child->SetParent(group);
        }
        // The group's own properties are untouched while it is out of the tree, so
        // it comes back exactly as it was; fitting it again would lose a turned
        // group's size and angle.
        m_parent->InsertChildAt(group, static_cast<size_t>(it->second));
    }
    m_broken.clear();
    SetUndone(true);
    return true;
}

} // namespace lum::editor
