// Private to the window system: what painting and the input method need of carets.
#pragma once

#include "user.h"

namespace lum::user {

// The caret of `hwnd` (of whichever thread), in its client coordinates.
bool CaretRectOf(HWND hwnd, RECT* rect);

// BeginPaint hides the caret of the window it paints and EndPaint shows it
// again (ScrollWindowEx too, around its move), so that the inverted pixels
// never mix with the new painting.
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);

// The window is being destroyed: its caret goes with it.
void CaretWindowDestroyed(HWND hwnd);

} // namespace lum::user
