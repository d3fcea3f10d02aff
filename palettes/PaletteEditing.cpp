/*
 * Routes the palettes' edits to the editor the scene installed, or to a fallback that works on the
 * current selection. The fallback builds a command from the selection, does it under the edit lock
 * and then pushes it to the shared history, so an edit is undone in one step. Filling in missing
 * properties takes the same lock but leaves no history entry, and so belongs before the change
 * that relies on it.
 */
#include "palettes/PaletteEditing.h"

#include "editor/EditHistory.h"
#include "editor/EditLock.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"

namespace lum::palettes {

namespace {

using editor::EditCommandPtr;
using editor::GlyphList;
using editor::SelectedGlyph;

// Runs the command under the edit lock and keeps it in the history.
bool Run(EditCommandPtr command)
{
    if (!command)
        return false;
    {
        // The inner block ends the lock before Push, so the history is entered without it held.
        editor::EditLockGuard lock(editor::GetEditLock());
        if (!command->Do())
            return false;
    }
    return editor::EditHistory::Instance().Push(std::move(command));
}

class BuiltInEditing final : public PaletteEditing {
public:
    void ApplyProperties(PropertyList list, bool) override
    {
        const GlyphList& selection = SelectedGlyph::Instance().GetList();
        if (list.empty() || selection.IsEmpty())
            return;
        Run(editor::CreateMacroCommand(selection, std::move(list)));
    }

    void Arrange(Arrangement arrangement) override
    {
        SelectedGlyph& selected = SelectedGlyph::Instance();
        // Held as a list of its own, since Select and Clear below change the live selection.
        const GlyphList selection = selected.GetList();
        if (selection.IsEmpty())
            return;
        if (arrangement == Arrangement::Group) {
            // The new group is the members' parent once the command ran.
            if (Run(editor::CreateMakeGroupCommand(selection)))
                selected.Select(selection.GetFirst()->GetParent());
            selected.Notify();
            return;
        }
        if (arrangement == Arrangement::Ungroup) {
            if (Run(editor::CreateBreakGroupCommand(selection)))
                selected.Clear();
            selected.Notify();
            return;
        }
        Run(editor::CreateAlignCommand(selection, AlignMode(arrangement)));
    }
};

PaletteEditing* g_installed = nullptr;

} // namespace

PaletteEditing& Editing()
{
    static BuiltInEditing builtIn;
    // Chosen anew at each call, so a reference kept across SetEditing may name an editor that was
    // removed.
    return g_installed ? *g_installed : builtIn;
}

void SetEditing(PaletteEditing* editing) { g_installed = editing; }

void HoldMissingProperties(editor::Glyph* glyph, std::initializer_list<std::pair<int32_t, int32_t>> tags)
{
    if (!glyph)
        return;
    editor::EditLockGuard lock(editor::GetEditLock());
    // A tag the glyph holds is left as it is, and a type other than the three is passed over.
    for (const auto& [tag, type] : tags) {
        if (glyph->HasProperty(tag))
            continue;
        if (type == editor::kPropBool)
            glyph->SetBool(tag, false);
        else if (type == editor::kPropInt)
            glyph->SetInt(tag, 0);
        else if (type == editor::kPropString)
            glyph->SetString(tag, "");
    }
}

int32_t AlignMode(Arrangement arrangement)
{
    // Single-bit values: AlignTop gives 4. Group and Ungroup fall to 0, but Arrange handles these
    // two before it asks for a mode.
    switch (arrangement) {
    case Arrangement::AlignLeft: return 1;
    case Arrangement::AlignRight: return 2;
    case Arrangement::AlignTop: return 4;
    case Arrangement::AlignBottom: return 8;
    case Arrangement::AlignHCenter: return 16;
    case Arrangement::AlignVCenter: return 32;
    case Arrangement::AlignHEqual: return 256;
    case Arrangement::AlignVEqual: return 512;
    default: return 0;
    }
}

} // namespace lum::palettes
