/*
 * Keeps items in order through counted references, beside a plain pointer to the current one. That
 * pointer is safe to follow only while a reference in m_items holds the item, so SetCurrent
 * accepts held items only, and both Erase forms and Clear reset it.
 */
#include "render/WrapCoreList.h"

#include <algorithm>

WrapCoreList::WrapCoreList(const WrapCoreList& other) : m_items(other.m_items), m_current(other.m_current) { }

WrapCoreList& WrapCoreList::operator=(const WrapCoreList& other)
{
    if (this != &other) {
        m_items = other.m_items;
        m_current = other.m_current;
    }
    return *this;
}

WrapCoreList::~WrapCoreList() = default;

void WrapCoreList::Add(WrapCore* item)
{
    if (item)
        m_items.emplace_back(item);
}

void WrapCoreList::Insert(int index, WrapCore* item)
{
    if (!item)
        return;
    // Clamped to the list: in a list of 3, index -2 inserts at 0 and index 9 appends at 3.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), m_items.size());
    m_items.emplace(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
}

WrapCoreList::iterator WrapCoreList::Erase(iterator position)
{
    // Compared before the erase, which may release the item's last reference. If the item is in
    // the list twice, removing either entry still resets the current item.
    if (position->Get() == m_current)
        m_current = nullptr;
    return m_items.erase(position);
}

WrapCoreList::iterator WrapCoreList::Erase(iterator first, iterator last)
{
    if (m_current && std::any_of(first, last, [this](const WrapCoreRef& item) { return item.Get() == m_current; }))
        m_current = nullptr;
    return m_items.erase(first, last);
}

void WrapCoreList::Clear()
{
    m_current = nullptr;
    Items items;
    items.swap(m_items); // released after the list is empty, in case a release calls back
}

WrapCore* WrapCoreList::GetCurrent() const
{
    // The fallback to the first item is not stored, so it follows later insertions and removals.
    if (m_current)
        return m_current;
    return m_items.empty() ? nullptr : m_items.front().Get();
}

BOOL WrapCoreList::SetCurrent(WrapCore* item)
{
    if (!item || std::none_of(m_items.begin(), m_items.end(), [item](const WrapCoreRef& held) { return held.Get() == item; }))
        return FALSE;
    m_current = item;
    return TRUE;
}

BOOL WrapCoreList::EnsureReady(BOOL) { return TRUE; }
