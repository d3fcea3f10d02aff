// Private to the kernel layer: the facts of one locale that formatting and
// GetLocaleInfo answer. English (United States, 1033), Japanese (1041) and the
// invariant locale are fixed tables with the texts Windows gives for them;
// other known locales are filled from Qt's locale data once, on first use.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

namespace lum::kernel {

struct LocaleData {
    LCID lcid { 0 };
    std::string name;            // "en-US"
    std::string englishLanguage; // "English"
    std::string englishCountry;  // "United States"
    std::string iso639;
    std::string iso3166;
    UINT ansiCodePage { 1252 };
    UINT oemCodePage { 437 };
    UINT macCodePage { 10000 };

    std::string shortDate;
    std::string longDate;
    std::string yearMonth;
    std::string timeFormat;
    std::string shortTime;
    std::vector<std::string> shortDates; // the enumerations, the default first
    std::vector<std::string> longDates;
    std::vector<std::string> yearMonths;
    std::vector<std::string> times;
    std::vector<std::string> shortTimes;

    std::string dateSeparator;
    std::string timeSeparator;
    std::string am;
    std::string pm;
    std::string decimal;
    std::string thousand;
    std::string grouping { "3;0" };
    std::string list { "," };
    std::string era; // of the Gregorian calendar ("gg")
    int firstDayOfWeek { 6 }; // 0 Monday .. 6 Sunday

    std::string dayNames[7]; // Sunday first, as SYSTEMTIME numbers them
    std::string abbrevDayNames[7];
    std::string monthNames[12];       // standing alone
    std::string genitiveMonthNames[12]; // in a date with a day number
    std::string abbrevMonthNames[12];
};

// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and neutral ids resolved to a
// specific locale, with the sort id dropped.
LCID ResolveLcid(LCID lcid);

// The locale's facts, or null for a locale this system does not know. The
// answer lives as long as the process.
const LocaleData* FindLocale(LCID lcid);

// The locale the environment names (LC_ALL, then LC_TIME, then LANG): 1041 for
// Japanese, 1033 for English, C, POSIX or anything unknown.
LCID LcidFromEnvironment();

} // namespace lum::kernel
