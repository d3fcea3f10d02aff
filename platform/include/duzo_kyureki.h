// The traditional lunisolar calendar of Japan, as far as calendars print it:
// the six-day cycle name (rokuyou) of a date, from the lunar month and day.
// Months begin on the day of the new moon in Japan's time zone; a month is
// numbered by the principal solar term it holds, and a month without one is a
// leap month that repeats the previous number.
//
// Values follow the cycle: 0 先勝, 1 友引, 2 先負, 3 仏滅, 4 大安, 5 赤口. The
// first day of the first month is 0.
#pragma once

class TKyureki {
public:
    // The lunar month (1..12), day (1..30) and whether the month is a leap one,
    // for a Gregorian date from 1900 to 2100; FALSE outside.
    static int GetLunarDate(int year, int month, int day, int* lunarMonth, int* lunarDay, int* leap);
    // The rokuyou value (0..5) of a date, -1 outside the supported years.
    static int GetRokuyou(int year, int month, int day);
    // The name of a value (UTF-8); "" for a value outside 0..5.
    static const char* GetRokuyouString(int value);
};
