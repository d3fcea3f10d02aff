/*
 * Pins down what CString does in formatting, extraction, searching, editing, case changes, buffer
 * access and construction, using fixed expected texts and numbers. The formatting checks sit in
 * one helper that two tests run, first under whatever locale the process has and then under a
 * German one built on the spot, so both must yield the same text. Locale and LOCPATH belong to the
 * whole process, so the German test resets them before it ends, or later tests would run with a
 * decimal comma.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "afxstr.h"

namespace {

// Formats with the C library under the C locale, for comparison.
template <class... Args>
std::string CFormat(const char* format, Args... args)
{
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next call to it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // Text beyond 255 characters would be cut here, so formats compared through this helper must
    // stay short.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    std::setlocale(LC_ALL, previous.c_str());
    return buffer;
}

void ExpectFormats()
{
    CString s;
    s.Format("%s|%d|%08x|%1.3lf", "name", -42, 0xbeefu, 3.14159);
    EXPECT_STREQ(s, CFormat("%s|%d|%08x|%1.3lf", "name", -42, 0xbeefu, 3.14159).c_str());
    // Under a locale with a decimal comma a leak would show here as 1234567,001.
    s.Format("%1.3lf", 1234567.0005);
    EXPECT_STREQ(s, "1234567.001");
    const char* wide = "%I64d/%I64u"; // the Windows run time's 64-bit sizes, unknown to the compiler's check
    // Both values lie outside 32 bits, so an argument read at the wrong size would change the
    // digits.
    s.Format(wide, static_cast<long long>(-5000000000LL), 18000000000ULL);
    EXPECT_STREQ(s, "-5000000000/18000000000");
    s.Format("100%% %s", "done");
    EXPECT_STREQ(s, "100% done");
}

} // namespace

TEST(CString, FormatMatchesCLocalePrintf)
{
    ExpectFormats();
}

// A user locale with a decimal comma and grouping must not reach Format.
TEST(CString, FormatIgnoresTheUserLocale)
{
    // The locale is built into a folder of the test's own: a copy of the test
    // beside it would otherwise write the same files while this one loads them.
    std::string pattern = (std::filesystem::temp_directory_path() / "afx-locales.XXXXXX").string();
    // mkdtemp replaces the six X's in place, which is why pattern is a writable string and holds
    // the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    struct Remove {
        std::filesystem::path dir;
        ~Remove()
        {
            // With an error_code, remove_all reports failure without throwing; an exception
            // leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remove { dir };
    const std::string command = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be built here";
    // LOCPATH must be set before setlocale, which searches it for the freshly built locale.
    setenv("LOCPATH", dir.c_str(), 1);
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "the built locale does not load";
    }
    char check[32];
    std::snprintf(check, sizeof check, "%1.1f", 1.5);
    EXPECT_STREQ(check, "1,5"); // the locale is really in force
    ExpectFormats();
    // A failed EXPECT does not leave the function, so the locale is restored even when a check
    // above fails.
    std::setlocale(LC_ALL, previous.c_str());
    unsetenv("LOCPATH");
}

// Out-of-range arguments are clamped. Mid(-3, 2) starts at 0 and still takes two characters, "ab";
// Mid(4, 99) stops at the end with "ef"; a start past the end or a negative count gives an empty
// string.
TEST(CString, ExtractionClampsToTheString)
{
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        { s.Mid(2), "cdef" },     { s.Mid(2, 2), "cd" },     { s.Mid(-3, 2), "ab" },   { s.Mid(4, 99), "ef" },
        { s.Mid(9), "" },         { s.Mid(1, -1), "" },      { s.Left(3), "abc" },     { s.Left(-1), "" },
        { s.Left(99), "abcdef" }, { s.Right(2), "ef" },      { s.Right(99), "abcdef" }, { s.Right(0), "" },
        { s.SpanIncluding("cba"), "abc" }, { s.SpanExcluding("ed"), "abc" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.got, c.want);
}

TEST(CString, Searching)
{
    const CString s("one, two, three");
    EXPECT_EQ(s.Find(','), 3);
    // The result counts from the start of the string, not from the starting index: searching from
    // 4 finds the second comma at 8.
    EXPECT_EQ(s.Find(',', 4), 8);
    EXPECT_EQ(s.Find("two"), 5);
    EXPECT_EQ(s.Find("two", 6), -1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find(',', 99), -1);
    EXPECT_EQ(s.Find("", 0), 0);
    EXPECT_EQ(s.ReverseFind('t'), 10);
    EXPECT_EQ(s.FindOneOf("wx"), 6);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
}

// Each step works on the text the previous one left, so their order matters. Replace and Remove
// return how many matches they changed, while Insert and Delete return the new length.
TEST(CString, Editing)
{
    CString s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_STREQ(s, "a+b+c");
    EXPECT_EQ(s.Replace("+", "--"), 2);
    EXPECT_STREQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("--", ""), 2);
    EXPECT_STREQ(s, "abc");
    // An empty search text replaces nothing and leaves the string as it was.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Insert(1, "XY"), 5);
    EXPECT_STREQ(s, "aXYbc");
    EXPECT_EQ(s.Insert(99, '!'), 6);
    EXPECT_STREQ(s, "aXYbc!");
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_STREQ(s, "abc!");
    EXPECT_EQ(s.Delete(3, 10), 3);
    EXPECT_EQ(s.Delete(10, 1), 3);
    EXPECT_EQ(s.Remove('b'), 1);
    EXPECT_STREQ(s, "ac");

    CString t("  \t padded \r\n");
    t.TrimRight();
    EXPECT_STREQ(t, "  \t padded");
    t.TrimLeft();
    EXPECT_STREQ(t, "padded");
    // The argument of TrimLeft is a set of characters, not a prefix: x, x, y and x all go.
    // TrimRight('y') then takes only the last y, leaving "valuex".
    CString u("xxyxvaluexy");
    u.TrimLeft("xy");
    u.TrimRight('y');
    EXPECT_STREQ(u, "valuex");
    CString allSpace("   ");
    allSpace.Trim();
    EXPECT_TRUE(allSpace.IsEmpty());
}

TEST(CString, CaseChangesKeepMultibyteText)
{
    CString s("Photo Ärger 写真");
    s.MakeUpper();
    EXPECT_STREQ(s, "PHOTO ÄRGER 写真");
    s.MakeLower();
    EXPECT_STREQ(s, "photo ärger 写真");
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("b").Compare("a"), 0);
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("y" != CString("x"));
}

TEST(CString, BufferAccess)
{
    CString s;
    char* buffer = s.GetBuffer(10);
    // GetBuffer(10) gives room for ten characters and the terminator, hence the 11.
    std::snprintf(buffer, 11, "%s", "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_STREQ(s, "hello");

    buffer = s.GetBuffer(2); // shorter request keeps the text
    EXPECT_STREQ(buffer, "hello");
    buffer[1] = 'a';
    // An explicit length cuts the text there: "hallo" becomes "hal". Without one, as above, the
    // length is found from the terminator.
    s.ReleaseBuffer(3);
    EXPECT_STREQ(s, "hal");

    buffer = s.GetBufferSetLength(4);
    buffer[3] = 'f';
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s[3], 'f');
}

TEST(CString, ConstructionAndOperators)
{
    EXPECT_STREQ(CString('x', 3), "xxx");
    EXPECT_STREQ(CString("abcdef", 3), "abc");
    EXPECT_STREQ(CString(static_cast<LPCSTR>(nullptr)), "");
    EXPECT_STREQ(CString(u"写真"), "写真");
    CString s = CString("a") + "b" + 'c' + CString("d");
    EXPECT_STREQ(s, "abcd");
    s = s.Mid(1); // assignment from a part of itself
    EXPECT_STREQ(s, "bcd");
    // The source pointer lies inside the string's own buffer, so assignment has to cope with
    // overlapping memory.
    s = static_cast<LPCSTR>(s) + 1;
    EXPECT_STREQ(s, "cd");
    EXPECT_EQ(s.GetAt(9), '\0');
}
