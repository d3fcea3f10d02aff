#include "env/WrappedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character 10 pixels wide.
int Measure(const char16_t*, int count) { return count * 10; }

std::vector<std::u16string> Texts(const std::u16string& text, const std::vector<WrappedLine>& lines)
{
    std::vector<std::u16string> out;
    for (const WrappedLine& line : lines) {
        std::u16string s;
        for (const auto& piece : line.pieces)
            s += text.substr(static_cast<size_t>(piece.start), static_cast<size_t>(piece.end - piece.start));
        out.push_back(s);
    }
    return out;
}

}

TEST(WrappedText, WordsStayWholeAndBreaksAreForced)
{
    const std::u16string text = u"one two three\r\nfour  five";
    const auto lines = LayoutWrappedText(text, 80, false, Measure);
    EXPECT_EQ(Texts(text, lines), (std::vector<std::u16string> { u"one two ", u"three", u"four  ", u"five" }))
        << "leading blanks after a soft break are dropped; after a hard break they are kept";

    const std::u16string longWord = u"abcdefghij";
    EXPECT_EQ(Texts(longWord, LayoutWrappedText(longWord, 40, false, Measure)),
              (std::vector<std::u16string> { u"abcd", u"efgh", u"ij" })) << "a word wider than the line is cut";

    const std::u16string kana = u"あいうえおかきく";
    EXPECT_EQ(Texts(kana, LayoutWrappedText(kana, 30, false, Measure)),
              (std::vector<std::u16string> { u"あいう", u"えおか", u"きく" }));
}

TEST(WrappedText, LineStartAndEndRulesWithJustification)
{
    // "あいう。" in a line of three: the full stop may not start the next line.
    const std::u16string stop = u"あいう。えお";
    const auto pulled = LayoutWrappedText(stop, 30, true, Measure);
    EXPECT_EQ(Texts(stop, pulled), (std::vector<std::u16string> { u"あいう。", u"えお" }));
    EXPECT_EQ(Texts(stop, LayoutWrappedText(stop, 30, false, Measure)),
              (std::vector<std::u16string> { u"あいう", u"。えお" })) << "without the rules";

    // An opening bracket at the end of a line moves down with what it opens (and
    // the closing one is pulled back onto that line).
    const std::u16string open = u"あい「うえ」";
    const auto moved = LayoutWrappedText(open, 30, true, Measure);
    EXPECT_EQ(Texts(open, moved), (std::vector<std::u16string> { u"あい", u"「うえ」" }));
    ASSERT_EQ(moved[0].pieces.size(), 2u);
    EXPECT_EQ(moved[0].pieces[1].x, 20) << "justified: the 10 spare pixels go between the two pieces";

    // Trailing blanks of a soft-broken line are not drawn under the rules, and
    // justification adds at most 100 pixels per piece.
    const std::u16string words = u"ab cd abcdefghijklmnopqrstuvwxyz"; // 250 spare pixels, two gaps
    const auto wide = LayoutWrappedText(words, 300, true, Measure);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(Texts(words, wide)[0], u"ab cd");
    ASSERT_EQ(wide[0].pieces.size(), 3u);
    EXPECT_EQ(wide[0].pieces[1].x, 20 + 100);
    EXPECT_EQ(wide[0].pieces[2].x, 30 + 200);
}
