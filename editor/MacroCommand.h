// Runs a list of edit commands as one. Do and Redo run the children in order,
// Undo from the last to the first; each stops at the first child that fails.
#pragma once

#include "editor/EditCommand.h"

#include <memory>
#include <vector>

namespace lum::editor {

class MacroCommand : public EditCommand {
public:
    MacroCommand(const GlyphList& targets, std::vector<std::unique_ptr<EditCommand>> commands);
    ~MacroCommand() override;

    int32_t GetKind() const override { return kEditMacro; }
    const char* GetName() const override { return "Macro"; }
    bool Do() override;
    bool Redo() override;
    bool Undo() override;
    // The union of the children's selections in child order, each glyph once.
    const GlyphList* GetSelection() const override;

    size_t GetCommandCount() const { return m_commands.size(); }

private:
    std::vector<std::unique_ptr<EditCommand>> m_commands;
    mutable GlyphList m_selection;
};

} // namespace lum::editor
