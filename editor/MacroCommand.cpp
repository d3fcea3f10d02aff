/*
 * Forwards Do, Redo and Undo to an owned list of commands and changes its own undone state only
 * after a whole pass has succeeded.
 */
#include "editor/MacroCommand.h"

namespace lum::editor {

MacroCommand::MacroCommand(const GlyphList& targets, std::vector<std::unique_ptr<EditCommand>> commands)
    : EditCommand(targets), m_commands(std::move(commands))
{
}

MacroCommand::~MacroCommand() = default;

bool MacroCommand::Do()
{
    for (auto& command : m_commands)
        if (!command->Do())
            return false;
    SetUndone(false);
    return true;
}

bool MacroCommand::Redo()
{
    for (auto& command : m_commands)
        if (!command->Redo())
            return false;
    SetUndone(false);
    return true;
}

bool MacroCommand::Undo()
{
    // A later child may build on what an earlier one did to the tree, so for A then B, B is undone
    // before A.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        if (!(*it)->Undo())
            return false;
    SetUndone(true);
    return true;
}

const GlyphList* MacroCommand::GetSelection() const
{
    // The list is rebuilt in one shared member, so a pointer from an earlier call shows the new
    // contents.
    m_selection.Clear();
    for (const auto& command : m_commands) {
        const GlyphList* selection = command->GetSelection();
        if (!selection)
            continue;
        for (Glyph* g : *selection)
            if (!m_selection.Contains(g))
                m_selection.Add(g);
    }
    return &m_selection;
}

} // namespace lum::editor
