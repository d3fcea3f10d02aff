// Moves the first target's siblings from their container into a container of
// another page, offset by (dx, dy); they end on top there in their former order.
#pragma once

#include "editor/EditCommand.h"

#include <vector>

namespace lum::editor {

class GlyphComposite;

class MoveBetweenPagesCommand : public EditCommand {
public:
    MoveBetweenPagesCommand(const GlyphList& targets, Glyph* destination, int32_t dx, int32_t dy, int32_t sourcePage);

    int32_t GetKind() const override { return kEditMoveBetweenPages; }
    const char* GetName() const override { return "MoveBetweenPages"; }
    bool Do() override;
    bool Redo() override { return Do(); }
    bool Undo() override;
    // The destination page while done, the source page while undone.
    int32_t GetPage() const override;

private:
    GlyphList m_working;
    Glyph* m_destination;
    int32_t m_dx;
    int32_t m_dy;
    int32_t m_sourcePage;
    bool m_sorted { false };
    GlyphComposite* m_sourceParent { nullptr };
    GlyphList m_moved;
    std::vector<int32_t> m_indexes;
};

} // namespace lum::editor
