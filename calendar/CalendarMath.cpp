/*
 * Validates dates and derives weekdays, day numbers, week numbers and season dates from small
 * tables and arithmetic, keeping no state. DaysInMonth feeds the weekday and day-of-year
 * functions, and WeekOfMonth builds on DayOfWeek, so a change to either reaches the week numbers.
 */
#include "calendar/CalendarMath.h"

namespace {

const int kDaysInMonth[2][12] = {
    { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
    { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 },
};

// A season's day is base, plus slope for each year since firstReference, less one for each four
// whole years since secondReference.
struct SeasonCoefficients {
    double base;
    double slope;
    int firstReference;
    int secondReference;
};

// Rows per year range (1900-1979, 1980-2099, 2100) and season.
const SeasonCoefficients kSeasons[3][4] = {
    { { 20.8357, 0.242194, 1980, 1983 }, { 22.1632, 0.242194, 1997, 1997 },
      { 23.2588, 0.242194, 1980, 1983 }, { 21.784, 0.242194, 1997, 1997 } },
    { { 20.8431, 0.242194, 1980, 1980 }, { 22.1632, 0.242194, 1997, 1997 },
      { 23.2488, 0.242194, 1980, 1980 }, { 21.784, 0.242194, 1997, 1997 } },
    { { 21.851, 0.242194, 1980, 1980 }, { 22.1632, 0.242194, 1997, 1997 },
      { 24.2488, 0.242194, 1980, 1980 }, { 21.784, 0.242194, 1997, 1997 } },
};

bool YearInRange(int year) { return year >= CAL_FIRST_YEAR && year <= CAL_LAST_YEAR; }

bool DateInRange(int year, int month, int day)
{
    return YearInRange(year) && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

int DivideRoundingUp(int x) { return x > 0 ? (x + 6) / 7 : x / 7; }

} // namespace

BOOL IsLeapYear(int year)
{
    return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
}

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return CAL_NOVALUE;
    // Outside the validated years February is given its longest length, so no
    // real day is refused.
    const int row = YearInRange(year) ? (IsLeapYear(year) ? 1 : 0) : 1;
    return kDaysInMonth[row][month - 1];
}

int DayOfWeek(int year, int month, int day)
{
    if (!DateInRange(year, month, day) || day > DaysInMonth(year, month))
        return -1;
    // Sakamoto's method: 0 is Sunday.
    static const int t[12] = { 0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4 };
    // January and February count with the year before, which puts the leap day at the year's end.
    // 1 January 2024 sums 2023 + 505 - 20 + 5 + 0 + 1 = 2514, and 2514 % 7 is 1, Monday.
    int y = year - (month < 3 ? 1 : 0);
    return (y + y / 4 - y / 100 + y / 400 + t[month - 1] + day) % 7;
}

int DayOfYear(int year, int month, int day)
{
    if (!DateInRange(year, month, day))
        return CAL_NOVALUE;
    int total = day;
    for (int m = 1; m < month; ++m)
        total += DaysInMonth(year, m);
    return total;
}

int WeekCountOfMonth(int day)
{
    if (day < 1 || day > 31)
        return CAL_NOVALUE;
    return (day + 6) / 7;
}

int WeekOfMonth(int year, int month, int day)
{
    const int first = DayOfWeek(year, month, 1);
    if (!DateInRange(year, month, day) || first < 0 || DayOfWeek(year, month, day) < 0)
        return CAL_NOVALUE;
    // A month starting on Friday (5) has its 3rd at 7, week 1, and its 4th, a Monday, at 8, week
    // 2.
    return DivideRoundingUp(first + day - 1);
}

int SeasonMonth(int year, int season)
{
    if (!YearInRange(year) || season < 0 || season > 3)
        return 0;
    return 3 * (season + 1);
}

int SeasonDay(int year, int season)
{
    if (!YearInRange(year) || season < 0 || season > 3)
        return 0;
    const int range = year < 1980 ? 0 : (year < 2100 ? 1 : 2);
    const SeasonCoefficients& c = kSeasons[range][season];
    const int q = (year - c.secondReference) / 4; // C++ division truncates toward zero
    // For the vernal equinox of 2024, 44 * 0.242194 + 20.8431 - 11 is about 20.4996, and the cast
    // drops the fraction to give 20.
    return static_cast<int>((year - c.firstReference) * c.slope + c.base - q);
}
