/*
 * Keeps a list and a current position: Back and Forward only move the position, while Add cuts off
 * what follows it before appending. The returned texts point into the entries, so they last only
 * until Add next changes the list.
 */
#include "appshared/NavigationHistory.h"

#include "env/PathFunctions.h"

BOOL NavigationHistory::Add(const char* location, const char* displayName)
{
    if (!location)
        return FALSE;
    // With A, B, C and the position back at A, adding D gives A, D. An empty list is left out
    // because resizing it to m_current + 1 would create a blank entry.
    if (!m_entries.empty())
        m_entries.resize(static_cast<size_t>(m_current) + 1);
    // A folder given with its final separator is still named by its last component.
    std::string name = displayName ? displayName : GetFileBaseName(RemoveBackslash(location).c_str());
    m_entries.push_back(Entry { location, std::move(name) });
    m_current = Count() - 1;
    return TRUE;
}

const char* NavigationHistory::Back(int steps)
{
    const int target = m_current - steps;
    // Zero steps returns the current location, or null on an empty list.
    if (steps < 0 || target < 0 || target >= Count())
        return nullptr;
    m_current = target;
    return m_entries[static_cast<size_t>(target)].location.c_str();
}

const char* NavigationHistory::Forward(int steps)
{
    const int target = m_current + steps;
    if (steps < 0 || target < 0 || target >= Count())
        return nullptr;
    m_current = target;
    return m_entries[static_cast<size_t>(target)].location.c_str();
}

const NavigationHistory::Entry* NavigationHistory::At(int index) const
{
    return index >= 0 && index < Count() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

const char* NavigationHistory::GetLocation(int index) const
{
    const Entry* entry = At(index);
    return entry ? entry->location.c_str() : nullptr;
}

const char* NavigationHistory::GetDisplayName(int index) const
{
    const Entry* entry = At(index);
    return entry ? entry->displayName.c_str() : nullptr;
}
