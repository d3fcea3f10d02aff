/*
 * Checks COleDateTime against known day numbers: fields go in through the constructor, then must
 * come back through the getters and a SYSTEMTIME round trip. Fields out of range must mark the
 * value invalid instead of rolling over. The last test covers spans and ordering around day zero,
 * where the stored number no longer rises steadily with time.
 */
#include <gtest/gtest.h>

#include "afxtime.h"

TEST(COleDateTime, FieldsAndDateValues)
{
    // Whole days count from 30 December 1899 and the fraction is the time of day, even below zero:
    // -1.25 is day -1 plus a quarter day, 06:00 on the 29th. Weekdays start at 1 for Sunday.
    struct Case {
        int y, mo, d, h, mi, s;
        double date;
        int dayOfWeek;
        int dayOfYear;
    } cases[] = {
        { 1899, 12, 30, 0, 0, 0, 0.0, 7, 364 },
        { 1900, 1, 1, 0, 0, 0, 2.0, 2, 1 },
        { 2004, 5, 17, 9, 30, 5, 38124.39589120370, 2, 138 },
        { 2000, 2, 29, 12, 0, 0, 36585.5, 3, 60 },
        { 1899, 12, 29, 6, 0, 0, -1.25, 6, 363 },
        { 100, 1, 1, 0, 0, 0, -657434.0, 6, 1 },
    };
    for (const auto& c : cases) {
        COleDateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_EQ(t.GetStatus(), COleDateTime::valid) << c.y;
        EXPECT_NEAR(t.m_dt, c.date, 1e-9) << c.y;
        EXPECT_EQ(t.GetYear(), c.y);
        EXPECT_EQ(t.GetMonth(), c.mo);
        EXPECT_EQ(t.GetDay(), c.d);
        EXPECT_EQ(t.GetHour(), c.h);
        EXPECT_EQ(t.GetMinute(), c.mi);
        EXPECT_EQ(t.GetSecond(), c.s);
        EXPECT_EQ(t.GetDayOfWeek(), c.dayOfWeek) << c.y;
        EXPECT_EQ(t.GetDayOfYear(), c.dayOfYear) << c.y;
        SYSTEMTIME st {};
        ASSERT_TRUE(t.GetAsSystemTime(st));
        EXPECT_EQ(COleDateTime(st), t);
    }
}

TEST(COleDateTime, InvalidDatesAreMarked)
{
    // In order: no leap day in 2001, month 13, hour 24, a year below 100, a year above 9999, day
    // 0.
    const int bad[][6] = { { 2001, 2, 29, 0, 0, 0 }, { 2004, 13, 1, 0, 0, 0 }, { 2004, 1, 1, 24, 0, 0 },
                           { 99, 1, 1, 0, 0, 0 },    { 10000, 1, 1, 0, 0, 0 }, { 2004, 1, 0, 0, 0, 0 } };
    for (const auto& b : bad) {
        COleDateTime t(b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_EQ(t.GetStatus(), COleDateTime::invalid) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(t.GetYear(), AFX_OLE_DATETIME_ERROR);
        SYSTEMTIME st {};
        EXPECT_FALSE(t.GetAsSystemTime(st));
    }
}

TEST(COleDateTime, SpansAndOrderAcross1900)
{
    const COleDateTime before(1899, 12, 29, 18, 0, 0); // -1.75
    const COleDateTime later(1899, 12, 29, 6, 0, 0);   // -1.25, though numerically larger
    EXPECT_TRUE(later < before);
    EXPECT_NEAR((before - later).GetTotalHours(), 12.0, 1e-9);
    // Adding 0.5 to the raw -1.75 would give -1.25, still the 29th; the sum has to be taken on a
    // continuous time line.
    const COleDateTime next = before + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(next, COleDateTime(1899, 12, 30, 6, 0, 0));
    const COleDateTimeSpan span = COleDateTime(2004, 3, 1, 0, 0, 0) - COleDateTime(2004, 2, 28, 22, 30, 15);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 1);
    EXPECT_EQ(span.GetMinutes(), 29);
    EXPECT_EQ(span.GetSeconds(), 45);
    EXPECT_STREQ(COleDateTime(2004, 5, 17, 9, 30, 5).Format("%Y/%m/%d %H:%M:%S %A %j"),
                 "2004/05/17 09:30:05 Monday 138");
}
