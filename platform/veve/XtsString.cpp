/*
 * Keeps a list of strings with one cursor that First, Next and Prev move and Current reads, a
 * cursor equal to the item count meaning off the list.
 */
#include "veve.h"

XtsStringList& XtsStringList::operator=(const XtsStringList& other)
{
    if (this != &other) {
        m_items = other.m_items;
        m_cursor = 0;
    }
    return *this;
}

void XtsStringList::RemoveAll()
{
    m_items.clear();
    m_cursor = 0;
}

const XtsString* XtsStringList::First()
{
    m_cursor = 0;
    return Current();
}

const XtsString* XtsStringList::Next()
{
    if (m_cursor >= m_items.size())
        return First();
    // From the last item this lands on size() and returns null; the following call wraps to First.
    ++m_cursor;
    return Current();
}

const XtsString* XtsStringList::Prev()
{
    if (m_cursor >= m_items.size() || m_cursor == 0) {
        if (m_cursor == 0 && !m_items.empty())
            m_cursor = m_items.size(); // before the first: none, and the cursor leaves the list
        return nullptr;
    }
    --m_cursor;
    return Current();
}

const XtsString* XtsStringList::Current() const
{
    return m_cursor < m_items.size() ? &m_items[m_cursor] : nullptr;
}
