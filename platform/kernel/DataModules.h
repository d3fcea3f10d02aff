// Private to the platform layer: modules that hold data instead of code. The
// resource library is such a module: LoadLibrary finds the resource file and
// keeps its parsed contents with the module, FreeLibrary lets them go.
#pragma once

#include "wintypes.h"

#include <memory>

namespace lum::kernel {

// The contents kept with a data module (a lum::res::ResourceFile), or null for
// any other module or an invalid handle.
std::shared_ptr<void> ModuleData(HMODULE module);

} // namespace lum::kernel
