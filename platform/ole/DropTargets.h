// Private to the platform layer: drop targets and drags, within the process
// and through the desktop (Qt's drag and drop).
#pragma once

#include "ole.h"

namespace lum::ole {

// The target registered for the window, with a reference; null when none.
IDropTarget* RegisteredDropTarget(HWND hwnd);

// The drag loop within the process (the pointer never leaves our windows).
HRESULT RunLocalDrag(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

// True when drags go through the desktop: a Qt display on a real windowing
// system (not the offscreen platform), called on the GUI thread.
bool DesktopDragAvailable();
// The drag through Qt, so that other programs can take the drop.
HRESULT RunDesktopDrag(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);
// Lets drops from other programs onto the window's Qt window reach its
// registered targets (no-op without a display).
void WatchDropsOnDesktop(HWND hwnd);

} // namespace lum::ole
