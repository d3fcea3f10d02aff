// Private to the platform layer: where each special folder is.
#pragma once

#include <string>

namespace lum::shell {

// The folder's path, or empty for folders that are not paths (the computer,
// the network) or that the desktop does not have.
std::string SpecialFolderPath(int csidl);

} // namespace lum::shell
