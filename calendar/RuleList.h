// An ordered set of distinct DateRules, each the list's own copy, with queries
// whose answer is the result list: a second RuleList owned by this one and
// refilled by every query, so a caller reads it before the next query.
#pragma once

#include "calendar/DateRule.h"
#include "calendar/ListCursor.h"

#include <memory>

class RuleList : public ListCursor<DateRule*> {
public:
    RuleList() = default;
    RuleList(const RuleList& other);
    RuleList& operator=(const RuleList& other);
    ~RuleList() override;

    // FALSE when an equal rule is present; otherwise appends a copy.
    virtual BOOL AddUnique(const DateRule* rule);
    virtual BOOL RemoveEqual(const DateRule* rule);

    void AppendAll(const RuleList* list);
    // Copies of the rules that have no equal here yet, in order: as many
    // AddUnique calls, in time that grows with the rules' number, not its square.
    void AppendUnique(const DateRule* const* rules, size_t count);
    void Assign(const RuleList* list);
    void RemoveAll(const RuleList* list);

    RuleList* GetResultList();
    BOOL DropResultList();
    BOOL HasResultList() const { return m_result != nullptr; }
    RuleList* GetOwner() const { return m_owner; }

    // The rules holding on the date; with the Japanese switch on, also a made
    // holiday for a substitute (substitute flag set) or for a day between two
    // holidays (substitute flag clear).
    RuleList* Match(int year, int month, int day);
    RuleList* MatchMonth(int year, int month);
    RuleList* MatchTime(int hour, int minute, int second, int millisecond);
    RuleList* MatchTime(int hour, int minute, int second);
    RuleList* MatchTime(int hour, int minute);
    RuleList* MatchComponent(int component, int value);
    RuleList* MatchRange(int component, int a, int b);
    RuleList* WithComponent(int component);
    RuleList* WithEvenValue(int component);
    RuleList* WithOddValue(int component);
    RuleList* WithSeason(int season);
    RuleList* WithWeekOfYear(int value);
    RuleList* OnWeekday(int weekday);
    RuleList* WithNthWeekday(int n, int weekday);
    RuleList* WithWeekdayOfWeek(int week, int weekday);
    RuleList* WithHolidayFlag(BOOL flag);
    RuleList* WithSubstituteFlag(BOOL flag);
    RuleList* WithName(const char* text, BOOL partial);

    // Whether the rule holds on the date, ignoring substitute holidays.
    static bool HoldsOn(const DateRule& rule, int year, int month, int day);
    // Whether one of the list's holiday rules holds on the date.
    bool IsHolidayOn(int year, int month, int day) const;

protected:
    void Destroy(DateRule* rule) override { delete rule; }

private:
    template <typename Test>
    RuleList* Query(Test test);

    RuleList* m_owner { nullptr };
    std::unique_ptr<RuleList> m_result;
};
