// Private to the platform layer: putting a data object on the clipboard
// (OleSetClipboard), its formats rendered by the object when asked for.
#pragma once

#include "wintypes.h"

#include <functional>
#include <vector>

namespace lum::ole {

// Answers a new global block with the format's data, or null.
using ClipboardRenderer = std::function<HGLOBAL(UINT format)>;

// Replaces the clipboard's contents with `formats`, each rendered by
// `renderer` when it is first asked for, and publishes them to the desktop.
// Fails (ERROR_ACCESS_DENIED) while another thread has the clipboard open.
bool SetClipboardFromRenderer(HWND owner, std::vector<UINT> formats, ClipboardRenderer renderer);
// True while the contents set with that renderer (at that sequence number) are
// still the clipboard's.
bool ClipboardHoldsRenderer(DWORD sequence);
DWORD ClipboardSequence();

} // namespace lum::ole
