/*
 * Turns lines of holiday text into DateRules. ParseLines walks a section line by line; ParseLine
 * cuts each into date spec, name and comment, and takes the spec as a season name or hands it to
 * ParseDateSpec. Finished rules go through Keep, which puts them in the current batch if there is
 * one, and otherwise straight into m_rules. The list handed back is the parser's own, so the next
 * call that parses lines clears and refills it.
 */
#include "calendar/HolidayLineParser.h"

#include "calendar/CalendarMath.h"
#include "calendar/RuleKeywords.h"

#include <cctype>
#include <utility>

namespace {

const char* const kWhiteSpace = " \t\n\v\f\r\a\b";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

struct Part {
    bool range { false };
    std::string low;
    std::string high;
};

// Splits at the first run of dashes: "5-10" gives low "5" and high "10", while "-10" leaves low
// empty.
Part SplitRange(const std::string& text)
{
    Part part;
    if (text.find('-') == std::string::npos) {
        part.low = text;
        return part;
    }
    part.range = true;
    std::string rest = text;
    part.low = HolidayLineParser::NextToken(&rest, "-");
    part.high = rest;
    return part;
}

// A missing end of a range becomes CAL_NOVALUE rather than a number.
int Bound(const std::string& text) { return text.empty() ? CAL_NOVALUE : DecimalValue(text.c_str()); }

bool IsEvery(const std::string& text) { return text == "*"; }

} // namespace

HolidayLineParser& HolidayLineParser::GetInstance()
{
    // Never destroyed, so late users during process exit still find it.
    static HolidayLineParser* parser = new HolidayLineParser();
    return *parser;
}

// Cuts the next token off the front of the string. A run of delimiters counts as one, so "2024//5"
// yields "2024" and then "5"; a leading delimiter yields an empty token.
std::string HolidayLineParser::NextToken(std::string* remaining, const char* delimiters)
{
    if (!remaining)
        return std::string();
    *remaining = Trim(*remaining);
    if (!delimiters || !*delimiters)
        return std::string();
    // The minimum turns npos into the string's length, so the last token takes all that is left
    // and the erase empties the string.
    const size_t end = std::min(remaining->find_first_of(delimiters), remaining->size());
    std::string token = remaining->substr(0, end);
    const size_t next = std::min(remaining->find_first_not_of(delimiters, end), remaining->size());
    remaining->erase(0, next);
    return token;
}

RuleList* HolidayLineParser::ParseHolidayLines(const XtsStringList* lines) { return ParseLines(lines, TRUE); }

RuleList* HolidayLineParser::ParseEventLines(const XtsStringList* lines) { return ParseLines(lines, FALSE); }

RuleList* HolidayLineParser::ParseLines(const XtsStringList* lines, BOOL holiday)
{
    if (!lines)
        return nullptr;
    m_lines = *lines;
    m_rules.Clear();
    // The section's rules are added together, each line's once.
    std::vector<DateRule> batch;
    m_batch = &batch;
    for (int i = 0; i < m_lines.GetCount(); ++i)
        ParseLine(m_lines.GetAt(i).GetText(), holiday);
    m_batch = nullptr;
    // Pointers are taken only once the batch is complete, since a growing vector would move its
    // rules.
    std::vector<const DateRule*> rules;
    rules.reserve(batch.size());
    for (const DateRule& rule : batch)
        rules.push_back(&rule);
    m_rules.AppendUnique(rules.data(), rules.size());
    return &m_rules;
}

// Runs the real parser into a scratch batch, so m_rules and a batch already in progress stay as
// they were.
bool HolidayLineParser::GivesRule(const char* line)
{
    std::vector<DateRule> scratch;
    std::vector<DateRule>* const saved = std::exchange(m_batch, &scratch);
    const BOOL gives = ParseLine(line, TRUE);
    m_batch = saved;
    return gives != FALSE;
}

void HolidayLineParser::Keep(const DateRule& rule)
{
    if (m_batch)
        m_batch->push_back(rule);
    else
        m_rules.AddUnique(&rule);
}

BOOL HolidayLineParser::ParseLine(const char* line, BOOL holiday)
{
    std::string rest = line ? line : "";
    const std::string spec = NextToken(&rest, " \a\b\f\n\r\t\v");
    const std::string name = NextToken(&rest, ";\f\n\r\t\v");
    NextToken(&rest, "\n\r"); // the comment is read and dropped

    const int season = SeasonFromName(spec.c_str());
    if (season >= 0) {
        DateRule rule;
        rule.SetSeason(season);
        rule.SetHoliday(holiday);
        rule.SetName(name.c_str());
        Keep(rule);
        return TRUE;
    }
    // A line that starts with a semicolon ends here, as its first token contains it.
    if (spec.empty() || spec.find(';') != std::string::npos)
        return FALSE;
    return ParseDateSpec(spec, name, holiday);
}

BOOL HolidayLineParser::ParseDateSpec(const std::string& spec, const std::string& name, BOOL holiday)
{
    std::string rest = spec;
    Part parts[3];
    for (Part& part : parts)
        part = SplitRange(NextToken(&rest, "/"));

    DateRule rule;
    rule.SetHoliday(holiday);
    rule.SetName(name.c_str());
    bool ok = true;
    // The parts are indexed by component, which relies on RC_YEAR, RC_MONTH and RC_DAY being 0, 1
    // and 2. The first refused value ends the loop, and the rule is then dropped whole.
    for (int component = RC_YEAR; component <= RC_DAY && ok; ++component) {
        const Part& part = parts[component];
        if (part.range) {
            ok = rule.SetRange(component, Bound(part.low), Bound(part.high));
        } else if (IsEvery(part.low)) {
            ok = rule.SetEvery(component);
        } else if (component != RC_DAY) {
            ok = rule.SetSingle(component, DecimalValue(part.low.c_str()));
        } else {
            // Digits followed by other text mean the nth weekday: "2" plus a weekday name sets n
            // to 2, while a plain "25" is a day of the month.
            const int n = DecimalValue(part.low.c_str());
            size_t digits = 0;
            while (digits < part.low.size() && std::isdigit(static_cast<unsigned char>(part.low[digits])))
                ++digits;
            const std::string weekday = part.low.substr(digits);
            ok = weekday.empty() ? rule.SetSingle(RC_DAY, n) : rule.SetNthWeekday(n, WeekdayFromName(weekday.c_str()));
        }
    }
    if (!ok)
        return FALSE;
    Keep(rule);
    return TRUE;
}
