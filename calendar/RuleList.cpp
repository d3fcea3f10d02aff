/*
 * Keeps a list of rules without duplicates and answers queries about them. The list stores its own
 * copies, and each query fills a second list, held by the first and reused, with copies of the
 * rules that pass a test. A result therefore lasts only until the next query on the same list or
 * until DropResultList. Match goes further than the other queries: when substitute holidays are
 * switched on, it also adds holidays worked out from the neighbouring days.
 */
#include "calendar/RuleList.h"

#include "calendar/CalendarMath.h"
#include "calendar/SubstituteHolidays.h"

#include <chrono>
#include <unordered_set>

// The base starts empty instead of being copied, since copied pointers would leave two lists
// holding the same rule objects. AppendAll makes new ones.
RuleList::RuleList(const RuleList& other) : ListCursor<DateRule*>() { AppendAll(&other); }

RuleList& RuleList::operator=(const RuleList& other)
{
    Assign(&other);
    return *this;
}

RuleList::~RuleList() { Clear(); }

// Equality is by content, not address. The caller keeps its rule, as the list stores a copy; FALSE
// means a null rule, one already present or a failed append.
BOOL RuleList::AddUnique(const DateRule* rule)
{
    if (!rule)
        return FALSE;
    for (DateRule* r : Items())
        if (*r == *rule)
            return FALSE;
    auto* copy = new DateRule(*rule);
    // A copy the list did not take has no other owner, so it is freed here.
    if (!Append(copy)) {
        delete copy;
        return FALSE;
    }
    return TRUE;
}

// Removes the first equal rule only. Returning at once matters, because the deletion changes the
// items this loop is walking over.
BOOL RuleList::RemoveEqual(const DateRule* rule)
{
    if (!rule)
        return FALSE;
    for (DateRule* r : Items())
        if (*r == *rule)
            return Delete(r);
    return FALSE;
}

void RuleList::AppendAll(const RuleList* list)
{
    if (!list || list == this)
        return;
    AppendUnique(list->Items().data(), list->Items().size());
}

namespace {

// Hash and equality look through the pointer, so the set finds equal rules at different addresses.
// Rules that compare equal must also have equal hashes, or duplicates would slip in.
struct RuleHash {
    size_t operator()(const DateRule* rule) const { return rule->Hash(); }
};
struct RuleEqual {
    bool operator()(const DateRule* a, const DateRule* b) const { return *a == *b; }
};

} // namespace

void RuleList::AppendUnique(const DateRule* const* rules, size_t count)
{
    // A holiday file may hold tens of thousands of rules (an events file a
    // program wrote, a date for every day of a century): comparing each with
    // every rule before it held the interface for minutes at each load.
    std::unordered_set<const DateRule*, RuleHash, RuleEqual> present(Items().begin(), Items().end());
    for (size_t i = 0; i < count; ++i) {
        const DateRule* rule = rules[i];
        if (!rule || present.count(rule))
            continue;
        auto* copy = new DateRule(*rule);
        if (!Append(copy)) {
            delete copy;
            continue;
        }
        // Recording each new copy also catches duplicates within the input itself, not just those
        // already in the list.
        present.insert(copy);
    }
}

// The self check must come before Clear, which would otherwise empty the source too. A null list
// leaves this one empty.
void RuleList::Assign(const RuleList* list)
{
    if (list == this)
        return;
    Clear();
    AppendAll(list);
}

void RuleList::RemoveAll(const RuleList* list)
{
    if (!list)
        return;
    // Handled apart because RemoveEqual would otherwise shrink the very items being walked.
    if (list == this) {
        Clear();
        return;
    }
    for (DateRule* r : list->Items())
        RemoveEqual(r);
}

// Made on first use and then kept, so repeated queries return the same pointer. This list owns it;
// callers must not delete it.
RuleList* RuleList::GetResultList()
{
    if (!m_result) {
        m_result = std::make_unique<RuleList>();
        m_result->m_owner = this;
    }
    return m_result.get();
}

// Pointers returned by earlier queries are invalid after this. FALSE means there was no result
// list to drop.
BOOL RuleList::DropResultList()
{
    if (!m_result)
        return FALSE;
    m_result.reset();
    return TRUE;
}

// Clears the shared result before filling it, so a caller who needs two results must copy the
// first. Querying a returned list is fine: it fills that list's own result and leaves the list
// itself whole.
template <typename Test>
RuleList* RuleList::Query(Test test)
{
    RuleList* result = GetResultList();
    result->Clear();
    for (DateRule* r : Items())
        if (test(*r))
            result->AddUnique(r);
    return result;
}

// Decides whether a rule falls on one date. A season is settled first, from the date worked out
// for the given year and not from the stored month and day; otherwise the kind of the day
// component chooses the test.
bool RuleList::HoldsOn(const DateRule& rule, int year, int month, int day)
{
    if (rule.IsKind(RC_YEAR, DRK_SEASON)) {
        const int season = rule.GetSeasonIndex();
        return month == SeasonMonth(year, season) && day == SeasonDay(year, season);
    }
    switch (rule.GetKind(RC_DAY)) {
    case DRK_WEEK_OF_YEAR:
        return rule.MatchesValue(RC_YEAR, year) && rule.GetWeekOfYear() == DayOfYear(year, month, day);
    // A plain weekday rule is not tied to dates here, so neither Match nor IsHolidayOn finds it.
    case DRK_WEEKDAY:
        return false;
    case DRK_WEEK_COUNT_OF_MONTH:
    case DRK_WEEK_OF_MONTH: {
        if (!rule.MatchesValue(RC_YEAR, year) || !rule.MatchesValue(RC_MONTH, month))
            return false;
        int first = 0, weekday = 0;
        // Both kinds store a number and a weekday but count differently: the first count depends
        // on the day number alone, the second also on the year and month.
        if (rule.GetKind(RC_DAY) == DRK_WEEK_COUNT_OF_MONTH) {
            rule.GetNthWeekday(&first, &weekday);
            return first == WeekCountOfMonth(day) && weekday == DayOfWeek(year, month, day);
        }
        rule.GetWeekdayOfWeek(&first, &weekday);
        return first == WeekOfMonth(year, month, day) && weekday == DayOfWeek(year, month, day);
    }
    default:
        return rule.MatchesValue(RC_YEAR, year) && rule.MatchesValue(RC_MONTH, month)
            && rule.MatchesValue(RC_DAY, day);
    }
}

namespace {

// Japan's holiday law: from 2007 a Sunday holiday's substitute is the first
// following day that is not a holiday (before, only the day right after it);
// from 1988 a day between two holidays is a holiday itself (before 2007 only
// when it is neither a Sunday nor a substitute).
constexpr int kFirstYearOfLaterSubstitutes = 2007;
constexpr int kFirstYearOfBridgeHolidays = 1988;
// A run of holidays long enough to hide its Sunday would be a week long.
constexpr int kLongestHolidayRun = 7;

struct CivilDay {
    int year;
    int month;
    int day;
};

std::chrono::year_month_day ToChrono(const CivilDay& d)
{
    return { std::chrono::year { d.year }, std::chrono::month { static_cast<unsigned>(d.month) },
             std::chrono::day { static_cast<unsigned>(d.day) } };
}

// Guards the date arithmetic: it turns away dates such as 30 February. The bounds are tested
// before the conversion, which casts to unsigned.
bool IsCivilDay(const CivilDay& d)
{
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && ToChrono(d).ok();
}

// Goes through a day count, so months and leap years are carried: 1 March 2024 shifted by -1 is 29
// February 2024. The date must have passed IsCivilDay.
CivilDay Shifted(const CivilDay& d, int days)
{
    const std::chrono::year_month_day moved { std::chrono::sys_days { ToChrono(d) } + std::chrono::days { days } };
    return { static_cast<int>(moved.year()), static_cast<int>(static_cast<unsigned>(moved.month())),
             static_cast<int>(static_cast<unsigned>(moved.day())) };
}

// Fixes all three components, so the made rule stands for this one date. AddUnique copies it, and
// several rules leading to the same substitute leave a single entry.
void AddMadeHoliday(RuleList& result, const CivilDay& d, BOOL substitute)
{
    DateRule holiday;
    holiday.SetSingle(RC_YEAR, d.year);
    holiday.SetSingle(RC_MONTH, d.month);
    holiday.SetSingle(RC_DAY, d.day);
    holiday.SetHoliday(TRUE);
    holiday.SetSubstitute(substitute);
    result.AddUnique(&holiday);
}

// The rule as it stood before 2007: a holiday rule whose date falls on a
// Sunday in the queried year and held on the day before gives the queried
// day a substitute. A season moves between years, so its date is taken for
// the queried year, not the one stored when the rule was made.
bool FollowsItsSunday(const DateRule& rule, const CivilDay& d)
{
    DateRule probe(rule);
    probe.SetSingle(RC_YEAR, d.year);
    if (rule.IsKind(RC_YEAR, DRK_SEASON)) {
        const int season = rule.GetSeasonIndex();
        probe.SetComponent(RC_MONTH, DRK_SEASON, { SeasonMonth(d.year, season) });
        probe.SetComponent(RC_DAY, DRK_SEASON, { SeasonDay(d.year, season) });
    }
    // The validity check has to come before the shift below.
    if (probe.GetWeekday() != 0 || !IsCivilDay(d))
        return false;
    const CivilDay before = Shifted(d, -1);
    return RuleList::HoldsOn(rule, before.year, before.month, before.day);
}

} // namespace

// Looks at stored rules only. Holidays that Match makes up are not in this list, so they never
// count as neighbours for another one.
bool RuleList::IsHolidayOn(int year, int month, int day) const
{
    for (const DateRule* rule : Items())
        if (rule->IsHoliday() && HoldsOn(*rule, year, month, day))
            return true;
    return false;
}

// Collects the stored rules for the date, then adds at most one kind of made holiday for the law
// in force that year. With the switch off, only stored rules are returned.
RuleList* RuleList::Match(int year, int month, int day)
{
    RuleList* result = GetResultList();
    result->Clear();
    const CivilDay date { year, month, day };
    const bool japanese = AreSubstituteHolidaysOn() != FALSE;
    const bool laterLaw = year >= kFirstYearOfLaterSubstitutes;
    bool substitute = false;
    for (DateRule* rule : Items()) {
        if (HoldsOn(*rule, year, month, day))
            result->AddUnique(rule);
        if (japanese && !laterLaw && rule->IsHoliday() && FollowsItsSunday(*rule, date)) {
            AddMadeHoliday(*result, date, TRUE);
            substitute = true;
        }
    }
    // A stored holiday needs no made one, and an impossible date cannot be shifted, so both leave
    // before the neighbouring days are examined.
    if (!japanese || !IsCivilDay(date) || IsHolidayOn(year, month, day))
        return result;
    if (laterLaw) {
        // Walks back through an unbroken run of holidays in search of a Sunday. With 3, 4 and 5
        // May 2009 stored, 6 May passes the 5th and 4th and reaches Sunday the 3rd, so it becomes
        // a substitute. The first ordinary day ends the search.
        for (int back = 1; back <= kLongestHolidayRun; ++back) {
            const CivilDay earlier = Shifted(date, -back);
            if (!IsHolidayOn(earlier.year, earlier.month, earlier.day))
                break;
            if (DayOfWeek(earlier.year, earlier.month, earlier.day) == 0) {
                AddMadeHoliday(*result, date, TRUE);
                return result;
            }
        }
    }
    // With 21 and 23 September 2009 stored as holidays, the 22nd gets a holiday here, without the
    // substitute flag. Before 2007 a Sunday or a day already made a substitute is passed over.
    const CivilDay before = Shifted(date, -1), after = Shifted(date, 1);
    const bool bridge = year >= kFirstYearOfBridgeHolidays && IsHolidayOn(before.year, before.month, before.day)
        && IsHolidayOn(after.year, after.month, after.day)
        && (laterLaw || (!substitute && DayOfWeek(year, month, day) != 0));
    if (bridge)
        AddMadeHoliday(*result, date, FALSE);
    return result;
}

// Seasons are placed by the month worked out for the year. Rules whose day is a week or weekday
// kind are left out, and no made holidays are added.
RuleList* RuleList::MatchMonth(int year, int month)
{
    return Query([&](const DateRule& r) {
        if (r.IsKind(RC_YEAR, DRK_SEASON))
            return SeasonMonth(year, r.GetSeasonIndex()) == month;
        switch (r.GetKind(RC_DAY)) {
        case DRK_WEEK_OF_YEAR:
        case DRK_WEEKDAY:
        case DRK_WEEK_COUNT_OF_MONTH:
        case DRK_WEEK_OF_MONTH: return false;
        default: return r.MatchesValue(RC_YEAR, year) && r.MatchesValue(RC_MONTH, month);
        }
    });
}

RuleList* RuleList::MatchTime(int hour, int minute, int second, int millisecond)
{
    return Query([&](const DateRule& r) {
        return r.MatchesValue(RC_HOUR, hour) && r.MatchesValue(RC_MINUTE, minute)
            && r.MatchesValue(RC_SECOND, second) && r.MatchesValue(RC_MILLISECOND, millisecond);
    });
}

// The shorter forms leave the finer components untested, so a rule for 8:30:15 is also found by
// hour and minute alone.
RuleList* RuleList::MatchTime(int hour, int minute, int second)
{
    return Query([&](const DateRule& r) {
        return r.MatchesValue(RC_HOUR, hour) && r.MatchesValue(RC_MINUTE, minute) && r.MatchesValue(RC_SECOND, second);
    });
}

RuleList* RuleList::MatchTime(int hour, int minute)
{
    return Query([&](const DateRule& r) { return r.MatchesValue(RC_HOUR, hour) && r.MatchesValue(RC_MINUTE, minute); });
}

RuleList* RuleList::MatchComponent(int component, int value)
{
    return Query([&](const DateRule& r) { return r.MatchesValue(component, value) != FALSE; });
}

RuleList* RuleList::MatchRange(int component, int a, int b)
{
    return Query([&](const DateRule& r) { return r.IntersectsRange(component, a, b) != FALSE; });
}

// The test ignores the rule itself: a valid component copies the whole list, any other gives an
// empty result.
RuleList* RuleList::WithComponent(int component)
{
    return Query([&](const DateRule&) { return component >= 0 && component < RC_COUNT; });
}

RuleList* RuleList::WithEvenValue(int component)
{
    return Query([&](const DateRule& r) { return r.HasEvenValue(component) != FALSE; });
}

RuleList* RuleList::WithOddValue(int component)
{
    return Query([&](const DateRule& r) { return r.HasOddValue(component) != FALSE; });
}

RuleList* RuleList::WithSeason(int season)
{
    return Query([&](const DateRule& r) { return r.IsSeason(season) != FALSE; });
}

RuleList* RuleList::WithWeekOfYear(int value)
{
    return Query([&](const DateRule& r) { return r.IsWeekOfYear(value) != FALSE; });
}

RuleList* RuleList::OnWeekday(int weekday)
{
    return Query([&](const DateRule& r) { return r.IsOnWeekday(weekday) != FALSE; });
}

RuleList* RuleList::WithNthWeekday(int n, int weekday)
{
    return Query([&](const DateRule& r) { return r.IsNthWeekday(n, weekday) != FALSE; });
}

RuleList* RuleList::WithWeekdayOfWeek(int week, int weekday)
{
    return Query([&](const DateRule& r) { return r.IsWeekdayOfWeek(week, weekday) != FALSE; });
}

// Sees only the flags of stored rules; holidays made by Match appear in its result, not here.
RuleList* RuleList::WithHolidayFlag(BOOL flag)
{
    return Query([&](const DateRule& r) { return r.HolidayFlagIs(flag) != FALSE; });
}

RuleList* RuleList::WithSubstituteFlag(BOOL flag)
{
    return Query([&](const DateRule& r) { return r.SubstituteFlagIs(flag) != FALSE; });
}

// The text is used only while the query runs, so it need not outlive the call.
RuleList* RuleList::WithName(const char* text, BOOL partial)
{
    return Query([&](const DateRule& r) { return r.NameMatches(text, partial) != FALSE; });
}
