/*
 * Turns the components of a rule into short, locale-free text and reads names and value lists back
 * into numbers. The date and time writers all lead to RuleComponentKeywordText, which writes one
 * component according to its kind; Joined puts the neighbouring components together with a
 * separator. The number and SYSTEMTIME variants fill a temporary rule first, so they share the
 * same form and range checks. The label and name lookups read constant tables and give an empty
 * string for an index outside them.
 */
#include "calendar/RuleKeywords.h"
#include "env/TextFunctions.h"

#include "calendar/CalendarMath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace {

// The first index is the kind and the second the component, so rows and columns must keep the
// order of the DRK_ and RC_ numbers. An empty cell marks a pair that has no label.
const char* const kKeywordLabels[11][7] = {
    { "Year", "Month", "Day", "Hour", "Minute", "Second", "MilliSecond" },
    { "Select Years", "Select Months", "Select Days", "Select Hours", "Select Minutes", "Select Seconds",
      "Select MilliSeconds" },
    { "Limits Years", "Limits Months", "Limits Days", "Limits Hours", "Limits Minutes", "Limits Seconds",
      "Limits MilliSeconds" },
    { "Every Years", "Every Months", "Every Days", "Every Hours", "Every Minutes", "Every Seconds",
      "Every MilliSeconds" },
    { "Even Years", "Even Months", "Even Days", "Even Hours", "Even Minutes", "Even Seconds", "Even MilliSeconds" },
    { "Odd Years", "Odd Months", "Odd Days", "Odd Hours", "Odd Minutes", "Odd Seconds", "Odd MilliSeconds" },
    { "", "Season", "Before and Behind", "", "", "", "" },
    { "", "", "Years of week", "", "", "", "" },
    { "", "", "Week of Day", "", "", "", "" },
    { "", "", "Times Week of Day", "", "", "", "" },
    { "", "", "Week of Day", "", "", "", "" },
};

const char* const kKindNames[11] = { "Simple", "Multiple", "Range", "Every", "Even", "Odd", "Season",
                                     "Week of Year", "Weekday", "Week Count of Month", "Week of Month" };
const char* const kKeywordSeasons[4] = { "VernalEquinox", "SummerSolstice", "AutumnalEquinox", "WinterSolstice" };
const char* const kShortWeekdays[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
const char* const kLongWeekdays[7] = { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                       "Saturday" };
// Lowest and highest value per component, both included. A year of 1899 therefore yields no text.
const int kKeywordRanges[7][2] = { { 1900, 2100 }, { 1, 12 }, { 1, 31 }, { 0, 23 }, { 0, 59 }, { 0, 59 }, { 0, 999 } };

// The component must already be checked by the caller, since it indexes the table directly.
bool InRange(int component, int value)
{
    return value >= kKeywordRanges[component][0] && value <= kKeywordRanges[component][1];
}


const std::vector<int>& ValuesOf(const DateRule& rule, int component)
{
    // Static because a reference to it is returned: a local vector would be gone by the time the
    // caller looked at it. It spares callers a null check for components without a value list.
    static const std::vector<int> none;
    const RuleValueList* values = rule.GetValues(component, rule.GetKind(component));
    return values ? values->Items() : none;
}

// An empty component still gets its separator, so the position of each part is kept: a rule with
// only a day of 5 gives "//5".
std::string Joined(const DateRule* rule, int first, int count, const char* separator)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += separator;
        text += RuleComponentKeywordText(rule, first + i).str();
    }
    return TrimWhiteSpace(text);
}

} // namespace

// A value that does not fit its kind leaves the text empty instead of raising an error, so callers
// cannot tell a bad value from an absent one. A null rule or unknown component gives the same
// result.
XtsString RuleComponentKeywordText(const DateRule* rule, int component)
{
    if (!rule || component < 0 || component >= RC_COUNT)
        return XtsString();
    const std::vector<int>& v = ValuesOf(*rule, component);
    // A missing value reads as 0. Kinds whose numbers start at 1 reject that by their lower bound,
    // but the weekday kinds need a check of the size as well, because 0 is Sunday there.
    const int first = v.empty() ? 0 : v[0];
    const int second = v.size() > 1 ? v[1] : 0;
    std::string text;
    switch (rule->GetKind(component)) {
    case DRK_SIMPLE:
        if (!v.empty() && InRange(component, first))
            text = std::to_string(first);
        break;
    case DRK_MULTIPLE:
        for (int x : v) {
            // A zero ends the list, while a value outside the range is only skipped: the days 1,
            // 40, 5 give "1,5", and 1, 0, 5 give "1".
            if (x == 0)
                break;
            if (!InRange(component, x))
                continue;
            if (!text.empty())
                text += ",";
            text += std::to_string(x);
        }
        break;
    case DRK_RANGE: {
        // Each bound is checked by itself, so one bad bound leaves the range open on that side:
        // the days 5 and 40 give "5-".
        const std::string low = v.size() > 0 && InRange(component, first) ? std::to_string(first) : "";
        const std::string high = v.size() > 1 && InRange(component, second) ? std::to_string(second) : "";
        if (!low.empty() || !high.empty())
            text = low + "-" + high;
        break;
    }
    case DRK_EVERY: text = "*"; break;
    case DRK_EVEN: text = "even"; break;
    case DRK_ODD: text = "odd"; break;
    case DRK_SEASON:
        if (component == RC_YEAR)
            text = "*";
        else if (component == RC_MONTH && first >= 1 && first <= 12)
            text = std::to_string(first);
        else if (component == RC_DAY && first >= 1 && first <= 31)
            text = std::to_string(first) + "NearbyDay";
        break;
    case DRK_WEEK_OF_YEAR:
        if (component == RC_YEAR)
            text = "*";
        else if (component == RC_DAY && first >= 1 && first <= 53)
            text = std::to_string(first) + "TotalWeek";
        break;
    case DRK_WEEKDAY:
        if (component == RC_DAY && !v.empty() && first >= 0 && first <= 6)
            text = kShortWeekdays[first];
        break;
    // The count comes first and the weekday second: 2 and 1 give "2Mon". The week-of-month kind
    // below writes the same pair as "2MonAbs", and the suffix is all that tells the two apart.
    case DRK_WEEK_COUNT_OF_MONTH:
        if (component == RC_DAY && first >= 1 && first <= 5 && v.size() > 1 && second >= 0 && second <= 6)
            text = std::to_string(first) + kShortWeekdays[second];
        break;
    case DRK_WEEK_OF_MONTH:
        if (component == RC_DAY && first >= 1 && first <= 6 && v.size() > 1 && second >= 0 && second <= 6)
            text = std::to_string(first) + kShortWeekdays[second] + "Abs";
        break;
    default: break;
    }
    return XtsString(text.c_str());
}

// Relies on year, month and day having consecutive component numbers.
XtsString RuleToDateText(const DateRule* rule) { return Joined(rule, RC_YEAR, 3, "/").c_str(); }

// Takes four components, so milliseconds are included, and numbers are not padded: half past eight
// gives "8:30:0:0".
XtsString RuleToTimeText(const DateRule* rule) { return Joined(rule, RC_HOUR, 4, ":").c_str(); }

XtsString RuleToDateTimeText(const DateRule* rule)
{
    return TrimWhiteSpace(RuleToDateText(rule).str() + " " + RuleToTimeText(rule).str()).c_str();
}

XtsString FormatRuleDateText(int year, int month, int day)
{
    DateRule rule;
    rule.SetDate(year, month, day);
    return RuleToDateText(&rule);
}

XtsString FormatRuleTimeText(int hour, int minute, int second, int millisecond)
{
    DateRule rule;
    rule.SetTime(hour, minute, second, millisecond);
    return RuleToTimeText(&rule);
}

XtsString FormatRuleDateTimeText(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    DateRule rule;
    rule.SetDate(year, month, day);
    rule.SetTime(hour, minute, second, millisecond);
    return RuleToDateTimeText(&rule);
}

// A null target is ignored; otherwise its former text is replaced.
void FormatSystemDate(XtsString* text, const SYSTEMTIME& time)
{
    if (!text)
        return;
    DateRule rule;
    rule.SetDateFromSystemTime(&time);
    *text = RuleToDateText(&rule);
}

void FormatSystemTime(XtsString* text, const SYSTEMTIME& time)
{
    if (!text)
        return;
    DateRule rule;
    rule.SetTimeFromSystemTime(&time);
    *text = RuleToTimeText(&rule);
}

void FormatSystemDateTime(XtsString* text, const SYSTEMTIME& time)
{
    if (!text)
        return;
    DateRule rule;
    rule.SetDateFromSystemTime(&time);
    // Both halves must be set before the text is made, as the writer reads date and time from the
    // one rule.
    rule.SetTimeFromSystemTime(&time);
    *text = RuleToDateTimeText(&rule);
}

const char* ComponentKeywordLabel(int component, int kind)
{
    if (component < 0 || component >= RC_COUNT || kind < 0 || kind > 10)
        return "";
    return kKeywordLabels[kind][component];
}

const char* ComponentName(int component) { return ComponentKeywordLabel(component, DRK_SIMPLE); }

const char* KindName(int kind) { return kind >= 0 && kind <= 10 ? kKindNames[kind] : ""; }

const char* SeasonKeyword(int season) { return season >= 0 && season <= 3 ? kKeywordSeasons[season] : ""; }

const char* SeasonKeywordOfRule(const DateRule* rule) { return rule ? SeasonKeyword(rule->GetSeasonIndex()) : ""; }

const char* WeekdayName(int weekday, BOOL longName)
{
    if (weekday < 0 || weekday > 6)
        return "";
    return longName ? kLongWeekdays[weekday] : kShortWeekdays[weekday];
}

const char* WeekdayNameOfRule(const DateRule* rule, BOOL longName)
{
    return rule ? WeekdayName(rule->GetWeekday(), longName) : "";
}

const char* HolidayKeyword(BOOL holiday) { return holiday ? "Holiday" : "Event"; }

const char* SubstituteHolidayKeyword() { return "SubstituteHoliday"; }

// The whole text must match, surrounding blanks included, and the result is the index
// SeasonKeyword takes.
int SeasonFromName(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(text, kKeywordSeasons[i]) == 0)
            return i;
    return -1;
}

int WeekdayFromName(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < 7; ++i)
        if (strcasecmp(text, kLongWeekdays[i]) == 0)
            return i;
    for (int i = 0; i < 7; ++i)
        if (strcasecmp(text, kShortWeekdays[i]) == 0)
            return i;
    return -1;
}

// Text after the digits is ignored, so "20NearbyDay" reads as 20. The C function stops at the
// limits of long long, and the tests below narrow that to int.
int DecimalValue(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Cuts at whichever comes first, comma or dash. For "1,2-5" the cuts fall after 1 and after 2, and
// the last piece is 5. A dash is never a sign here: "-5" yields an empty piece, read as 0, and
// then 5.
RuleValueList ParseValueList(const char* text)
{
    RuleValueList values;
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        rest = TrimWhiteSpace(rest);
        if (rest.empty())
            break;
        // A separator that is not found counts as standing at the end, so the last piece takes all
        // that is left.
        const size_t comma = std::min(rest.find(','), rest.size());
        const size_t dash = std::min(rest.find('-'), rest.size());
        const size_t length = dash <= comma ? dash : comma;
        values.Append(DecimalValue(rest.substr(0, length).c_str()));
        // Removes the piece and its separator. At least one character goes each time, which is
        // what ends the loop.
        rest.erase(0, std::min(rest.size(), length + 1));
    }
    return values;
}
