/*
 * Breaks UTF-16 text into lines that fit a width and draws them. Tokenise cuts the text into
 * words, blanks, single characters and line breaks; LayoutWrappedText fills lines with these
 * tokens, applies the kinsoku rules for marks that must not begin or end a line, and spreads the
 * pieces; DrawWrappedText measures with the device context and puts out the result. Widths come
 * only from the measuring function, so the layout itself needs no device. Pieces hold indexes into
 * the text, not copies, and are of use only with the same string.
 */
#include "env/WrappedText.h"

#include "gdi.h"

#include <algorithm>

namespace {

// Characters that must not begin a line, and those that must not end one.
const char16_t kNoLineStart[] = u"]}):;-?!\uFF9E\uFF9F\uFF63\uFF65~\u30FB\uFF1A\uFF1B\uFF1F\uFF01\u309B\u309C\u2010\u2019\u201D"
                                u"\uFF09\u3015\uFF3D\uFF5D\u3009\u300B\u300D\u300F\u3011,.\uFF64\uFF61\u3001\u3002\uFF0C\uFF0E";
const char16_t kNoLineEnd[] = u"[{(\u2018\u201C\uFF08\u3014\uFF3B\uFF5B\u3008\u300A\u300C\u300E\u3010";
constexpr int kMaxJustifyPerPiece = 100;

bool In(const char16_t* set, char16_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

bool IsWordChar(char16_t c) { return c > 0x20 && c < 0x7F; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A Word is a run of printable ASCII kept together. Blank and Other hold one character each, so
// text such as kana may break between any two characters unless kinsoku forbids it.
enum class Kind { Word, Blank, Other, Break };

// A half-open range of UTF-16 units: a CR LF at index 4 is { 4, 6, Break }.
struct Token {
    int start;
    int end;
    Kind kind;
};

std::vector<Token> Tokenise(const std::u16string& text)
{
    std::vector<Token> tokens;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n;) {
        const char16_t c = text[static_cast<size_t>(i)];
        if (c == u'\r' || c == u'\n') {
            const int len = c == u'\r' && i + 1 < n && text[static_cast<size_t>(i + 1)] == u'\n' ? 2 : 1;
            tokens.push_back({ i, i + len, Kind::Break });
            i += len;
        } else if (IsWordChar(c)) {
            int j = i;
            while (j < n && IsWordChar(text[static_cast<size_t>(j)]))
                ++j;
            tokens.push_back({ i, j, Kind::Word });
            i = j;
        } else {
            // A surrogate pair is one character.
            const int len = c >= 0xD800 && c < 0xDC00 && i + 1 < n ? 2 : 1;
            tokens.push_back({ i, i + len, IsBlank(c) ? Kind::Blank : Kind::Other });
            i += len;
        }
    }
    return tokens;
}

}

std::vector<WrappedLine> LayoutWrappedText(const std::u16string& text, int width, bool kinsoku,
                                           const std::function<int(const char16_t*, int)>& measure)
{
    std::vector<Token> tokens = Tokenise(text);
    auto widthOf = [&](const Token& t) { return measure(text.data() + t.start, t.end - t.start); };

    // A word wider than a whole line is cut into characters.
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind == Kind::Word && tokens[i].end - tokens[i].start > 1 && widthOf(tokens[i]) > width) {
            // The characters go in from last to first at the same index, which leaves them in
            // reading order. As Other tokens they are not cut again, and the kinsoku rules apply
            // to them.
            const Token word = tokens[i];
            tokens.erase(tokens.begin() + static_cast<long>(i));
            for (int k = word.end - 1; k >= word.start; --k)
                tokens.insert(tokens.begin() + static_cast<long>(i), Token { k, k + 1, Kind::Other });
        }

    std::vector<WrappedLine> lines;
    size_t i = 0;
    bool afterSoftBreak = false;
    while (i < tokens.size()) {
        // Blanks at a wrap vanish, but after a line break in the text they are kept as
        // indentation.
        if (afterSoftBreak)
            while (i < tokens.size() && tokens[i].kind == Kind::Blank)
                ++i;
        std::vector<Token> line;
        int used = 0;
        bool soft = false;
        while (i < tokens.size()) {
            const Token& t = tokens[i];
            if (t.kind == Kind::Break) {
                ++i;
                break;
            }
            const int w = widthOf(t);
            // A line takes its first token whatever its width, so the layout moves on even when
            // one character is wider than the line.
            if (!line.empty() && used + w > width) {
                soft = true;
                break;
            }
            line.push_back(t);
            used += w;
            ++i;
        }
        int chars = 0;
        for (const Token& t : line)
            chars += t.end - t.start;
        // A line of a single UTF-16 unit is left alone: moving its only mark down would empty the
        // line and bring the same token back for ever.
        if (soft && kinsoku && chars > 1) {
            if (i < tokens.size() && tokens[i].kind == Kind::Other && tokens[i].end - tokens[i].start == 1
                && In(kNoLineStart, text[static_cast<size_t>(tokens[i].start)])) {
                line.push_back(tokens[i]); // pulled back, even past the edge
                ++i;
            } else if (line.back().kind == Kind::Other && line.back().end - line.back().start == 1
                       && In(kNoLineEnd, text[static_cast<size_t>(line.back().start)])) {
                line.pop_back(); // the opening mark moves down with what it opens
                --i;
            }
            // Trailing blanks would count in the line's width and hold the last visible character
            // off the right edge.
            while (line.size() > 1 && line.back().kind == Kind::Blank)
                line.pop_back();
        }
        WrappedLine out;
        int x = 0;
        for (const Token& t : line) {
            out.pieces.push_back({ t.start, t.end, x });
            x += widthOf(t);
        }
        if (soft && kinsoku && out.pieces.size() > 1 && x < width) {
            // With width 100, x at 90 and six pieces, each of the five gaps gets 2 and the last
            // piece moves by 10. The division drops its remainder, so a line may end slightly
            // short of the edge. Lines ended by a break in the text, or already past the edge
            // through a pulled-back mark, are not stretched.
            const int extra = std::min((width - x) / static_cast<int>(out.pieces.size() - 1), kMaxJustifyPerPiece);
            for (size_t k = 1; k < out.pieces.size(); ++k)
                out.pieces[k].x += extra * static_cast<int>(k);
        }
        lines.push_back(std::move(out));
        afterSoftBreak = soft;
    }
    return lines;
}

void DrawWrappedText(HDC dc, const char16_t* text, const RECT& rect, UINT flags)
{
    if (!dc || !text)
        return;
    TEXTMETRICW metrics {};
    if (!GetTextMetricsW(dc, &metrics) || metrics.tmHeight <= 0)
        return;
    const std::u16string s(text);
    auto measure = [dc](const char16_t* p, int count) {
        SIZE size {};
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(p), count, &size);
        return static_cast<int>(size.cx);
    };
    // Any bit in the low byte of the flags turns kinsoku on, and with it the justification.
    const auto lines = LayoutWrappedText(s, rect.right - rect.left, (flags & 0xFF) != 0, measure);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // TA_NOUPDATECP makes TextOutW use the coordinates passed to it rather than the current
    // position.
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    int y = rect.top;
    for (const WrappedLine& line : lines) {
        // Only lines that fit whole are drawn: a height of 50 with a text height of 20 holds two.
        if (y + metrics.tmHeight > rect.bottom)
            break;
        for (const WrappedLine::Piece& piece : line.pieces)
            TextOutW(dc, rect.left + piece.x, y, reinterpret_cast<LPCWSTR>(s.data() + piece.start), piece.end - piece.start);
        y += metrics.tmHeight;
    }
    // The device context is the caller's, so both settings are put back; the early returns above
    // come before either is changed.
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
}
