// Private to the standard controls: the lines of an edit's text as shown,
// hard lines split at "\r\n" and, when the edit wraps, soft lines broken
// at the last space that fits (or inside a word too long for a line).
#pragma once

#include "gdi.h"

#include <string>
#include <vector>

namespace lum::controls {

struct EditLine {
    int start { 0 }; // first character
    int end { 0 };   // one past the last character shown (before any "\r\n")
    int next { 0 };  // first character of the next line
};

// `wrapWidth` <= 0: no wrapping. `shown` is what is drawn (the text, or
// password characters) and measured in the DC's font.
std::vector<EditLine> BreakLines(HDC dc, const std::u32string& text, const std::u32string& shown, bool multiline,
                                 int wrapWidth);

// The line holding character `index` (a character at a soft break belongs to
// the line it starts).
int LineOfChar(const std::vector<EditLine>& lines, int index);

} // namespace lum::controls
