// An ordered list with an iteration cursor:
//   for (T e = list.First(); e; e = list.Next())
// The element value 0 (null pointer, integer 0) is the "none" answer, so an
// iteration ends at the first element equal to 0. Next() after the end starts
// again at the first element.
#pragma once

#include "wintypes.h"

#include <algorithm>
#include <vector>

template <typename T>
class ListCursor {
public:
    ListCursor() = default;
    ListCursor(const ListCursor&) = default;
    ListCursor& operator=(const ListCursor&) = default;
    virtual ~ListCursor() = default;

    virtual BOOL Append(T element)
    {
        m_items.push_back(element);
        return TRUE;
    }

    // Removes the first element equal to it; owning lists destroy it.
    virtual BOOL Delete(T element)
    {
        if (!Remove(element))
            return FALSE;
        Destroy(element);
        return TRUE;
    }

    virtual BOOL Detach(T element) { return Remove(element) ? TRUE : FALSE; }

    virtual void Clear()
    {
        std::vector<T> items;
        items.swap(m_items);
        for (T e : items)
            Destroy(e);
        m_cursor = 0;
    }

    virtual T First()
    {
        m_cursor = 0;
        return Current();
    }

    virtual T Next()
    {
        if (m_cursor >= Count())
            return First();
        ++m_cursor;
        return Current();
    }

    virtual T Prev()
    {
        if (m_cursor >= Count() || m_cursor < 0)
            return T {};
        --m_cursor;
        return Current();
    }

    virtual T Current() const
    {
        return m_cursor >= 0 && m_cursor < Count() ? m_items[static_cast<size_t>(m_cursor)] : T {};
    }

    int GetCount() const { return Count(); }
    T GetAt(int index) const { return m_items.at(static_cast<size_t>(index)); }
    const std::vector<T>& Items() const { return m_items; }

protected:
    // Owning lists free the element here.
    virtual void Destroy(T) { }

private:
    int Count() const { return static_cast<int>(m_items.size()); }

    bool Remove(T element)
    {
        auto it = std::find(m_items.begin(), m_items.end(), element);
        if (it == m_items.end())
            return false;
        const int index = static_cast<int>(it - m_items.begin());
        m_items.erase(it);
        if (index < m_cursor)
            --m_cursor;
        return true;
    }

    std::vector<T> m_items;
    int m_cursor { 0 }; // -1 before the first, Count() past the last
};

using RuleValueList = ListCursor<int>;
