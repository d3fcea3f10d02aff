// A set of dates (and times) described by seven components, each of one kind
// with its values, plus the holiday and substitute flags and a display name.
// Holidays, events, equinoxes and "the second Monday" are all DateRules.
#pragma once

#include "calendar/ListCursor.h"
#include "veve.h"
#include "wintypes.h"

#include <initializer_list>

enum DateRuleComponent {
    RC_YEAR = 0, RC_MONTH, RC_DAY, RC_HOUR, RC_MINUTE, RC_SECOND, RC_MILLISECOND, RC_COUNT
};

enum DateRuleKind {
    DRK_NONE = -1,
    DRK_SIMPLE = 0,
    DRK_MULTIPLE = 1,
    DRK_RANGE = 2,
    DRK_EVERY = 3,
    DRK_EVEN = 4,
    DRK_ODD = 5,
    DRK_SEASON = 6,
    DRK_WEEK_OF_YEAR = 7,
    DRK_WEEKDAY = 8,
    DRK_WEEK_COUNT_OF_MONTH = 9,
    DRK_WEEK_OF_MONTH = 10,
};

class DateRule {
public:
    DateRule() = default;
    DateRule(const DateRule& other) { Assign(&other); }
    DateRule& operator=(const DateRule& other)
    {
        Assign(&other);
        return *this;
    }
    virtual ~DateRule() = default;

    // A deep copy; none resets the rule, the rule itself changes nothing.
    void Assign(const DateRule* other);
    void Reset();

    BOOL SetSingle(int component, int value);
    // The values up to the first 0, as a value list would iterate them.
    BOOL SetMultiple(int component, std::initializer_list<int> values);
    BOOL SetComponent(int component, int kind, std::initializer_list<int> values);
    BOOL SetRange(int component, int low, int high);
    BOOL SetEvery(int component);
    BOOL SetEven(int component);
    BOOL SetOdd(int component);
    BOOL SetKind(int component, int kind);
    // Month and day are those of the season in the calendar clock's year.
    BOOL SetSeason(int season);
    BOOL SetWeekOfYear(int value);
    BOOL SetWeekday(int weekday);
    BOOL SetNthWeekday(int n, int weekday);
    BOOL SetWeekdayOfWeek(int week, int weekday);
    BOOL SetDate(int year, int month, int day);
    BOOL SetTime(int hour, int minute, int second, int millisecond);
    BOOL SetDateFromSystemTime(const SYSTEMTIME* time);
    BOOL SetTimeFromSystemTime(const SYSTEMTIME* time);
    BOOL SetNow();
    BOOL AddDays(int days);
    BOOL SubtractDays(int days);
    BOOL SetHoliday(BOOL flag);
    BOOL SetSubstitute(BOOL flag);
    XtsString SetName(const char* name);

    int GetKind(int component) const;
    BOOL IsKind(int component, int kind) const { return GetKind(component) == kind && ValidComponent(component); }
    const RuleValueList* GetValues(int component, int kind) const;
    const RuleValueList* GetMultiple(int component) const { return GetValues(component, DRK_MULTIPLE); }
    const RuleValueList* GetRangeValues(int component) const { return GetValues(component, DRK_RANGE); }
    int GetSingle(int component) const;
    BOOL GetRange(int component, int* low, int* high) const;
    BOOL GetDate(int* year, int* month, int* day) const;
    BOOL GetTime(int* hour, int* minute, int* second, int* millisecond) const;
    int GetSeasonIndex() const;
    int GetWeekOfYear() const;
    BOOL GetNthWeekday(int* n, int* weekday) const;
    BOOL GetWeekdayOfWeek(int* week, int* weekday) const;
    int GetWeekday() const;
    BOOL IsHoliday() const { return m_holiday ? TRUE : FALSE; }
    BOOL IsSubstitute() const { return m_substitute ? TRUE : FALSE; }
    const XtsString& GetName() const { return m_name; }

    BOOL MatchesValue(int component, int value) const;
    BOOL HasEvenValue(int component) const { return HasParity(component, 0); }
    BOOL HasOddValue(int component) const { return HasParity(component, 1); }
    BOOL IntersectsRange(int component, int a, int b) const;
    BOOL IsSeason(int season) const;
    BOOL IsWeekOfYear(int value) const;
    BOOL IsNthWeekday(int n, int weekday) const;
    BOOL IsWeekdayOfWeek(int week, int weekday) const;
    BOOL IsOnWeekday(int weekday) const;
    BOOL HolidayFlagIs(BOOL flag) const { return IsHoliday() == (flag ? TRUE : FALSE); }
    BOOL SubstituteFlagIs(BOOL flag) const { return IsSubstitute() == (flag ? TRUE : FALSE); }
    BOOL NameMatches(const char* text, BOOL partial) const;

    bool operator==(const DateRule& other) const;
    // Equal rules have equal hashes.
    size_t Hash() const;
    bool operator!=(const DateRule& other) const { return !(*this == other); }

private:
    struct Component {
        int kind { DRK_NONE };
        RuleValueList values;
    };

    static bool ValidComponent(int component) { return component >= 0 && component < RC_COUNT; }
    void Set(int component, int kind, std::initializer_list<int> values);
    // Set for a component that may be out of range: FALSE then, and nothing changes.
    BOOL SetValid(int component, int kind, std::initializer_list<int> values);
    // The values as an iteration by First and Next sees them: up to the first 0.
    std::vector<int> Iterated(int component) const;
    int FirstValue(int component) const;
    BOOL HasParity(int component, int parity) const;

    Component m_components[RC_COUNT];
    bool m_holiday { false };
    bool m_substitute { false };
    XtsString m_name;
};
