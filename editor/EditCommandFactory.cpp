/*
 * Turns each kind of edit into a command object on the heap, handed to the caller as its base
 * class in a unique_ptr. Nothing is carried out here beyond the constructors, and several makers
 * share one command class, told apart by a constant, an index or a value type. Typed property
 * values are reduced to a kind, a pointer and a byte count before they reach
 * ChangePropertyCommand.
 */
#include "editor/EditCommandFactory.h"

#include "editor/GlyphTag.h"
#include "editor/GroupCommands.h"
#include "editor/MacroCommand.h"
#include "editor/MoveBetweenPagesCommand.h"
#include "editor/PropertyCommands.h"
#include "editor/StructureCommands.h"

#include <cstring>
#include <new>

namespace lum::editor {

namespace {

template <typename T, typename... Args>
EditCommandPtr Make(Args&&... args)
{
    // A failed allocation of the command itself gives an empty pointer instead of an exception, so
    // callers must test the result.
    return EditCommandPtr(new (std::nothrow) T(std::forward<Args>(args)...));
}

} // namespace

EditCommandPtr CreateMacroCommand(const GlyphList& targets, std::vector<EditCommandPtr> commands)
{
    // The vector is passed on as an rvalue because its unique_ptr elements can only be moved, not
    // copied.
    return Make<MacroCommand>(targets, std::move(commands));
}

// Passes no index, leaving the place to AddCommand's default; the insert maker below gives the
// same class an explicit one.
EditCommandPtr CreateAddCommand(const GlyphList& containers, Glyph* glyph) { return Make<AddCommand>(containers, glyph); }

EditCommandPtr CreateInsertCommand(const GlyphList& containers, Glyph* glyph, size_t index)
{
    return Make<AddCommand>(containers, glyph, index);
}

EditCommandPtr CreateDeleteCommand(const GlyphList& targets) { return Make<DeleteCommand>(targets); }

EditCommandPtr CreateBringToFrontCommand(const GlyphList& targets) { return Make<OrderCommand>(targets, kOrderToFront); }
EditCommandPtr CreateBringForwardCommand(const GlyphList& targets) { return Make<OrderCommand>(targets, kOrderForward); }
EditCommandPtr CreateSendBackwardCommand(const GlyphList& targets) { return Make<OrderCommand>(targets, kOrderBackward); }
EditCommandPtr CreateSendToBackCommand(const GlyphList& targets) { return Make<OrderCommand>(targets, kOrderToBack); }

EditCommandPtr CreateMakeGroupCommand(const GlyphList& targets) { return Make<MakeGroupCommand>(targets); }
EditCommandPtr CreateBreakGroupCommand(const GlyphList& targets) { return Make<BreakGroupCommand>(targets); }

EditCommandPtr CreateChangePropertyBoolCommand(const GlyphList& targets, int32_t tag, bool value)
{
    // Reduced to one byte holding 0 or 1, to match the length of 1 passed along. A local is enough
    // because the command copies the value.
    uint8_t byte = value ? 1 : 0;
    return Make<ChangePropertyCommand>(targets, tag, kPropBool, &byte, 1);
}

EditCommandPtr CreateChangePropertyIntCommand(const GlyphList& targets, int32_t tag, int32_t value)
{
    return Make<ChangePropertyCommand>(targets, tag, kPropInt, &value, 4);
}

EditCommandPtr CreateChangePropertyFloatCommand(const GlyphList& targets, int32_t tag, float value)
{
    return Make<ChangePropertyCommand>(targets, tag, kPropFloat, &value, 4);
}

EditCommandPtr CreateChangePropertyStringCommand(const GlyphList& targets, int32_t tag, const char* text)
{
    if (!text)
        text = "";
    // The length counts the closing zero: "abc" passes 4 bytes, and a null text, made empty above,
    // passes 1.
    return Make<ChangePropertyCommand>(targets, tag, kPropString, text, static_cast<int32_t>(std::strlen(text) + 1));
}

EditCommandPtr CreateMoveCommand(const GlyphList& targets, int32_t dx, int32_t dy) { return Make<MoveCommand>(targets, dx, dy); }

EditCommandPtr CreateRotateCommand(const GlyphList& targets, int32_t cx, int32_t cy, int32_t angle)
{
    return Make<RotateCommand>(targets, cx, cy, angle);
}

EditCommandPtr CreateScaleCommand(const GlyphList& targets, const RECT& oldBox, const RECT& newBox, int32_t angle)
{
    return Make<ScaleCommand>(targets, oldBox, newBox, angle);
}

EditCommandPtr CreateAlignCommand(const GlyphList& targets, int32_t mode) { return Make<AlignCommand>(targets, mode); }

EditCommandPtr CreateMoveBetweenPagesCommand(const GlyphList& targets, Glyph* destination, int32_t dx, int32_t dy, int32_t sourcePage)
{
    return Make<MoveBetweenPagesCommand>(targets, destination, dx, dy, sourcePage);
}

EditCommandPtr CreateHidePhotoObjectCommand(const GlyphList& glyphs, int32_t value, const GlyphList& selection)
{
    return Make<HidePhotoObjectCommand>(glyphs, value, selection);
}

} // namespace lum::editor
