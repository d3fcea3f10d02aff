/*
 * Gathers a locale's short date and time pictures and its month and weekday names, all in the
 * constructor. The pictures are enumerated into lists through a callback and a shared target
 * pointer. A sample moment is then formatted with the locale's default and with each picture until
 * the texts agree, and the picture found is split into parts for the rule texts. After
 * construction the object is only read.
 */
#include "calendar/LocaleDateFormats.h"

#include "env/Mutex.h"
#include "kernel_locale.h"

#include <string>

namespace {

// The enumeration callbacks carry no context; one enumeration runs at a time.
lum::Mutex g_enumLock;
// Points at the list being filled while an enumeration runs and is null otherwise.
XtsStringList* g_enumTarget GUARDED_BY(g_enumLock) = nullptr;

// Called back by the enumeration, which runs under the lock.
BOOL CollectPicture(LPSTR picture) REQUIRES(g_enumLock)
{
    if (g_enumTarget && picture)
        g_enumTarget->add(picture);
    // TRUE asks for the next picture; FALSE would end the enumeration after the first.
    return TRUE;
}

std::string LocaleText(LCID locale, LCTYPE type)
{
    // A failed call returns 0 and becomes an empty text, so callers test for emptiness instead of
    // an error.
    char buffer[256] = {};
    return GetLocaleInfo(locale, type, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

std::string DateText(LCID locale, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    char buffer[256] = {};
    return GetDateFormat(locale, flags, &t, picture, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

std::string TimeText(LCID locale, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    char buffer[256] = {};
    return GetTimeFormat(locale, flags, &t, picture, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

// Used when the locale's pictures lack a field that a rule text needs.
const char* const kFallbackDatePicture = "yyyy/MM/dd";
const char* const kFallbackTimePicture = "HH:mm:ss";

} // namespace

const LocaleDateFormats& LocaleDateFormats::Get()
{
    // Built on the first call and kept, so a later change of the user's locale settings does not
    // show in this object.
    static const LocaleDateFormats formats(LOCALE_USER_DEFAULT);
    return formats;
}

LocaleDateFormats::LocaleDateFormats(LCID locale)
{
    {
        lum::MutexLock guard(g_enumLock);
        g_enumTarget = &m_dateFormats;
        EnumDateFormats(CollectPicture, locale, DATE_SHORTDATE);
        g_enumTarget = &m_timeFormats;
        EnumTimeFormats(CollectPicture, locale, 0);
        g_enumTarget = nullptr;
    }
    for (int i = 0; i < 12; ++i) {
        m_months[i] = LocaleText(locale, LOCALE_SABBREVMONTHNAME1 + i);
        m_months[12 + i] = LocaleText(locale, LOCALE_SMONTHNAME1 + i);
    }
    // The locale numbers its days from Monday; ours start on Sunday.
    for (int i = 0; i < 7; ++i) {
        // Sunday (0) takes the locale's offset 6, Monday (1) takes 0 and Saturday (6) takes 5.
        const LCTYPE offset = i == 0 ? 6 : i - 1;
        m_weekdays[i] = LocaleText(locale, LOCALE_SABBREVDAYNAME1 + offset);
        m_weekdays[7 + i] = LocaleText(locale, LOCALE_SDAYNAME1 + offset);
    }

    // A moment whose fields all differ, so that only the same picture gives
    // the same text.
    SYSTEMTIME sample;
    sample.wYear = 2000;
    sample.wMonth = 11;
    // 22 November 2000 was a Wednesday, so the weekday agrees with the date.
    sample.wDayOfWeek = 3;
    sample.wDay = 22;
    sample.wHour = 10;
    sample.wMinute = 33;
    sample.wSecond = 44;
    sample.wMilliseconds = 999;

    // With a default text of "2000/11/22" the picture "yyyy/MM/dd" matches and "yy/MM/dd" does
    // not. The first match wins, as the loop stops once a picture is set.
    const std::string defaultDate = DateText(locale, DATE_SHORTDATE, sample, nullptr);
    for (int i = 0; i < m_dateFormats.GetCount() && m_datePicture.IsEmpty(); ++i)
        if (DateText(locale, 0, sample, m_dateFormats.GetAt(i)) == defaultDate)
            m_datePicture = m_dateFormats.GetAt(i);
    if (m_datePicture.IsEmpty())
        m_datePicture = LocaleText(locale, LOCALE_SSHORTDATE);

    const std::string defaultTime = TimeText(locale, TIME_FORCE24HOURFORMAT, sample, nullptr);
    for (int i = 0; i < m_timeFormats.GetCount() && m_timePicture.IsEmpty(); ++i)
        if (TimeText(locale, 0, sample, m_timeFormats.GetAt(i)) == defaultTime)
            m_timePicture = m_timeFormats.GetAt(i);
    // With no match the first enumerated picture stands in; if there is none either, the picture
    // stays empty and the split below falls back.
    if (m_timePicture.IsEmpty() && m_timeFormats.GetCount() > 0)
        m_timePicture = m_timeFormats.GetAt(0);

    // A failed split leaves the parts empty, so the fallback makes sure that year, month and day
    // are there. The picture itself is not replaced and may then differ from the parts.
    if (!SplitDatePicture(m_datePicture, &m_dateParts))
        SplitDatePicture(kFallbackDatePicture, &m_dateParts);
    if (!SplitTimePicture(m_timePicture, &m_timeParts))
        SplitTimePicture(kFallbackTimePicture, &m_timeParts);
}

const XtsString& LocaleDateFormats::MonthName(int month, bool full) const
{
    static const XtsString empty;
    // Full names start at index 12: March is 2 abbreviated and 14 full. The static empty string
    // gives the returned reference something lasting to refer to.
    return month >= 1 && month <= 12 ? m_months[(full ? 12 : 0) + month - 1] : empty;
}

const XtsString& LocaleDateFormats::WeekdayName(int weekday, bool full) const
{
    static const XtsString empty;
    return weekday >= 0 && weekday <= 6 ? m_weekdays[(full ? 7 : 0) + weekday] : empty;
}
