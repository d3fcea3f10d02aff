/*
 * Checks the texts a user sees for date rules. A LocaleDateFormats built from a locale id supplies
 * field order and the month and weekday names, while labels such as the every-year text follow the
 * UI language set through lum::SetUILanguage. The tests vary these two sources separately, and
 * reverse lookups turn displayed names and lists back into numbers.
 */
#include "calendar/CalendarMath.h"
#include "calendar/LocaleDateFormats.h"
#include "calendar/RuleDisplayTexts.h"
#include "kernel_locale.h"
#include "user.h"

#include <gtest/gtest.h>

namespace {

const LCID kEnglish = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
const LCID kJapanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);

// Reduces a picture to its part kinds, one digit each: 31412 reads month, literal, day, literal,
// year.
std::string Kinds(const PicturePartList& parts)
{
    std::string out;
    for (const PicturePart* p : parts.Items())
        out += std::to_string(p->kind);
    return out;
}

} // namespace

TEST(LocaleDateFormats, PicturesFollowTheLocalesOwnOrder)
{
    const LocaleDateFormats english(kEnglish);
    const LocaleDateFormats japanese(kJapanese);
    EXPECT_EQ(Kinds(english.GetDateParts()), "31412");
    EXPECT_EQ(Kinds(japanese.GetDateParts()), "21314");
    EXPECT_EQ(Kinds(japanese.GetTimeParts()), "51617");
    // Months count from 1, weekdays from 0 for Sunday. A month past 12 gives an empty text, not
    // null.
    EXPECT_STREQ(english.MonthName(1, false), "Jan");
    EXPECT_STREQ(english.MonthName(1, true), "January");
    EXPECT_STREQ(english.WeekdayName(0, true), "Sunday");
    EXPECT_STREQ(english.WeekdayName(6, false), "Sat");
    EXPECT_STREQ(english.MonthName(13, true), "");
}

TEST(RuleDisplayTexts, DatesFollowTheLocaleLayout)
{
    const LocaleDateFormats english(kEnglish);
    const LocaleDateFormats japanese(kJapanese);
    DateRule rule;
    // One rule is laid out in each locale's own order, and its numbers carry no leading zeros:
    // month 1 stays 1 in both.
    rule.SetDate(2004, 1, 16);
    EXPECT_STREQ(RuleToDisplayDate(&rule, &japanese), "2004/1/16");
    EXPECT_STREQ(RuleToDisplayDate(&rule, &english), "1/16/2004");
    // The number after the component selects the length of the name: 3 gives Jan, 4 gives January.
    EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_MONTH, 3, &english), "Jan");
    EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_MONTH, 4, &english), "January");
    rule.SetTime(9, 5, 7, 0);
    EXPECT_STREQ(RuleToDisplayTime(&rule, &japanese), "9:5:7");
    EXPECT_STREQ(RuleToDisplayDateTime(&rule, &japanese), "2004/1/16 9:5:7");
    EXPECT_STREQ(RuleToDisplayDate(nullptr, &japanese), "");
}

TEST(RuleDisplayTexts, KindsHaveTheirLabelsInTheUsersLanguage)
{
    struct Case {
        const char* name;
        LANGID language;
        const char* everyYear;
        const char* nthWeekday;
        const char* weekdayOfWeek;
        const char* oddMilliseconds;
        const char* aroundDay;
        const char* kindName;
    };
    const Case cases[] = {
        { "English", 0x0409, "Every year", "#2 Monday", "week 3, Friday", "Odd milliseconds", "around 20",
          "Week of the month" },
        // The odd millisecond's label is "ミリ秒" alone, as the Japanese texts have it.
        { "Japanese", 0x0411, "毎年", "第2Monday", "第3週Friday", "ミリ秒", "20日前後", "月間週番号" },
    };
    // The weekday names come from the locale formats, not from the language.
    const LocaleDateFormats english(kEnglish);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lum::SetUILanguage(c.language);
        DateRule rule;
        rule.SetEvery(RC_YEAR);
        rule.SetSingle(RC_MONTH, 1);
        rule.SetNthWeekday(2, 1);
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_YEAR, 4, &english), c.everyYear);
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_DAY, 2, &english), c.nthWeekday);
        rule.SetWeekdayOfWeek(3, 5);
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_DAY, 2, &english), c.weekdayOfWeek);
        rule.SetRange(RC_DAY, 10, CAL_NOVALUE);
        // With no upper bound only the start is written. The expected text is put together from
        // the string table, so it holds in either language.
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_DAY, 2, &english),
                     (std::string("10") + RuleDisplayString(20303) + RuleDisplayString(20304)).c_str());
        rule.SetOdd(RC_MILLISECOND);
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_MILLISECOND, 3, &english), c.oddMilliseconds);
        // An hour can't be 30, so that value is dropped and the others keep their order.
        rule.SetMultiple(RC_HOUR, { 3, 30, 5 });
        EXPECT_STREQ(RuleComponentDisplayText(&rule, RC_HOUR, 2, &english), "3,5");
        DateRule season;
        season.SetComponent(RC_DAY, DRK_SEASON, { 20 });
        EXPECT_STREQ(RuleComponentDisplayText(&season, RC_DAY, 2, &english), c.aroundDay);
        EXPECT_STREQ(KindDisplayName(10), c.kindName);
        EXPECT_STREQ(KindDisplayName(11), "");
        EXPECT_STREQ(ComponentDisplayLabel(RC_MILLISECOND, DRK_SIMPLE), "");
    }
    // Without this the Japanese of the last case would stay set for tests that run later.
    lum::SetUILanguage(0);
}

TEST(RuleDisplayTexts, EveryLabelAndNameHasATextInBothLanguages)
{
    // An unknown kind gives an empty string, so a non-empty result shows that the text exists in
    // that language.
    for (LANGID language : { LANGID(0x0409), LANGID(0x0411) }) {
        lum::SetUILanguage(language);
        for (int kind = 0; kind <= 10; ++kind)
            EXPECT_STRNE(KindDisplayName(kind), "") << language << " kind " << kind;
        for (int id : { 20000, 20001, 20002, 20003, 20004, 20005, 20090, 20091, 20092, 20093, 20100, 20101, 20102,
                        20103, 20104, 20105, 20106, 20110, 20116, 20120, 20126, 20130, 20131, 20132, 20133, 20200,
                        20201, 20202, 20300, 20302, 20303, 20305, 20308 })
            EXPECT_STRNE(RuleDisplayString(id), "") << language << " string " << id;
    }
    lum::SetUILanguage(0);
}

TEST(RuleDisplayTexts, LookupsIgnoreCase)
{
    const LocaleDateFormats english(kEnglish);
    EXPECT_EQ(WeekdayFromDisplayName("monday", &english), 1);
    EXPECT_EQ(WeekdayFromDisplayName("SAT", &english), 6);
    // The whole short or long name must match; the prefix Mo gives -1, which can't be mistaken for
    // Sunday's 0.
    EXPECT_EQ(WeekdayFromDisplayName("Mo", &english), -1);
    EXPECT_EQ(WeekdayFromDisplayName(nullptr, &english), -1);
    EXPECT_EQ(SeasonFromDisplayName(SeasonDisplayName(2)), 2);
    EXPECT_EQ(SeasonFromDisplayName("spring"), -1);
    // The range mark comes from the string table, as the display side writes it. A range
    // contributes its two bounds: 2 to 5 becomes 2 and 5, without 3 and 4.
    EXPECT_EQ(ParseDisplayValueList((std::string("1,2") + RuleDisplayString(20303) + "5").c_str()).Items(),
              (std::vector<int> { 1, 2, 5 }));
}
