// Private to the window system: Qt's key codes as virtual-key codes.
#pragma once

#include "user.h"

#include <Qt>

namespace lum::user {

// The virtual-key code of a Qt key (a US layout's key for shifted
// characters), or 0 for a key without one.
UINT VirtualKeyOfQtKey(int key);

} // namespace lum::user
