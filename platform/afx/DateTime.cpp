/*
 * Converts between calendar fields and DATE, a double counting days from 30 December 1899, and
 * does arithmetic on it. Before that day the whole part is negative while the fraction still
 * counts forward from midnight, so a DATE is not a plain number line. Sums, differences and
 * comparisons therefore go through a linear count of seconds and, where needed, back. SetDateTime
 * is the checked way in from fields and Split the way out, on which the getters and formatters
 * rest; both work to whole seconds.
 */
#include "afxtime.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <locale.h>

#include "kernel_locale.h"
#include "kernel_system.h"

namespace {

constexpr LONGLONG kSecondsPerDay = 86400;
constexpr LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the year and keeps the other month offsets fixed.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years, so `yoe` stays
    // within 0 to 399.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For 30 December 1899 the month term is 275, so doy is 275 + 30 - 1 =
    // 304; with era 4 and yoe 299 the result is 693899.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe);
}

// Day numbers count from 1 March of year 0 (proleptic Gregorian); DATE 0 is
// 30 December 1899.
constexpr LONGLONG kDaysTo1899 = DaysFromCivil(1899, 12, 30);

// The inverse of DaysFromCivil. 693899 gives era 4 and doe 109511, hence yoe 299, doy 304 and mp
// 9, which is 30 December 1899.
void CivilFromDays(LONGLONG z, int& y, int& m, int& d)
{
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days passed so far, so that dividing by 365 does not run
    // into the next year too early.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
    // calendar year; the last term of `y` adds it.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<LONGLONG>(yoe) + era * 400 + (m <= 2));
}

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int y, int m)
{
    static const int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// DATE to seconds on a straight line (before 1900 the fraction counts forward).
LONGLONG LinearSeconds(DATE date)
{
    const double day = std::trunc(date);
    const double fraction = std::fabs(date - day);
    return static_cast<LONGLONG>(day) * kSecondsPerDay + std::llround(fraction * kSecondsPerDay);
}

DATE DateFromLinearSeconds(LONGLONG seconds)
{
    LONGLONG day = seconds / kSecondsPerDay;
    LONGLONG rest = seconds % kSecondsPerDay;
    // Division rounds toward zero, so a negative remainder borrows a day: -64800 becomes day -1
    // with 21600 seconds left, and the fraction is then subtracted to give -1.25.
    if (rest < 0) {
        --day;
        rest += kSecondsPerDay;
    }
    const double fraction = static_cast<double>(rest) / kSecondsPerDay;
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

constexpr double kMinDate = -657434.0; // 1 January 100
// The last second of a day is 86399/86400, about 0.999988, so 23:59:59 on the last day still fits,
// and the limit itself rounds to that second, not to the next day.
constexpr double kMaxDate = 2958465.99999;

} // namespace

COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds)
{
    // The parts are not range-checked but simply add up: 36 hours becomes 1.5 days, read back as 1
    // day and 12 hours.
    m_span = days + (hours + (minutes + seconds / 60.0) / 60.0) / 24.0;
    m_status = valid;
}

namespace {

LONGLONG SpanSeconds(double span)
{
    // A fraction such as 1/24 is not exact in binary; rounding to whole seconds keeps one hour
    // from reading as 59 minutes and 59 seconds.
    return std::llround(span * kSecondsPerDay);
}

} // namespace

// The parts of a negative span all carry its sign: -1.5 days is -129600 seconds, read as -1 day
// and -12 hours.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(SpanSeconds(m_span) / kSecondsPerDay); }
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(SpanSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(SpanSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(SpanSeconds(m_span) % 60); }

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const SYSTEMTIME& time)
{
    SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

// The fields are taken as the system converts them, in UTC, whereas the time_t constructor yields
// local time.
COleDateTime::COleDateTime(const FILETIME& time)
{
    SYSTEMTIME st {};
    if (FileTimeToSystemTime(&time, &st))
        SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    else
        m_status = invalid;
}

COleDateTime::COleDateTime(time_t time)
{
    std::tm local {};
    // tm counts years from 1900 and months from 0, hence the two additions.
    if (localtime_r(&time, &local))
        SetDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                    local.tm_sec);
    else
        m_status = invalid;
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(std::time(nullptr));
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before DaysInMonth is reached, which keeps its table index in range.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        m_dt = 0;
        m_status = invalid;
        return 0;
    }
    const LONGLONG days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDaysTo1899;
    // 1 January 1900, 06:00 is day 2, so 2 * 86400 + 21600 = 194400 seconds, stored as 2.25.
    m_dt = DateFromLinearSeconds(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
    m_status = valid;
    return 1;
}

// Writes nothing to its arguments when it answers false. -1.25 becomes day -1 and 21600 seconds,
// which is 06:00 on 29 December 1899, a Friday.
bool COleDateTime::Split(SYSTEMTIME& time, int& dayOfYear) const
{
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (m_status != valid || !(m_dt >= kMinDate && m_dt <= kMaxDate))
        return false;
    const LONGLONG seconds = LinearSeconds(m_dt);
    LONGLONG day = seconds / kSecondsPerDay;
    LONGLONG rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        --day;
        rest += kSecondsPerDay;
    }
    int y = 0;
    int m = 0;
    int d = 0;
    CivilFromDays(day + kDaysTo1899, y, m, d);
    time.wYear = static_cast<WORD>(y);
    time.wMonth = static_cast<WORD>(m);
    time.wDay = static_cast<WORD>(d);
    time.wHour = static_cast<WORD>(rest / 3600);
    time.wMinute = static_cast<WORD>(rest / 60 % 60);
    time.wSecond = static_cast<WORD>(rest % 60);
    time.wMilliseconds = 0;
    // 30 December 1899 was a Saturday (6, counting Sunday as 0).
    time.wDayOfWeek = static_cast<WORD>(((day % 7) + 7 + 6) % 7);
    dayOfYear = static_cast<int>(day + kDaysTo1899 - DaysFromCivil(y, 1, 1)) + 1;
    return true;
}

// Like the getters after it, this splits the whole value anew on each call and answers
// AFX_OLE_DATETIME_ERROR when there is no valid time.
int COleDateTime::GetYear() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wYear : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetMonth() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wMonth : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDay() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wDay : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetHour() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wHour : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetMinute() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wMinute : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetSecond() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? t.wSecond : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDayOfWeek() const
{
    SYSTEMTIME t {};
    int doy = 0;
    // Split counts Sunday as 0; callers get 1 for Sunday to 7 for Saturday.
    return Split(t, doy) ? t.wDayOfWeek + 1 : AFX_OLE_DATETIME_ERROR;
}

int COleDateTime::GetDayOfYear() const
{
    SYSTEMTIME t {};
    int doy = 0;
    return Split(t, doy) ? doy : AFX_OLE_DATETIME_ERROR;
}

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const
{
    int doy = 0;
    return Split(time, doy) ? TRUE : FALSE;
}

CString COleDateTime::Format(LPCSTR format) const
{
    SYSTEMTIME t {};
    int doy = 0;
    if (!format || !Split(t, doy))
        return CString();
    std::tm tm {};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    tm.tm_wday = t.wDayOfWeek;
    // tm counts the days of the year from 0, Split from 1.
    tm.tm_yday = doy - 1;
    tm.tm_isdst = -1;
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char buffer[512];
    // Yields 0 when the result and its null do not fit the buffer, and the caller then gets an
    // empty string.
    const size_t n = strftime_l(buffer, sizeof buffer, format, &tm, c);
    return CString(buffer, static_cast<int>(n));
}

CString COleDateTime::Format(UINT formatId) const
{
    CString format;
    format.LoadString(formatId);
    return Format(static_cast<LPCSTR>(format));
}

// The first argument is ignored. An invalid time gives a fixed text here, where the format-string
// overload returns an empty string.
CString COleDateTime::Format(DWORD, LCID locale) const
{
    SYSTEMTIME t {};
    int doy = 0;
    if (!Split(t, doy))
        return CString("Invalid DateTime");
    CString out;
    char buffer[128];
    // Day 0 stands for "no date" and midnight for "no time": 0.25 prints only a time, 2.0 only a
    // date, and 0.0 prints midnight as a time.
    const bool hasDate = !(t.wYear == 1899 && t.wMonth == 12 && t.wDay == 30);
    const bool hasTime = t.wHour || t.wMinute || t.wSecond;
    if (hasDate && GetDateFormat(locale, DATE_SHORTDATE, &t, nullptr, buffer, sizeof buffer) > 0)
        out = buffer;
    if ((hasTime || !hasDate) && GetTimeFormat(locale, 0, &t, nullptr, buffer, sizeof buffer) > 0) {
        if (!out.IsEmpty())
            out += ' ';
        out += buffer;
    }
    return out;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    COleDateTime r;
    if (m_status != valid) {
        r.m_status = m_status;
        return r;
    }
    // Added in linear seconds: -1.25 plus half a day is -21600, stored as -1.75, or 18:00 on 29
    // December. Adding the doubles would give -0.75, which reads as 18:00 on the 30th.
    r.m_dt = DateFromLinearSeconds(LinearSeconds(m_dt) + std::llround(span.m_span * kSecondsPerDay));
    if (!(r.m_dt >= kMinDate && r.m_dt <= kMaxDate))
        r.m_status = invalid;
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan span(static_cast<double>(LinearSeconds(m_dt) - LinearSeconds(other.m_dt)) / kSecondsPerDay);
    // The difference is computed in any case, but one invalid operand marks the span invalid.
    if (m_status != valid || other.m_status != valid)
        span.m_status = COleDateTimeSpan::invalid;
    return span;
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // Raw doubles would order times before 1900 wrongly: -1.75 is less than -1.25, yet 18:00 is
    // later than 06:00 on the same day.
    return LinearSeconds(m_dt) < LinearSeconds(other.m_dt);
}
