// The desktop's trash can (the freedesktop.org trash layout): a deleted file or
// folder is moved into "files/" of a trash folder, with a ".trashinfo" record of
// its original path and deletion time in "info/", so file managers can restore it.
//
// Private to the platform layer: SHFileOperation deletes with FOF_ALLOWUNDO
// through it.
#pragma once

#include <string>

namespace lum::shell {

// Moves the file or folder to the trash of its volume: the user's trash under
// $XDG_DATA_HOME when it lies on the same filesystem, otherwise the volume's
// own ".Trash-<uid>" folder. Nothing is deleted when it cannot be moved.
bool MoveToTrash(const std::string& path);

// The user's home trash folder ($XDG_DATA_HOME/Trash).
std::string HomeTrash();

} // namespace lum::shell
