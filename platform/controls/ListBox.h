// Private to the standard controls: what the combo box asks of its drop-down
// list ("ComboLBox"), beyond the LB_ messages.
#pragma once

#include "user.h"

namespace lum::controls {

// Starts (or ends) the dropped list's mouse tracking: it holds the capture,
// follows the pointer without notifying, and tells the combo box how the
// drop-down ended through CloseComboList.
void BeginComboListTracking(HWND list, bool on);

// Ends the drop-down of `combo`: `accept` keeps the list's selection (a click
// on an item, Enter), otherwise the selection from before the drop-down
// comes back. Implemented by the combo box.
void CloseComboList(HWND combo, bool accept);

} // namespace lum::controls
