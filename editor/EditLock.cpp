#include "editor/EditLock.h"

namespace lum::editor {

EditLock& GetEditLock()
{
    // Made once (the initialisation is thread-safe) and left to the end of the
    // process, past every static destructor a late worker might outlive.
    static EditLock* lock = new EditLock;
    return *lock;
}

} // namespace lum::editor
