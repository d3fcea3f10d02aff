// Makers of the edit commands. Each copies the lists and the value it is given;
// the caller keeps its own. Coordinates are page units (1/100 mm), angles tenths
// of a degree.
#pragma once

#include "editor/EditCommand.h"

#include "wintypes.h"

#include <memory>
#include <vector>

namespace lum::editor {

using EditCommandPtr = std::unique_ptr<EditCommand>;

EditCommandPtr CreateMacroCommand(const GlyphList& targets, std::vector<EditCommandPtr> commands);
// The first glyph of `containers` is the container; the command owns `glyph`
// whenever it is not in the tree.
EditCommandPtr CreateAddCommand(const GlyphList& containers, Glyph* glyph);
EditCommandPtr CreateInsertCommand(const GlyphList& containers, Glyph* glyph, size_t index);
EditCommandPtr CreateDeleteCommand(const GlyphList& targets);
EditCommandPtr CreateBringToFrontCommand(const GlyphList& targets);
EditCommandPtr CreateBringForwardCommand(const GlyphList& targets);
EditCommandPtr CreateSendBackwardCommand(const GlyphList& targets);
EditCommandPtr CreateSendToBackCommand(const GlyphList& targets);
EditCommandPtr CreateMakeGroupCommand(const GlyphList& targets);
EditCommandPtr CreateBreakGroupCommand(const GlyphList& targets);
EditCommandPtr CreateChangePropertyBoolCommand(const GlyphList& targets, int32_t tag, bool value);
EditCommandPtr CreateChangePropertyIntCommand(const GlyphList& targets, int32_t tag, int32_t value);
EditCommandPtr CreateChangePropertyFloatCommand(const GlyphList& targets, int32_t tag, float value);
EditCommandPtr CreateChangePropertyStringCommand(const GlyphList& targets, int32_t tag, const char* text);
EditCommandPtr CreateMoveCommand(const GlyphList& targets, int32_t dx, int32_t dy);
EditCommandPtr CreateRotateCommand(const GlyphList& targets, int32_t cx, int32_t cy, int32_t angle);
EditCommandPtr CreateScaleCommand(const GlyphList& targets, const RECT& oldBox, const RECT& newBox, int32_t angle);
EditCommandPtr CreateAlignCommand(const GlyphList& targets, int32_t mode);
EditCommandPtr CreateMoveBetweenPagesCommand(const GlyphList& targets, Glyph* destination, int32_t dx, int32_t dy, int32_t sourcePage);
EditCommandPtr CreateHidePhotoObjectCommand(const GlyphList& glyphs, int32_t value, const GlyphList& selection);

} // namespace lum::editor
