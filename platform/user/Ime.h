// Private to the window system: input method contexts and the composition
// the display's input method reports.
#pragma once

#include "user.h"

#include <string>

namespace lum::user {

// A composition message taken out of the queue: its string becomes the
// context's composition (GCS_COMPSTR) or result (GCS_RESULTSTR) string, so
// that what the window reads matches the message it handles.
void TakeComposition(const MSG& msg, const std::u32string& text);

// Whether a composition is in progress (WM_IME_STARTCOMPOSITION posted and no
// WM_IME_ENDCOMPOSITION yet).
bool ImeComposing();

// Whether the input method may compose for the window (a context, open).
bool ImeEnabledFor(HWND hwnd);

// Where the input method's window belongs, in coordinates of the top-level
// window of `top` (its Qt window): the focus window's composition form, else
// its caret.
RECT CompositionCaretRect(HWND top);

// DefWindowProc's part: a result string becomes WM_IME_CHAR messages.
void DefaultComposition(HWND hwnd, LPARAM flags);

// Tells the display's input method to commit or drop its composition.
void SetImeActionHandler(void (*handler)(bool commit));

} // namespace lum::user
