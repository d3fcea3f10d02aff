// Records that ask the Photo table by shooting date.
#pragma once

#include "photodb/ADODBAccessor.h"
#include "photodb/PhotoDateIndex.h"

#include <optional>
#include <vector>

// The photos from start (inclusive) to end (exclusive), filed by day.
class SearchWithPhotoDate : public ADODBAccessor {
public:
    SearchWithPhotoDate(const FILETIME* start, const FILETIME* end);
    const char* GetName() const override { return "SearchWithPhotoDate"; }
    BOOL OnResult(Recordset* recordset) override;
    const PhotoDateIndex& GetIndex() const { return m_index; }

private:
    PhotoDateIndex m_index;
};

class SearchMinDate : public ADODBAccessor {
public:
    SearchMinDate();
    const char* GetName() const override { return "SearchMinDate"; }
    BOOL OnResult(Recordset* recordset) override;
    const FILETIME* GetDate() const { return m_date ? &*m_date : nullptr; }

protected:
    SearchMinDate(const char* sql, const char* column);
    std::optional<FILETIME> m_date;
    const char* m_column;
};

class SearchMaxDate : public SearchMinDate {
public:
    SearchMaxDate();
    const char* GetName() const override { return "SearchMaxDate"; }
};

class SearchMinMaxDate : public ADODBAccessor {
public:
    SearchMinMaxDate();
    const char* GetName() const override { return "SearchMinMaxDate"; }
    // None when the library holds no dated photo.
    const FILETIME* GetMinDate() const { return m_min->GetDate(); }
    const FILETIME* GetMaxDate() const { return m_max->GetDate(); }

private:
    SearchMinDate* m_min;
    SearchMaxDate* m_max;
};

class SearchCountPhotoWithinMonth : public ADODBAccessor {
public:
    SearchCountPhotoWithinMonth(int year, int month);
    const char* GetName() const override { return "SearchCountPhotoWithinMonth"; }
    BOOL OnResult(Recordset* recordset) override;
    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetCount() const { return m_count; }

private:
    int32_t m_year;
    int32_t m_month;
    int32_t m_count { 0 };
};

struct MonthCount {
    int Month;
    int Year;
    int Count;
};

// One child per month from the first to the last, both included.
class SearchCountPhotos : public ADODBAccessor {
public:
    SearchCountPhotos(int firstYear, int firstMonth, int lastYear, int lastMonth);
    const char* GetName() const override { return "SearchCountPhotos"; }
    // Appends the months with photos, in month order.
    BOOL GetMonthCounts(std::vector<MonthCount>& out) const;
};
