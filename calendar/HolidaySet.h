// One holiday file ("holidays.txt"): its "Holidays" and "Events" sections as
// line lists and the rules parsed from them. Loaded lines are written back
// unchanged until the first rule change regenerates them from the rules; the
// lines that give no rule stay, after the rules' lines of their section.
#pragma once

#include "calendar/RuleList.h"
#include "env/IniSection.h"
#include "veve.h"

#include <string>

class HolidaySet {
public:
    virtual ~HolidaySet() = default;

    BOOL Load(const char* path);
    BOOL Save();
    BOOL SaveAs(const char* path);
    BOOL Reload();
    void Clear();

    BOOL AddRule(const DateRule* rule);
    BOOL RemoveRule(const DateRule* rule);
    BOOL SetRules(const RuleList* rules);
    BOOL AddRules(const RuleList* rules);
    BOOL RemoveRules(const RuleList* rules);
    BOOL ClearRules();

    RuleList* GetRules() { return &m_rules; }
    const XtsStringList& GetHolidayLines() const { return m_holidayLines; }
    const XtsStringList& GetEventLines() const { return m_eventLines; }
    const std::string& GetPath() const { return m_path; }

    void RebuildLines();

    // The line written for a rule: its date text, three tabs and its name;
    // empty when the line format has no text that reads back as this rule
    // (a negative value, several values, an even or odd component...). Save
    // then fails and leaves the file as it is.
    static XtsString RuleLine(const DateRule& rule);

private:
    BOOL ReadSection(const char* section, XtsStringList* lines);

    IniSection m_sections;
    std::string m_path;
    XtsStringList m_holidayLines;
    XtsStringList m_eventLines;
    RuleList m_rules;
    // The lines of each section that give no rule (a whole-line comment, a
    // form this reader does not know, as a newer program may write): kept
    // through every rewrite, since nothing the user sees can stand for them.
    XtsStringList m_otherHolidayLines;
    XtsStringList m_otherEventLines;
    bool m_unwritable { false }; // a rule of the set has no line (RuleLine)
};
