#include "photodb/DateRecords.h"

#include "kernel.h"

#include <cstring>
#include <string_view>

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    if (text.find(from) == std::string::npos)
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Reads the dates of rows that come in date order: most rows share their day
// with the row before, whose checked calendar part (weekday included) is then
// kept and only the time of day is read.
class RowDateReader {
public:
    // FALSE, with `out` untouched, for a text that is no date.
    BOOL Read(std::string_view text, SYSTEMTIME& out)
    {
        if (m_known && text.size() == kStoredLength && std::memcmp(text.data(), m_day, kDayLength) == 0) {
            unsigned hour = 0, minute = 0, second = 0;
            if (text[10] == ' ' && text[13] == ':' && text[16] == ':' && Two(text, 11, hour) && Two(text, 14, minute) &&
                Two(text, 17, second) && hour < 24 && minute < 60 && second < 60) {
                out = m_date;
                out.wHour = static_cast<WORD>(hour);
                out.wMinute = static_cast<WORD>(minute);
                out.wSecond = static_cast<WORD>(second);
                return TRUE;
            }
        }
        SYSTEMTIME date;
        if (ParseStoredAdoDate(text.data(), text.size(), date)) {
            std::memcpy(m_day, text.data(), kDayLength);
            m_date = date;
            m_known = true;
        } else if (text.empty() || !ParseAdoDate(std::string(text), date)) {
            return FALSE;
        }
        out = date;
        return TRUE;
    }

private:
    static constexpr size_t kStoredLength = 19; // "YYYY/MM/DD hh:mm:ss"
    static constexpr size_t kDayLength = 10;
    static bool Two(std::string_view text, size_t at, unsigned& value)
    {
        const unsigned tens = static_cast<unsigned char>(text[at]) - '0';
        const unsigned ones = static_cast<unsigned char>(text[at + 1]) - '0';
        value = tens * 10 + ones;
        return tens <= 9 && ones <= 9;
    }

    char m_day[kDayLength] {};
    SYSTEMTIME m_date {};
    bool m_known { false };
};

AdoValue MonthStart(int year, int month)
{
    SYSTEMTIME st {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = 1;
    return AdoValue::Date(st);
}

} // namespace

SearchWithPhotoDate::SearchWithPhotoDate(const FILETIME* start, const FILETIME* end) : ADODBAccessor(nullptr)
{
    AdoValue from = DateValue(start);
    AdoValue to = DateValue(end);
    // Every Photo row has its own PhotoID, so filtering the rows directly selects
    // the same photos as selecting their ids first, and lets the date index
    // deliver them in order.
    if (!from.IsNull() && !to.IsNull())
        SetSql("SELECT FullPath, PhotoDate FROM Photo WHERE (PhotoDate >= ?) AND (PhotoDate < ?) ORDER BY PhotoDate ASC",
               { from, to });
    else if (!from.IsNull())
        SetSql("SELECT FullPath, PhotoDate FROM Photo WHERE PhotoID IN (SELECT DISTINCT PhotoID FROM Photo WHERE "
               "(PhotoDate >= ?)) ",
               { from });
    else if (!to.IsNull())
        SetSql("SELECT FullPath, PhotoDate FROM Photo WHERE PhotoID IN (SELECT DISTINCT PhotoID FROM Photo WHERE "
               "(PhotoDate < ?)) ",
               { to });
    else
        SetSql("SELECT FullPath, PhotoDate FROM Photo");
}

BOOL SearchWithPhotoDate::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            // Thousands of rows: the columns are looked up once, and the texts
            // read in place and copied only into the index.
            const long pathColumn = rs->GetFieldIndex("FullPath");
            const long dateColumn = rs->GetFieldIndex("PhotoDate");
            RowDateReader dates;
            for (; !rs->IsEOF(); rs->MoveNext()) {
                SYSTEMTIME st {};
                dates.Read(rs->GetFieldText(dateColumn), st);
                std::string_view path = rs->GetFieldText(pathColumn);
                if (path.find("[%]") == std::string_view::npos) {
                    m_index.Add(path, st);
                } else {
                    std::string unescaped(path);
                    ReplaceAll(unescaped, "[%]", "%");
                    m_index.Add(unescaped, st);
                }
            }
            rs->Close();
        } catch (const AdoError&) {
        }
    }
    return ADODBAccessor::OnResult(rs);
}

// The dates in order, earliest first here and latest first for the maximum:
// the first one that is a date the calendar can show is the answer. MIN and
// MAX alone answered the one row whose date was no date at all (an empty
// text, a year before 1601, a text another program wrote), and the calendar
// then showed no photo of any date.
SearchMinDate::SearchMinDate()
    : SearchMinDate("SELECT PhotoDate AS MinDate FROM Photo WHERE PhotoDate IS NOT NULL ORDER BY PhotoDate ASC", "MinDate")
{
}

SearchMinDate::SearchMinDate(const char* sql, const char* column) : ADODBAccessor(nullptr), m_column(column)
{
    SetSql(sql);
}

BOOL SearchMinDate::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            // Rows come from the date index one at a time; reading stops at
            // the first date.
            for (; !m_date && !rs->IsEOF(); rs->MoveNext()) {
                AdoValue v = rs->GetField(m_column);
                SYSTEMTIME st {};
                FILETIME ft {};
                if (v.GetKind() == AdoValue::Kind::Date && v.AsSystemTime(st) && SystemTimeToFileTime(&st, &ft))
                    m_date = ft;
            }
            rs->Close();
        } catch (const AdoError&) {
        }
        rs->Release();
    }
    return rs != nullptr;
}

SearchMaxDate::SearchMaxDate()
    : SearchMinDate("SELECT PhotoDate AS MaxDate FROM Photo WHERE PhotoDate IS NOT NULL ORDER BY PhotoDate DESC", "MaxDate")
{
}

SearchMinMaxDate::SearchMinMaxDate() : ADODBAccessor(nullptr), m_min(new SearchMinDate), m_max(new SearchMaxDate)
{
    AddChild(m_min);
    AddChild(m_max);
}

SearchCountPhotoWithinMonth::SearchCountPhotoWithinMonth(int year, int month)
    : ADODBAccessor(nullptr), m_year(year), m_month(month)
{
    int nextYear = month >= 12 ? year + 1 : year;
    int nextMonth = month >= 12 ? 1 : month + 1;
    SetSql("SELECT COUNT(FullPath) AS FileCount FROM Photo WHERE ((PhotoDate >= ?) AND (PhotoDate < ?))",
           { MonthStart(year, month), MonthStart(nextYear, nextMonth) });
}

BOOL SearchCountPhotoWithinMonth::OnResult(Recordset* rs)
{
    if (rs) {
        try {
            if (!rs->IsEOF())
                m_count = IntField(rs, "FileCount");
            rs->Close();
        } catch (const AdoError&) {
        }
        rs->Release();
    }
    return rs != nullptr;
}

SearchCountPhotos::SearchCountPhotos(int firstYear, int firstMonth, int lastYear, int lastMonth)
    : ADODBAccessor(nullptr)
{
    if (firstYear * 100 + firstMonth >= lastYear * 100 + lastMonth)
        return;
    int year = firstYear;
    int month = firstMonth;
    while (year * 100 + month <= lastYear * 100 + lastMonth) {
        AddChild(new SearchCountPhotoWithinMonth(year, month));
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
}

BOOL SearchCountPhotos::GetMonthCounts(std::vector<MonthCount>& out) const
{
    if (AccessorList* children = GetChildren())
        for (int i = 0; i < children->GetCount(); ++i) {
            auto* child = static_cast<SearchCountPhotoWithinMonth*>(children->GetAt(i));
            if (child->GetCount() > 0)
                out.push_back({ child->GetMonth(), child->GetYear(), child->GetCount() });
        }
    return 1;
}
