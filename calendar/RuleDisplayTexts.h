// The display form of rules: dates in the layout and with the month and weekday
// names of the user's locale, and Japanese labels for the component kinds.
#pragma once

#include "calendar/DateRule.h"
#include "calendar/LocaleDateFormats.h"
#include "veve.h"
#include "wintypes.h"

// The program's own display strings by number (labels, separators, season and
// flag names); empty for an unknown number.
const char* RuleDisplayString(int id);

// Each writer takes the formats to follow; null means the user's.
XtsString RuleComponentDisplayText(const DateRule* rule, int component, int width,
                                   const LocaleDateFormats* formats = nullptr);
XtsString RuleToDisplayDate(const DateRule* rule, const LocaleDateFormats* formats = nullptr);
XtsString RuleToDisplayTime(const DateRule* rule, const LocaleDateFormats* formats = nullptr);
XtsString RuleToDisplayDateTime(const DateRule* rule, const LocaleDateFormats* formats = nullptr);
XtsString FormatDisplayDate(int year, int month, int day);
XtsString FormatDisplayTime(int hour, int minute, int second, int millisecond);
XtsString FormatDisplayDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
XtsString FormatSystemDisplayDate(const SYSTEMTIME& time);
XtsString FormatSystemDisplayTime(const SYSTEMTIME& time);
XtsString FormatSystemDisplayDateTime(const SYSTEMTIME& time);

const char* ComponentDisplayLabel(int component, int kind);
const char* ComponentDisplayName(int component);
const char* KindDisplayName(int kind);
const char* SeasonDisplayName(int season);
const char* SeasonDisplayNameOfRule(const DateRule* rule);
XtsString WeekdayDisplayName(int weekday, BOOL longName, const LocaleDateFormats* formats = nullptr);
XtsString WeekdayDisplayNameOfRule(const DateRule* rule, BOOL longName, const LocaleDateFormats* formats = nullptr);
const char* HolidayDisplayLabel(BOOL holiday);
const char* SubstituteHolidayDisplayLabel();
int SeasonFromDisplayName(const char* text);
int WeekdayFromDisplayName(const char* text, const LocaleDateFormats* formats = nullptr);
RuleValueList ParseDisplayValueList(const char* text);
