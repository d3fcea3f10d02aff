// Private to the platform layer: building and reading CF_HDROP blocks.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

namespace lum::shell {

// A CF_HDROP block of UTF-8 names (null when memory runs out).
HGLOBAL MakeDropFiles(const std::vector<std::string>& paths, POINT point = {}, bool nonClient = false);
// The names of a CF_HDROP block's bytes (UTF-8 or UTF-16 names); empty for a
// damaged block. Names never run past the block.
std::vector<std::string> ReadDropFiles(const void* data, size_t size);

} // namespace lum::shell
