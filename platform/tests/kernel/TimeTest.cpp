/*
 * Tests conversion between calendar times, FILETIME values and local time, and then the clocks.
 * FILETIMEs are turned into single 64-bit tick counts of 100 ns, so that expected values and
 * differences can be written as plain numbers. The local-time cases set TZ for the length of a
 * scope and restore it afterwards, which makes them independent of the machine's own zone. TZ
 * belongs to the whole process, so these tests must not run beside other threads that use it.
 */
#include "kernel.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// The high half is widened before the shift; shifting it as a 32-bit value would be undefined.
ULONGLONG Ticks(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The inverse of Ticks: 0x100000000 becomes high 1 and low 0.
FILETIME FromTicks(ULONGLONG t)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

// Does not set wDayOfWeek; the conversion test keeps the expected weekday in a column of its own.
SYSTEMTIME Make(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME st;
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        // The text is copied because setenv may invalidate the pointer getenv returned.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        // Makes the C library read the changed TZ at once.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was not set from one that was set to an empty text, so that each is restored
    // as it was.
    bool m_had { false };
    std::string m_old;
};

// Central European time written as a POSIX rule, so no time-zone database is needed:
// summer time from the last Sunday of March 02:00 to the last Sunday of October 03:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace

TEST(KernelTime, SystemTimeAndFileTimeConvertBothWays)
{
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;
        WORD dayOfWeek;
    } cases[] = {
        { Make(1601, 1, 1), 0, 1 },
        { Make(1970, 1, 1), 116444736000000000ULL, 4 },
        { Make(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2 },
        { Make(2024, 12, 31, 23, 59, 59, 999), 133801631999990000ULL, 2 },
    };
    // Ticks count from the start of 1601, so the first case is 0. Weekdays count from Sunday as 0,
    // which makes that day, a Monday, 1. The weekday is checked only on the way back, where the
    // conversion has to work it out.
    for (const auto& c : cases) {
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ(Ticks(ft), c.ticks) << c.st.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMinute, c.st.wMinute);
        EXPECT_EQ(back.wSecond, c.st.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.st.wYear;
    }
}

TEST(KernelTime, InvalidTimesAreRefused)
{
    // One fault each: a year before 1601, 29 February outside a leap year, month 13, 31 April, day
    // 0, hour 24, minute 60 and millisecond 1000.
    const SYSTEMTIME invalid[] = { Make(1600, 12, 31), Make(2023, 2, 29), Make(2024, 13, 1), Make(2024, 4, 31),
        Make(2024, 1, 0), Make(2024, 1, 1, 24), Make(2024, 1, 1, 0, 60), Make(2024, 1, 1, 0, 0, 0, 1000) };
    for (const auto& st : invalid) {
        FILETIME ft;
        // Clears the code left by the previous entry, so each refusal must set its own.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // With the top bit set the count is negative when read as a signed number.
    FILETIME negative = FromTicks(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(KernelTime, LocalTimeFollowsTheZoneAndItsSummerTime)
{
    ScopedTimeZone zone(kCentralEurope);
    // 3600 seconds of 10,000,000 ticks each.
    constexpr ULONGLONG hour = 36000000000ULL;
    struct Case {
        SYSTEMTIME utc;
        int offsetHours;
    } cases[] = {
        { Make(2024, 1, 15, 12), 1 },       // winter
        { Make(2024, 7, 15, 12), 2 },       // summer keeps its offset whatever the date today
        { Make(2024, 3, 31, 0, 59), 1 },    // a minute before clocks go forward
        { Make(2024, 3, 31, 1, 0), 2 },     // the moment they do
        { Make(2024, 10, 27, 0, 30), 2 },   // first 02:30 local
        { Make(2024, 10, 27, 1, 30), 1 },   // second 02:30 local
    };
    for (const auto& c : cases) {
        FILETIME utc, local, back;
        ASSERT_TRUE(SystemTimeToFileTime(&c.utc, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        // Local time is ahead of UTC in these cases, so the unsigned difference cannot wrap: noon
        // UTC in July becomes 14:00, two hours more.
        EXPECT_EQ(Ticks(local) - Ticks(utc), c.offsetHours * hour) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        if (!(c.utc.wMonth == 10 && c.utc.wHour == 1)) // the repeated hour maps to its first occurrence
            EXPECT_EQ(Ticks(back), Ticks(utc)) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
        else
            EXPECT_EQ(Ticks(back), Ticks(utc) - hour);
    }
    // 02:30 on the spring day never happens: it moves forward by the gap (to 03:30 local).
    FILETIME gapLocal, gapUtc, expected;
    // Read with the winter offset of one hour, 02:30 is 01:30 UTC, by which time summer time
    // applies and local clocks show 03:30.
    SYSTEMTIME gap = Make(2024, 3, 31, 2, 30), utcAfter = Make(2024, 3, 31, 1, 30);
    ASSERT_TRUE(SystemTimeToFileTime(&gap, &gapLocal));
    ASSERT_TRUE(LocalFileTimeToFileTime(&gapLocal, &gapUtc));
    ASSERT_TRUE(SystemTimeToFileTime(&utcAfter, &expected));
    EXPECT_EQ(Ticks(gapUtc), Ticks(expected));
}

TEST(KernelTime, ZoneChangesAreSeenWithoutRestart)
{
    // One instant is converted under two zones in the same process, so a cached offset would show
    // up in the second block.
    FILETIME utc = FromTicks(133500000000000000ULL), local;
    {
        ScopedTimeZone zone("UTC0");
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(Ticks(local), Ticks(utc));
    }
    {
        // POSIX counts offsets westward, so -9 means nine hours ahead of UTC.
        ScopedTimeZone zone("JST-9");
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(Ticks(local) - Ticks(utc), 9 * 36000000000ULL);
    }
}

TEST(KernelTime, ClocksAgreeAndCompare)
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME fromParts;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &fromParts));
    // Read a moment apart: within a minute of each other.
    EXPECT_LT(Ticks(fromParts) > Ticks(now) ? Ticks(fromParts) - Ticks(now) : Ticks(now) - Ticks(fromParts), 600000000ULL);
    EXPECT_GE(st.wYear, 2024);

    // The earlier time has the larger low half, 5 against 0, so comparing the low halves first
    // would give the wrong order.
    FILETIME a = FromTicks(5), b = FromTicks(0x100000000ULL);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);

    ULONGLONG t1 = GetTickCount64();
    LARGE_INTEGER c1, c2, f;
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    ASSERT_TRUE(QueryPerformanceCounter(&c2));
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    // Equal readings are allowed, since two calls can fall within the same tick.
    EXPECT_GE(GetTickCount64(), t1);
    EXPECT_GE(c2.QuadPart, c1.QuadPart);
    // Ten million counts per second, so one count is 100 ns, the same unit as a FILETIME tick.
    EXPECT_EQ(f.QuadPart, 10000000);
}
