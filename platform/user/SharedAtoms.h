// Private to the platform layer: names registered under one number in every
// process of the user (registered window messages and clipboard formats share
// the range 0xC000..0xFFFF, as on Windows).
#pragma once

#include "wintypes.h"

#include <string>

namespace lum::user {

// The number of `name` (compared without regard to ASCII case), registering
// it when new. Answers 0 when the table is full or cannot be used.
UINT RegisterSharedAtom(const char* name);
// The name registered under `atom`, or empty.
std::string SharedAtomName(UINT atom);

} // namespace lum::user
