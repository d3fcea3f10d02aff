/*
 * Request appends each queued load and Take removes it by address; only the last element can be
 * handed out.
 */
#include "browser/KeywordTableLoad.h"

#include "photodb/DbManager.h"

#include <algorithm>

bool KeywordTableLoad::Request()
{
    RecordRef<ADODBAccessor> load = DbManager::Instance()->RequestKeywordTable();
    m_waiting = static_cast<bool>(load);
    if (!m_waiting) {
        // Without a library no notice comes for the loads asked before.
        m_loads.clear();
        return false;
    }
    m_loads.push_back(std::move(load));
    return true;
}

RecordRef<ADODBAccessor> KeywordTableLoad::Take(LPARAM notice)
{
    const auto at = std::find_if(m_loads.begin(), m_loads.end(), [&](const RecordRef<ADODBAccessor>& load) {
        return reinterpret_cast<LPARAM>(load.Get()) == notice;
    });
    if (at == m_loads.end())
        return {};
    const bool newest = at + 1 == m_loads.end();
    RecordRef<ADODBAccessor> load = std::move(*at);
    m_loads.erase(at);
    // If B, asked after A, were answered first, A would become the last element; the cleared flag
    // still keeps that older table from being returned.
    if (!newest || !m_waiting)
        return {};
    m_waiting = false;
    return load;
}
