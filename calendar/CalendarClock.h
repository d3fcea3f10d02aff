// The calendar clock: the current local date and time, which can be frozen so
// that every rule evaluation sees one snapshot. Safe between threads: the clock
// is answered by value under a lock, never as a pointer into shared state.
#pragma once

#include "wintypes.h"

BOOL FreezeCalendarNow();
BOOL UnfreezeCalendarNow();
BOOL IsCalendarNowFrozen();
SYSTEMTIME GetCalendarNow();

int GetCalendarNowYear();
int GetCalendarNowMonth();
int GetCalendarNowDay();
int GetCalendarNowHour();
int GetCalendarNowMinute();
int GetCalendarNowSecond();
int GetCalendarNowMillisecond();
int GetCalendarNowDayOfWeek();
int GetCalendarNowDayOfYear();
int GetCalendarNowWeekOfMonth();
int GetCalendarNowWeekCount();
int GetCalendarNowWeekOfYear();

// Tests only: freezes the clock at the given time (replacing any snapshot).
void FreezeCalendarNowAt(const SYSTEMTIME& time);
