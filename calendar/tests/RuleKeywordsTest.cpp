/*
 * Checks the keyword texts of date rules in both directions: rules and system dates are written
 * out as slash-separated text, and names and value lists are read back. Values outside a
 * component's range are left out of the text, and unknown names or indexes give an empty string or
 * -1.
 */
#include "calendar/CalendarMath.h"
#include "calendar/RuleKeywords.h"

#include <gtest/gtest.h>

TEST(RuleKeywords, DateTextsOfEachKind)
{
    SYSTEMTIME t;
    t.wYear = 2004;
    t.wMonth = 1;
    t.wDay = 16;
    XtsString text;
    FormatSystemDate(&text, t);
    EXPECT_STREQ(text, "2004/1/16");
    // 1850 is below the accepted years; all three fields are then left blank, not just the year.
    t.wYear = 1850;
    FormatSystemDate(&text, t);
    EXPECT_STREQ(text, "//");
    EXPECT_STREQ(FormatRuleTimeText(9, 5, 0, 7), "9:5:0:7");

    DateRule rule;
    rule.SetEvery(RC_YEAR);
    rule.SetSingle(RC_MONTH, 1);
    rule.SetNthWeekday(2, 1);
    EXPECT_STREQ(RuleToDateText(&rule), "*/1/2Mon");
    // 2Mon is the second Monday, 2MonAbs the Monday of week 2; the suffix keeps the two apart.
    rule.SetWeekdayOfWeek(2, 1);
    EXPECT_STREQ(RuleToDateText(&rule), "*/1/2MonAbs");
    rule.SetWeekday(3);
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_DAY), "Wed");

    // 2500 is out of range, so that bound is dropped and the range reads as open-ended. With both
    // bounds out, nothing remains.
    rule.SetRange(RC_YEAR, 1990, 2500);
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_YEAR), "1990-");
    rule.SetRange(RC_YEAR, 1000, 2500);
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_YEAR), "");
    rule.SetRange(RC_MONTH, CAL_NOVALUE, 5);
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_MONTH), "-5");
    rule.SetMultiple(RC_DAY, { 3, 40, 5 });
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_DAY), "3,5");
    rule.SetOdd(RC_DAY);
    EXPECT_STREQ(RuleComponentKeywordText(&rule, RC_DAY), "odd");
    EXPECT_STREQ(RuleComponentKeywordText(&rule, 7), "");
    EXPECT_STREQ(RuleComponentKeywordText(nullptr, 0), "");
}

TEST(RuleKeywords, NameLookupsIgnoreCase)
{
    struct Case { const char* text; int weekday; } weekdays[] = {
        { "sunday", 0 }, { "SUN", 0 }, { "Sun", 0 }, { "Su", -1 }, { "monday", 1 }, { "Sat", 6 }, { "", -1 },
    };
    for (const Case& c : weekdays)
        EXPECT_EQ(WeekdayFromName(c.text), c.weekday) << c.text;
    EXPECT_EQ(WeekdayFromName(nullptr), -1);
    EXPECT_EQ(SeasonFromName("wintersolstice"), 3);
    EXPECT_EQ(SeasonFromName("VERNALEQUINOX"), 0);
    EXPECT_EQ(SeasonFromName("Vernal"), -1);
    EXPECT_STREQ(SeasonKeyword(2), "AutumnalEquinox");
    EXPECT_STREQ(SeasonKeyword(4), "");
    EXPECT_STREQ(KindName(9), "Week Count of Month");
    EXPECT_STREQ(ComponentKeywordLabel(RC_DAY, DRK_SEASON), "Before and Behind");
    EXPECT_STREQ(ComponentKeywordLabel(RC_DAY, 11), "");
    EXPECT_STREQ(ComponentName(RC_MILLISECOND), "MilliSecond");
    EXPECT_STREQ(WeekdayName(1, TRUE), "Monday");
    EXPECT_STREQ(WeekdayName(7, FALSE), "");
    EXPECT_STREQ(HolidayKeyword(FALSE), "Event");
}

TEST(RuleKeywords, ValueListReadsRangesAsTheirBounds)
{
    RuleValueList values = ParseValueList("1,2-5");
    EXPECT_EQ(values.Items(), (std::vector<int> { 1, 2, 5 }));
    // Spaces around a number are skipped, while text that is no number still takes a place in the
    // list as 0.
    EXPECT_EQ(ParseValueList(" 7 , x").Items(), (std::vector<int> { 7, 0 }));
    EXPECT_EQ(ParseValueList("").GetCount(), 0);
    EXPECT_EQ(ParseValueList(nullptr).GetCount(), 0);
}
