/*
 * Holds the rule items in a map under nonzero keys and walks them in key order with one cursor.
 * The map's end stands for "no current item", so Clear, and a removal that hits the cursor's
 * element, park the cursor there. Both forms of Remove go through Detach by key, and the detached
 * item dies with the temporary.
 */
#include "calendar/HolidayRuleStore.h"

BOOL HolidayRuleStore::Insert(int key, std::unique_ptr<HolidayRuleItem> item)
{
    // Key 0 is refused because FindKey and CurrentKey answer 0 for "none".
    if (!item || key == 0)
        return FALSE;
    return m_items.emplace(key, std::move(item)).second ? TRUE : FALSE;
}

BOOL HolidayRuleStore::Remove(const HolidayRuleItem* item) { return Detach(item) ? TRUE : FALSE; }

BOOL HolidayRuleStore::Remove(int key) { return Detach(key) ? TRUE : FALSE; }

std::unique_ptr<HolidayRuleItem> HolidayRuleStore::Detach(const HolidayRuleItem* item)
{
    const int key = FindKey(item);
    return key ? Detach(key) : nullptr;
}

std::unique_ptr<HolidayRuleItem> HolidayRuleStore::Detach(int key)
{
    auto found = m_items.find(key);
    if (found == m_items.end())
        return nullptr;
    // Erasing invalidates only iterators to the erased element: a cursor on another key stays
    // valid, one on this key must move first.
    if (m_cursor == found)
        m_cursor = m_items.end();
    std::unique_ptr<HolidayRuleItem> item = std::move(found->second);
    m_items.erase(found);
    return item;
}

int HolidayRuleStore::FindKey(const HolidayRuleItem* item) const
{
    for (const auto& [key, stored] : m_items) {
        if (stored.get() == item)
            return key;
    }
    return 0;
}

HolidayRuleItem* HolidayRuleStore::Get(int key) const
{
    auto found = m_items.find(key);
    return found == m_items.end() ? nullptr : found->second.get();
}

void HolidayRuleStore::Clear()
{
    m_items.clear();
    m_cursor = m_items.end();
}

HolidayRuleItem* HolidayRuleStore::First()
{
    m_cursor = m_items.begin();
    return Current();
}

HolidayRuleItem* HolidayRuleStore::Next()
{
    // From the end the walk restarts, so after the current item is removed Next gives the lowest
    // key, not the following one.
    if (m_cursor == m_items.end())
        return First();
    ++m_cursor;
    return Current();
}

HolidayRuleItem* HolidayRuleStore::Prev()
{
    if (m_cursor == m_items.end())
        return nullptr;
    // Stepping back from the first item parks the cursor at the end, since a begin iterator cannot
    // be decremented.
    if (m_cursor == m_items.begin()) {
        m_cursor = m_items.end();
        return nullptr;
    }
    --m_cursor;
    return Current();
}

HolidayRuleItem* HolidayRuleStore::Current() const { return m_cursor == m_items.end() ? nullptr : m_cursor->second.get(); }

int HolidayRuleStore::CurrentKey() const { return m_cursor == m_items.end() ? 0 : m_cursor->first; }
