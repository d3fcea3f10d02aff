#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"
#include "calendar/RuleList.h"
#include "calendar/SubstituteHolidays.h"

#include <gtest/gtest.h>

namespace {

DateRule EveryYear(int month, int day, BOOL holiday, const char* name = "")
{
    DateRule rule;
    rule.SetEvery(RC_YEAR);
    rule.SetSingle(RC_MONTH, month);
    rule.SetSingle(RC_DAY, day);
    rule.SetHoliday(holiday);
    rule.SetName(name);
    return rule;
}

DateRule Season(int season, BOOL holiday)
{
    DateRule rule;
    rule.SetSeason(season);
    rule.SetHoliday(holiday);
    return rule;
}

class SubstituteMode {
public:
    explicit SubstituteMode(int mode) { SetSubstituteHolidayMode(mode); }
    ~SubstituteMode() { SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE); }
};

} // namespace

TEST(ListCursor, IteratesToTheFirstZeroAndStartsOverAfterTheEnd)
{
    RuleValueList list;
    EXPECT_EQ(list.First(), 0);
    EXPECT_EQ(list.Next(), 0);
    list.Append(4);
    list.Append(5);
    EXPECT_EQ(list.First(), 4);
    EXPECT_EQ(list.Next(), 5);
    EXPECT_EQ(list.Next(), 0);
    EXPECT_EQ(list.Prev(), 0); // past the last: no move
    EXPECT_EQ(list.Next(), 4); // again from the first
    EXPECT_EQ(list.Prev(), 0); // before the first
    EXPECT_EQ(list.Next(), 4);
    EXPECT_TRUE(list.Delete(4));
    EXPECT_FALSE(list.Delete(9));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(RuleList, KeepsOneCopyOfEqualRules)
{
    RuleList list;
    const DateRule rule = EveryYear(1, 1, TRUE, "New Year");
    EXPECT_TRUE(list.AddUnique(&rule));
    EXPECT_FALSE(list.AddUnique(&rule));
    const DateRule renamed = EveryYear(1, 1, TRUE, "Other");
    EXPECT_TRUE(list.AddUnique(&renamed));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.GetAt(0), &rule);

    RuleList copy(list);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.AppendAll(&copy);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_TRUE(copy.RemoveEqual(&rule));
    EXPECT_FALSE(copy.RemoveEqual(&rule));
    EXPECT_FALSE(copy.RemoveEqual(nullptr));
    copy.Assign(&list);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.RemoveAll(&list);
    EXPECT_EQ(copy.GetCount(), 0);
}

TEST(RuleList, MatchesEachKindOfDayOnItsDates)
{
    SubstituteMode off(SUBSTITUTE_OFF);
    FreezeCalendarNowAt(SYSTEMTIME { 2010, 1, 0, 1 });
    RuleList list;
    DateRule secondMonday = EveryYear(1, 1, TRUE, "second Monday");
    secondMonday.SetNthWeekday(2, 1);
    DateRule weekday = EveryYear(1, 1, FALSE, "every Monday");
    weekday.SetWeekday(1);
    DateRule weekRow = EveryYear(2, 1, FALSE, "Monday of week 1");
    weekRow.SetWeekdayOfWeek(1, 1);
    DateRule range;
    range.SetRange(RC_YEAR, 2000, 2005);
    range.SetSingle(RC_MONTH, 5);
    range.SetSingle(RC_DAY, 5);
    DateRule vernal = Season(SEASON_VERNAL, TRUE);
    for (const DateRule* r : { &secondMonday, &weekday, &weekRow, &range, &vernal })
        list.AddUnique(r);

    struct Case { int y, m, d; const DateRule* expected; } cases[] = {
        { 2004, 1, 12, &secondMonday }, { 2004, 1, 5, nullptr }, { 2004, 2, 2, &weekRow },
        { 2004, 2, 9, nullptr }, { 2004, 5, 5, &range }, { 2006, 5, 5, nullptr }, { 1999, 5, 5, nullptr },
        // The season is computed for the queried year, not the clock's.
        { 2004, 3, 20, &vernal }, { 2004, 3, 21, nullptr }, { 1983, 3, 21, &vernal }, { 1900, 3, 21, &vernal },
        { 2100, 3, 20, &vernal },
    };
    for (const Case& c : cases) {
        RuleList* result = list.Match(c.y, c.m, c.d);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->GetOwner(), &list);
        if (c.expected) {
            ASSERT_EQ(result->GetCount(), 1) << c.y << "/" << c.m << "/" << c.d;
            EXPECT_TRUE(*result->GetAt(0) == *c.expected) << c.y << "/" << c.m << "/" << c.d;
        } else {
            EXPECT_EQ(result->GetCount(), 0) << c.y << "/" << c.m << "/" << c.d;
        }
    }
    UnfreezeCalendarNow();
}

TEST(RuleList, SundayHolidaysGiveTheNextDayASubstituteWhenSwitchedOn)
{
    RuleList list;
    const DateRule newYear = EveryYear(1, 1, TRUE);
    const DateRule event = EveryYear(1, 1, FALSE, "party");
    list.AddUnique(&newYear);
    list.AddUnique(&event);
    {
        SubstituteMode on(SUBSTITUTE_ON);
        RuleList* result = list.Match(2006, 1, 2); // 1 January 2006 is a Sunday
        ASSERT_EQ(result->GetCount(), 1);
        const DateRule* substitute = result->GetAt(0);
        EXPECT_TRUE(substitute->IsHoliday());
        EXPECT_TRUE(substitute->IsSubstitute());
        int y = 0, m = 0, d = 0;
        EXPECT_TRUE(substitute->GetDate(&y, &m, &d));
        EXPECT_EQ(y * 10000 + m * 100 + d, 20060102);
        EXPECT_EQ(list.Match(2007, 1, 2)->GetCount(), 0); // a Monday in 2007: no Sunday before
    }
    {
        SubstituteMode off(SUBSTITUTE_OFF);
        EXPECT_EQ(list.Match(2006, 1, 2)->GetCount(), 0);
    }
}

TEST(RuleList, EquinoxSubstituteUsesTheQueriedYearsEquinox)
{
    // The rule is made while the clock stands in 2004 (equinox 20 March, a
    // Saturday); in 2005 the vernal equinox, 20 March, is a Sunday.
    FreezeCalendarNowAt(SYSTEMTIME { 2004, 1, 0, 1 });
    RuleList list;
    const DateRule vernal = Season(SEASON_VERNAL, TRUE);
    list.AddUnique(&vernal);
    UnfreezeCalendarNow();
    ASSERT_EQ(SeasonDay(2005, SEASON_VERNAL), 20);
    ASSERT_EQ(DayOfWeek(2005, 3, 20), 0);

    SubstituteMode on(SUBSTITUTE_ON);
    RuleList* result = list.Match(2005, 3, 21);
    ASSERT_EQ(result->GetCount(), 1);
    EXPECT_TRUE(result->GetAt(0)->IsSubstitute());
    EXPECT_EQ(list.Match(2004, 3, 21)->GetCount(), 0);
}

TEST(RuleList, QueriesRefillTheOneResultList)
{
    SubstituteMode off(SUBSTITUTE_OFF);
    RuleList list;
    const DateRule a = EveryYear(1, 1, TRUE, "New Year");
    const DateRule b = EveryYear(5, 5, FALSE, "Kids");
    list.AddUnique(&a);
    list.AddUnique(&b);
    RuleList* first = list.Match(2004, 1, 1);
    EXPECT_EQ(first->GetCount(), 1);
    RuleList* second = list.Match(2004, 2, 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetCount(), 0);

    EXPECT_EQ(list.MatchMonth(2004, 5)->GetCount(), 1);
    EXPECT_EQ(list.WithHolidayFlag(TRUE)->GetCount(), 1);
    EXPECT_EQ(list.WithName("Kid", TRUE)->GetCount(), 1);
    EXPECT_EQ(list.WithName("Kid", FALSE)->GetCount(), 0);
    EXPECT_EQ(list.MatchRange(RC_MONTH, 2, 6)->GetCount(), 1);
    EXPECT_EQ(list.WithComponent(RC_DAY)->GetCount(), 2);
    EXPECT_EQ(list.WithComponent(7)->GetCount(), 0);
    EXPECT_TRUE(list.HasResultList());
    EXPECT_TRUE(list.DropResultList());
    EXPECT_FALSE(list.DropResultList());
}
