/*
 * Undoes and redoes a command by replaying its recorder, and climbs the glyph tree to find the
 * page a change belongs to.
 */
#include "editor/EditCommand.h"

#include "editor/Glyph.h"
#include "editor/GlyphPage.h"

namespace lum::editor {

EditCommand::EditCommand(const GlyphList& targets) : m_targets(targets) { }

EditCommand::~EditCommand() = default;

bool EditCommand::Redo()
{
    m_recorder.ReplayNewValues();
    m_undone = false;
    return true;
}

bool EditCommand::Undo()
{
    m_recorder.ReplayOldValues();
    m_undone = true;
    return true;
}

// The first glyph typed as a page ends the climb, even if the cast then gives null.
GlyphPage* FindPageFrom(Glyph* start)
{
    for (Glyph* g = start; g; g = g->GetParent())
        if (g->GetType() == tag::Page)
            return dynamic_cast<GlyphPage*>(g);
    return nullptr;
}

GlyphPage* FindPhotoObjectPage(const GlyphList& targets)
{
    for (Glyph* target : targets) {
        if (!target || !target->GetBool(tag::PhotoObject))
            continue;
        // A photo object outside any page does not end the search; the next target is tried.
        if (GlyphPage* page = FindPageFrom(target->GetParent()))
            return page;
    }
    return nullptr;
}

} // namespace lum::editor
