// What the palettes ask of the decoration editor beyond its document model:
// applying a list of property changes to the selection as one undoable step,
// the arrangement commands of the select palette, and refreshing the drawing
// window's selection frame. The decoration scene installs the editor it runs
// (its edit controller); without one, the palettes' changes still run as one
// undoable step on the selection, through the editor's one history.
#pragma once

#include "editor/EditCommandFactory.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace lum::palettes {

using PropertyList = std::vector<editor::EditCommandPtr>;

enum class Arrangement {
    Group,
    Ungroup,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    AlignHCenter,
    AlignVCenter,
    AlignHEqual,
    AlignVEqual,
};

class PaletteEditing {
public:
    virtual ~PaletteEditing() = default;
    // Every change of the list on every selected glyph, as one step; with
    // `refreshLayout` the page layout is refreshed too. An empty list does nothing.
    virtual void ApplyProperties(PropertyList list, bool refreshLayout) = 0;
    // Nothing on an empty selection.
    virtual void Arrange(Arrangement arrangement) = 0;
    // The drawing window's selection frame follows the selection.
    virtual void UpdateTracker() { }
};

// The installed editor, else the built-in one.
PaletteEditing& Editing();
// Installs (or with null removes) the scene's editor; it stays the caller's.
void SetEditing(PaletteEditing* editing);

// A property change only changes what a glyph holds, and glyphs that come
// from the suite's other programs leave out properties that are nothing
// (no bold, no fill brush, an empty line). Puts each missing tag of the list
// into the glyph with the value it reads as when missing (false, 0, ""),
// without an undo record: nothing shown changes, and the palette's change
// then reaches it and undoes to it. Types: kPropBool, kPropInt, kPropString.
void HoldMissingProperties(editor::Glyph* glyph, std::initializer_list<std::pair<int32_t, int32_t>> tags);

// The align mode of an arrangement (0 for grouping).
int32_t AlignMode(Arrangement arrangement);

} // namespace lum::palettes
