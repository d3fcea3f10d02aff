/*
 * Converts the FILETIME to a SYSTEMTIME, formats date and time separately and joins them; a
 * failure at any step gives an empty string, not half a text.
 */
#include "render/PhotoDateText.h"

#include "kernel_locale.h"
#include "kernel_system.h"

std::string MakePhotoDateText(const FILETIME& photoDate)
{
    SYSTEMTIME time {};
    if ((photoDate.dwLowDateTime == 0 && photoDate.dwHighDateTime == 0) || !FileTimeToSystemTime(&photoDate, &time))
        return {};
    char date[128], clock[64];
    if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date) <= 0
        || GetTimeFormat(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, sizeof clock) <= 0)
        return {};
    return std::string(date) + " " + clock;
}
