// New moons from the mean lunation with the main periodic terms, and the sun's
// apparent longitude from its mean elements: both within a few minutes for the
// supported years, which places every month's first day and principal term on
// the right civil day except when one falls within minutes of midnight.
#include "duzo_kyureki.h"

#include <cmath>

namespace {

constexpr double kDegree = M_PI / 180.0;
constexpr double kJst = 9.0 / 24.0;
constexpr double kDeltaT = 69.0 / 86400.0; // terrestrial minus universal time, days

double Sin(double degrees) { return std::sin(degrees * kDegree); }

// The Julian day number of a Gregorian date (the civil day, noon-based).
long DayNumber(int y, int m, int d)
{
    int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// The moment of new moon number k (0 at January 2000), as a Julian day in universal time.
double NewMoon(double k)
{
    const double T = k / 1236.85, T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    double jde = 2451550.09766 + 29.530588861 * k + 0.00015437 * T2 - 0.000000150 * T3 + 0.00000000073 * T4;
    const double E = 1 - 0.002516 * T - 0.0000074 * T2;
    const double M = 2.5534 + 29.10535670 * k - 0.0000014 * T2 - 0.00000011 * T3;
    const double Mp = 201.5643 + 385.81693528 * k + 0.0107582 * T2 + 0.00001238 * T3 - 0.000000058 * T4;
    const double F = 160.7108 + 390.67050284 * k - 0.0016118 * T2 - 0.00000227 * T3 + 0.000000011 * T4;
    const double O = 124.7746 - 1.56375588 * k + 0.0020672 * T2 + 0.00000215 * T3;
    jde += -0.40720 * Sin(Mp) + 0.17241 * E * Sin(M) + 0.01608 * Sin(2 * Mp) + 0.01039 * Sin(2 * F)
        + 0.00739 * E * Sin(Mp - M) - 0.00514 * E * Sin(Mp + M) + 0.00208 * E * E * Sin(2 * M)
        - 0.00111 * Sin(Mp - 2 * F) - 0.00057 * Sin(Mp + 2 * F) + 0.00056 * E * Sin(2 * Mp + M)
        - 0.00042 * Sin(3 * Mp) + 0.00042 * E * Sin(M + 2 * F) + 0.00038 * E * Sin(M - 2 * F)
        - 0.00024 * E * Sin(2 * Mp - M) - 0.00017 * Sin(O) - 0.00007 * Sin(Mp + 2 * M)
        + 0.00004 * Sin(2 * Mp - 2 * F) + 0.00004 * Sin(3 * M) + 0.00003 * Sin(Mp + M - 2 * F)
        + 0.00003 * Sin(2 * Mp + 2 * F) - 0.00003 * Sin(Mp + M + 2 * F) + 0.00003 * Sin(Mp - M + 2 * F)
        - 0.00002 * Sin(Mp - M - 2 * F) - 0.00002 * Sin(3 * Mp + M) + 0.00002 * Sin(4 * Mp);
    return jde - kDeltaT;
}

// The civil day (in Japan) on which new moon k falls.
long NewMoonDay(double k) { return long(std::floor(NewMoon(k) + kJst + 0.5)); }

// The sun's apparent longitude in degrees at a Julian day in universal time.
double SunLongitude(double jd)
{
    const double T = (jd + kDeltaT - 2451545.0) / 36525.0;
    const double L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
    const double M = 357.52911 + 35999.05029 * T - 0.0001537 * T * T;
    const double C = (1.914602 - 0.004817 * T - 0.000014 * T * T) * Sin(M) + (0.019993 - 0.000101 * T) * Sin(2 * M)
        + 0.000289 * Sin(3 * M);
    double lambda = L0 + C - 0.00569 - 0.00478 * Sin(125.04 - 1934.136 * T);
    lambda = std::fmod(lambda, 360.0);
    return lambda < 0 ? lambda + 360.0 : lambda;
}

// The sun's longitude at the start (midnight in Japan) of a civil day.
double LongitudeAtDayStart(long day) { return SunLongitude(day - 0.5 - kJst); }

// The month number of the lunar month from day `first` up to day `next`
// (excluded) by the principal term in it; 0 when it holds none.
int MonthByTerm(long first, long next)
{
    const int from = int(LongitudeAtDayStart(first) / 30.0);
    const int to = int(LongitudeAtDayStart(next) / 30.0);
    if (from == to)
        return 0;
    // Terms at 330 (rain water), 0, 30 ... 300 degrees open months 1, 2, 3 ... 12.
    return (to + 1) % 12 + 1;
}

constexpr const char* kNames[6] = { "先勝", "友引", "先負", "仏滅", "大安", "赤口" };

} // namespace

int TKyureki::GetLunarDate(int year, int month, int day, int* lunarMonth, int* lunarDay, int* leap)
{
    if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    const long today = DayNumber(year, month, day);
    double k = std::floor((today - 2451550.1) / 29.530588861);
    while (NewMoonDay(k) > today)
        --k;
    while (NewMoonDay(k + 1) <= today)
        ++k;
    const long first = NewMoonDay(k);
    int number = MonthByTerm(first, NewMoonDay(k + 1));
    int isLeap = 0;
    if (number == 0) {
        isLeap = 1;
        number = MonthByTerm(NewMoonDay(k - 1), first);
        if (number == 0) // two months without a term in a row: count on from the one before
            number = MonthByTerm(NewMoonDay(k - 2), NewMoonDay(k - 1)) % 12 + 1;
    }
    if (lunarMonth)
        *lunarMonth = number;
    if (lunarDay)
        *lunarDay = int(today - first) + 1;
    if (leap)
        *leap = isLeap;
    return 1;
}

int TKyureki::GetRokuyou(int year, int month, int day)
{
    int lunarMonth = 0, lunarDay = 0;
    if (!GetLunarDate(year, month, day, &lunarMonth, &lunarDay, nullptr))
        return -1;
    return (lunarMonth + lunarDay + 4) % 6;
}

const char* TKyureki::GetRokuyouString(int value) { return value >= 0 && value < 6 ? kNames[value] : ""; }
