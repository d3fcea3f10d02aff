/*
 * Answers whether substitute holidays are on, from a forced mode or, failing one, from the OEM
 * code page at each call.
 */
#include "calendar/SubstituteHolidays.h"

#include "kernel_locale.h"

#include <atomic>

namespace {

std::atomic<int> g_mode { SUBSTITUTE_FROM_LOCALE };

constexpr UINT kJapaneseCodePage = 932;

} // namespace

BOOL AreSubstituteHolidaysOn()
{
    const int mode = g_mode.load();
    if (mode == SUBSTITUTE_FROM_LOCALE)
        return GetOEMCP() == kJapaneseCodePage ? TRUE : FALSE;
    return mode == SUBSTITUTE_ON ? TRUE : FALSE;
}

void SetSubstituteHolidayMode(int mode)
{
    // Another number, such as 5, falls back to the locale.
    g_mode.store(mode == SUBSTITUTE_ON || mode == SUBSTITUTE_OFF ? mode : SUBSTITUTE_FROM_LOCALE);
}
