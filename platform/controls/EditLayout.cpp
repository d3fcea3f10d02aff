// Breaking an edit's text into the lines it shows.
#include "controls/EditLayout.h"

#include "controls/ControlCommon.h"

namespace lum::controls {

// Splits text into index ranges, first at each "\r\n" and then, when wrapping, at soft breaks
// inside each hard line. Break positions come from the characters of text while widths are
// measured on shown, so both must have the same length and indexing. A multiline edit gets at
// least one line: empty text gives {0,0,0}, "a\r\nb" gives {0,1,3} and {3,4,4}, and a trailing
// "\r\n" adds an empty last line. LineOfChar relies on the lines being in ascending order of
// start.
std::vector<EditLine> BreakLines(HDC dc, const std::u32string& text, const std::u32string& shown, bool multiline,
                                 int wrapWidth)
{
    std::vector<EditLine> lines;
    const int length = static_cast<int>(text.size());
    if (!multiline) {
        lines.push_back({ 0, length, length });
        return lines;
    }
    int start = 0;
    while (true) {
        int hardEnd = start;
        while (hardEnd < length && !(text[static_cast<size_t>(hardEnd)] == U'\r' && hardEnd + 1 < length
                                     && text[static_cast<size_t>(hardEnd) + 1] == U'\n'))
            ++hardEnd;
        int lineStart = start;
        if (wrapWidth > 0 && hardEnd > start) {
            std::vector<int> extents = PrefixExtents(dc, shown.substr(static_cast<size_t>(start),
                                                                       static_cast<size_t>(hardEnd - start)));
            int base = 0; // extent before lineStart
            while (lineStart < hardEnd) {
                int fit = lineStart;
                while (fit < hardEnd && extents[static_cast<size_t>(fit - start)] - base <= wrapWidth)
                    ++fit;
                if (fit >= hardEnd)
                    break;
                // Break after the last space that fits; a word wider than the line is cut.
                int brk = fit;
                while (brk > lineStart && text[static_cast<size_t>(brk - 1)] != U' ')
                    --brk;
                // No space fits, so the word is cut. Taking at least one character keeps the loop
                // moving when even that one is wider than wrapWidth.
                if (brk == lineStart)
                    brk = std::max(fit, lineStart + 1);
                lines.push_back({ lineStart, brk, brk });
                // Extents count from the start of the hard line, so what earlier soft lines used
                // is subtracted.
                base = extents[static_cast<size_t>(brk - 1 - start)];
                lineStart = brk;
            }
        }
        if (hardEnd >= length) {
            lines.push_back({ lineStart, hardEnd, hardEnd });
            break;
        }
        lines.push_back({ lineStart, hardEnd, hardEnd + 2 });
        start = hardEnd + 2;
    }
    return lines;
}

int LineOfChar(const std::vector<EditLine>& lines, int index)
{
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (index < lines[i + 1].start)
            return static_cast<int>(i);
    return lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
}

} // namespace lum::controls
