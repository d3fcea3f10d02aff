// Edit commands that change the child lists of containers: add, insert, delete
// and the stacking order. Each remembers what it needs to put things back, and
// owns the glyphs that it has taken out of the tree.
#pragma once

#include "editor/EditCommand.h"

#include <utility>
#include <vector>

namespace lum::editor {

class GlyphComposite;

// Puts a new glyph into the container named by the first glyph of the container
// list: on top (Add) or at an index (Insert). The command owns the glyph while it
// is not in the tree, and deletes it then when destroyed.
class AddCommand : public EditCommand {
public:
    AddCommand(const GlyphList& containers, Glyph* glyph);
    AddCommand(const GlyphList& containers, Glyph* glyph, size_t index);
    ~AddCommand() override;

    int32_t GetKind() const override { return m_insert ? kEditInsert : kEditAdd; }
    const char* GetName() const override { return m_insert ? "Insert" : "Add"; }
    bool Do() override;
    bool Redo() override { return Do(); }
    bool Undo() override;
    const GlyphList* GetSelection() const override { return IsUndone() ? nullptr : &m_selection; }

private:
    GlyphComposite* Container() const;

    Glyph* m_glyph;
    bool m_insert { false };
    size_t m_index { 0 };
    bool m_inTree { false };
    GlyphList m_selection;
};

// Removes the first target's siblings from their parent. The removed glyphs
// belong to the command while it is done.
class DeleteCommand : public EditCommand {
public:
    explicit DeleteCommand(const GlyphList& targets);
    ~DeleteCommand() override;

    int32_t GetKind() const override { return kEditDelete; }
    const char* GetName() const override { return "Delete"; }
    bool Do() override;
    bool Redo() override { return Do(); }
    bool Undo() override;
    const GlyphList* GetSelection() const override { return IsUndone() ? &m_targets : nullptr; }

private:
    GlyphList m_working;
    GlyphComposite* m_parent { nullptr };
    // Each removed glyph with the index it had when removed.
    std::vector<std::pair<Glyph*, int32_t>> m_removed;
};

enum OrderMode : int32_t {
    kOrderToFront = 1,
    kOrderForward = 2,
    kOrderBackward = 3,
    kOrderToBack = 4,
};

// Moves the first target's siblings in the stacking order and records each move.
class OrderCommand : public EditCommand {
public:
    OrderCommand(const GlyphList& targets, int32_t mode);

    int32_t GetKind() const override { return kEditOrder; }
    const char* GetName() const override { return "Order"; }
    bool Do() override;
    bool Redo() override;
    bool Undo() override;

private:
    GlyphList m_working;
    int32_t m_mode;
    GlyphComposite* m_parent { nullptr };
    std::vector<std::pair<size_t, size_t>> m_moves;
};

} // namespace lum::editor
