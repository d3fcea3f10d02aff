/*
 * Answers the local time either live or from a snapshot held until it is released. The shared
 * state is one Clock whose mutex guards both the snapshot and the frozen flag. The field getters
 * and week numbers go through GetCalendarNow, so a freeze governs them all.
 */
#include "calendar/CalendarClock.h"

#include "calendar/CalendarMath.h"
#include "env/Mutex.h"
#include "kernel_system.h"

namespace {

struct Clock {
    lum::Mutex lock;
    SYSTEMTIME snapshot GUARDED_BY(lock);
    bool frozen GUARDED_BY(lock) { false };
};

Clock& TheClock()
{
    static Clock clock;
    return clock;
}

} // namespace

// A second freeze answers FALSE and keeps the first snapshot. Freezes are not counted: one
// successful unfreeze ends it for every caller.
BOOL FreezeCalendarNow()
{
    Clock& c = TheClock();
    lum::MutexLock guard(c.lock);
    if (c.frozen)
        return FALSE;
    GetLocalTime(&c.snapshot);
    c.frozen = true;
    return TRUE;
}

void FreezeCalendarNowAt(const SYSTEMTIME& time)
{
    Clock& c = TheClock();
    lum::MutexLock guard(c.lock);
    c.snapshot = time;
    c.frozen = true;
}

BOOL UnfreezeCalendarNow()
{
    Clock& c = TheClock();
    lum::MutexLock guard(c.lock);
    if (!c.frozen)
        return FALSE;
    c.frozen = false;
    return TRUE;
}

BOOL IsCalendarNowFrozen()
{
    Clock& c = TheClock();
    lum::MutexLock guard(c.lock);
    return c.frozen ? TRUE : FALSE;
}

SYSTEMTIME GetCalendarNow()
{
    Clock& c = TheClock();
    lum::MutexLock guard(c.lock);
    if (!c.frozen)
        GetLocalTime(&c.snapshot);
    return c.snapshot;
}

int GetCalendarNowYear() { return GetCalendarNow().wYear; }
int GetCalendarNowMonth() { return GetCalendarNow().wMonth; }
int GetCalendarNowDay() { return GetCalendarNow().wDay; }
int GetCalendarNowHour() { return GetCalendarNow().wHour; }
int GetCalendarNowMinute() { return GetCalendarNow().wMinute; }
int GetCalendarNowSecond() { return GetCalendarNow().wSecond; }
int GetCalendarNowMillisecond() { return GetCalendarNow().wMilliseconds; }

int GetCalendarNowDayOfWeek()
{
    // One copy supplies all three fields; separate reads could straddle midnight while the clock
    // runs.
    const SYSTEMTIME t = GetCalendarNow();
    return DayOfWeek(t.wYear, t.wMonth, t.wDay);
}

int GetCalendarNowDayOfYear()
{
    const SYSTEMTIME t = GetCalendarNow();
    return DayOfYear(t.wYear, t.wMonth, t.wDay);
}

int GetCalendarNowWeekOfMonth()
{
    const SYSTEMTIME t = GetCalendarNow();
    return WeekOfMonth(t.wYear, t.wMonth, t.wDay);
}

int GetCalendarNowWeekCount() { return WeekCountOfMonth(GetCalendarNow().wDay); }

int GetCalendarNowWeekOfYear()
{
    const SYSTEMTIME t = GetCalendarNow();
    const int first = DayOfWeek(t.wYear, 1, 1);
    const int day = DayOfYear(t.wYear, t.wMonth, t.wDay);
    if (first < 0 || day == CAL_NOVALUE)
        return CAL_NOVALUE;
    // The week changes on Monday. With 1 January a Wednesday (3), day 5 gives x = 7 and week 1,
    // and day 6 gives x = 8 and week 2.
    const int x = first + day - 1;
    return (x + 6) / 7;
}
