// Private to the platform layer: the shell-link object that CoCreateInstance
// makes for CLSID_ShellLink.
#pragma once

#include "ole.h"

namespace lum::shell {

HRESULT CreateShellLink(REFIID iid, void** object);

} // namespace lum::shell
