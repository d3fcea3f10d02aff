// Reads the rule lines of the holiday files: "<date> <name>[;<comment>]", where
// the date is a season keyword or year/month/day parts ("*", a number, a range
// "a-b" with either bound open, or for the day "2Mon", the n-th weekday).
#pragma once

#include "calendar/RuleList.h"
#include "veve.h"

#include <string>
#include <vector>

class HolidayLineParser {
public:
    static HolidayLineParser& GetInstance();

    // The parsed rules stay owned by the parser until its next parse; null for
    // a null list.
    RuleList* ParseHolidayLines(const XtsStringList* lines);
    RuleList* ParseEventLines(const XtsStringList* lines);

    // Adds the line's rule to the parser's rules; FALSE when it gives none.
    BOOL ParseLine(const char* line, BOOL holiday);
    BOOL ParseDateSpec(const std::string& spec, const std::string& name, BOOL holiday);
    // Whether the line gives a rule, leaving the parser's rules as they are.
    bool GivesRule(const char* line);

    // Trims the remaining text, cuts the longest prefix free of the delimiters,
    // then drops the delimiter run after it.
    static std::string NextToken(std::string* remaining, const char* delimiters);

private:
    HolidayLineParser() = default;
    RuleList* ParseLines(const XtsStringList* lines, BOOL holiday);
    // The rule goes to the parser's rules, or to the lines' batch while a
    // whole section is parsed.
    void Keep(const DateRule& rule);

    XtsStringList m_lines;
    RuleList m_rules;
    std::vector<DateRule>* m_batch { nullptr };
};
