/*
 * Holds a date and time pattern as a kind and a list of integers for each component, with two
 * flags and a name, and tests numbers and weekdays against it. The setters replace a component's
 * kind or values, and the kind then decides how the getters and matching functions read the list.
 * Season and weekday answers also draw on the calendar clock and the shared calendar arithmetic.
 */
#include "calendar/DateRule.h"

#include "calendar/CalendarClock.h"
#include "calendar/CalendarMath.h"
#include "kernel_system.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Low and high of a range's stored values (a missing one reads as 0) as matching
// reads them: an open high is the largest integer, and the low never exceeds the high.
void RangeBounds(const std::vector<int>& v, long long* low, long long* high)
{
    // An open low needs no case of its own, as CAL_NOVALUE is already the smallest int. Stored 10
    // and 5 read as 5 to 5; stored 5 and CAL_NOVALUE read as 5 to INT_MAX.
    const int first = v.size() > 0 ? v[0] : 0;
    const int second = v.size() > 1 ? v[1] : 0;
    *high = second == CAL_NOVALUE ? INT_MAX : second;
    *low = std::min<long long>(first, *high);
}

// Tells whether a run of integers contains one of the given parity. Two neighbours include both
// parities, so only a run of one number needs the remainder test, where adding 2 keeps negatives
// right: -3 % 2 is -1, which becomes 1.
bool HoldsParity(long long low, long long high, int parity)
{
    if (low > high)
        return false;
    if (high > low)
        return true;
    return ((low % 2) + 2) % 2 == parity;
}

bool IsDateComponent(int component) { return component >= RC_YEAR && component <= RC_DAY; }

} // namespace

void DateRule::Assign(const DateRule* other)
{
    if (other == this)
        return;
    if (!other) {
        Reset();
        return;
    }
    for (int i = 0; i < RC_COUNT; ++i) {
        m_components[i].kind = other->m_components[i].kind;
        m_components[i].values = other->m_components[i].values;
        m_components[i].values.First();
    }
    m_holiday = other->m_holiday;
    m_substitute = other->m_substitute;
    m_name = other->m_name;
}

void DateRule::Reset()
{
    for (Component& c : m_components) {
        c.kind = DRK_NONE;
        c.values.Clear();
    }
    m_holiday = false;
    m_substitute = false;
    m_name = "";
}

// The component must already be valid, as it indexes the array unchecked. Unlike SetComponent this
// keeps zeros, which hour 0, Sunday and the vernal equinox need.
void DateRule::Set(int component, int kind, std::initializer_list<int> values)
{
    Component& c = m_components[component];
    c.kind = kind;
    c.values.Clear();
    for (int v : values)
        c.values.Append(v);
}

BOOL DateRule::SetValid(int component, int kind, std::initializer_list<int> values)
{
    if (!ValidComponent(component))
        return FALSE;
    Set(component, kind, values);
    return TRUE;
}

// A zero ends the list. Set can store one and SetKind can then change how it is read: a range of 4
// and 0 turned into DRK_MULTIPLE yields just 4.
std::vector<int> DateRule::Iterated(int component) const
{
    std::vector<int> out;
    for (int v : m_components[component].values.Items()) {
        if (v == 0)
            break;
        out.push_back(v);
    }
    return out;
}

// An empty list reads as 0, so callers that must tell a missing value from a stored 0 look at the
// list themselves, as MatchesValue does.
int DateRule::FirstValue(int component) const
{
    const auto& items = m_components[component].values.Items();
    return items.empty() ? 0 : items.front();
}

BOOL DateRule::SetSingle(int component, int value)
{
    return SetValid(component, DRK_SIMPLE, { value });
}

BOOL DateRule::SetMultiple(int component, std::initializer_list<int> values)
{
    return SetComponent(component, DRK_MULTIPLE, values);
}

// Keeps the values before the first zero: 1, 3, 0, 7 stores 1 and 3, and a lone 0 leaves the list
// empty. Values are not checked against the component's range.
BOOL DateRule::SetComponent(int component, int kind, std::initializer_list<int> values)
{
    if (!ValidComponent(component) || kind < DRK_NONE || kind > DRK_WEEK_OF_MONTH)
        return FALSE;
    Component& c = m_components[component];
    c.kind = kind;
    c.values.Clear();
    for (int v : values) {
        if (v == 0)
            break;
        c.values.Append(v);
    }
    return TRUE;
}

BOOL DateRule::SetRange(int component, int low, int high)
{
    return SetValid(component, DRK_RANGE, { low, high });
}

BOOL DateRule::SetEvery(int component)
{
    return SetValid(component, DRK_EVERY, {});
}

BOOL DateRule::SetEven(int component)
{
    return SetValid(component, DRK_EVEN, {});
}

BOOL DateRule::SetOdd(int component)
{
    return SetValid(component, DRK_ODD, {});
}

// Changes only how the stored values are read; they stay in place. A range of 1 and 15 switched to
// DRK_MULTIPLE matches just 1 and 15.
BOOL DateRule::SetKind(int component, int kind)
{
    if (!ValidComponent(component) || kind < DRK_SIMPLE || kind > DRK_WEEK_OF_MONTH)
        return FALSE;
    m_components[component].kind = kind;
    return TRUE;
}

BOOL DateRule::SetSeason(int season)
{
    if (season < 0 || season > 3)
        return FALSE;
    // The year component holds the season index, while month and day are worked out for the
    // clock's year at this moment and do not follow it later. In 2024, season 0 stores 0, 3 and
    // 20.
    const int year = GetCalendarNowYear();
    Set(RC_YEAR, DRK_SEASON, { season });
    Set(RC_MONTH, DRK_SEASON, { SeasonMonth(year, season) });
    Set(RC_DAY, DRK_SEASON, { SeasonDay(year, season) });
    return TRUE;
}

BOOL DateRule::SetWeekOfYear(int value)
{
    if (value < 1 || value > 6)
        return FALSE;
    Set(RC_DAY, DRK_WEEK_OF_YEAR, { value });
    return TRUE;
}

BOOL DateRule::SetWeekday(int weekday)
{
    if (weekday < 0 || weekday > 6)
        return FALSE;
    Set(RC_DAY, DRK_WEEKDAY, { weekday });
    return TRUE;
}

BOOL DateRule::SetNthWeekday(int n, int weekday)
{
    if (n < 1 || n > 5 || weekday < 0 || weekday > 6)
        return FALSE;
    // The order n, then weekday is what GetNthWeekday, IsNthWeekday and GetWeekday expect.
    Set(RC_DAY, DRK_WEEK_COUNT_OF_MONTH, { n, weekday });
    return TRUE;
}

BOOL DateRule::SetWeekdayOfWeek(int week, int weekday)
{
    if (week < 1 || week > 6 || weekday < 0 || weekday > 6)
        return FALSE;
    Set(RC_DAY, DRK_WEEK_OF_MONTH, { week, weekday });
    return TRUE;
}

BOOL DateRule::SetDate(int year, int month, int day)
{
    // The checks come before the first write, so a refusal leaves the rule as it was. The day is
    // held to 1 to 31 whatever the month.
    if (year < CAL_FIRST_YEAR || year > CAL_LAST_YEAR || month < 1 || month > 12 || day < 1 || day > 31)
        return FALSE;
    Set(RC_YEAR, DRK_SIMPLE, { year });
    Set(RC_MONTH, DRK_SIMPLE, { month });
    Set(RC_DAY, DRK_SIMPLE, { day });
    return TRUE;
}

BOOL DateRule::SetTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return FALSE;
    Set(RC_HOUR, DRK_SIMPLE, { hour });
    Set(RC_MINUTE, DRK_SIMPLE, { minute });
    Set(RC_SECOND, DRK_SIMPLE, { second });
    // A millisecond outside 0 to 999 does not fail the call; that component keeps what it had, so
    // passing -1 sets only the other three.
    if (millisecond >= 0 && millisecond <= 999)
        Set(RC_MILLISECOND, DRK_SIMPLE, { millisecond });
    return TRUE;
}

BOOL DateRule::SetDateFromSystemTime(const SYSTEMTIME* time)
{
    return time ? SetDate(time->wYear, time->wMonth, time->wDay) : FALSE;
}

BOOL DateRule::SetTimeFromSystemTime(const SYSTEMTIME* time)
{
    return time ? SetTime(time->wHour, time->wMinute, time->wSecond, time->wMilliseconds) : FALSE;
}

BOOL DateRule::SetNow()
{
    SYSTEMTIME now;
    // Read from the system rather than the calendar clock, so a freeze has no effect here. The
    // Reset that follows also drops the name and both flags.
    GetLocalTime(&now);
    Reset();
    Set(RC_YEAR, DRK_SIMPLE, { now.wYear });
    Set(RC_MONTH, DRK_SIMPLE, { now.wMonth });
    Set(RC_DAY, DRK_SIMPLE, { now.wDay });
    Set(RC_HOUR, DRK_SIMPLE, { now.wHour });
    Set(RC_MINUTE, DRK_SIMPLE, { now.wMinute });
    Set(RC_SECOND, DRK_SIMPLE, { now.wSecond });
    Set(RC_MILLISECOND, DRK_SIMPLE, { now.wMilliseconds });
    return TRUE;
}

BOOL DateRule::AddDays(int days)
{
    int year = 0, month = 0, day = 0;
    if (!GetDate(&year, &month, &day))
        return FALSE;
    using namespace std::chrono;
    const year_month_day date { std::chrono::year { year }, std::chrono::month { static_cast<unsigned>(month) },
                                std::chrono::day { static_cast<unsigned>(day) } };
    // ok() refuses days the month lacks, such as 30 February. The month is tested as an int too,
    // because the chrono type holds a small unsigned number and 257 could wrap to a valid month.
    if (month < 1 || month > 12 || day < 1 || !date.ok())
        return FALSE;
    // Counting in days carries over month and year ends: 28 February 2024 plus 2 becomes 1 March.
    const year_month_day moved { sys_days { date } + std::chrono::days { days } };
    Set(RC_YEAR, DRK_SIMPLE, { static_cast<int>(moved.year()) });
    Set(RC_MONTH, DRK_SIMPLE, { static_cast<int>(static_cast<unsigned>(moved.month())) });
    Set(RC_DAY, DRK_SIMPLE, { static_cast<int>(static_cast<unsigned>(moved.day())) });
    return TRUE;
}

BOOL DateRule::SubtractDays(int days) { return AddDays(-days); }

BOOL DateRule::SetHoliday(BOOL flag)
{
    const BOOL previous = IsHoliday();
    m_holiday = flag != FALSE;
    return previous;
}

BOOL DateRule::SetSubstitute(BOOL flag)
{
    const BOOL previous = IsSubstitute();
    m_substitute = flag != FALSE;
    return previous;
}

XtsString DateRule::SetName(const char* name)
{
    XtsString previous = m_name;
    m_name = name;
    return previous;
}

int DateRule::GetKind(int component) const
{
    return ValidComponent(component) ? m_components[component].kind : DRK_NONE;
}

// The pointer leads into the rule, so it must not outlive it. Null means an invalid component or
// another kind, not an empty list.
const RuleValueList* DateRule::GetValues(int component, int kind) const
{
    if (!ValidComponent(component) || m_components[component].kind != kind)
        return nullptr;
    return &m_components[component].values;
}

int DateRule::GetSingle(int component) const
{
    if (!IsKind(component, DRK_SIMPLE))
        return CAL_NOVALUE;
    return FirstValue(component);
}

// Answers the bounds as matching uses them, not as stored: a range set as 5 to CAL_NOVALUE comes
// back as 5 and INT_MAX. Either pointer may be null.
BOOL DateRule::GetRange(int component, int* low, int* high) const
{
    if (!IsKind(component, DRK_RANGE))
        return FALSE;
    const auto& v = m_components[component].values.Items();
    long long lo = 0, hi = 0;
    RangeBounds(v, &lo, &hi);
    if (low)
        *low = static_cast<int>(lo);
    if (high)
        *high = static_cast<int>(hi);
    return TRUE;
}

// Null outputs are skipped, and their components may be of another kind. Kinds are checked in a
// first pass so that a failure writes nothing. Stepping from RC_YEAR needs year, month and day
// numbered in sequence.
BOOL DateRule::GetDate(int* year, int* month, int* day) const
{
    if (!year && !month && !day)
        return FALSE;
    int* outs[3] = { year, month, day };
    for (int i = 0; i < 3; ++i) {
        if (outs[i] && !IsKind(RC_YEAR + i, DRK_SIMPLE))
            return FALSE;
    }
    for (int i = 0; i < 3; ++i) {
        if (outs[i])
            *outs[i] = FirstValue(RC_YEAR + i);
    }
    return TRUE;
}

BOOL DateRule::GetTime(int* hour, int* minute, int* second, int* millisecond) const
{
    if (!hour && !minute && !second && !millisecond)
        return FALSE;
    int* outs[4] = { hour, minute, second, millisecond };
    for (int i = 0; i < 4; ++i) {
        if (outs[i] && !IsKind(RC_HOUR + i, DRK_SIMPLE))
            return FALSE;
    }
    for (int i = 0; i < 4; ++i) {
        if (outs[i])
            *outs[i] = FirstValue(RC_HOUR + i);
    }
    return TRUE;
}

int DateRule::GetSeasonIndex() const
{
    return IsKind(RC_YEAR, DRK_SEASON) ? FirstValue(RC_YEAR) : -1;
}

int DateRule::GetWeekOfYear() const
{
    return IsKind(RC_DAY, DRK_WEEK_OF_YEAR) ? FirstValue(RC_DAY) : CAL_NOVALUE;
}

BOOL DateRule::GetNthWeekday(int* n, int* weekday) const
{
    if (!IsKind(RC_DAY, DRK_WEEK_COUNT_OF_MONTH))
        return FALSE;
    const auto& v = m_components[RC_DAY].values.Items();
    if (n)
        *n = v.size() > 0 ? v[0] : 0;
    if (weekday)
        *weekday = v.size() > 1 ? v[1] : 0;
    return TRUE;
}

BOOL DateRule::GetWeekdayOfWeek(int* week, int* weekday) const
{
    if (!IsKind(RC_DAY, DRK_WEEK_OF_MONTH))
        return FALSE;
    const auto& v = m_components[RC_DAY].values.Items();
    if (week)
        *week = v.size() > 0 ? v[0] : 0;
    if (weekday)
        *weekday = v.size() > 1 ? v[1] : 0;
    return TRUE;
}

// Gives the one weekday the rule settles on, or -1. Dates go through DayOfWeek, where a year or
// month left at CAL_NOVALUE fails the range check; the weekday kinds answer from their stored
// values and need neither.
int DateRule::GetWeekday() const
{
    int year = CAL_NOVALUE;
    switch (GetKind(RC_YEAR)) {
    case DRK_SIMPLE: year = FirstValue(RC_YEAR); break;
    case DRK_RANGE:
    case DRK_EVERY:
    // A season's year component holds a season index, not a year, so the clock's year stands in,
    // as it does for a range or every year.
    case DRK_SEASON: year = GetCalendarNowYear(); break;
    default: break;
    }
    const int monthKind = GetKind(RC_MONTH);
    const int month = monthKind == DRK_SIMPLE || monthKind == DRK_SEASON ? FirstValue(RC_MONTH) : CAL_NOVALUE;
    const auto& dayValues = m_components[RC_DAY].values.Items();
    int result = -1;
    switch (GetKind(RC_DAY)) {
    case DRK_SIMPLE:
    case DRK_SEASON: result = DayOfWeek(year, month, FirstValue(RC_DAY)); break;
    case DRK_WEEKDAY: result = FirstValue(RC_DAY); break;
    case DRK_WEEK_COUNT_OF_MONTH:
    case DRK_WEEK_OF_MONTH: result = dayValues.size() > 1 ? dayValues[1] : -1; break;
    default: break;
    }
    return result >= 0 && result <= 6 ? result : -1;
}

BOOL DateRule::MatchesValue(int component, int value) const
{
    if (!ValidComponent(component))
        return FALSE;
    const auto& v = m_components[component].values.Items();
    switch (m_components[component].kind) {
    case DRK_SIMPLE: return !v.empty() && v[0] == value;
    case DRK_MULTIPLE: {
        const std::vector<int> values = Iterated(component);
        return std::find(values.begin(), values.end(), value) != values.end();
    }
    case DRK_RANGE: {
        long long lo = 0, hi = 0;
        RangeBounds(v, &lo, &hi);
        return value >= lo && value <= hi;
    }
    // These kinds put no limit on the number, so it passes whatever it is; the weekday itself is
    // tested by IsOnWeekday.
    case DRK_EVERY:
    case DRK_WEEK_OF_YEAR:
    case DRK_WEEKDAY: return TRUE;
    case DRK_EVEN: return value % 2 == 0;
    case DRK_ODD: return value % 2 != 0;
    case DRK_SEASON: return IsDateComponent(component) && !v.empty() && v[0] == value;
    default: return FALSE;
    }
}

// Asks whether the component can take a value of the given parity, 0 for even and 1 for odd. One
// fitting value is enough, so a multiple list of 2 and 5 answers TRUE for both.
BOOL DateRule::HasParity(int component, int parity) const
{
    if (!ValidComponent(component))
        return FALSE;
    const auto& v = m_components[component].values.Items();
    auto ofParity = [parity](long long x) { return ((x % 2) + 2) % 2 == parity; };
    switch (m_components[component].kind) {
    case DRK_EVERY:
    case DRK_WEEK_OF_YEAR:
    case DRK_WEEKDAY: return TRUE;
    case DRK_EVEN: return parity == 0;
    case DRK_ODD: return parity == 1;
    case DRK_SEASON:
        // The stored number is a season index here, so its parity says nothing about the year.
        if (component == RC_YEAR)
            return TRUE;
        return IsDateComponent(component) && !v.empty() && ofParity(v[0]);
    case DRK_SIMPLE: return !v.empty() && ofParity(v[0]);
    case DRK_MULTIPLE: {
        for (int x : Iterated(component))
            if (ofParity(x))
                return TRUE;
        return FALSE;
    }
    case DRK_RANGE: {
        long long lo = 0, hi = 0;
        RangeBounds(v, &lo, &hi);
        return HoldsParity(lo, hi, parity);
    }
    default: return FALSE;
    }
}

// Asks whether the component accepts some number from a to b, both included and given in either
// order.
BOOL DateRule::IntersectsRange(int component, int a, int b) const
{
    if (!ValidComponent(component))
        return FALSE;
    const long long qlo = std::min(a, b), qhi = std::max(a, b);
    const auto& v = m_components[component].values.Items();
    auto inQuery = [&](long long x) { return x >= qlo && x <= qhi; };
    switch (m_components[component].kind) {
    case DRK_EVERY:
    case DRK_WEEK_OF_YEAR:
    case DRK_WEEKDAY: return TRUE;
    case DRK_SEASON:
        if (component == RC_YEAR)
            return TRUE;
        return IsDateComponent(component) && !v.empty() && inQuery(v[0]);
    case DRK_SIMPLE: return !v.empty() && inQuery(v[0]);
    case DRK_MULTIPLE: {
        for (int x : Iterated(component))
            if (inQuery(x))
                return TRUE;
        return FALSE;
    }
    case DRK_RANGE: {
        long long lo = 0, hi = 0;
        RangeBounds(v, &lo, &hi);
        // Two closed ranges overlap when each starts no later than the other ends: 3 to 7 and 7 to
        // 10 share 7.
        return lo <= qhi && qlo <= hi;
    }
    case DRK_EVEN: return HoldsParity(qlo, qhi, 0);
    case DRK_ODD: return HoldsParity(qlo, qhi, 1);
    default: return FALSE;
    }
}

// Compares the whole list, so a missing or extra value fails. An empty list is not season 0 here,
// though GetSeasonIndex reads it as 0.
BOOL DateRule::IsSeason(int season) const
{
    return IsKind(RC_YEAR, DRK_SEASON) && m_components[RC_YEAR].values.Items() == std::vector<int> { season };
}

BOOL DateRule::IsWeekOfYear(int value) const
{
    return IsKind(RC_DAY, DRK_WEEK_OF_YEAR) && m_components[RC_DAY].values.Items() == std::vector<int> { value };
}

BOOL DateRule::IsNthWeekday(int n, int weekday) const
{
    return IsKind(RC_DAY, DRK_WEEK_COUNT_OF_MONTH)
        && m_components[RC_DAY].values.Items() == std::vector<int> { n, weekday };
}

BOOL DateRule::IsWeekdayOfWeek(int week, int weekday) const
{
    return IsKind(RC_DAY, DRK_WEEK_OF_MONTH)
        && m_components[RC_DAY].values.Items() == std::vector<int> { week, weekday };
}

BOOL DateRule::IsOnWeekday(int weekday) const
{
    if (GetWeekday() == weekday)
        return TRUE;
    // GetWeekday turns a stored weekday outside 0 to 6 into -1, so the stored number is compared
    // directly as well.
    const auto& v = m_components[RC_DAY].values.Items();
    switch (GetKind(RC_DAY)) {
    case DRK_WEEKDAY: return !v.empty() && v[0] == weekday;
    case DRK_WEEK_COUNT_OF_MONTH:
    case DRK_WEEK_OF_MONTH: return v.size() > 1 && v[1] == weekday;
    default: return FALSE;
    }
}

// Null text matches only an empty name. With partial set, the text may stand anywhere in the name,
// and empty text matches every name. Both comparisons are case-sensitive.
BOOL DateRule::NameMatches(const char* text, BOOL partial) const
{
    if (!text)
        return m_name.IsEmpty();
    if (partial)
        return std::strstr(m_name.GetText(), text) != nullptr;
    return m_name.str() == text;
}

// Covers the same fields as operator==, so equal rules hash alike; a field added to one belongs in
// both. Each step folds in the running hash, so the order of components and values counts.
size_t DateRule::Hash() const
{
    size_t hash = std::hash<std::string>()(m_name.str());
    auto mix = [&hash](size_t value) { hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); };
    for (const Component& c : m_components) {
        mix(static_cast<size_t>(c.kind));
        for (int v : c.values.Items())
            mix(static_cast<size_t>(static_cast<unsigned>(v)));
        mix(0x5a5a); // ends the component's values
    }
    mix(m_holiday ? 1 : 2);
    mix(m_substitute ? 1 : 2);
    return hash;
}

// Compares what is stored, not what it matches: ranges 10 to 5 and 5 to 5 accept the same numbers
// yet differ, and values left in place by SetKind count too.
bool DateRule::operator==(const DateRule& other) const
{
    for (int i = 0; i < RC_COUNT; ++i) {
        if (m_components[i].kind != other.m_components[i].kind
            || m_components[i].values.Items() != other.m_components[i].values.Items())
            return false;
    }
    return m_holiday == other.m_holiday && m_substitute == other.m_substitute && m_name == other.m_name;
}
