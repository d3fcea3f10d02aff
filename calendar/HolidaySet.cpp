#include "calendar/HolidaySet.h"

#include "calendar/HolidayLineParser.h"
#include "calendar/RuleKeywords.h"
#include "env/IniFile.h"

#include <string>
#include <vector>

namespace {

const char* const kHolidaysSection = "Holidays";
const char* const kEventsSection = "Events";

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
    ReadSection(kHolidaysSection, &m_holidayLines);
    ReadSection(kEventsSection, &m_eventLines);
    m_rules.Clear();
    HolidayLineParser& parser = HolidayLineParser::GetInstance();
    m_rules.AppendAll(parser.ParseHolidayLines(&m_holidayLines));
    m_rules.AppendAll(parser.ParseEventLines(&m_eventLines));
    return TRUE;
}

BOOL HolidaySet::Save()
{
    if (m_path.empty())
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
    m_rules.Clear();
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
    std::string line = season >= 0 ? SeasonKeyword(season) : RuleToDateText(&rule).str();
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
    for (const DateRule* rule : m_rules.Items())
        (rule->IsHoliday() ? m_holidayLines : m_eventLines).add(RuleLine(*rule));
}
