// Private to the platform layer: the message box with buttons named by the
// caller, for the shell's own questions (replace a file or skip it, move to
// the trash or keep).
#pragma once

#include "user.h"

#include <string>
#include <vector>

namespace lum::dialog {

struct BoxButton {
    int id;
    const char* text;
};

// A modal message box with the icon of `icon` (an MB_ICON value, or 0), the
// text and the buttons in order, the one at `defaultIndex` the default.
// Answers the id of the button pressed; Escape and the close box answer
// `cancelId`.
int QuestionBox(HWND owner, const std::string& text, const std::string& caption, UINT icon,
                const std::vector<BoxButton>& buttons, int defaultIndex, int cancelId);

} // namespace lum::dialog
