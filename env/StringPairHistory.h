// A navigation history of pairs of texts (for example a location and its display
// name) with a cursor on the current entry, as browsers keep back and forward.
#pragma once

#include <string>
#include <vector>

class StringPairHistory {
public:
    // Drops every entry after the cursor, appends the pair and makes it current.
    void Push(const std::string& first, const std::string& second);
    // The current entry's columns; empty while the history is empty.
    std::string GetCurrent() const;
    std::string GetCurrentSecond() const;
    // Append at most 10 entries after (before) the cursor, nearest first, of the
    // first column or, when asked, the second.
    void GetForwardList(std::vector<std::string>& out, bool secondColumn = false) const;
    void GetBackList(std::vector<std::string>& out, bool secondColumn = false) const;
    // Move the cursor by n entries and answer the new current entry's first
    // column; empty, with the cursor kept, when that passes either end.
    std::string Forward(int n);
    std::string Back(int n);

    int GetCount() const { return static_cast<int>(m_first.size()); }
    int GetCursor() const { return m_cursor; }

private:
    static constexpr int kListLength = 10;
    std::vector<std::string> m_first;
    std::vector<std::string> m_second;
    int m_cursor { -1 };
};
