/*
 * Implements the Windows clock and calendar calls on POSIX clocks. Wall-clock times travel as
 * 64-bit counts of 100 ns ticks since 1601: SystemTimeToTicks and TicksToSystemTime convert them
 * to and from calendar fields by way of day numbers relative to 1970. Local conversions add or
 * subtract the zone offset that LocalOffsetAt reports for a given instant. The tick and
 * performance counters read the monotonic clock instead, so setting the system time does not make
 * them jump.
 */
#include "kernel/FileTimeConvert.h"

#include "kernel_handles.h"
#include "kernel_system.h"

#include <ctime>
#include <initializer_list>

using namespace lum::kernel;

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted to round down: -1 gives era
    // -1, not 0. An era is 400 years, or 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, with March as month 0. 1 April gives (153 * 1 + 2) / 5 = 31,
    // the length of March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself the era is 4,
    // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // The inverse of DaysFromCivil. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp
    // 10, which comes out as 1 January, and the last line moves the year from 1969 to 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 does not run into the next
    // year on a year's last days.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m)
{
    // The month must be 1 to 12, as it indexes the table unchecked; SystemTimeToTicks tests it
    // before calling.
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Ticks since 1601 of a checked SYSTEMTIME; false for a field out of range.
bool SystemTimeToTicks(const SYSTEMTIME& st, int64_t& ticks)
{
    // The month is tested before the day, because DaysInMonth relies on it. wDayOfWeek is not
    // looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59
        || st.wMilliseconds > 999)
        return false;
    int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    int64_t seconds = days * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
    ticks = seconds * kTicksPerSecond + static_cast<int64_t>(st.wMilliseconds) * 10000 + kUnixEpochInFileTime;
    return true;
}

void TicksToSystemTime(int64_t ticks, SYSTEMTIME& st)
{
    int64_t since1970 = ticks - kUnixEpochInFileTime;
    int64_t days = since1970 / kTicksPerDay;
    int64_t rest = since1970 % kTicksPerDay;
    // Before 1970 the remainder is negative, so a day is borrowed. One tick before the epoch gives
    // day -1 and the last tick of that day, 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += kTicksPerDay;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // 1970-01-01 was a Thursday; Sunday is 0.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    // Whole milliseconds are kept; the ticks below one (10000 to the millisecond) are dropped.
    int64_t seconds = rest / kTicksPerSecond;
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    st.wMilliseconds = static_cast<WORD>(rest % kTicksPerSecond / 10000);
}

int64_t NowTicks()
{
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(FileTimeToU64(TimespecToFileTime(ts)));
}

// Offset of local time from UTC, in seconds, at the given Unix second. tzset
// first, because localtime_r need not notice a changed TZ by itself.
long LocalOffsetAt(time_t t)
{
    tzset();
    tm local {};
    if (!localtime_r(&t, &local))
        return 0;
    // Seconds east of UTC, so the offset is added to get local time and subtracted to get UTC.
    return local.tm_gmtoff;
}

timespec MonotonicNow()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts;
}

} // namespace

void GetSystemTime(LPSYSTEMTIME systemTime)
{
    if (systemTime)
        TicksToSystemTime(NowTicks(), *systemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    if (fileTime)
        *fileTime = U64ToFileTime(static_cast<uint64_t>(NowTicks()));
}

void GetLocalTime(LPSYSTEMTIME systemTime)
{
    if (!systemTime)
        return;
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    FileTimeToLocalFileTime(&utc, &local);
    TicksToSystemTime(static_cast<int64_t>(FileTimeToU64(local)), *systemTime);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    int64_t ticks;
    if (!systemTime || !fileTime || !SystemTimeToTicks(*systemTime, ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = U64ToFileTime(static_cast<uint64_t>(ticks));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    // With the top bit set the count would turn negative as int64_t, so it is refused.
    if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TicksToSystemTime(static_cast<int64_t>(FileTimeToU64(*fileTime)), *systemTime);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    if (!fileTime || !localFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int64_t ticks = static_cast<int64_t>(FileTimeToU64(*fileTime));
    // The offset is the one in force at the converted instant, not today's: a July time gets
    // summer time even when converted in January.
    time_t unixSeconds = static_cast<time_t>((ticks - kUnixEpochInFileTime) / kTicksPerSecond);
    // West of UTC a time close to 1601 can fall below zero, which would wrap to a huge unsigned
    // value; it is clamped to 0.
    int64_t local = ticks + static_cast<int64_t>(LocalOffsetAt(unixSeconds)) * kTicksPerSecond;
    *localFileTime = U64ToFileTime(static_cast<uint64_t>(local < 0 ? 0 : local));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset depends on the UTC instant being sought, so the local time is first read as if it
    // were UTC and candidates are tested around it.
    int64_t localTicks = static_cast<int64_t>(FileTimeToU64(*localFileTime));
    int64_t seconds = (localTicks - kUnixEpochInFileTime) / kTicksPerSecond;
    // Try the offsets in force a day either side of the naive instant: the
    // earliest that maps back to this local time wins, so the repeated hour
    // after clocks go back resolves to its first occurrence.
    long before = LocalOffsetAt(static_cast<time_t>(seconds - 86400));
    long after = LocalOffsetAt(static_cast<time_t>(seconds + 86400));
    long chosen = after;
    bool found = false;
    // The larger offset gives the earlier instant, so it goes first. When clocks go back from +2 h
    // to +1 h at 01:00 UTC, local 02:30 is tried as 00:30 UTC, where +2 h still holds, and that
    // wins over 01:30 UTC.
    for (long offset : { before > after ? before : after, before > after ? after : before }) {
        time_t candidate = static_cast<time_t>(seconds - offset);
        if (LocalOffsetAt(candidate) == offset) {
            chosen = offset;
            found = true;
            break;
        }
    }
    // When clocks go forward from +1 h to +2 h at 01:00 UTC, local 02:30 does not exist and
    // neither offset maps back. The smaller one gives 01:30 UTC, which reads as 03:30 local time.
    if (!found) // a local time in the gap when clocks go forward
        chosen = before < after ? before : after;
    int64_t utc = localTicks - static_cast<int64_t>(chosen) * kTicksPerSecond;
    *fileTime = U64ToFileTime(static_cast<uint64_t>(utc < 0 ? 0 : utc));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    // Compared as unsigned 64-bit values. Neither pointer may be null.
    uint64_t x = FileTimeToU64(*a), y = FileTimeToU64(*b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two readings still gives the
// right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64()
{
    timespec ts = MonotonicNow();
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    timespec ts = MonotonicNow();
    // Counts 100 ns units, which must agree with the 10000000 per second that
    // QueryPerformanceFrequency reports. 2 s and 500 ns give 20000005.
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 10000000;
    return TRUE;
}
