// Carets (part of user.h): the blinking text cursor of the focus window. One
// caret per thread; it is created hidden and blinks every GetCaretBlinkTime
// milliseconds while shown, drawn by inverting the pixels under it.
#pragma once

#include "wintypes.h"

// `bitmap`: null for a solid caret, (HBITMAP)1 for a grey one, else its shape
// (width and height then come from the bitmap). A zero width or height is
// the window border's.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Each HideCaret needs one ShowCaret before the caret shows again.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Client coordinates of the caret's window.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);
