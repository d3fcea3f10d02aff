/*
 * Holds database values as tagged objects and converts dates between calendar fields, FILETIME
 * ticks and the stored text "YYYY/MM/DD hh:mm:ss". Weekdays and FILETIME conversions rest on one
 * day count from 1601-01-01. A date value carries its fields and gets its text on the first call
 * of Text(), unless it was made from text already in the stored form. Text laid out like that form
 * is parsed at fixed places, other layouts by a looser scanner. The SQL translation uses the same
 * parser and formatter, so date literals end up in the stored form too.
 */
#include "ado.h"

#include <cstdio>
#include <cstring>

namespace {

// Days since 1601-01-01 of a proleptic Gregorian date (the FILETIME epoch).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so that the leap day comes last and the month lengths follow
    // one formula; January and February belong to the year before. 1970-01-01 becomes year 1969,
    // that is era 4 (blocks of 400 years, 146097 days), year 369 of the era and day 306, which
    // gives 0 days since 1970 and the result 134774.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t daysSince1970 = era * 146097 + static_cast<int64_t>(doe) - 719468;
    return daysSince1970 + 134774; // 1601-01-01 .. 1970-01-01
}

// The inverse of DaysFromCivil, with the same March-based years. 134774 gives era 4, day 135080 of
// the era, year 369, day 306 and month index 10, which turns back into 1970-01-01.
void CivilFromDays(int64_t days1601, int& y, unsigned& m, unsigned& d)
{
    int64_t z = days1601 - 134774 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Milliseconds and weekday are not looked at. The month is checked before it indexes kDays, and
// the lower year limit keeps the day count from going negative, which AsFileTime needs for its
// unsigned arithmetic.
bool ValidCalendar(const SYSTEMTIME& t)
{
    static const int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (t.wYear < 1601 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1)
        return false;
    bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    int days = kDays[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
    return t.wDay <= days && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60;
}

} // namespace

AdoError::AdoError(HRESULT hr, std::string description, AdoFailure failure)
    : m_hr(hr)
    , m_description(std::move(description))
    , m_failure(failure)
{
}

AdoValue AdoValue::Null()
{
    AdoValue v;
    v.m_kind = Kind::Null;
    return v;
}

AdoValue AdoValue::Int32(int32_t i)
{
    AdoValue v;
    v.m_kind = Kind::Int32;
    v.m_int = i;
    v.m_double = i;
    return v;
}

AdoValue AdoValue::Int64(int64_t i)
{
    AdoValue v;
    v.m_kind = Kind::Int64;
    v.m_int = i;
    v.m_double = static_cast<double>(i);
    return v;
}

AdoValue AdoValue::Double(double d)
{
    AdoValue v;
    v.m_kind = Kind::Double;
    v.m_double = d;
    v.m_int = static_cast<int64_t>(d);
    return v;
}

AdoValue AdoValue::Bool(bool b)
{
    AdoValue v;
    v.m_kind = Kind::Bool;
    v.m_int = b ? 1 : 0;
    return v;
}

AdoValue AdoValue::Text(std::string s)
{
    AdoValue v;
    v.m_kind = Kind::Text;
    v.m_text = std::move(s);
    return v;
}

AdoValue AdoValue::Date(const SYSTEMTIME& t)
{
    // Fields that form no real date, such as February 30, give Null rather than an error.
    if (!ValidCalendar(t))
        return Null();
    AdoValue v;
    v.m_kind = Kind::Date;
    v.m_textPending = true;
    // As the stored form reads back: whole seconds, the weekday of the date.
    v.m_date = t;
    v.m_date.wMilliseconds = 0;
    v.m_date.wDayOfWeek = static_cast<WORD>((DaysFromCivil(t.wYear, t.wMonth, t.wDay) + 1) % 7);
    return v;
}

const std::string& AdoValue::Text() const
{
    if (m_textPending) {
        m_text = FormatAdoDate(m_date);
        m_textPending = false;
    }
    return m_text;
}

// Text that is no date gives a default-constructed value and leaves the caller's string alone.
// Text in the stored layout is moved into the value, so the caller must not count on its string
// afterwards. Other accepted forms, such as "2024-3-5", go through Date() and read back as
// "2024/03/05 00:00:00".
AdoValue AdoValue::FromStoredDate(std::string& text)
{
    SYSTEMTIME t;
    if (!ParseAdoDate(text, t))
        return AdoValue();
    const bool canonical = text.size() == 19 && text[4] == '/' && text[7] == '/' && text[10] == ' ';
    if (!canonical)
        return Date(t);
    AdoValue v;
    v.m_kind = Kind::Date;
    v.m_text = std::move(text);
    v.m_date = t;
    return v;
}

AdoValue AdoValue::Date(const FILETIME& ft)
{
    // FILETIME counts ticks of 100 nanoseconds, so ten million make a second, and any fraction is
    // cut off. Zero gives 1601/01/01 00:00:00, and a tick count past the year 9999 ends as Null in
    // Date().
    uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    uint64_t seconds = ticks / 10000000ull;
    int64_t days = static_cast<int64_t>(seconds / 86400);
    unsigned secOfDay = static_cast<unsigned>(seconds % 86400);
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    t.wHour = static_cast<WORD>(secOfDay / 3600);
    t.wMinute = static_cast<WORD>(secOfDay / 60 % 60);
    t.wSecond = static_cast<WORD>(secOfDay % 60);
    return Date(t);
}

BOOL AdoValue::AsSystemTime(SYSTEMTIME& out) const
{
    if (m_kind != Kind::Date)
        return FALSE;
    out = m_date;
    return TRUE;
}

BOOL AdoValue::AsFileTime(FILETIME& out) const
{
    SYSTEMTIME t;
    if (!AsSystemTime(t))
        return FALSE;
    int64_t days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
    uint64_t seconds = static_cast<uint64_t>(days) * 86400ull + t.wHour * 3600ull + t.wMinute * 60ull + t.wSecond;
    uint64_t ticks = seconds * 10000000ull;
    out.dwLowDateTime = static_cast<DWORD>(ticks);
    out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

namespace {

// Digits at fixed places: every date read back from the file passes here, so the
// stored form is handled without the general scanner.
void PutDigits(char* at, unsigned value, int count)
{
    // Fills from the right, so short values get leading zeros: 7 in two places is written "07".
    // Digits beyond count are dropped, hence the range test in FormatAdoDate.
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = static_cast<char>('0' + value % 10);
}

bool TakeDigits(const char* at, int count, unsigned& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (at[i] < '0' || at[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(at[i] - '0');
    }
    return true;
}

} // namespace

std::string FormatAdoDate(const SYSTEMTIME& t)
{
    if (t.wYear <= 9999 && t.wMonth <= 99 && t.wDay <= 99 && t.wHour <= 99 && t.wMinute <= 99 && t.wSecond <= 99) {
        char text[] = "0000/00/00 00:00:00";
        PutDigits(text, t.wYear, 4);
        PutDigits(text + 5, t.wMonth, 2);
        PutDigits(text + 8, t.wDay, 2);
        PutDigits(text + 11, t.wHour, 2);
        PutDigits(text + 14, t.wMinute, 2);
        PutDigits(text + 17, t.wSecond, 2);
        return std::string(text, 19);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buf;
}

namespace {

BOOL MakeSystemTime(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, SYSTEMTIME& out)
{
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = 0;
    if (!ValidCalendar(t))
        return FALSE;
    t.wDayOfWeek = static_cast<WORD>((DaysFromCivil(y, mo, d) + 1) % 7);
    out = t;
    return TRUE;
}

} // namespace

BOOL ParseStoredAdoDate(const char* p, size_t length, SYSTEMTIME& out)
{
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length is tested first, because the fixed places may be read only if all 19 characters
    // exist. TakeDigits refuses signs and blanks, which the scanner in ParseAdoDate would let
    // through.
    const bool stored = length == 19 && p[4] == '/' && p[7] == '/' && p[10] == ' ' && p[13] == ':' &&
                        p[16] == ':' && TakeDigits(p, 4, y) && TakeDigits(p + 5, 2, mo) && TakeDigits(p + 8, 2, d) &&
                        TakeDigits(p + 11, 2, h) && TakeDigits(p + 14, 2, mi) && TakeDigits(p + 17, 2, s);
    return stored && MakeSystemTime(y, mo, d, h, mi, s, out);
}

BOOL ParseAdoDate(const std::string& text, SYSTEMTIME& out)
{
    if (text.size() == 19 && text[4] == '/' && text[7] == '/' && text[10] == ' ')
        return ParseStoredAdoDate(text.data(), text.size(), out);
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep1 = 0, sep2 = 0, sepT = 0;
    int consumed = 0;
    // Month and day may have one or two digits, and either separator will do as long as both are
    // alike. %n does not count as a field, so five means a full date, and consumed tells where the
    // time part would begin.
    int fields = std::sscanf(text.c_str(), "%4u%c%2u%c%2u%n", &y, &sep1, &mo, &sep2, &d, &consumed);
    if (fields < 5 || sep1 != sep2 || (sep1 != '/' && sep1 != '-'))
        return FALSE;
    const char* rest = text.c_str() + consumed;
    // Without a time part the date means midnight; with one, hours, minutes and seconds must all
    // be there. "2024-3-5T07:08:09.250" passes and loses its fraction.
    if (*rest) {
        int more = 0;
        if (std::sscanf(rest, "%c%2u:%2u:%2u%n", &sepT, &h, &mi, &s, &more) != 4 || (sepT != ' ' && sepT != 'T'))
            return FALSE;
        rest += more;
        if (*rest == '.') // fractional seconds some writers add
            while (*++rest >= '0' && *rest <= '9') { }
        if (*rest)
            return FALSE;
    }
    return MakeSystemTime(y, mo, d, h, mi, s, out);
}

// Rewrites #date# literals as quoted text: "d = #2024-3-5#" becomes "d = '2024/03/05 00:00:00'".
// What stands in single quotes, double quotes or brackets is copied unchanged, so a # there is
// left alone.
std::string TranslateSqlDialect(const std::string& sql)
{
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (quote) {
            out += c;
            if (c == quote) {
                if (i + 1 < sql.size() && sql[i + 1] == quote) // a doubled quote stays inside
                    out += sql[++i];
                else
                    quote = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '[') {
            quote = c == '[' ? ']' : c;
            out += c;
            continue;
        }
        // A # with no partner, or with no date up to the next one, is an ordinary character, and
        // scanning goes on right behind it. After a match, i stands on the closing #, which the
        // loop then steps over.
        if (c == '#') {
            size_t end = sql.find('#', i + 1);
            SYSTEMTIME t;
            if (end != std::string::npos && ParseAdoDate(sql.substr(i + 1, end - i - 1), t)) {
                out += '\'';
                out += FormatAdoDate(t);
                out += '\'';
                i = end;
                continue;
            }
        }
        out += c;
    }
    return out;
}
