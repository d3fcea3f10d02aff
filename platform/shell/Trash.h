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
// $XDG_DATA_HOME when it lies on the same filesystem, otherwise the user's
// folder in the volume's shared ".Trash" (when it has its sticky bit and is no
// link), else the volume's ".Trash-<uid>". A trash folder of a volume is used
// only when it is the user's and closed to others (made so when missing):
// another user could have planted it to read what is deleted into it.
// Nothing is deleted when it cannot be moved; a refused trash folder is named
// with the reason in `problem`, any other failure's errno is in `error`.
bool MoveToTrash(const std::string& path, std::string* problem = nullptr, int* error = nullptr);

// The user's home trash folder ($XDG_DATA_HOME/Trash).
std::string HomeTrash();

} // namespace lum::shell
