// Edit commands that build and break groups.
#pragma once

#include "editor/EditCommand.h"

#include <memory>
#include <utility>
#include <vector>

namespace lum::editor {

class GlyphComposite;
class GlyphGroup;

// Moves the first target's siblings into a new group put where the top-most of
// them was. The (empty) group belongs to the command while it is undone.
class MakeGroupCommand : public EditCommand {
public:
    explicit MakeGroupCommand(const GlyphList& targets);
    ~MakeGroupCommand() override;

    int32_t GetKind() const override { return kEditMakeGroup; }
    const char* GetName() const override { return "MakeGroup"; }
    bool Do() override;
    bool Redo() override { return Do(); }
    bool Undo() override;

    GlyphGroup* GetGroup() const { return m_group; }

private:
    GlyphList m_working;
    GlyphGroup* m_group;
    bool m_groupInTree { false };
    GlyphComposite* m_parent { nullptr };
    std::vector<int32_t> m_indexes;
};

// Replaces groups among the first target's siblings by their children. Photo
// objects are never broken up. While the command is done the groups are out of
// the tree and belong to it; they still list their children, which the tree owns.
class BreakGroupCommand : public EditCommand {
public:
    explicit BreakGroupCommand(const GlyphList& targets);
    ~BreakGroupCommand() override;

    int32_t GetKind() const override { return kEditBreakGroup; }
    const char* GetName() const override { return "BreakGroup"; }
    bool Do() override;
    bool Redo() override { return Do(); }
    bool Undo() override;

private:
    GlyphList m_working;
    GlyphComposite* m_parent { nullptr };
    // Each broken group with the index it had.
    std::vector<std::pair<GlyphComposite*, int32_t>> m_broken;
};

} // namespace lum::editor
