// The photos of a date range filed by calendar day.
#pragma once

#include "photodb/PhotoData.h"

#include <deque>
#include <map>
#include <vector>

class PhotoDateIndex {
public:
    virtual ~PhotoDateIndex() = default;
    // A zero date files nothing.
    void Add(std::string fullPath, const SYSTEMTIME& date);
    // The photos of the day in filing order, owned by the index and valid while it lives.
    void GetPhotosOfDay(std::vector<PhotoData*>& out, int year, int month, int day) const;
    // The same as copies, for callers that keep them beyond the index.
    std::vector<PhotoData> CopyPhotosOfDay(int year, int month, int day) const;
    size_t GetDayCount() const { return m_days.size(); }

    static int DayKey(int year, int month, int day) { return year * 10000 + month * 100 + day; }

private:
    // The photos themselves, in filing order; a deque keeps their addresses
    // while it grows and makes a year's photos in few allocations.
    std::deque<PhotoData> m_photos;
    std::map<int, std::vector<PhotoData*>> m_days;
    // The day filed last: rows come in date order, so most rows go to it.
    int m_lastKey { 0 };
    std::vector<PhotoData*>* m_lastDay { nullptr };
};
