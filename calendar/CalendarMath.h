// Calendar arithmetic shared by every rule: days per month, weekdays, week
// numbers and the dates of the equinoxes and solstices. Validated years run from
// 1900 to 2100; invalid input answers CAL_NOVALUE unless a function says otherwise.
#pragma once

#include "wintypes.h"

#include <climits>

// Marks a missing number, an invalid result and an open range bound.
constexpr int CAL_NOVALUE = INT_MIN;

constexpr int CAL_FIRST_YEAR = 1900;
constexpr int CAL_LAST_YEAR = 2100;

// Weekdays 0 (Sunday) to 6 (Saturday); seasons 0 (vernal equinox) to 3 (winter solstice).
enum CalendarSeason { SEASON_VERNAL = 0, SEASON_SUMMER = 1, SEASON_AUTUMNAL = 2, SEASON_WINTER = 3 };

int DaysInMonth(int year, int month);
BOOL IsLeapYear(int year);
int DayOfWeek(int year, int month, int day);
int DayOfYear(int year, int month, int day);
int WeekCountOfMonth(int day);
int WeekOfMonth(int year, int month, int day);
int SeasonMonth(int year, int season);
int SeasonDay(int year, int season);
