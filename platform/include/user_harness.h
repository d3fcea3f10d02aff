// For tests: where input enters the window system, and what a test reads back
// of a window, without any toolkit header. Tests act as a person would: the
// display calls the same entry points from its GUI thread.
#pragma once

#include "wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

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
// Shift, Control and Alt that are held down here while the display's input
// says they are up (their releases went elsewhere: the window manager kept a
// key that came with them, Alt+F4, and the window it closed took no more
// input) are let go, as a key release the focus takes without a system key's
// meaning. `except` is the key of the input at hand, which the display may
// tell either way.
void ReleaseStaleModifiers(bool shift, bool control, bool alt, UINT except = 0);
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

// The screen position of the cursor.
POINT CursorPosition();

// What a window shows (its whole window rectangle, non-client area included),
// as rows of 0xAARRGGBB pixels from the top; empty for a window that shows nothing.
struct WindowPixels {
    int width { 0 };
    int height { 0 };
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The pixel as a COLORREF (0x00BBGGRR), for comparing with drawing colours.
    COLORREF ColorAt(int x, int y) const
    {
        std::uint32_t p = At(x, y);
        return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
    }
};
WindowPixels GrabWindowPixels(HWND hwnd);
// What the screen shows in `area` (screen coordinates): the pictures of the
// visible top-level windows painted from the bottom of the z-order to its top,
// on black. Window shapes and transparency are left out.
WindowPixels GrabScreenPixels(const RECT& area);
// Replaces the screens by one screen of `rect` (null: the display's own, or
// the fixed screen without one); when that changes them, every top-level
// window gets WM_DISPLAYCHANGE, as when a real screen shrinks or grows.
void SetTestScreen(const RECT* rect);
// The same with `count` screens side by side as `rects` place them, the
// first the primary (none: the display's own).
void SetTestScreens(const RECT* rects, size_t count);
// Writes the pixels as a PNG file `name`.png into the tests' picture folder
// ($LUM_TEST_OUTPUT, else "test-output" in the working folder), for a person
// to look at; answers the file's path, empty when it could not be written.
std::string SaveTestPicture(const WindowPixels& pixels, const std::string& name);

} // namespace lum::user
