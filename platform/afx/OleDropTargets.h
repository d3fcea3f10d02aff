// Private to the class library: which COleDropTarget each window registered,
// so that a window's end revokes its target before the window's object (which
// may own the target) goes.
#pragma once

#include "wintypes.h"

class COleDropTarget;

namespace lum::afx {

void RememberDropTarget(HWND hwnd, COleDropTarget* target);
void ForgetDropTarget(HWND hwnd, COleDropTarget* target);
// Revokes the target registered for the window, if any (at WM_NCDESTROY).
void RevokeDropTargetOf(HWND hwnd);

} // namespace lum::afx
