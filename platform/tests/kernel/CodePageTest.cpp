/*
 * Checks text conversion between UTF-8 and UTF-16 in both directions, then the validity check,
 * character stepping and case change on UTF-8 bytes. ToWide and ToNarrow make the usual pair of
 * calls, one to ask for the size and one to fill a buffer, and give back "error" when the first
 * call answers 0. The tests feed in well-formed and broken text and compare the results, and for
 * refusals the last error too.
 */
#include "kernel.h"
#include "kernel/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text goes in with its explicit length, so a NUL inside it is converted like other
// characters. A size of 0 is the failure answer, which means an empty text cannot be told from a
// refusal here.
std::u16string ToWide(const std::string& text, DWORD flags = 0)
{
    const int n = MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n == 0)
        return u"error";
    std::u16string wide(static_cast<size_t>(n), u'\0');
    // The buffer holds exactly n units, so the second call must fill it to the last. EXPECT is
    // used because gtest's ASSERT macros need a function returning void.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, flags, text.data(), static_cast<int>(text.size()), wide.data(), n), n);
    return wide;
}

std::string ToNarrow(const std::u16string& text, DWORD flags = 0)
{
    const int n = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n == 0)
        return "error";
    std::string narrow(static_cast<size_t>(n), '\0');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr,
                                  nullptr),
              n);
    return narrow;
}

} // namespace

TEST(CodePage, TextRoundTripsBetweenUtf8AndUtf16)
{
    const std::string texts[] = {
        "plain ASCII",
        "caf\xc3\xa9",                            // é: two bytes
        "\xe5\x86\x99\xe7\x9c\x9f.jpg",          // 写真: three bytes each
        "\xf0\x9f\x98\x80 smile",                // U+1F600: a surrogate pair
        std::string("inner\0zero", 10),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ToNarrow(ToWide(text)), text);
    }
    // A round trip alone would miss two errors that cancel out, so the units are checked directly:
    // 0x1F600 - 0x10000 = 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten 0x200 give
    // 0xDE00.
    EXPECT_EQ(ToWide("\xf0\x9f\x98\x80"), (std::u16string { 0xD83D, 0xDE00 }));

    // Length -1 converts the terminator too.
    char16_t wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(wide[2], u'\0');
    char narrow[8];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ab", -1, narrow, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(narrow, "ab");
}

TEST(CodePage, InvalidInputIsReplacedOrRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string replaced;
    };
    // The literals are split after an escape such as \xff because a following "b" would be read as
    // another hex digit. A byte that can neither begin nor continue a character gets its own
    // replacement: after ED the second byte may not exceed 9F, so ED A0 80 gives three.
    const Case cases[] = {
        { "stray byte", "a\xff" "b", u"a\uFFFD" "b" },
        { "cut-short character", "\xe6\x97" "a", u"\uFFFD" "a" }, // one replacement for the maximal prefix
        { "overlong form", "\xc0\xaf", u"\uFFFD\uFFFD" },
        { "encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD" },
        { "lone continuation", "\x80", u"\uFFFD" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToWide(c.bytes), c.replaced);
        SetLastError(0);
        // Strict mode must refuse already at the size query, with no buffer given.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                      nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }

    const std::u16string lone { u'a', char16_t(0xD800), u'b' };
    EXPECT_EQ(ToNarrow(lone), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(ToNarrow(lone, WC_ERR_INVALID_CHARS), "error");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// The registry checks its names with the same decoder the conversions use.
TEST(CodePage, WellFormedUtf8IsToldFromBytes)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool valid;
    };
    // The overlong rows spell '/' (0x2F) in two and three bytes; a decoder that merely gathered
    // the payload bits would accept them.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII with a NUL", std::string("a\0b", 3), true },
        { "two, three and four bytes", "\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80", true },
        { "highest character", "\xf4\x8f\xbf\xbf", true },
        { "stray byte", "a\xff", false },
        { "cut short at the end", "a\xe6\x97", false },
        { "two-byte overlong", "\xc0\xaf", false },
        { "three-byte overlong", "\xe0\x80\xaf", false },
        { "encoded surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lone continuation", "\x80", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(lum::kernel::IsValidUtf8(c.bytes), c.valid) << c.what;
}

TEST(CodePage, ArgumentAndBufferErrors)
{
    char16_t wide[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, wide, 2), 0) << "only UTF-8 is spoken";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    BOOL used = FALSE;
    char narrow[8];
    // With UTF-8 neither a default character nor a used flag is accepted, which is why ToNarrow
    // passes null for both.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CodePage, CharacterSteppingWalksUtf8)
{
    const char text[] = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80";
    // Byte offsets where the characters of 1, 2, 3 and 4 bytes begin, with 10 as the terminator's.
    const std::vector<int> starts { 0, 1, 3, 6, 10 };
    LPCSTR p = text;
    for (size_t i = 1; i < starts.size(); ++i) {
        p = CharNext(p);
        EXPECT_EQ(p - text, starts[i]);
    }
    EXPECT_EQ(CharNext(p), p) << "the terminator is not passed";
    for (size_t i = starts.size() - 1; i > 0; --i) {
        p = CharPrev(text, p);
        EXPECT_EQ(p - text, starts[i - 1]);
    }
    EXPECT_EQ(CharPrev(text, text), text);
    const char cut[] = "\xe6\x97";
    EXPECT_EQ(CharNext(cut) - cut, 2) << "a character cut short is one step, as it is one U+FFFD";
    EXPECT_EQ(CharPrev(cut, cut + 2), cut);

    EXPECT_FALSE(IsDBCSLeadByte(0x81));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0x41));
}

TEST(CodePage, CaseChangesInPlaceAndForSingleCharacters)
{
    char text[] = "abc \xc3\xa4\xc3\xa9 \xe6\x97\xa5 \xff";
    EXPECT_EQ(CharUpper(text), text);
    EXPECT_STREQ(text, "ABC \xc3\x84\xc3\x89 \xe6\x97\xa5 \xff");
    CharLower(text);
    EXPECT_STREQ(text, "abc \xc3\xa4\xc3\xa9 \xe6\x97\xa5 \xff");
    // A character whose other case is longer in UTF-8 stays (U+0131 dotless i uppercases to 'I').
    char dotless[] = "\xc4\xb1";
    CharUpper(dotless);
    EXPECT_STREQ(dotless, "\xc4\xb1");

    // CharUpper and CharLower take a lone character in the pointer's low bits, with the upper part
    // zero, and return the result the same way. The cast through unsigned char stops a negative
    // char from setting the upper bits.
    auto single = [](char c) { return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<unsigned char>(c))); };
    EXPECT_EQ(CharLower(single('A')), single('a'));
    EXPECT_EQ(CharUpper(single('&')), single('&'));
}
