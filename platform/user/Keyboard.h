// Private to the window system: key state and the text of key presses.
#pragma once

#include "user.h"

#include <string>

namespace lum::user {

// Updates the state GetKeyState answers as a key or mouse-button message is
// taken out of the queue.
void TrackKeyState(const MSG& msg);
// The text that came with a key press (from the display's input), kept for
// TranslateMessage when the press is taken out of the queue.
void RememberKeyText(const MSG& msg, const std::u32string& text);
std::u32string TextOfKeyMessage(const MSG& msg);

// Updates the state GetAsyncKeyState answers as input arrives.
void TrackAsyncKeyState(int virtualKey, bool down);

// The characters a key press makes with the current modifiers (US layout),
// used when the display gave no text for the press.
std::u32string CharactersForKey(UINT virtualKey);

} // namespace lum::user
