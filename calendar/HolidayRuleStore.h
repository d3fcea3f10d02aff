// The holiday list dialog's working copies of the rules: each rule with where
// it came from, under a key that stays with it while the dialog runs, iterated
// in ascending key order with a cursor.
#pragma once

#include "calendar/DateRule.h"
#include "wintypes.h"

#include <map>
#include <memory>

struct HolidayRuleItem {
    DateRule rule;
    BOOL installation { FALSE }; // TRUE: from the installation's file, not editable
};

class HolidayRuleStore {
public:
    virtual ~HolidayRuleStore() = default;

    // Takes the item; FALSE (and the item destroyed) for a key already used.
    BOOL Insert(int key, std::unique_ptr<HolidayRuleItem> item);
    // Removing destroys the item; detaching hands it back.
    BOOL Remove(const HolidayRuleItem* item);
    BOOL Remove(int key);
    std::unique_ptr<HolidayRuleItem> Detach(const HolidayRuleItem* item);
    std::unique_ptr<HolidayRuleItem> Detach(int key);
    // 0 when the item is not stored (0 is no key).
    int FindKey(const HolidayRuleItem* item) const;
    HolidayRuleItem* Get(int key) const;
    void Clear();
    int GetCount() const { return static_cast<int>(m_items.size()); }

    // The cursor walks the keys in ascending order; none past either end.
    HolidayRuleItem* First();
    HolidayRuleItem* Next();
    HolidayRuleItem* Prev();
    HolidayRuleItem* Current() const;
    int CurrentKey() const;

private:
    using Map = std::map<int, std::unique_ptr<HolidayRuleItem>>;
    Map m_items;
    Map::iterator m_cursor { m_items.end() };
};
