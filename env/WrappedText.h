// Drawing of UTF-16 text broken into lines inside a rectangle, with the line
// rules of Japanese typesetting: closing marks never start a line and opening
// marks never end one, and such lines are justified.
#pragma once

#include "wintypes.h"

#include <functional>
#include <string>
#include <vector>

// One laid-out line: the pieces to draw (words, single characters, blanks) as
// [start, end) ranges of the text, each with its left offset from the line's
// start.
struct WrappedLine {
    struct Piece {
        int start { 0 };
        int end { 0 };
        int x { 0 };
    };
    std::vector<Piece> pieces;
};

// Breaks the text into lines no wider than `width`, measuring with `measure`
// (the advance of text[start, start + count)). Runs of printable ASCII are
// whole words; every other character stands alone; CR, LF and CR LF force a
// break. With `kinsoku`, lines ended by a soft break follow the line-start and
// line-end rules, lose their trailing blanks and are justified (at most 100
// pixels added per piece).
std::vector<WrappedLine> LayoutWrappedText(const std::u16string& text, int width, bool kinsoku,
                                           const std::function<int(const char16_t*, int)>& measure);

// Draws the text transparently from the rectangle's top, one text height per
// line, as long as lines fit above its bottom. A non-zero low byte of `flags`
// asks for the line-start and line-end rules.
void DrawWrappedText(HDC dc, const char16_t* text, const RECT& rect, UINT flags);
