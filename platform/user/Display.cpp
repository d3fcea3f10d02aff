#include "user/Display.h"

namespace lum::user {

void DisplayWindowChanged(HWND) { }

} // namespace lum::user
