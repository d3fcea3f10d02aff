#include "photodb/PhotoDateIndex.h"

void PhotoDateIndex::Add(std::string fullPath, const SYSTEMTIME& date)
{
    int key = DayKey(date.wYear, date.wMonth, date.wDay);
    if (key == 0)
        return;
    if (key != m_lastKey || !m_lastDay) {
        m_lastDay = &m_days[key];
        m_lastKey = key;
    }
    m_photos.emplace_back(std::move(fullPath), date);
    m_lastDay->push_back(&m_photos.back());
}

void PhotoDateIndex::GetPhotosOfDay(std::vector<PhotoData*>& out, int year, int month, int day) const
{
    out.clear();
    auto it = m_days.find(DayKey(year, month, day));
    if (it == m_days.end())
        return;
    out = it->second;
}

std::vector<PhotoData> PhotoDateIndex::CopyPhotosOfDay(int year, int month, int day) const
{
    std::vector<PhotoData> copies;
    auto it = m_days.find(DayKey(year, month, day));
    if (it == m_days.end())
        return copies;
    for (const auto& photo : it->second) {
        PhotoData copy(photo->GetFullPath(), photo->GetDate());
        if (const auto* keywords = photo->GetKeywords())
            for (const auto& k : *keywords)
                copy.AddKeyword(k.DisplayName.c_str(), k.KeywordID);
        copies.push_back(std::move(copy));
    }
    return copies;
}
