/*
 * Checks one date rule by itself: what its setters accept, which values and ranges it admits, how
 * it finds a weekday or moves by days, and when two rules are equal. Each component of a rule
 * holds a kind and its values, and most checks set a kind and then ask through the matching query.
 * Where a rule lacks a year of its own the answer depends on the calendar clock, so the test for
 * that freezes the clock and releases it at the end.
 */
#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"
#include "calendar/DateRule.h"

#include <gtest/gtest.h>

namespace {

// Sets the date fields alone, which is what freezing the clock on a day needs here.
SYSTEMTIME Day(int year, int month, int day)
{
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    return t;
}

} // namespace

TEST(DateRule, SettersCheckTheirRangesAndLeaveTheRuleAloneOnFailure)
{
    DateRule rule;
    EXPECT_EQ(rule.GetKind(RC_YEAR), DRK_NONE);
    // The day is checked against 31, not against the month's length, so 31 February is stored as
    // given.
    EXPECT_TRUE(rule.SetDate(2004, 2, 31));
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(rule.GetDate(&y, &m, &d));
    EXPECT_EQ(d, 31);
    EXPECT_FALSE(rule.SetDate(1899, 1, 1));
    // Still the year of the earlier call: a refused date changes nothing.
    EXPECT_EQ(rule.GetSingle(RC_YEAR), 2004);

    // Milliseconds out of range do not fail the call; that component is left without a kind. An
    // hour of 24 refuses the whole time.
    EXPECT_TRUE(rule.SetTime(10, 0, 0, 1500));
    EXPECT_EQ(rule.GetSingle(RC_HOUR), 10);
    EXPECT_EQ(rule.GetKind(RC_MILLISECOND), DRK_NONE);
    EXPECT_FALSE(rule.SetTime(24, 0, 0, 0));

    // Each call is just past a limit: a sixth weekday, weekday 7, week 0, season 4, and an unknown
    // component and kind.
    EXPECT_FALSE(rule.SetNthWeekday(6, 1));
    EXPECT_FALSE(rule.SetNthWeekday(1, 7));
    EXPECT_FALSE(rule.SetWeekdayOfWeek(0, 1));
    EXPECT_FALSE(rule.SetSeason(4));
    EXPECT_FALSE(rule.SetSingle(7, 1));
    EXPECT_FALSE(rule.SetKind(RC_DAY, 11));
    EXPECT_EQ(rule.GetKind(-1), DRK_NONE);
    // The 31 from the first date has outlived each refused call.
    EXPECT_EQ(rule.GetSingle(RC_DAY), 31);
}

TEST(DateRule, MatchesValueByKind)
{
    DateRule rule;
    // CAL_NOVALUE leaves that side of a range open.
    rule.SetRange(RC_MONTH, 3, CAL_NOVALUE);
    rule.SetRange(RC_DAY, CAL_NOVALUE, 5);
    rule.SetMultiple(RC_HOUR, { 0, 5 }); // iteration ends at 0: admits nothing
    rule.SetMultiple(RC_MINUTE, { 5, 10 });
    rule.SetEven(RC_SECOND);
    rule.SetRange(RC_YEAR, 2005, 2000); // reversed bounds: the high caps the low, one year remains
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(rule.MatchesValue(RC_MONTH, month), month >= 3) << month;
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(rule.MatchesValue(RC_DAY, day), day <= 5) << day;
    EXPECT_FALSE(rule.MatchesValue(RC_HOUR, 5));
    EXPECT_TRUE(rule.MatchesValue(RC_MINUTE, 10));
    EXPECT_FALSE(rule.MatchesValue(RC_MINUTE, 7));
    EXPECT_TRUE(rule.MatchesValue(RC_SECOND, 4));
    EXPECT_FALSE(rule.MatchesValue(RC_SECOND, 5));
    EXPECT_TRUE(rule.MatchesValue(RC_YEAR, 2000));
    EXPECT_FALSE(rule.MatchesValue(RC_YEAR, 2005));
    EXPECT_FALSE(rule.MatchesValue(RC_YEAR, 1999));
    EXPECT_FALSE(rule.MatchesValue(RC_MILLISECOND, 0)); // kind none
    EXPECT_FALSE(rule.MatchesValue(9, 0));

    int low = 0, high = 0;
    EXPECT_TRUE(rule.GetRange(RC_MONTH, &low, &high));
    EXPECT_EQ(low, 3);
    // The open side is reported as INT_MAX, so a caller can compare without a special case.
    EXPECT_EQ(high, INT_MAX);
    // The hour holds a list of values, not a range, so there are no bounds to give.
    EXPECT_FALSE(rule.GetRange(RC_HOUR, &low, &high));
}

TEST(DateRule, ParityAndRangeIntersection)
{
    DateRule rule;
    rule.SetSingle(RC_YEAR, 2004);
    // A range whose two bounds are equal has one value, 3, and so counts as odd below.
    rule.SetRange(RC_MONTH, 3, 3);
    rule.SetOdd(RC_DAY);
    rule.SetMultiple(RC_HOUR, { 3, 5 });
    EXPECT_TRUE(rule.HasEvenValue(RC_YEAR));
    EXPECT_FALSE(rule.HasOddValue(RC_YEAR));
    EXPECT_FALSE(rule.HasEvenValue(RC_MONTH));
    EXPECT_TRUE(rule.HasOddValue(RC_MONTH));
    EXPECT_TRUE(rule.HasOddValue(RC_DAY));
    EXPECT_FALSE(rule.HasEvenValue(RC_DAY));
    EXPECT_FALSE(rule.HasEvenValue(RC_HOUR));

    // The bounds of the query may come in either order; 2004 lies between 2000 and 2010.
    EXPECT_TRUE(rule.IntersectsRange(RC_YEAR, 2010, 2000));
    EXPECT_FALSE(rule.IntersectsRange(RC_YEAR, 2005, 2010));
    EXPECT_TRUE(rule.IntersectsRange(RC_MONTH, 1, 3));
    EXPECT_FALSE(rule.IntersectsRange(RC_MONTH, 4, 12));
    EXPECT_FALSE(rule.IntersectsRange(RC_DAY, 2, 2)); // odd days only
    EXPECT_TRUE(rule.IntersectsRange(RC_DAY, 2, 3));
    // Of the listed hours 3 and 5, the 5 lies within 4 to 6.
    EXPECT_TRUE(rule.IntersectsRange(RC_HOUR, 4, 6));
    EXPECT_FALSE(rule.IntersectsRange(RC_MINUTE, 0, 59)); // kind none
}

TEST(DateRule, SeasonTakesTheClocksYearAndWeekdayFollowsTheDate)
{
    // The vernal equinox has no fixed date, so the rule takes that of the clock's year: 20 March
    // for 2004.
    FreezeCalendarNowAt(Day(2004, 6, 1));
    DateRule rule;
    EXPECT_TRUE(rule.SetSeason(SEASON_VERNAL));
    EXPECT_EQ(rule.GetSeasonIndex(), 0);
    EXPECT_TRUE(rule.IsSeason(0));
    EXPECT_EQ(rule.GetValues(RC_MONTH, DRK_SEASON)->GetAt(0), 3);
    EXPECT_EQ(rule.GetValues(RC_DAY, DRK_SEASON)->GetAt(0), 20);
    EXPECT_EQ(rule.GetWeekday(), 6); // 20 March 2004 is a Saturday
    EXPECT_TRUE(rule.IsOnWeekday(6));

    DateRule every;
    every.SetEvery(RC_YEAR);
    every.SetSingle(RC_MONTH, 1);
    every.SetSingle(RC_DAY, 1);
    // A rule for every year has no year of its own; the frozen 2004 supplies it.
    EXPECT_EQ(every.GetWeekday(), 4); // 1 January 2004 is a Thursday
    every.SetNthWeekday(2, 1);
    // The second Monday replaces the day 1, and the weekday now comes from the rule itself, not
    // from a date.
    EXPECT_EQ(every.GetWeekday(), 1);
    EXPECT_TRUE(every.IsNthWeekday(2, 1));
    EXPECT_FALSE(every.IsNthWeekday(1, 2));
    int n = 0, weekday = 0;
    EXPECT_TRUE(every.GetNthWeekday(&n, &weekday));
    EXPECT_EQ(n, 2);
    // The nth weekday of a month and the weekday of a numbered week are separate kinds, and each
    // getter answers for its own.
    EXPECT_FALSE(every.GetWeekdayOfWeek(&n, &weekday));
    every.SetMultiple(RC_DAY, { 1, 2 });
    // Two days have no single weekday.
    EXPECT_EQ(every.GetWeekday(), -1);
    // The clock is shared by the process, so a frozen one would reach the tests that follow.
    UnfreezeCalendarNow();
}

TEST(DateRule, AddDaysCrossesMonthAndYearEndsOnlyForSimpleDates)
{
    // Start date, days to add, expected date. 366 days from 1 January 2004 reach 1 January 2005
    // because 2004 is a leap year.
    struct Case { int y, m, d, days, ey, em, ed; } cases[] = {
        { 2004, 2, 28, 1, 2004, 2, 29 }, { 2003, 2, 28, 1, 2003, 3, 1 },
        { 2004, 12, 31, 1, 2005, 1, 1 }, { 2005, 1, 1, -1, 2004, 12, 31 },
        { 2004, 3, 1, -1, 2004, 2, 29 }, { 2004, 1, 1, 366, 2005, 1, 1 },
    };
    for (const Case& c : cases) {
        DateRule rule;
        rule.SetDate(c.y, c.m, c.d);
        ASSERT_TRUE(rule.AddDays(c.days));
        int y = 0, m = 0, d = 0;
        rule.GetDate(&y, &m, &d);
        // Packs a date into one number, 29 February 2004 into 20040229, so that one comparison
        // covers its three parts.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.ey * 10000 + c.em * 100 + c.ed) << c.y << "/" << c.m << "/" << c.d;
    }
    DateRule every;
    every.SetEvery(RC_YEAR);
    every.SetSingle(RC_MONTH, 1);
    every.SetSingle(RC_DAY, 1);
    // Without a single year there is no one date to move.
    EXPECT_FALSE(every.AddDays(1));
    DateRule invalid;
    // SetDate takes 31 February, so the refusal has to come from the day arithmetic.
    invalid.SetDate(2003, 2, 31);
    EXPECT_FALSE(invalid.SubtractDays(1));
}

TEST(DateRule, CopiesAreDeepAndEqualityCoversEveryField)
{
    DateRule a;
    a.SetDate(2004, 5, 5);
    a.SetMultiple(RC_HOUR, { 1, 2, 3 });
    a.SetHoliday(TRUE);
    a.SetName("Children");
    DateRule b(a);
    EXPECT_TRUE(a == b);
    b.SetName("Other");
    EXPECT_TRUE(a != b);
    // Going back to a before each change leaves a single difference as the cause of the next
    // inequality.
    b = a;
    EXPECT_TRUE(a == b);
    // A shorter list with the same beginning is a different value.
    b.SetMultiple(RC_HOUR, { 1, 2 });
    EXPECT_TRUE(a != b);
    b = a;
    b.SetSubstitute(TRUE);
    EXPECT_TRUE(a != b);

    // Self-assignment keeps the rule; assignment from none resets it.
    DateRule& self = a;
    a = self;
    EXPECT_EQ(a.GetSingle(RC_YEAR), 2004);
    EXPECT_STREQ(a.GetName(), "Children");
    a.Assign(nullptr);
    EXPECT_TRUE(a == DateRule());
}

TEST(DateRule, NameMatchesWholeOrPartOrEmpty)
{
    DateRule rule;
    // A new rule has an empty name, which a null text matches as a whole name.
    EXPECT_TRUE(rule.NameMatches(nullptr, FALSE));
    // SetName returns the name it replaces, here the empty one.
    EXPECT_STREQ(rule.SetName("New Year"), "");
    EXPECT_TRUE(rule.NameMatches("New Year", FALSE));
    EXPECT_FALSE(rule.NameMatches("New", FALSE));
    EXPECT_TRUE(rule.NameMatches("Year", TRUE));
    // The comparison respects case.
    EXPECT_FALSE(rule.NameMatches("year", TRUE));
    EXPECT_FALSE(rule.NameMatches(nullptr, TRUE));
    // SetHoliday returns the flag's former value, so the second call gives TRUE while clearing it.
    EXPECT_FALSE(rule.SetHoliday(TRUE));
    EXPECT_TRUE(rule.SetHoliday(FALSE));
}
