#include "user/Display.h"

namespace lum::user {

void DisplayWindowChanged(HWND) { }

void DisplayMoveCursor(POINT) { }

} // namespace lum::user
