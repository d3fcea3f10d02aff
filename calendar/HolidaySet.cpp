#include "calendar/HolidaySet.h"

#include "calendar/CalendarMath.h"
#include "calendar/HolidayLineParser.h"
#include "calendar/RuleKeywords.h"
#include "env/IniFile.h"

#include <string>
#include <vector>

namespace {

const char* const kHolidaysSection = "Holidays";
const char* const kEventsSection = "Events";

// A value as the line reader reads it back: decimal, also outside the
// component's range (month 13 stays 13, a rule that matches nothing; left out,
// "*//3" would read as the 3rd day of every month). A negative value has no
// form: "-" starts a range.
bool AppendLineNumber(int value, std::string* text)
{
    if (value < 0)
        return false;
    *text += std::to_string(value);
    return true;
}

// One date component of a rule line, or false when the reader has no form that
// gives this component back: it knows single values, "*", ranges with open
// bounds and, for the day, "the n-th weekday".
bool AppendLineComponent(const DateRule& rule, int component, std::string* text)
{
    const int kind = rule.GetKind(component);
    const RuleValueList* list = rule.GetValues(component, kind);
    if (!list)
        return false;
    const std::vector<int>& v = list->Items();
    switch (kind) {
    case DRK_SIMPLE:
        return v.size() == 1 && AppendLineNumber(v[0], text);
    case DRK_EVERY:
        *text += "*";
        return v.empty();
    case DRK_RANGE:
        if (v.size() != 2 || (v[0] != CAL_NOVALUE && !AppendLineNumber(v[0], text)))
            return false;
        *text += "-";
        return v[1] == CAL_NOVALUE || AppendLineNumber(v[1], text);
    case DRK_WEEK_COUNT_OF_MONTH:
        if (component != RC_DAY || v.size() != 2 || v[0] < 1 || v[0] > 5 || v[1] < 0 || v[1] > 6)
            return false;
        *text += std::to_string(v[0]) + WeekdayName(v[1], FALSE);
        return true;
    default:
        return false;
    }
}

// The lines of a section that give no rule.
XtsStringList LinesWithoutRule(const XtsStringList& lines)
{
    XtsStringList others;
    HolidayLineParser& parser = HolidayLineParser::GetInstance();
    for (int i = 0; i < lines.GetCount(); ++i)
        if (!parser.GivesRule(lines.GetAt(i).GetText()))
            others.add(lines.GetAt(i));
    return others;
}

std::vector<std::string> SectionTexts(const XtsStringList& lines)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(lines.GetCount()));
    for (int i = 0; i < lines.GetCount(); ++i)
        texts.push_back(lines.GetAt(i).str());
    return texts;
}

} // namespace

BOOL HolidaySet::ReadSection(const char* section, XtsStringList* lines)
{
    lines->RemoveAll();
    if (!m_sections.SetFileName(m_path.c_str()))
        return FALSE;
    m_sections.Open(section); // a missing file or section reads as no lines
    *lines = m_sections.GetLines();
    m_sections.Close();
    m_sections.ClearFileName();
    return TRUE;
}

BOOL HolidaySet::Load(const char* path)
{
    if (!path)
        return FALSE;
    m_path = path;
    m_unwritable = false;
    ReadSection(kHolidaysSection, &m_holidayLines);
    ReadSection(kEventsSection, &m_eventLines);
    m_otherHolidayLines = LinesWithoutRule(m_holidayLines);
    m_otherEventLines = LinesWithoutRule(m_eventLines);
    m_rules.Clear();
    HolidayLineParser& parser = HolidayLineParser::GetInstance();
    m_rules.AppendAll(parser.ParseHolidayLines(&m_holidayLines));
    m_rules.AppendAll(parser.ParseEventLines(&m_eventLines));
    return TRUE;
}

BOOL HolidaySet::Save()
{
    // A rule the line format cannot hold would come back as another rule, or
    // not at all: the file keeps its rules rather than take a wrong one.
    if (m_path.empty() || m_unwritable)
        return FALSE;
    // Both sections in one rewrite of the file: written one after the other, a
    // failure of the second left a rule moved between them in neither.
    return IniFile::WriteSections(m_path, { { kHolidaysSection, SectionTexts(m_holidayLines) },
                                            { kEventsSection, SectionTexts(m_eventLines) } })
        ? TRUE
        : FALSE;
}

BOOL HolidaySet::SaveAs(const char* path)
{
    if (!path)
        return FALSE;
    m_path = path;
    return Save();
}

BOOL HolidaySet::Reload()
{
    if (m_path.empty())
        return FALSE;
    const std::string path = m_path;
    m_rules.Clear();
    RebuildLines();
    return Load(path.c_str());
}

void HolidaySet::Clear()
{
    m_path.clear();
    m_holidayLines.RemoveAll();
    m_eventLines.RemoveAll();
    m_otherHolidayLines.RemoveAll();
    m_otherEventLines.RemoveAll();
    m_rules.Clear();
    m_unwritable = false;
}

BOOL HolidaySet::AddRule(const DateRule* rule)
{
    if (!rule)
        return FALSE;
    const BOOL added = m_rules.AddUnique(rule);
    RebuildLines();
    return added;
}

BOOL HolidaySet::RemoveRule(const DateRule* rule)
{
    if (!rule)
        return FALSE;
    const BOOL removed = m_rules.RemoveEqual(rule);
    RebuildLines();
    return removed;
}

BOOL HolidaySet::SetRules(const RuleList* rules)
{
    if (!rules)
        return FALSE;
    m_rules.Assign(rules);
    RebuildLines();
    return TRUE;
}

BOOL HolidaySet::AddRules(const RuleList* rules)
{
    if (!rules)
        return FALSE;
    const int before = m_rules.GetCount();
    m_rules.AppendAll(rules);
    RebuildLines();
    return m_rules.GetCount() > before ? TRUE : FALSE;
}

BOOL HolidaySet::RemoveRules(const RuleList* rules)
{
    if (!rules)
        return FALSE;
    const int before = m_rules.GetCount();
    m_rules.RemoveAll(rules);
    RebuildLines();
    return m_rules.GetCount() < before ? TRUE : FALSE;
}

BOOL HolidaySet::ClearRules()
{
    m_rules.Clear();
    RebuildLines();
    return TRUE;
}

XtsString HolidaySet::RuleLine(const DateRule& rule)
{
    // A season is written as its keyword: the date text of a season
    // ("*/3/20NearbyDay") is not a form the line reader accepts, and the
    // equinox moves between years anyway.
    const int season = rule.GetSeasonIndex();
    std::string line = season >= 0 ? SeasonKeyword(season) : std::string();
    for (int component = RC_YEAR; season < 0 && component <= RC_DAY; ++component) {
        if (component != RC_YEAR)
            line += "/";
        if (!AppendLineComponent(rule, component, &line))
            return XtsString();
    }
    line += "\t\t\t";
    // The reader ends a name at ";" (a comment follows) and at tabs and line
    // breaks: written as they stand, they would cut the name at the next load.
    for (const char c : std::string(rule.GetName().str())) {
        if (c == ';')
            line += "\xEF\xBC\x9B"; // the full-width semicolon
        else if (c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n')
            line += ' ';
        else
            line += c;
    }
    return XtsString(line.c_str());
}

void HolidaySet::RebuildLines()
{
    m_holidayLines.RemoveAll();
    m_eventLines.RemoveAll();
    m_unwritable = false;
    for (const DateRule* rule : m_rules.Items()) {
        const XtsString line = RuleLine(*rule);
        if (line.IsEmpty())
            m_unwritable = true;
        else
            (rule->IsHoliday() ? m_holidayLines : m_eventLines).add(line);
    }
    for (int i = 0; i < m_otherHolidayLines.GetCount(); ++i)
        m_holidayLines.add(m_otherHolidayLines.GetAt(i));
    for (int i = 0; i < m_otherEventLines.GetCount(); ++i)
        m_eventLines.add(m_otherEventLines.GetAt(i));
}
