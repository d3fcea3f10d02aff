/*
 * Checks the calendar arithmetic against worked dates between 1900 and 2100, at both ends and just
 * outside them, then the clock that can be frozen at one moment. The arithmetic tests share
 * nothing. The clock test walks one sequence over state the process shares, so the order of its
 * calls matters and it ends unfrozen.
 */
#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"

#include <gtest/gtest.h>

TEST(CalendarMath, DaysInMonthUsesTheYearsRowAndTheLeapRowOutsideTheRange)
{
    // 1900 and 2100 divide by 100 but not by 400, so February has 28 days; 2000 has 29. The 29 for
    // 1899 and 2101 comes from the leap row, not from those years.
    struct Case { int year, month, days; } cases[] = {
        { 2100, 2, 28 }, { 2000, 2, 29 }, { 2004, 2, 29 }, { 2003, 2, 28 }, { 1900, 2, 28 },
        { 1899, 2, 29 }, { 2101, 2, 29 }, { 2004, 13, CAL_NOVALUE }, { 2004, 0, CAL_NOVALUE },
        { 2004, 4, 30 }, { 2004, 12, 31 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "/" << c.month;
}

TEST(CalendarMath, DayOfWeekIsGregorianAndRefusesDaysTheMonthLacks)
{
    // Weekdays run from 0 for Sunday to 6 for Saturday, and -1 refuses the date.
    struct Case { int year, month, day, weekday; } cases[] = {
        { 2000, 1, 1, 6 }, { 2004, 2, 1, 0 }, { 2006, 1, 1, 0 }, { 1900, 1, 1, 1 },
        { 2100, 12, 31, 5 }, { 2004, 2, 29, 0 }, { 2001, 2, 29, -1 }, { 1899, 12, 31, -1 },
        { 2101, 1, 1, -1 }, { 2004, 4, 31, -1 }, { 2004, 1, 0, -1 }, { 2004, 13, 1, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayOfWeek(c.year, c.month, c.day), c.weekday) << c.year << "/" << c.month << "/" << c.day;
}

TEST(CalendarMath, DayOfYearAddsTheDayWithoutCheckingTheMonthLength)
{
    EXPECT_EQ(DayOfYear(2004, 1, 1), 1);
    // 31 + 29 + 1 in the leap year, 31 + 28 + 1 in the next.
    EXPECT_EQ(DayOfYear(2004, 3, 1), 61);
    EXPECT_EQ(DayOfYear(2003, 3, 1), 60);
    EXPECT_EQ(DayOfYear(2004, 12, 31), 366);
    // 31 February counts as 31 + 31 = 62, the number of 2 March; a day above 31 is refused.
    EXPECT_EQ(DayOfYear(2004, 2, 31), 62);
    EXPECT_EQ(DayOfYear(1899, 1, 1), CAL_NOVALUE);
    EXPECT_EQ(DayOfYear(2004, 1, 32), CAL_NOVALUE);
}

TEST(CalendarMath, WeekNumbers)
{
    // Counts blocks of seven days from the 1st, whatever its weekday: 1 to 7 give 1, 8 gives 2, 29
    // to 31 give 5.
    EXPECT_EQ(WeekCountOfMonth(1), 1);
    EXPECT_EQ(WeekCountOfMonth(7), 1);
    EXPECT_EQ(WeekCountOfMonth(8), 2);
    EXPECT_EQ(WeekCountOfMonth(29), 5);
    EXPECT_EQ(WeekCountOfMonth(31), 5);
    EXPECT_EQ(WeekCountOfMonth(0), CAL_NOVALUE);
    EXPECT_EQ(WeekCountOfMonth(32), CAL_NOVALUE);

    // February 2004 opens on a Sunday: that Sunday alone is week 0.
    EXPECT_EQ(WeekOfMonth(2004, 2, 1), 0);
    EXPECT_EQ(WeekOfMonth(2004, 2, 2), 1);
    EXPECT_EQ(WeekOfMonth(2004, 2, 8), 1);
    EXPECT_EQ(WeekOfMonth(2004, 2, 9), 2);
    // May 2004 opens on a Saturday: the 1st and 2nd are week 1, Monday the 3rd opens week 2.
    EXPECT_EQ(WeekOfMonth(2004, 5, 1), 1);
    EXPECT_EQ(WeekOfMonth(2004, 5, 2), 1);
    EXPECT_EQ(WeekOfMonth(2004, 5, 3), 2);
    EXPECT_EQ(WeekOfMonth(2001, 2, 29), CAL_NOVALUE);
}

TEST(CalendarMath, SeasonsFollowTheCoefficientTable)
{
    // An unknown year or season gives 0 for both month and day.
    struct Case { int year, season, month, day; } cases[] = {
        { 2004, 0, 3, 20 }, { 2004, 2, 9, 23 }, { 1983, 0, 3, 21 }, { 1980, 0, 3, 20 },
        { 1900, 0, 3, 21 }, { 2100, 2, 9, 23 }, { 2004, 1, 6, 22 }, { 2004, 3, 12, 22 },
        { 2006, 0, 3, 21 }, { 1979, 2, 9, 24 },
        { 1899, 0, 0, 0 }, { 2101, 0, 0, 0 }, { 2004, 4, 0, 0 }, { 2004, -1, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeasonMonth(c.year, c.season), c.month) << c.year << " season " << c.season;
        EXPECT_EQ(SeasonDay(c.year, c.season), c.day) << c.year << " season " << c.season;
    }
}

TEST(CalendarClock, FreezesOnceAndKeepsTheFirstSnapshot)
{
    SYSTEMTIME t;
    t.wYear = 2004;
    t.wMonth = 2;
    t.wDay = 2;
    t.wHour = 10;
    FreezeCalendarNowAt(t);
    // A second freeze is refused, so the values below are those of the first.
    EXPECT_FALSE(FreezeCalendarNow());
    EXPECT_TRUE(IsCalendarNowFrozen());
    EXPECT_EQ(GetCalendarNowYear(), 2004);
    EXPECT_EQ(GetCalendarNowDay(), 2);
    EXPECT_EQ(GetCalendarNowDayOfWeek(), 1);
    // 31 days of January + 2.
    EXPECT_EQ(GetCalendarNowDayOfYear(), 33);
    EXPECT_EQ(GetCalendarNowWeekOfMonth(), 1);
    EXPECT_EQ(GetCalendarNowWeekOfYear(), 6); // 1 January 2004 is a Thursday

    EXPECT_TRUE(UnfreezeCalendarNow());
    EXPECT_FALSE(UnfreezeCalendarNow());
    EXPECT_TRUE(FreezeCalendarNow());
    const SYSTEMTIME first = GetCalendarNow();
    EXPECT_FALSE(FreezeCalendarNow());
    const SYSTEMTIME again = GetCalendarNow();
    // Equal milliseconds show that the refused freeze in between took no new time.
    EXPECT_EQ(first.wMilliseconds, again.wMilliseconds);
    EXPECT_EQ(first.wSecond, again.wSecond);
    EXPECT_TRUE(UnfreezeCalendarNow());
    EXPECT_GE(GetCalendarNowYear(), 2000);
}
