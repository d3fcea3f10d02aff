// Private to the platform layer: where input enters the window system, and
// what tests use to act and look as a person would. The display (Qt) calls
// the same Inject functions from its GUI thread; tests call them directly.
#pragma once

#include "user.h"

#include <QImage>

#include <string>

namespace lum::user {

// Mouse input at a screen position. `message` is a client-area mouse message
// (WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_MBUTTONUP); it is routed as Windows
// routes it: to the capture window, else to the window under the point after
// WM_NCHITTEST (non-client messages outside the client area), with mouse
// activation, WM_SETCURSOR and double-clicks. `keys` are MK_SHIFT/MK_CONTROL.
void InjectMouse(UINT message, POINT screen, WPARAM keys = 0);
// A wheel turn (multiples of WHEEL_DELTA) at a screen position, to the focus window.
void InjectWheel(POINT screen, int delta, WPARAM keys = 0);
// A key press or release to the focus window of the foreground thread; a
// press may carry the text it types (else TranslateMessage uses a US layout).
void InjectKey(UINT virtualKey, bool down, const std::u32string& text = {});
// Text committed by an input method, to the focus window: WM_IME_STARTCOMPOSITION
// (unless composing), WM_IME_COMPOSITION with GCS_RESULTSTR (whose default
// processing sends one WM_IME_CHAR, and so WM_CHAR, per character),
// WM_IME_ENDCOMPOSITION. A window without an input method context gets WM_CHAR.
void InjectCommittedText(const std::u32string& text);
// The input method's composition (pre-edit) text, to the focus window:
// WM_IME_STARTCOMPOSITION first, then WM_IME_COMPOSITION with GCS_COMPSTR; an
// empty text ends the composition without a result.
void InjectComposition(const std::u32string& preedit);
// The pointer left every window of the program (TrackMouseEvent's leave).
void InjectMouseLeave();

// Handles everything the calling thread's queue holds (WM_PAINT and due
// timers included) until nothing is left.
void PumpUntilIdle();

// A copy of what the window shows: its part of the top-level's backing image
// (whole window rectangle, non-client area included).
QImage GrabWindow(HWND hwnd);

// The screen position of the cursor.
POINT CursorPosition();

} // namespace lum::user
