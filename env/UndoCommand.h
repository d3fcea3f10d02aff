// The root of every change the user can take back: the editor's edit commands and
// the image operations of the viewers derive from it.
#pragma once

#include <cstdint>

namespace lum {

class UndoCommand {
public:
    virtual ~UndoCommand() = default;
    virtual int32_t GetKind() const = 0;
    // Performs the command the first time; false when it failed (the caller then
    // deletes the command).
    virtual bool Do() = 0;
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
};

} // namespace lum
