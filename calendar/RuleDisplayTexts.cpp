/*
 * Turns rules into texts for the user and reads some of those texts back. A date or time text
 * follows the parts of the locale's picture: each field asks RuleComponentDisplayText for its
 * component, which picks a label by kind and component and fills in the values. Labels, separators
 * and names come from RuleDisplayString, which caches resource strings by language. The plain date
 * and time formatters build a temporary rule and take the same path. Null format arguments mean
 * the user's default locale.
 */
#include "calendar/RuleDisplayTexts.h"
#include "env/Mutex.h"
#include "env/TextFunctions.h"

#include "calendar/RuleKeywords.h"
#include "kernel_locale.h"

#include "user.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// Label formats by kind and component; a number stands for a display string
// (the texts of the user's language are resources).
struct Label {
    // When this is null the label is the display string with the number in id.
    const char* text;
    int id { 0 };
};
// Indexed by kind, then component from year to millisecond. An empty format makes the component
// show as nothing.
const Label kLabels[11][7] = {
    { { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" } },
    { { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" } },
    { { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" }, { "%s" } },
    { { nullptr, 20100 }, { nullptr, 20101 }, { nullptr, 20102 }, { nullptr, 20103 }, { nullptr, 20104 },
      { nullptr, 20105 }, { nullptr, 20106 } },
    { { nullptr, 20110 }, { nullptr, 20111 }, { nullptr, 20112 }, { nullptr, 20113 }, { nullptr, 20114 },
      { nullptr, 20115 }, { nullptr, 20116 } },
    { { nullptr, 20120 }, { nullptr, 20121 }, { nullptr, 20122 }, { nullptr, 20123 }, { nullptr, 20124 },
      { nullptr, 20125 }, { nullptr, 20126 } },
    { { nullptr, 20100 }, { "%s" }, { nullptr, 20130 }, { "" }, { "" }, { "" }, { "" } },
    { { nullptr, 20100 }, { "" }, { nullptr, 20131 }, { "" }, { "" }, { "" }, { "" } },
    { { "" }, { "" }, { "%s" }, { "" }, { "" }, { "" }, { "" } },
    { { "" }, { "" }, { nullptr, 20132 }, { "" }, { "" }, { "" }, { "" } },
    { { "" }, { "" }, { nullptr, 20133 }, { "" }, { "" }, { "" }, { "" } },
};

// Display names of the kinds 0 to 10 are the strings from here on.
constexpr int kKindNameFirst = 20140;
// Lowest and highest value shown for each component, both included. Single values, lists and
// ranges are checked against it; the other kinds have their own limits.
const int kRanges[7][2] = { { 1900, 2100 }, { 1, 12 }, { 1, 31 }, { 0, 23 }, { 0, 59 }, { 0, 59 }, { 0, 999 } };

// Neither index is checked here: kind must be 0 to 10 and component 0 to 6, which the caller has
// to ensure.
const char* LabelFormat(int kind, int component)
{
    const Label& label = kLabels[kind][component];
    return label.text ? label.text : RuleDisplayString(label.id);
}

// Fills the "%s" places of a label in order; values are never read as formats.
std::string Fill(const char* format, const std::string& first, const std::string& second = std::string())
{
    std::string out;
    int used = 0;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // The second and any later place take the second value, which is empty unless the
            // caller passes one.
            out += used++ == 0 ? first : second;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string Number(int value)
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value); // the number format string is "%d"
    return buffer;
}

const LocaleDateFormats& Formats(const LocaleDateFormats* formats)
{
    return formats ? *formats : LocaleDateFormats::Get();
}


// The length of a part is passed on as the width, so a month field "MMM" asks for the short name
// and "MMMM" for the full one. Literals are copied as they are, and unknown kinds are skipped.
std::string WriteParts(const DateRule* rule, const PicturePartList& parts, const LocaleDateFormats& formats)
{
    std::string out;
    for (const PicturePart* part : parts.Items()) {
        int component = -1;
        switch (part->kind) {
        case PP_LITERAL: out += part->text.str(); continue;
        case PP_YEAR: component = RC_YEAR; break;
        case PP_MONTH: component = RC_MONTH; break;
        case PP_DAY: component = RC_DAY; break;
        case PP_HOUR: component = RC_HOUR; break;
        case PP_MINUTE: component = RC_MINUTE; break;
        case PP_SECOND: component = RC_SECOND; break;
        case PP_MILLISECOND: component = RC_MILLISECOND; break;
        default: continue;
        }
        out += RuleComponentDisplayText(rule, component, part->length, &formats).str();
    }
    return out;
}

} // namespace

const char* RuleDisplayString(int id)
{
    // Each string is read from the resource library once per language and
    // kept, so the answer stays valid for the life of the process.
    static lum::Mutex lock;
    // The language is part of the key, so a change of display language loads new strings beside
    // the old ones. Map nodes stay in place on insertion and none is erased, so returned pointers
    // outlive the lock.
    static std::map<std::pair<LANGID, int>, std::string> strings GUARDED_BY(lock);
    lum::MutexLock guard(lock);
    const auto key = std::make_pair(GetUserDefaultUILanguage(), id);
    auto it = strings.find(key);
    if (it == strings.end()) {
        const char* text = nullptr;
        // With a buffer size of 0, LoadString stores a pointer to the resource text itself and
        // returns its length. That text need not end in a null, so it is copied by length. A
        // string that is not found is cached as empty.
        int length = id >= 0 ? LoadString(nullptr, static_cast<UINT>(id), reinterpret_cast<LPSTR>(&text), 0) : 0;
        it = strings.emplace(key, text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()).first;
    }
    return it->second.c_str();
}

// Gives an empty text for a null rule, an unknown component or kind, or values that the kind
// cannot show. The width matters only for months.
XtsString RuleComponentDisplayText(const DateRule* rule, int component, int width, const LocaleDateFormats* formats)
{
    if (!rule || component < 0 || component >= RC_COUNT)
        return XtsString();
    const int kind = rule->GetKind(component);
    if (kind < 0 || kind > 10)
        return XtsString();
    const RuleValueList* list = rule->GetValues(component, kind);
    const std::vector<int> none;
    const std::vector<int>& v = list ? list->Items() : none;
    // A missing value reads as 0. Cases in which 0 is a real value, such as hour 0 or Sunday, must
    // therefore also check the size of the list.
    const int first = v.empty() ? 0 : v[0];
    const int second = v.size() > 1 ? v[1] : 0;
    auto inRange = [component](int x) { return x >= kRanges[component][0] && x <= kRanges[component][1]; };
    const LocaleDateFormats& locale = Formats(formats);
    auto valueText = [&](int x) {
        // March gives its short name at width 3, its full name at width 4 and "3" at any other
        // width; numbers are not padded, even for "MM".
        if (component == RC_MONTH && (width == 3 || width == 4))
            return locale.MonthName(x, width == 4).str();
        return Number(x);
    };
    const char* label = LabelFormat(kind, component);
    std::string out;
    switch (kind) {
    case DRK_SIMPLE:
        if (!v.empty() && inRange(first))
            out = Fill(label, valueText(first));
        break;
    case DRK_MULTIPLE:
        for (int x : v) {
            // A 0 ends the list, as it does in a ListCursor iteration: days 5, 0, 7 show only 5.
            // Values out of range are merely skipped.
            if (x == 0)
                break;
            if (!inRange(x))
                continue;
            // Tested on the text so far and not on the index, so skipped values leave no stray
            // separator.
            if (!out.empty())
                out += RuleDisplayString(20302);
            out += Fill(label, valueText(x));
        }
        break;
    case DRK_RANGE: {
        // A bound that is missing or out of range is left blank: months 3 to 13 show the 3 and the
        // separator with nothing for the upper end. With both blank there is no text at all.
        const std::string low = v.size() > 0 && inRange(first) ? Fill(label, valueText(first)) : "";
        const std::string high = v.size() > 1 && inRange(second) ? Fill(label, valueText(second)) : "";
        if (!low.empty() || !high.empty())
            out = low + RuleDisplayString(20303) + high + RuleDisplayString(20304);
        break;
    }
    // These kinds have no value to fill in, so the label is the whole text.
    case DRK_EVERY:
    case DRK_EVEN:
    case DRK_ODD: out = label; break;
    case DRK_SEASON:
        // The year shows its label alone, while month and day need a value; a missing one reads as
        // 0 and fails the lower limit.
        if (component == RC_YEAR)
            out = label;
        else if (component == RC_MONTH && first >= 1 && first <= 12)
            out = Fill(label, valueText(first));
        else if (component == RC_DAY && first >= 1 && first <= 31)
            out = Fill(label, Number(first));
        break;
    case DRK_WEEK_OF_YEAR:
        if (component == RC_YEAR)
            out = label;
        else if (component == RC_DAY && first >= 1 && first <= 53)
            out = Fill(label, Number(first));
        break;
    case DRK_WEEKDAY:
        // Without the test for an empty list a rule lacking its value would show as Sunday.
        if (component == RC_DAY && !v.empty() && first >= 0 && first <= 6)
            out = Fill(label, locale.WeekdayName(first, true).str());
        break;
    case DRK_WEEK_COUNT_OF_MONTH:
        // Values 2 and 1 fill the label with "2" and the full name of Monday. The count stops at 5
        // because no weekday occurs more often in a month.
        if (component == RC_DAY && first >= 1 && first <= 5 && v.size() > 1 && second >= 0 && second <= 6)
            out = Fill(label, Number(first), locale.WeekdayName(second, true).str());
        break;
    case DRK_WEEK_OF_MONTH:
        // Goes to 6, since a month can touch six calendar weeks: 31 days starting on the last day
        // of a week do.
        if (component == RC_DAY && first >= 1 && first <= 6 && v.size() > 1 && second >= 0 && second <= 6)
            out = Fill(label, Number(first), locale.WeekdayName(second, true).str());
        break;
    default: break;
    }
    return XtsString(out.c_str());
}

XtsString RuleToDisplayDate(const DateRule* rule, const LocaleDateFormats* formats)
{
    if (!rule)
        return XtsString();
    return WriteParts(rule, Formats(formats).GetDateParts(), Formats(formats)).c_str();
}

XtsString RuleToDisplayTime(const DateRule* rule, const LocaleDateFormats* formats)
{
    if (!rule)
        return XtsString();
    return WriteParts(rule, Formats(formats).GetTimeParts(), Formats(formats)).c_str();
}

XtsString RuleToDisplayDateTime(const DateRule* rule, const LocaleDateFormats* formats)
{
    if (!rule)
        return XtsString();
    // Trimming the joined text removes white space left at its ends, for instance when one half is
    // empty.
    return TrimWhiteSpace(RuleToDisplayDate(rule, formats).str() + RuleDisplayString(20308) + RuleToDisplayTime(rule, formats).str())
        .c_str();
}

XtsString FormatDisplayDate(int year, int month, int day)
{
    // Wrapping the values in a rule gives them the same layout and range checks as stored rules.
    DateRule rule;
    rule.SetDate(year, month, day);
    return RuleToDisplayDate(&rule);
}

XtsString FormatDisplayTime(int hour, int minute, int second, int millisecond)
{
    DateRule rule;
    rule.SetTime(hour, minute, second, millisecond);
    return RuleToDisplayTime(&rule);
}

XtsString FormatDisplayDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    DateRule rule;
    rule.SetDate(year, month, day);
    rule.SetTime(hour, minute, second, millisecond);
    return RuleToDisplayDateTime(&rule);
}

XtsString FormatSystemDisplayDate(const SYSTEMTIME& time)
{
    DateRule rule;
    rule.SetDateFromSystemTime(&time);
    return RuleToDisplayDate(&rule);
}

XtsString FormatSystemDisplayTime(const SYSTEMTIME& time)
{
    DateRule rule;
    rule.SetTimeFromSystemTime(&time);
    return RuleToDisplayTime(&rule);
}

XtsString FormatSystemDisplayDateTime(const SYSTEMTIME& time)
{
    DateRule rule;
    rule.SetDateFromSystemTime(&time);
    rule.SetTimeFromSystemTime(&time);
    return RuleToDisplayDateTime(&rule);
}

const char* ComponentDisplayLabel(int component, int kind)
{
    // Milliseconds have no label here, so the check stops at seconds and not at RC_COUNT.
    if (component < 0 || component > RC_SECOND)
        return "";
    if (kind == DRK_SIMPLE)
        return RuleDisplayString(20000 + component);
    // The same strings that kLabels holds for year, month and day, 20100 to 20102.
    if (kind == DRK_EVERY && component <= RC_DAY)
        return RuleDisplayString(20100 + component);
    return "";
}

const char* ComponentDisplayName(int component) { return ComponentDisplayLabel(component, DRK_SIMPLE); }

// Kinds 0 to 10 map to the strings 20140 to 20150.
const char* KindDisplayName(int kind) { return kind >= 0 && kind <= 10 ? RuleDisplayString(kKindNameFirst + kind) : ""; }

const char* SeasonDisplayName(int season) { return season >= 0 && season <= 3 ? RuleDisplayString(20090 + season) : ""; }

// A rule that is no season has a negative index, which gives the empty name.
const char* SeasonDisplayNameOfRule(const DateRule* rule) { return rule ? SeasonDisplayName(rule->GetSeasonIndex()) : ""; }

XtsString WeekdayDisplayName(int weekday, BOOL longName, const LocaleDateFormats* formats)
{
    return Formats(formats).WeekdayName(weekday, longName != FALSE);
}

XtsString WeekdayDisplayNameOfRule(const DateRule* rule, BOOL longName, const LocaleDateFormats* formats)
{
    // A weekday outside 0 to 6 comes back from the locale names as an empty text.
    return rule ? WeekdayDisplayName(rule->GetWeekday(), longName, formats) : XtsString();
}

const char* HolidayDisplayLabel(BOOL holiday) { return RuleDisplayString(holiday ? 20200 : 20201); }

const char* SubstituteHolidayDisplayLabel() { return RuleDisplayString(20202); }

// The reverse of SeasonDisplayName, ignoring case. It compares with the strings of the current
// display language, so a name written under another language may give -1.
int SeasonFromDisplayName(const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < 4; ++i)
        if (_mbsicmp(text, RuleDisplayString(20090 + i)) == 0)
            return i;
    return -1;
}

int WeekdayFromDisplayName(const char* text, const LocaleDateFormats* formats)
{
    if (!text || !*text)
        return -1;
    const LocaleDateFormats& locale = Formats(formats);
    // Full names are tried before short ones, and either form gives the same index, with Sunday as
    // 0.
    for (bool full : { true, false })
        for (int i = 0; i < 7; ++i)
            if (_mbsicmp(text, locale.WeekdayName(i, full)) == 0)
                return i;
    return -1;
}

// Collects the numbers between separators in the order they stand. Both separators only divide, so
// the result does not tell a range from a list: if they were "-" and ",", then "1-3" and "1,3"
// would both give 1 and 3.
RuleValueList ParseDisplayValueList(const char* text)
{
    RuleValueList values;
    const std::string valueSeparator = RuleDisplayString(20302);
    const std::string rangeSeparator = RuleDisplayString(20303);
    std::string rest = text ? text : "";
    while (!(rest = TrimWhiteSpace(rest)).empty()) {
        // A separator that is not found counts as standing at the end of the text, so the smaller
        // position is the end of the next number.
        const size_t a = std::min(rest.find(valueSeparator), rest.size());
        const size_t b = std::min(rest.find(rangeSeparator), rest.size());
        // On a tie the range separator wins, and its length is then the one dropped. When neither
        // is found the whole rest is the last number and nothing more is removed.
        const size_t length = b <= a ? b : a;
        const size_t separator = length == rest.size() ? 0 : (b <= a ? rangeSeparator.size() : valueSeparator.size());
        values.Append(DecimalValue(rest.substr(0, length).c_str()));
        rest.erase(0, length + separator);
    }
    return values;
}
