/*
 * Checks two families of string comparison: CompareString, which follows a locale's collation and
 * flags, and the run-time functions, which work on character values and at most fold ASCII case.
 */
#include "kernel.h"

#include <gtest/gtest.h>

#include <string>

TEST(LocaleCompare, CompareStringByTheLocalesCollation)
{
    struct Case {
        LCID lcid;
        DWORD flags;
        const char* a;
        const char* b;
        int expected;
    };
    // Lower case comes first when only case differs. Ignoring symbols reduces both "@MS Gothic"
    // and "MS-Gothic" to "MSGothic", and digits as numbers put 10 after 9.
    const Case cases[] = {
        { 1033, 0, "apple", "Banana", CSTR_LESS_THAN }, // by letters, not by byte values
        { 1033, 0, "abc", "abc", CSTR_EQUAL },
        { 1033, 0, "abc", "ABC", CSTR_LESS_THAN },
        { 1033, NORM_IGNORECASE, "abc", "ABC", CSTR_EQUAL },
        { 1033, NORM_IGNORECASE, "abd", "ABC", CSTR_GREATER_THAN },
        { 1033, NORM_IGNORECASE, "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", CSTR_EQUAL },
        { 1033, NORM_IGNORESYMBOLS, "@MS Gothic", "MS-Gothic", CSTR_EQUAL },
        { 1033, NORM_IGNORESYMBOLS, "$b", "a", CSTR_GREATER_THAN },
        { 1033, SORT_STRINGSORT, "a", "b", CSTR_LESS_THAN },
        { 1033, SORT_DIGITSASNUMBERS, "file10", "file9", CSTR_GREATER_THAN },
        { 1041, 0, "\xe3\x81\x82", "\xe3\x81\x84", CSTR_LESS_THAN }, // あ before い
        { LOCALE_USER_DEFAULT, 0, "b", "a", CSTR_GREATER_THAN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(CompareString(c.lcid, c.flags, c.a, -1, c.b, -1), c.expected);
    }
    // The length 3 cuts "abcdef" to "abc", while -1 means up to the terminator.
    EXPECT_EQ(CompareString(1033, 0, "abcdef", 3, "abc", -1), CSTR_EQUAL) << "an explicit length";
    // Failure returns 0, which is distinct from the three CSTR results.
    EXPECT_EQ(CompareString(1033, 0, nullptr, -1, "abc", -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(LocaleCompare, RunTimeComparisonsFoldOnlyAsciiLetters)
{
    EXPECT_EQ(_stricmp("Photo.JPG", "photo.jpg"), 0);
    // '_' (0x5F) lies between 'A' (0x41) and 'a' (0x61), so folding to upper case would reverse
    // this result.
    EXPECT_LT(_stricmp("_", "A"), 0) << "letters compare as lower case, after '_'";
    EXPECT_LT(_stricmp("a", "B"), 0);
    EXPECT_EQ(_mbsicmp("C:/Pictures/\xe5\x86\x99", "c:/pictures/\xe5\x86\x99"), 0);
    // These are the UTF-8 bytes of É and é, which differ only in case but lie outside ASCII.
    EXPECT_NE(_mbsicmp("\xc3\x89", "\xc3\xa9"), 0);
    EXPECT_LT(_mbscmp("B", "a"), 0);
    // The lead byte 0xE3 must count as unsigned to exceed 'z' (0x7A); as a signed char it would be
    // negative.
    EXPECT_GT(_mbscmp("\xe3\x81\x82", "z"), 0) << "UTF-8 orders by code point";
}
