/*
 * Checks how dates and times are formatted for a locale, what single facts a locale reports, and
 * how the user's locale is chosen. Date, Time and Info turn a call into one string, either the
 * resulting text or "error" with its code, so success and failure fit the same tables. Moment
 * builds the inputs without checking them, which lets a test pass an impossible date.
 * ScopedLocaleEnvironment shields the tests of the user's locale from the machine's own settings.
 */
#include "kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Does no range checks: 29 February 2001, month 13 and hour 24 must reach the formatter as they
// are, since the error tests expect it to refuse them.
SYSTEMTIME Moment(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wDayOfWeek = 3; // deliberately wrong for most dates: the formatter works it out
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// Gives the formatted text, or "error N" with the last error when the call returns 0.
std::string Date(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    // The filler text would show up in a comparison if the call claimed success without writing
    // anything.
    char buffer[256] = "unchanged";
    const int n = GetDateFormat(lcid, flags, &t, picture, buffer, sizeof buffer);
    if (n == 0)
        return "error " + std::to_string(GetLastError());
    // The returned count includes the terminator: "5/1/4" has five characters and returns 6.
    EXPECT_EQ(static_cast<size_t>(n), std::string(buffer).size() + 1);
    return buffer;
}

// Reports failure the same way as Date, but doesn't check the returned count.
std::string Time(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    char buffer[256] = "unchanged";
    if (GetTimeFormat(lcid, flags, &t, picture, buffer, sizeof buffer) == 0)
        return "error " + std::to_string(GetLastError());
    return buffer;
}

std::string Info(LCID lcid, LCTYPE type)
{
    char buffer[128] = "";
    if (GetLocaleInfo(lcid, type, buffer, sizeof buffer) == 0)
        return "error " + std::to_string(GetLastError());
    return buffer;
}

// Sets one locale variable for the length of a scope and clears the others.
class ScopedLocaleEnvironment {
public:
    ScopedLocaleEnvironment(const char* name, const char* value)
    {
        // All three variables are saved and cleared before one is set; otherwise an LC_ALL from
        // the machine would override the LANG under test. Only names in kVariables are restored,
        // so the given name must be one of them.
        for (const char* variable : kVariables) {
            const char* old = getenv(variable);
            // "\x01" marks a variable that was not set, which differs from one set to an empty
            // string. The value is copied because the pointer from getenv may not survive the
            // changes that follow.
            m_saved.emplace_back(variable, old ? std::string(old) : std::string("\x01"));
            unsetenv(variable);
        }
        // A null value leaves all three variables unset, which is how the "(unset)" case is made.
        if (value)
            setenv(name, value, 1);
    }
    ~ScopedLocaleEnvironment()
    {
        // Restores all three, so a test may also call setenv on the others inside the scope.
        for (const auto& [variable, value] : m_saved) {
            if (value == "\x01")
                unsetenv(variable);
            else
                setenv(variable, value.c_str(), 1);
        }
    }

private:
    static constexpr const char* kVariables[] = { "LC_ALL", "LC_TIME", "LANG" };
    // Holds pointers to the literals in kVariables, which outlive the object, next to copies of
    // the old values.
    std::vector<std::pair<const char*, std::string>> m_saved;
};

} // namespace

TEST(LocaleFormat, DatesInEnglishAndJapaneseByFlagsAndPictures)
{
    const SYSTEMTIME wednesday = Moment(2000, 11, 22, 10, 33, 44);
    const SYSTEMTIME monday = Moment(2004, 1, 5);
    struct Case {
        LCID lcid;
        DWORD flags;
        const SYSTEMTIME* date;
        // When null, the flags choose the format, and flags of 0 mean the short date.
        const char* picture;
        const char* expected;
    };
    // In a picture, two quotes outside quoted text give one quote, and so do two inside it: "''yy
    // ' ''quoted'' '" becomes a quote, 00, a space and then the quoted part with its own spaces
    // and quotes. A single "y" drops the leading zero, so 2004 gives 4. Some expected strings are
    // split in two because a hex escape would otherwise swallow the digits after it.
    const Case cases[] = {
        { 1033, DATE_SHORTDATE, &wednesday, nullptr, "11/22/2000" },
        { 1033, 0, &wednesday, nullptr, "11/22/2000" },
        { 1033, DATE_LONGDATE, &wednesday, nullptr, "Wednesday, November 22, 2000" },
        { 1033, DATE_YEARMONTH | LOCALE_NOUSEROVERRIDE, &wednesday, nullptr, "November 2000" },
        { 1033, DATE_LONGDATE | LOCALE_USE_CP_ACP, &monday, nullptr, "Monday, January 5, 2004" },
        { 1033, 0, &wednesday, "yy-MM-dd", "00-11-22" },
        { 1033, 0, &monday, "d/M/y", "5/1/4" },
        { 1033, 0, &monday, "dd.MM.yyyy", "05.01.2004" },
        { 1033, 0, &wednesday, "MMMM", "November" },
        { 1033, 0, &wednesday, "MMM ddd dddd", "Nov Wed Wednesday" },
        { 1033, 0, &wednesday, "gg yyyy", "A.D. 2000" },
        { 1033, 0, &wednesday, "'Day' d 'of' MMMM", "Day 22 of November" },
        { 1033, 0, &wednesday, "''yy ' ''quoted'' '", "'00  'quoted' " },
        { 1033, 0, &monday, "' 'd|'0'MMM", " 5|0Jan" },
        { 1041, DATE_SHORTDATE, &wednesday, nullptr, "2000/11/22" },
        { 1041, DATE_LONGDATE, &wednesday, nullptr, "2000\xe5\xb9\xb4" "11\xe6\x9c\x88" "22\xe6\x97\xa5" },
        { 1041, DATE_YEARMONTH, &monday, nullptr, "2004\xe5\xb9\xb4" "1\xe6\x9c\x88" },
        { 1041, 0, &wednesday, "MMMM", "11\xe6\x9c\x88" },
        { 1041, 0, &wednesday, "MMM", "11\xe6\x9c\x88" },
        { 1041, 0, &wednesday, "dddd", "\xe6\xb0\xb4\xe6\x9b\x9c\xe6\x97\xa5" },
        { 1041, 0, &monday, "ddd", "\xe6\x9c\x88" },
        { 1041, 0, &wednesday, "ggyy/MM/dd", "\xe8\xa5\xbf\xe6\x9a\xa6" "00/11/22" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture ? c.picture : "(flags)") + " in " + std::to_string(c.lcid));
        EXPECT_EQ(Date(c.lcid, c.flags, *c.date, c.picture), c.expected);
    }
}

TEST(LocaleFormat, WeekdayNamesComeFromTheDateNotTheGivenWeekday)
{
    // 1 June 2003 is a Sunday: the names run Sunday to Saturday.
    const char* const expected[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    // Moment stores weekday 3 for all seven dates, so a formatter that trusted the field would
    // answer "Wed" each time.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Date(0x409, 0, Moment(2003, 6, i + 1), "ddd"), expected[i]);
}

TEST(LocaleFormat, TimesInEnglishAndJapaneseWithFlags)
{
    const SYSTEMTIME morning = Moment(2000, 11, 22, 10, 33, 44);
    // The single-digit minute and second show the zero padding, and hour 22 tells the two clocks
    // apart.
    const SYSTEMTIME evening = Moment(2000, 11, 22, 22, 5, 9);
    // Hour 0 reads as 12 on the 12-hour clock but as 0 on the 24-hour one.
    const SYSTEMTIME midnight = Moment(2000, 11, 22, 0, 5, 0);
    struct Case {
        LCID lcid;
        DWORD flags;
        const SYSTEMTIME* time;
        const char* picture;
        const char* expected;
    };
    // A flag that drops a part also drops the separator beside it: without seconds "H:mm:ss" gives
    // "22:05", and without the marker "tt h:mm" gives "10:05" with no leading space. This applies
    // to given pictures as well as to the default ones.
    const Case cases[] = {
        { 1033, 0, &morning, nullptr, "10:33:44 AM" },
        { 1033, 0, &evening, nullptr, "10:05:09 PM" },
        { 1033, TIME_NOSECONDS, &evening, nullptr, "10:05 PM" },
        { 1033, TIME_NOMINUTESORSECONDS, &evening, nullptr, "10 PM" },
        { 1033, TIME_NOTIMEMARKER, &evening, nullptr, "10:05:09" },
        { 1033, TIME_FORCE24HOURFORMAT, &evening, nullptr, "22:05:09" },
        { 1033, TIME_FORCE24HOURFORMAT, &midnight, nullptr, "0:05:00" },
        { 1033, 0, &midnight, "hh:mm tt", "12:05 AM" },
        { 1033, 0, &evening, "HH'h'mm t", "22h05 P" },
        { 1033, TIME_NOSECONDS, &evening, "H:mm:ss", "22:05" },
        { 1041, 0, &morning, nullptr, "10:33:44" },
        { 1041, TIME_NOSECONDS, &evening, nullptr, "22:05" },
        { 1041, 0, &evening, "tt h:mm", "\xe5\x8d\x88\xe5\xbe\x8c 10:05" },
        { 1041, TIME_NOSECONDS, &evening, "tt hh:mm:ss", "\xe5\x8d\x88\xe5\xbe\x8c 10:05" },
        { 1041, TIME_NOTIMEMARKER, &evening, "tt h:mm", "10:05" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture ? c.picture : "(default)") + " flags " + std::to_string(c.flags) + " in "
                     + std::to_string(c.lcid));
        EXPECT_EQ(Time(c.lcid, c.flags, *c.time, c.picture), c.expected);
    }
}

TEST(LocaleFormat, FormattingErrorsAndBufferSizes)
{
    const SYSTEMTIME date = Moment(2000, 11, 22);
    // Too short on purpose: "2000-11-22" needs 10 characters and a terminator.
    char buffer[8];
    // A size of 0 asks only for the length and writes nothing, so the null buffer is allowed.
    EXPECT_EQ(GetDateFormat(1033, 0, &date, "yyyy-MM-dd", nullptr, 0), 11) << "the size needed";
    EXPECT_EQ(GetDateFormat(1033, 0, &date, "yyyy-MM-dd", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A picture and a format flag exclude each other, and so do two format flags.
    EXPECT_EQ(Date(1033, DATE_SHORTDATE, date, "yy"), "error " + std::to_string(ERROR_INVALID_FLAGS));
    EXPECT_EQ(Date(1033, DATE_SHORTDATE | DATE_LONGDATE, date, nullptr), "error " + std::to_string(ERROR_INVALID_FLAGS));
    // 2001 is not a leap year but 2000 is, so the same day and month fail here and pass on the
    // next line.
    EXPECT_EQ(Date(1033, 0, Moment(2001, 2, 29), "d"), "error " + std::to_string(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Date(1033, 0, Moment(2000, 2, 29), "d"), "29");
    EXPECT_EQ(Date(1033, 0, Moment(2000, 13, 1), "d"), "error " + std::to_string(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Date(0x1234, 0, date, "d"), "error " + std::to_string(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Time(1033, 0, Moment(2000, 1, 1, 24), "H"), "error " + std::to_string(ERROR_INVALID_PARAMETER));
    // Without a date, today's.
    EXPECT_GT(GetDateFormat(1033, 0, nullptr, "yyyy", nullptr, 0), 4);
}

TEST(LocaleInfo, EnglishAndJapaneseFacts)
{
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char* expected;
    };
    // Weekdays count from Monday: the first day of the week "6" is Sunday, in step with
    // LOCALE_SDAYNAME1 as Monday and LOCALE_SDAYNAME7 as Sunday. Numeric facts still arrive as
    // text. The last entry is an unknown item, refused with 1004, ERROR_INVALID_FLAGS.
    const Case cases[] = {
        { 1033, LOCALE_IFIRSTDAYOFWEEK, "6" },
        { 1033, LOCALE_SDATE, "/" },
        { 1033, LOCALE_STIME, ":" },
        { 1033, LOCALE_SSHORTDATE, "M/d/yyyy" },
        { 1033, LOCALE_SLONGDATE, "dddd, MMMM d, yyyy" },
        { 1033, LOCALE_STIMEFORMAT, "h:mm:ss tt" },
        { 1033, LOCALE_STHOUSAND, "," },
        { 1033, LOCALE_IDEFAULTANSICODEPAGE, "1252" },
        { 1033, LOCALE_IDEFAULTCODEPAGE, "437" },
        { 1033, LOCALE_ILANGUAGE, "0409" },
        { 1033, LOCALE_SMONTHNAME1, "January" },
        { 1033, LOCALE_SABBREVMONTHNAME12, "Dec" },
        { 1033, LOCALE_SDAYNAME1, "Monday" },
        { 1033, LOCALE_SDAYNAME7, "Sunday" },
        { 1033, LOCALE_SABBREVDAYNAME1 | LOCALE_NOUSEROVERRIDE, "Mon" },
        { 1033, LOCALE_S1159, "AM" },
        { 1033, LOCALE_IDATE, "0" },
        { 1041, LOCALE_IDEFAULTANSICODEPAGE, "932" },
        { 1041, LOCALE_SSHORTDATE, "yyyy/MM/dd" },
        { 1041, LOCALE_SDAYNAME7, "\xe6\x97\xa5\xe6\x9b\x9c\xe6\x97\xa5" },
        { 1041, LOCALE_SMONTHNAME3, "3\xe6\x9c\x88" },
        { 1041, LOCALE_S2359, "\xe5\x8d\x88\xe5\xbe\x8c" },
        { 1041, LOCALE_IDATE, "2" },
        { 1041, LOCALE_ITIME, "1" },
        { 1033, 0x7777, "error 1004" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lcid) + " item " + std::to_string(c.type));
        EXPECT_EQ(Info(c.lcid, c.type), c.expected);
    }
    // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of text, hence the cast
    // and a result of 4, the size of the number in bytes.
    DWORD first = 0;
    EXPECT_EQ(GetLocaleInfo(1033, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&first),
                            sizeof first),
              4);
    EXPECT_EQ(first, 6u);
    // "dddd, MMMM d, yyyy" has 18 characters, and the terminator makes 19.
    EXPECT_EQ(GetLocaleInfo(1033, LOCALE_SLONGDATE, nullptr, 0), 19);
}

TEST(LocaleInfo, TheUserLocaleFollowsTheEnvironment)
{
    struct Case {
        const char* variable;
        const char* value;
        LCID expected;
    };
    // The encoding after the dot and the modifier after '@' don't affect the choice. A language
    // alone picks its main locale, as "pt" gives 0x0416, while a region can pick another, as
    // "fr_CA" gives 0x0c0c. British English, "C", "POSIX", an unknown name and no name at all end
    // up at 1033.
    const Case cases[] = {
        { "LANG", "ja_JP.UTF-8", 1041 },   { "LANG", "ja", 1041 },        { "LANG", "en_GB.UTF-8", 1033 },
        { "LANG", "C", 1033 },             { "LANG", "POSIX", 1033 },     { "LANG", nullptr, 1033 },
        { "LANG", "de_DE.UTF-8", 0x0407 }, { "LC_ALL", "fr_CA", 0x0c0c }, { "LC_TIME", "pt", 0x0416 },
        { "LANG", "xx_YY.UTF-8", 1033 },   { "LANG", "de_DE@euro", 0x0407 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(unset)"));
        // Lives for one pass of the loop, so no case sees the variable of the one before.
        ScopedLocaleEnvironment scope(c.variable, c.value);
        EXPECT_EQ(GetUserDefaultLCID(), c.expected);
        EXPECT_EQ(GetUserDefaultLangID(), static_cast<LANGID>(c.expected));
    }

    {
        ScopedLocaleEnvironment scope("LANG", "en_US.UTF-8");
        // Both this and LC_ALL below are undone when the scope ends, as its destructor restores
        // all three variables.
        setenv("LC_TIME", "ja_JP.UTF-8", 1);
        EXPECT_EQ(GetUserDefaultLCID(), 1041u) << "LC_TIME names the locale of dates";
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        EXPECT_EQ(GetUserDefaultLCID(), 0x0407u) << "LC_ALL overrides every other";
    }
    // Stays in force to the end of the test, so the calls below see Japanese as the user's locale.
    ScopedLocaleEnvironment japanese("LANG", "ja_JP.UTF-8");
    const SYSTEMTIME date = Moment(2000, 11, 22);
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, date, nullptr), "2000/11/22");
    // The OEM code page follows the user's locale, but the ANSI one stays UTF-8 even though the
    // Japanese locale itself reports 932.
    EXPECT_EQ(GetOEMCP(), 932u);
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
}

TEST(LocaleInfo, OtherLanguagesComeFromTheirOwnLocaleData)
{
    const SYSTEMTIME date = Moment(2000, 3, 1);
    EXPECT_EQ(Date(0x0407, 0, date, "MMMM"), "M\xc3\xa4rz");
    EXPECT_EQ(Date(0x0407, 0, date, "dddd"), "Mittwoch");
    EXPECT_EQ(Info(0x0407, LOCALE_SDATE), ".");
    EXPECT_EQ(Info(0x0407, LOCALE_IFIRSTDAYOFWEEK), "0") << "weeks start on Monday";
    EXPECT_EQ(Info(0x0007, LOCALE_SISO639LANGNAME), "de") << "a language alone names its main locale";
    // Agrees with the environment test, where en_GB also leads to 1033; month comes before day
    // even for 0x0809.
    EXPECT_EQ(Info(0x0809, LOCALE_SSHORTDATE), "M/d/yyyy") << "every English locale formats as 1033";
}

TEST(LocaleInfo, EnumeratedPicturesStartWithTheDefault)
{
    // The callback takes only the picture, so the lambda can't capture and still convert to a
    // plain function pointer. A static vector is reachable without a capture.
    static std::vector<std::string> seen;
    auto collect = [](LPSTR picture) -> BOOL {
        seen.emplace_back(picture);
        // TRUE asks for the next picture.
        return TRUE;
    };
    // A static vector keeps its contents when the test is repeated in one process, and front()
    // must belong to the enumeration that follows.
    seen.clear();
    ASSERT_TRUE(EnumDateFormats(collect, 1033, DATE_SHORTDATE));
    // Stops the test here if nothing was collected, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "M/d/yyyy");
    seen.clear();
    ASSERT_TRUE(EnumTimeFormats(collect, 1041, 0));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "H:mm:ss");
    // Dates need a flag naming the kind of format, whereas the time call above accepts 0.
    EXPECT_FALSE(EnumDateFormats(collect, 1033, 0));
}
