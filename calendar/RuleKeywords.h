// The language-independent text form of rules: the date texts of the holiday
// files, the date text of a SYSTEMTIME, and English names for kinds, seasons,
// weekdays and flags.
#pragma once

#include "calendar/DateRule.h"
#include "veve.h"
#include "wintypes.h"

XtsString RuleComponentKeywordText(const DateRule* rule, int component);
XtsString RuleToDateText(const DateRule* rule);
XtsString RuleToTimeText(const DateRule* rule);
XtsString RuleToDateTimeText(const DateRule* rule);

XtsString FormatRuleDateText(int year, int month, int day);
XtsString FormatRuleTimeText(int hour, int minute, int second, int millisecond);
XtsString FormatRuleDateTimeText(int year, int month, int day, int hour, int minute, int second, int millisecond);
void FormatSystemDate(XtsString* text, const SYSTEMTIME& time);
void FormatSystemTime(XtsString* text, const SYSTEMTIME& time);
void FormatSystemDateTime(XtsString* text, const SYSTEMTIME& time);

const char* ComponentKeywordLabel(int component, int kind);
const char* ComponentName(int component);
const char* KindName(int kind);
const char* SeasonKeyword(int season);
const char* SeasonKeywordOfRule(const DateRule* rule);
const char* WeekdayName(int weekday, BOOL longName);
const char* WeekdayNameOfRule(const DateRule* rule, BOOL longName);
const char* HolidayKeyword(BOOL holiday);
const char* SubstituteHolidayKeyword();

// 0 to 3, or -1; letter case ignored.
int SeasonFromName(const char* text);
// 0 to 6, or -1; long names first, then the three-letter ones, case ignored.
int WeekdayFromName(const char* text);

// "1,2-5" gives 1, 2, 5: a range is read as its two bounds.
RuleValueList ParseValueList(const char* text);

// Decimal value as the C library reads it: leading white space and sign, then
// digits; no digits read as 0. Values beyond int are clamped.
int DecimalValue(const char* text);
