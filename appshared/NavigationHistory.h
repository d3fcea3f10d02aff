// The browser's back and forward list of locations (paths or location URIs),
// each with its display name, and the current entry.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class NavigationHistory {
public:
    // FALSE for a null location. A null name becomes the location's file name
    // without extension. The entries after the current one go; the new entry
    // is appended and becomes current.
    BOOL Add(const char* location, const char* displayName);
    // The location `steps` before the current one, which becomes current;
    // null, and nothing changes, before the first entry.
    const char* Back(int steps);
    // The location `steps` after the current one; null past the last entry.
    const char* Forward(int steps);
    BOOL CanBack() const { return m_current > 0; }
    BOOL CanForward() const { return m_current < Count() - 1; }

    int Count() const { return static_cast<int>(m_entries.size()); }
    int GetCurrentIndex() const { return m_current; }
    // Null outside the list.
    const char* GetLocation(int index) const;
    const char* GetDisplayName(int index) const;

private:
    struct Entry {
        std::string location;
        std::string displayName;
    };
    const Entry* At(int index) const;

    std::vector<Entry> m_entries;
    int m_current { 0 };
};
