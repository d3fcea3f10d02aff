// The process-wide table of brushes. Glyph properties hold bytes only, so a glyph
// keeps the index of its fill, shadow, border, line or texture brush here in an
// integer property whose tag begins with "b". Equal brushes share one entry.
//
// Index 0 holds a default solid brush and is never answered by Register, so a
// registered index is always positive and 0 can mean "no brush". Entries stay
// until the table is destroyed (the decor document does that when it is reset),
// so an index stays valid as long as the table does.
//
// Used on the user-interface thread only (creation, glyph streams, drawing under
// the edit lock); the table has no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TBrush;

namespace lum::editor {

class BrushTable {
public:
    // Created with its index-0 brush on the first call.
    static BrushTable& Instance();
    // Deletes every brush and the table; the next Instance starts over.
    static void Destroy();

    // Takes ownership. Answers the index of an equal registered brush (the new one
    // is deleted) or appends it and answers its index; 0 for a null brush or the
    // index-0 brush itself.
    int32_t Register(TBrush* brush);
    // The table keeps ownership; null for an index outside the table.
    TBrush* GetBrush(int32_t index) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_brushes.size()); }

    ~BrushTable();

private:
    BrushTable();

    std::vector<std::unique_ptr<TBrush>> m_brushes;
};

} // namespace lum::editor
