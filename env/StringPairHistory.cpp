/*
 * Keeps the two texts of each entry at the same index of two vectors, which only Push changes and
 * always together. The cursor is -1 while there are no entries and otherwise a valid index, which
 * the getters rely on.
 */
#include "env/StringPairHistory.h"

void StringPairHistory::Push(const std::string& first, const std::string& second)
{
    // With five entries and the cursor at 2, three are kept and the new pair lands at index 3; in
    // an empty history nothing is kept.
    const size_t keep = static_cast<size_t>(m_cursor + 1);
    m_first.resize(keep);
    m_second.resize(keep);
    m_first.push_back(first);
    m_second.push_back(second);
    m_cursor = static_cast<int>(m_first.size()) - 1;
}

std::string StringPairHistory::GetCurrent() const
{
    return m_cursor >= 0 ? m_first[static_cast<size_t>(m_cursor)] : std::string();
}

std::string StringPairHistory::GetCurrentSecond() const
{
    return m_cursor >= 0 ? m_second[static_cast<size_t>(m_cursor)] : std::string();
}

void StringPairHistory::GetForwardList(std::vector<std::string>& out, bool secondColumn) const
{
    const auto& column = secondColumn ? m_second : m_first;
    for (int i = m_cursor + 1; i < GetCount() && i <= m_cursor + kListLength; ++i)
        out.push_back(column[static_cast<size_t>(i)]);
}

void StringPairHistory::GetBackList(std::vector<std::string>& out, bool secondColumn) const
{
    const auto& column = secondColumn ? m_second : m_first;
    for (int i = m_cursor - 1; i >= 0 && i >= m_cursor - kListLength; --i)
        out.push_back(column[static_cast<size_t>(i)]);
}

std::string StringPairHistory::Forward(int n)
{
    // A negative n moves the other way, so both ends are checked. In an empty history Forward(0)
    // fails too, as the cursor is -1.
    if (m_cursor + n >= GetCount() || m_cursor + n < 0)
        return {};
    m_cursor += n;
    return GetCurrent();
}

std::string StringPairHistory::Back(int n)
{
    if (m_cursor - n < 0 || m_cursor - n >= GetCount())
        return {};
    m_cursor -= n;
    return GetCurrent();
}
