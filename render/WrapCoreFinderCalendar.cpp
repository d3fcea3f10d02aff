/*
 * Splits a calendar address into year, month and day once, in the constructor, and derives the
 * display name from them there. The numbers stay fixed afterwards, so getters and name agree.
 */
#include "render/WrapCoreFinderCalendar.h"

#include "afxstr.h"
#include "kernel_locale.h"
#include "resources/render_grid_ids.h"

#include <cstdlib>
#include <string>

namespace {

constexpr size_t kSchemeLength = 6; // "CAL://"
constexpr int kNameBufferSize = 999;

// The leading decimal digits of the text; 0 for none.
int LeadingNumber(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Cuts the first part off rest, so repeated calls walk the address: "2024/5" gives "2024", "5",
// then empty text, which reads as 0.
std::string TakePart(std::string& rest)
{
    const size_t slash = rest.find('/');
    std::string part = rest.substr(0, slash);
    // Without the npos case, slash + 1 would wrap to 0 and the last part would come again.
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    return part;
}

} // namespace

WrapCoreFinderCalendar::WrapCoreFinderCalendar(const char* uri)
{
    if (!uri)
        return;
    SetUri(uri);
    const std::string text(uri);
    // The prefix is skipped by length, not compared.
    std::string rest = text.size() > kSchemeLength ? text.substr(kSchemeLength) : std::string();
    m_year = LeadingNumber(TakePart(rest));
    m_month = LeadingNumber(TakePart(rest));
    m_day = LeadingNumber(TakePart(rest));
    SetDisplayName(PeriodName(m_year, m_month, m_day).c_str());
}

std::string WrapCoreFinderCalendar::PeriodName(int year, int month, int day)
{
    char buffer[kNameBufferSize] = {};
    SYSTEMTIME date {};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    // Day 0 is no valid SYSTEMTIME date, so a month borrows its first day.
    date.wDay = static_cast<WORD>(day != 0 ? day : 1);
    if (day != 0) {
        GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE | LOCALE_USE_CP_ACP, &date, nullptr, buffer, kNameBufferSize);
        return buffer;
    }
    if (month != 0) {
        GetDateFormat(LOCALE_USER_DEFAULT, DATE_YEARMONTH | LOCALE_USE_CP_ACP, &date, nullptr, buffer, kNameBufferSize);
        return buffer;
    }
    CString name;
    name.Format(IDS_CALENDAR_YEAR, year);
    return static_cast<LPCSTR>(name);
}
