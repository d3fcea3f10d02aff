// The text settings' XML form: a record written and read back, the value
// forms (colours, numbers, booleans, alignment words, gradation kinds), what
// missing parts leave, and the attribute helpers.
#include "print/TextProperty.h"

#include "env/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lum::print {
namespace {

// Each Load replaces the content of the one shared m_document, so the tests finish with one root
// before they load the next.
class TextPropertyTest : public ::testing::Test {
protected:
    // Loads the XML text and answers its root element.
    XmlNode Load(const std::string& text)
    {
        const std::string path = m_dir / "doc.xml";
        TempDir::Write(path, text);
        EXPECT_TRUE(m_document.Load(path.c_str()));
        return XmlNode(m_document.GetDocumentElement());
    }
    // Writes the record under a fresh root, saves, loads and reads it back.
    std::unique_ptr<TextPropertyRecord> RoundTrip(const PrintTextSettings& settings)
    {
        // Writing and reading use separate documents, so what comes back can only have passed
        // through the saved file. The tests read the record's strings after `in` is destroyed, so
        // the record must not depend on that document.
        XmlDocument out;
        EXPECT_TRUE(out.Create());
        EXPECT_TRUE(out.CreateRootElement("layout"));
        XmlNode root(out.GetDocumentElement());
        EXPECT_EQ(WriteTextProperty(root, settings), 1);
        const std::string path = m_dir / "round.xml";
        EXPECT_TRUE(out.Save(path.c_str()));
        XmlDocument in;
        EXPECT_TRUE(in.Load(path.c_str()));
        // The checks here are EXPECT because gtest's ASSERT macros need a function returning void.
        // The caller asserts on the returned pointer instead.
        std::unique_ptr<TextPropertyRecord> record;
        EXPECT_TRUE(ReadTextProperty(XmlNode(in.GetDocumentElement()), &record));
        return record;
    }

    TempDir m_dir { "textprop" };
    XmlDocument m_document;
};

TEST_F(TextPropertyTest, EveryFieldSurvivesAWriteAndARead)
{
    PrintTextSettings s;
    s.text = "Summer 2004";
    s.noDataText = "(no date)";
    std::strcpy(s.latinFace, "DejaVu Sans");
    std::strcpy(s.japaneseFace, "Noto Sans CJK");
    s.fontSize = 1250;
    // The bytes run from opacity at the top through blue and green to red at the bottom: here
    // opacity 0x80, blue 0x10, green 0x20, red 0x30.
    s.textColor = 0x80102030;
    s.bold = 1;
    s.italic = 0;
    s.alignment = kAlignRight | kAlignBottom;
    s.lineHeight = 130;
    s.autoSize = 0;
    s.shadowX = -40; // a shadow to the upper left keeps its sign
    s.shadowY = -25;
    s.shadowColor = 0xFF000000;
    s.outlineWidth1 = 80;
    // The opacity byte is 0 here and in gradationColor1, to show that the writer turns it into
    // 255. The other colours have a non-zero opacity and must return unchanged.
    s.outlineColor1 = 0x00FFFFFF;
    s.outlineWidth2 = 12;
    s.outlineColor2 = 0x11223344;
    s.gradationColor1 = 0x000000FF;
    s.gradationColor2 = 0xFFFF0000;
    s.trackWidth = 7;
    s.trackColor = 0x01020304;
    // The whole record is written again for each kind, so a kind that disturbed another field
    // would show up, and the trace names it.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE("gradation kind " + std::to_string(kind));
        s.gradationKind = kind;
        auto back = RoundTrip(s);
        ASSERT_TRUE(back);
        const PrintTextSettings& r = back->settings;
        // The reader fills in the size by itself: the sparse record in WhatTheFileLacksIsLeftZero
        // has 104 too.
        EXPECT_EQ(r.size, 104);
        EXPECT_STREQ(r.text, "Summer 2004");
        EXPECT_STREQ(r.noDataText, "(no date)");
        EXPECT_STREQ(r.latinFace, "DejaVu Sans");
        EXPECT_STREQ(r.japaneseFace, "Noto Sans CJK");
        EXPECT_EQ(r.fontSize, 1250);
        EXPECT_EQ(r.textColor, 0x80102030u);
        EXPECT_EQ(r.bold, 1);
        EXPECT_EQ(r.italic, 0);
        EXPECT_EQ(r.alignment, kAlignRight | kAlignBottom);
        EXPECT_EQ(r.lineHeight, 130);
        EXPECT_EQ(r.autoSize, 0);
        EXPECT_EQ(r.shadowX, -40);
        EXPECT_EQ(r.shadowY, -25);
        // The flag isn't assigned above. It follows from the offsets: -40 and -25 turn it on,
        // while two zeros leave it off in the sparse record.
        EXPECT_EQ(r.shadow, 1);
        EXPECT_EQ(r.shadowColor, 0xFF000000u);
        EXPECT_EQ(r.outlineWidth1, 80);
        EXPECT_EQ(r.outlineColor1, 0xFFFFFFFFu) << "no opacity is written as full";
        EXPECT_EQ(r.outlineWidth2, 12);
        EXPECT_EQ(r.outlineColor2, 0x11223344u);
        EXPECT_EQ(r.gradationKind, kind);
        EXPECT_EQ(r.gradationColor1, 0xFF0000FFu);
        EXPECT_EQ(r.gradationColor2, 0xFFFF0000u);
        EXPECT_EQ(r.trackWidth, 7);
        EXPECT_EQ(r.trackColor, 0x01020304u);
    }
}

TEST_F(TextPropertyTest, ColoursAreWrittenWithTheirOpacityAndReadComponentByComponent)
{
    EXPECT_EQ(FormatColor(0x000000FF), "255, 0, 0, 255") << "pure red without opacity";
    EXPECT_EQ(FormatColor(0x40302010), "16, 32, 48, 64");
    // Parts fill the colour from the low byte up, and missing ones stay 0. 300 wraps to 44 (0x2C)
    // and 20 is 0x14, giving 0x0000142C. Non-digits are skipped within a part, so "1x2" reads as
    // 12 (0x0C). A fifth part is ignored.
    const struct {
        const char* name;
        const char* text;
        uint32_t color;
    } cases[] = {
        { "wrapped red", "300,20", 0x0000142C },
        { "spaces", " 1 , 2 , 3 , 4 ", 0x04030201 },
        { "junk between digits", "1x2, g5, 6", 0x0006050C },
        { "empty", "", 0 },
        { "five parts", "1,2,3,4,5", 0x04030201 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlNode node = Load(std::string("<font_setting color=\"") + c.text + "\"/>");
        // A non-zero start value proves that the empty attribute really stores 0 rather than
        // leaving the variable alone.
        uint32_t color = 0xDEADBEEF;
        EXPECT_TRUE(XmlGetColorAttribute(node, "color", &color));
        EXPECT_EQ(color, c.color);
    }
    // An absent attribute differs from an empty one: the call returns false and the caller's value
    // stays, so a default can be set beforehand.
    uint32_t untouched = 7;
    EXPECT_FALSE(XmlGetColorAttribute(Load("<a/>"), "color", &untouched));
    EXPECT_EQ(untouched, 7u);
}

TEST_F(TextPropertyTest, WhatTheFileLacksIsLeftZero)
{
    std::unique_ptr<TextPropertyRecord> record;
    ASSERT_TRUE(ReadTextProperty(Load("<text_property><shade diff_x=\"0\" diff_y=\"0\" color=\"1,2,3\"/>"
                                      "<arrangement halign=\"Left\" valign=\"middle\"/>"
                                      "<font_setting bold=\"TRUE\" italic=\"true\"/>"
                                      "<gradation type=\"spiral\"/></text_property>"),
                                 &record));
    const PrintTextSettings& r = record->settings;
    EXPECT_EQ(r.size, 104);
    // The two texts are pointers and stay null when absent, whereas the face names are arrays
    // inside the struct and become empty strings. Code using the record must test the texts for
    // null.
    EXPECT_EQ(r.text, nullptr);
    EXPECT_EQ(r.noDataText, nullptr);
    EXPECT_STREQ(r.latinFace, "");
    EXPECT_EQ(r.fontSize, 0);
    EXPECT_EQ(r.shadow, 0) << "offsets of 0 leave the shadow off";
    // Three parts leave the opacity byte 0. The reader doesn't raise it to 255; only the writer
    // does.
    EXPECT_EQ(r.shadowColor, 0x00030201u);
    EXPECT_EQ(r.alignment, kAlignMiddle) << "the reader takes the words as written";
    EXPECT_EQ(r.bold, 0) << "only \"true\" is true";
    EXPECT_EQ(r.italic, 1);
    // The unknown word "spiral" falls back to kind 0 and the read still succeeds.
    EXPECT_EQ(r.gradationKind, 0);
    EXPECT_EQ(r.autoSize, 0);
}

TEST_F(TextPropertyTest, AGradationKindIsReadFromItsWordOrItsNumber)
{
    // Words must match in exact case, so "UpDown" falls back to 0. Digits are accepted as well,
    // but only for known kinds: "3" gives 3, while "7" is out of range and gives 0.
    const struct {
        const char* type;
        int kind;
    } cases[] = { { "solid", 0 }, { "updown", 1 }, { "leftright", 2 }, { "circle", 3 },
                  { "2", 2 },     { "3", 3 },      { "7", 0 },          { "UpDown", 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<TextPropertyRecord> record;
        ASSERT_TRUE(ReadTextProperty(Load(std::string("<text_property><gradation type=\"") + c.type + "\"/></text_property>"),
                                     &record));
        EXPECT_EQ(record->settings.gradationKind, c.kind);
    }
}

// XmlGetAlignment is more lenient than ReadTextProperty, which ignored "Left" with a capital in
// the sparse record. Keep the two apart when changing either.
TEST_F(TextPropertyTest, AlignmentWordsAreTrimmedAndTakenInAnyCase)
{
    // Starting from -1 shows that the bits are cleared even when the call fails.
    int bits = -1;
    EXPECT_TRUE(XmlGetAlignment(Load("<a halign=\" Left \" valign=\"BOTTOM\"/>"), &bits));
    EXPECT_EQ(bits, kAlignLeft | kAlignBottom);
    EXPECT_FALSE(XmlGetAlignment(Load("<a halign=\"left\"/>"), &bits));
    EXPECT_EQ(bits, 0) << "without valign nothing is read";
    // The result is false unless both attributes are present, yet a lone valign is still stored. A
    // lone halign is not, so a false return doesn't mean that the bits are 0.
    EXPECT_FALSE(XmlGetAlignment(Load("<a valign=\"top\"/>"), &bits));
    EXPECT_EQ(bits, kAlignTop);
    // When several bits of one direction are set, a single word is written: left wins over center,
    // and middle over bottom. With no bit set the text is empty.
    EXPECT_EQ(FormatHAlign(kAlignLeft | kAlignCenter), "left");
    EXPECT_EQ(FormatVAlign(kAlignMiddle | kAlignBottom), "middle");
    EXPECT_EQ(FormatHAlign(0), "");
}

TEST_F(TextPropertyTest, NumbersRectanglesAndElementTexts)
{
    // Covers the number forms: hexadecimal with either case of the prefix (0x1F is 31, 0X10 is
    // 16), trailing letters that end the number (12abc is 12), and a minus sign.
    XmlNode node = Load("<r left=\"0x1F\" top=\"0X10\" right=\"12abc\" bottom=\"-3\"><v>0xff</v><v>42</v></r>");
    long value = -1;
    EXPECT_TRUE(XmlGetNumberAttribute(node, "left", &value));
    EXPECT_EQ(value, 31);
    // A missing number is set to 0, unlike a missing colour, which leaves the variable as it was.
    EXPECT_FALSE(XmlGetNumberAttribute(node, "width", &value));
    EXPECT_EQ(value, 0);
    RECT rect {};
    EXPECT_TRUE(XmlGetRect(node, &rect));
    EXPECT_EQ(rect.left, 31);
    EXPECT_EQ(rect.top, 16);
    EXPECT_EQ(rect.right, 12);
    EXPECT_EQ(rect.bottom, -3);
    XmlNode partial = Load("<r left=\"5\" top=\"6\"/>");
    RECT kept {};
    // The rectangle fails as a whole when an edge is missing, but the edges that were found are
    // stored all the same.
    EXPECT_FALSE(XmlGetRect(partial, &kept));
    EXPECT_EQ(kept.left, 5);
    EXPECT_EQ(kept.top, 6);

    XmlNode list = Load("<r><v>0xff</v><v>42</v></r>");
    EXPECT_EQ(XmlGetNumberText(XmlNode(list.GetChild(0)), 0), 255);
    EXPECT_EQ(XmlGetNumberText(XmlNode(list.GetChild(1)), 0), 42);

    XmlNode root = Load("<root><name>one</name><name>two</name></root>");
    std::string text;
    EXPECT_TRUE(XmlGetElementText(root, "name", &text));
    EXPECT_EQ(text, "one");
    // Index 1 addresses the second element, counting from 0. Its first child text is still "two"
    // after this call.
    EXPECT_TRUE(XmlSetElementText(root, "name", "+", 1));
    EXPECT_EQ(XmlNode(root.GetElementByTagName("name", 1)).GetChildText(0), "two");
    EXPECT_TRUE(XmlSetElementText(root, "name", "three", -1));
    // Two names were loaded, so the two calls above add just one element between them.
    EXPECT_EQ(root.CountElements("name"), 3);
    EXPECT_TRUE(XmlSetElementText(root, "other", "x", 4)) << "no such element: a new one";
    EXPECT_TRUE(XmlGetElementText(root, "other", &text));
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(XmlGetElementText(root, "missing", &text));
    // Padded to eight digits, in upper case.
    EXPECT_EQ(FormatHex(0xBEEF), "0x0000BEEF");
}

} // namespace
} // namespace lum::print
