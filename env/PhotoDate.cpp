/*
 * Reads a photo's date and turns times into text for the user. GetPhotoFileTime tries the Exif
 * text through ParseExifDateTime and, when that gives 0, falls back to the creation time of the
 * file. Exif text is taken as local time, while the file's time is already UTC; both end as
 * seconds since 1970. The two public format functions share FormatTime, which uses the user's
 * locale.
 */
#include "env/PhotoDate.h"

#include "duzo_exif.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_locale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exif writes "YYYY:MM:DD HH:MM:SS" (19 bytes); the separators are looked for
// only within the first 22 bytes, so a long text cannot send the scan astray.
constexpr size_t kScanLimit = 21;

// Finds `sep` at or after `from`, within the scan limit and the text.
const char* FindSeparator(const char* text, const char* from, char sep)
{
    for (const char* p = from; *p && static_cast<size_t>(p - text) <= kScanLimit; ++p)
        if (*p == sep)
            return p;
    return nullptr;
}

}

time_t ParseExifDateTime(const char* text)
{
    if (!text)
        return 0;
    // The number ends at the first non-digit, so "2003:07:15" gives 2003, and a text that does not
    // begin with a number gives 0.
    const int year = std::atoi(text);
    if (year == 0)
        return 0;
    int fields[5];
    const char separators[5] = { ':', ':', ' ', ':', ':' };
    const char* p = text;
    for (int i = 0; i < 5; ++i) {
        // In "2003:07:15 10:20:30" the separators are found at offsets 4, 7, 10, 13 and 16, which
        // gives the fields 7, 15, 10, 20 and 30.
        p = FindSeparator(text, p, separators[i]);
        if (!p)
            return 0;
        ++p;
        fields[i] = std::atoi(p);
    }
    const int month = fields[0], day = fields[1];
    if (year >= 2038 || (year <= 1970 && month <= 1 && day <= 1))
        return 0;
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = fields[2];
    tm.tm_min = fields[3];
    tm.tm_sec = fields[4];
    // A negative value lets mktime decide whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

namespace {

char* FormatTime(time_t time, char* buffer, int size, bool withTime)
{
    if (!buffer || size <= 0)
        return buffer;
    // Set first, so that each later failure leaves an empty text.
    buffer[0] = 0;
    struct tm local {};
    if (!localtime_r(&time, &local))
        return buffer;
    SYSTEMTIME st;
    // The C structure counts years from 1900 and months from 0; SYSTEMTIME holds the calendar
    // numbers.
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    char date[999] = {}, clock[999] = {};
    GetDateFormat(LOCALE_USER_DEFAULT, 0, &st, nullptr, date, sizeof date);
    std::string text = date;
    if (withTime) {
        GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, clock, sizeof clock);
        text += " ";
        text += clock;
    }
    if (text.size() + 1 < static_cast<size_t>(size))
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

}

char* FormatDateTimeText(time_t time, char* buffer, int size) { return FormatTime(time, buffer, size, true); }

char* FormatDateText(time_t time, char* buffer, int size) { return FormatTime(time, buffer, size, false); }

time_t GetPhotoFileTime(const char* path)
{
    if (!path)
        return 0;
    {
        const TExifFile exif(path);
        const TString text = exif.GetDateTime();
        if (const time_t t = ParseExifDateTime(text.GetString()))
            return t;
    }
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME created {};
    const BOOL ok = GetFileTime(file, &created, nullptr, nullptr);
    // Closed before the result is tested, so that a failure does not leave the handle open.
    CloseHandle(file);
    if (!ok)
        return 0;
    // FILETIME counts 100 ns from 1601; the C run-time counts seconds from 1970.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    constexpr ULONGLONG kEpochDifference = 116444736000000000ULL;
    // Times before 1970 give 0, since the unsigned subtraction would wrap to a huge number.
    // 116444736010000000 ticks give 1 second.
    return ticks < kEpochDifference ? 0 : static_cast<time_t>((ticks - kEpochDifference) / 10000000ULL);
}
