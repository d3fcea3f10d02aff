/*
 * Checks how a RuleList stores rules and which of them it reports for a date. Rules are added as
 * copies, without duplicates, and queries refill one result list that belongs to the queried list.
 * With the substitute switch on, a query can also return days no rule names: one that makes up for
 * a holiday on a Sunday, or one between two holidays. The switch and the calendar clock are shared
 * state, so tests set them before querying and reset them afterwards.
 */
#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"
#include "calendar/HolidayLineParser.h"
#include "calendar/RuleList.h"
#include "calendar/SubstituteHolidays.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// No date is given here; Match works it out from the season for the year asked.
DateRule Season(int season, BOOL holiday)
{
    DateRule rule;
    rule.SetSeason(season);
    rule.SetHoliday(holiday);
    return rule;
}

// Holds a substitute mode for one scope, so leaving early on a failed ASSERT still undoes it. The
// destructor sets SUBSTITUTE_FROM_LOCALE, not the mode found before, so an inner scope would not
// give an outer one its mode back.
class SubstituteMode {
public:
    explicit SubstituteMode(int mode) { SetSubstituteHolidayMode(mode); }
    ~SubstituteMode() { SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE); }
};

} // namespace

TEST(ListCursor, IteratesToTheFirstZeroAndStartsOverAfterTheEnd)
{
    RuleValueList list;
    // 0 stands for both no element and the end of the list, so a stored 0 would look like the end.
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
    // Delete goes by value: 4 is the element, not a position.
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
    // Equality includes the name, so the same date under another name is a second rule.
    const DateRule renamed = EveryYear(1, 1, TRUE, "Other");
    EXPECT_TRUE(list.AddUnique(&renamed));
    EXPECT_EQ(list.GetCount(), 2);
    // The list holds its own copy, so it doesn't depend on the lifetime of the caller's rule.
    EXPECT_NE(list.GetAt(0), &rule);

    RuleList copy(list);
    EXPECT_EQ(copy.GetCount(), 2);
    // Appending a list to itself must neither double it nor run on through elements being added.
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
    // The third field of SYSTEMTIME is the day of the week, so this is 1 January 2010. No case
    // below asks about that year, which keeps clock and query apart.
    FreezeCalendarNowAt(SYSTEMTIME { 2010, 1, 0, 1 });
    RuleList list;
    DateRule secondMonday = EveryYear(1, 1, TRUE, "second Monday");
    secondMonday.SetNthWeekday(2, 1);
    DateRule weekday = EveryYear(1, 1, FALSE, "every Monday");
    // Match doesn't report this kind of rule: 5 January 2004 is a Monday in the rule's month, and
    // the case below expects nothing for it.
    weekday.SetWeekday(1);
    DateRule weekRow = EveryYear(2, 1, FALSE, "Monday of week 1");
    // 1 February 2004 is a Sunday, so week 1 holds Monday the 2nd, while the 9th is in week 2.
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
    // The party shares the date but is no holiday, so 2 January gets one substitute, not two.
    list.AddUnique(&event);
    {
        SubstituteMode on(SUBSTITUTE_ON);
        RuleList* result = list.Match(2006, 1, 2); // 1 January 2006 is a Sunday
        ASSERT_EQ(result->GetCount(), 1);
        const DateRule* substitute = result->GetAt(0);
        EXPECT_TRUE(substitute->IsHoliday());
        EXPECT_TRUE(substitute->IsSubstitute());
        // The substitute carries the concrete date of the day asked for, though its source rule
        // holds in every year.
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
    // The test rests on these two facts: with another day or weekday no substitute would be due on
    // the 21st, so it stops here first.
    ASSERT_EQ(SeasonDay(2005, SEASON_VERNAL), 20);
    ASSERT_EQ(DayOfWeek(2005, 3, 20), 0);

    SubstituteMode on(SUBSTITUTE_ON);
    RuleList* result = list.Match(2005, 3, 21);
    ASSERT_EQ(result->GetCount(), 1);
    EXPECT_TRUE(result->GetAt(0)->IsSubstitute());
    // In 2004 the equinox is a Saturday, so the Sunday after it gets nothing.
    EXPECT_EQ(list.Match(2004, 3, 21)->GetCount(), 0);
}

namespace {

// Japan's national holidays as a holiday file would hold them, for the years
// the test below checks (the law's moves of 2020 and 2021 included).
const char* const kJapaneseHolidayLines[] = {
    "*/1/1 New Year's Day",
    "*/1/2Mon Coming of Age Day",
    "*/2/11 National Foundation Day",
    "1989-2018/12/23 Emperor's Birthday",
    "2020-/2/23 Emperor's Birthday",
    "VernalEquinox Vernal Equinox Day",
    "*/4/29 Showa Day",
    "2019/5/1 Accession Day",
    "*/5/3 Constitution Memorial Day",
    "2007-/5/4 Greenery Day",
    "*/5/5 Children's Day",
    "2003-2019/7/3Mon Marine Day",
    "2020/7/23 Marine Day",
    "2021/7/22 Marine Day",
    "2022-/7/3Mon Marine Day",
    "2016-2019/8/11 Mountain Day",
    "2020/8/10 Mountain Day",
    "2021/8/8 Mountain Day",
    "2022-/8/11 Mountain Day",
    "2003-/9/3Mon Respect for the Aged Day",
    "AutumnalEquinox Autumnal Equinox Day",
    "2000-2019/10/2Mon Health and Sports Day",
    "2020/7/24 Sports Day",
    "2021/7/23 Sports Day",
    "2022-/10/2Mon Sports Day",
    "2019/10/22 Enthronement Ceremony",
    "*/11/3 Culture Day",
    "*/11/23 Labour Thanksgiving Day",
};

RuleList JapaneseHolidays()
{
    // Each line holds a date text, a space and the name. 1989-2018 is a closed range of years,
    // 2020- an open one, and 7/3Mon the third Monday of July.
    XtsStringList lines;
    for (const char* line : kJapaneseHolidayLines)
        lines.add(line);
    RuleList list;
    list.Assign(HolidayLineParser::GetInstance().ParseHolidayLines(&lines));
    return list;
}

// Every day of the year on which a holiday holds, as month * 100 + day.
std::set<int> HolidaysOf(RuleList& list, int year)
{
    std::set<int> days;
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= DaysInMonth(year, month); ++day) {
            // The next Match overwrites this result, so its rules are read before moving on to
            // another day.
            RuleList* result = list.Match(year, month, day);
            for (int i = 0; i < result->GetCount(); ++i)
                if (result->GetAt(i)->IsHoliday())
                    days.insert(month * 100 + day);
        }
    return days;
}

bool IsSubstituteOn(RuleList& list, int year, int month, int day)
{
    RuleList* result = list.Match(year, month, day);
    for (int i = 0; i < result->GetCount(); ++i)
        if (result->GetAt(i)->IsSubstitute())
            return true;
    return false;
}

} // namespace

TEST(RuleList, JapaneseSwitchGivesTheOfficialNationalHolidays)
{
    SubstituteMode on(SUBSTITUTE_ON);
    RuleList list = JapaneseHolidays();
    ASSERT_EQ(list.GetCount(), static_cast<int>(std::size(kJapaneseHolidayLines)));
    struct Year {
        int year;
        std::set<int> official;
    };
    // Days are written as month * 100 + day. In 2020, 23 February is a Sunday, so 224 is its
    // substitute; 3 May is a Sunday too, and as the 4th and 5th are holidays its substitute moves
    // on to 506.
    const Year years[] = {
        // Before 2007: the substitute is the day after the Sunday (21 March),
        // and 4 May lies between two holidays.
        { 2005, { 101, 110, 211, 320, 321, 429, 503, 504, 505, 718, 919, 923, 1010, 1103, 1123, 1223 } },
        // A Sunday holiday followed by two holidays (3 May): its substitute is 6 May;
        // 22 September lies between two holidays.
        { 2015, { 101, 112, 211, 321, 429, 503, 504, 505, 506, 720, 921, 922, 923, 1012, 1103, 1123, 1223 } },
        // 30 April and 2 May lie between holidays; 5 May, 11 August and 3 November are Sundays.
        { 2019, { 101, 114, 211, 321, 429, 430, 501, 502, 503, 504, 505, 506, 715, 811, 812, 916, 923, 1014, 1022,
                  1103, 1104, 1123 } },
        { 2020, { 101, 113, 211, 223, 224, 320, 429, 503, 504, 505, 506, 723, 724, 810, 921, 922, 1103, 1123 } },
        { 2024, { 101, 108, 211, 212, 223, 320, 429, 503, 504, 505, 506, 715, 811, 812, 916, 922, 923, 1014, 1103,
                  1104, 1123 } },
        // 4 May is a Sunday and 5 May a holiday: the substitute is 6 May.
        { 2025, { 101, 113, 211, 223, 224, 320, 429, 503, 504, 505, 506, 721, 811, 915, 923, 1013, 1103, 1123,
                  1124 } },
    };
    for (const Year& y : years) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(HolidaysOf(list, y.year), y.official);
    }
    // Substitutes carry their flag; a day between two holidays is a plain holiday.
    EXPECT_TRUE(IsSubstituteOn(list, 2020, 5, 6));
    EXPECT_TRUE(IsSubstituteOn(list, 2005, 3, 21));
    EXPECT_FALSE(IsSubstituteOn(list, 2019, 4, 30));
    // 5 May has its own rule, so it stays a plain holiday while the substitute for 3 May passes
    // over it.
    EXPECT_FALSE(IsSubstituteOn(list, 2020, 5, 5));
}

TEST(RuleList, JapaneseHolidaysStayOffWithoutTheSwitch)
{
    SubstituteMode off(SUBSTITUTE_OFF);
    RuleList list = JapaneseHolidays();
    const std::set<int> days = HolidaysOf(list, 2020);
    for (int made : { 224, 506 })
        EXPECT_EQ(days.count(made), 0u) << made;
    // The switch also governs days between holidays: 30 April 2019 lies between 29 April and 1
    // May.
    EXPECT_EQ(HolidaysOf(list, 2019).count(430), 0u);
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
    // Both pointers name the same list, so first now shows the empty second result. A caller that
    // needs an earlier result has to copy it before the next query.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetCount(), 0);

    EXPECT_EQ(list.MatchMonth(2004, 5)->GetCount(), 1);
    EXPECT_EQ(list.WithHolidayFlag(TRUE)->GetCount(), 1);
    // TRUE accepts part of a name, so Kid finds Kids; FALSE wants the whole name.
    EXPECT_EQ(list.WithName("Kid", TRUE)->GetCount(), 1);
    EXPECT_EQ(list.WithName("Kid", FALSE)->GetCount(), 0);
    // Months 2 to 6 take in the May rule but not the January one.
    EXPECT_EQ(list.MatchRange(RC_MONTH, 2, 6)->GetCount(), 1);
    EXPECT_EQ(list.WithComponent(RC_DAY)->GetCount(), 2);
    EXPECT_EQ(list.WithComponent(7)->GetCount(), 0);
    EXPECT_TRUE(list.HasResultList());
    // The return value tells whether there was a result list to drop.
    EXPECT_TRUE(list.DropResultList());
    EXPECT_FALSE(list.DropResultList());
}
