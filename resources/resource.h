// Numbers of the resource library's strings, dialogs, menus, bitmaps and
// accelerator tables. Numbers that the program's subsystems name are kept as
// they are; each subsystem's script (*.rc) holds its own resources.
#pragma once

// ---- Program ----
#define IDS_PROGRAM_TITLE 57344 // 0xE000: the program's title and registry key name

// ---- Message boxes: button captions ----
#define IDS_BUTTON_YES 10000
#define IDS_BUTTON_NO 10001
#define IDS_BUTTON_CANCEL 10002
#define IDS_BUTTON_RETRY 10003
#define IDS_BUTTON_ABORT 10004
#define IDS_BUTTON_IGNORE 10005

// ---- Save, export and copy dialogs ----
#define IDS_SAVE_NOT_INTO_PROGRAM_FOLDER 10006 // a save aimed at the program's temporary or cache folder

// ---- Calendar rules: display texts ----
#define IDS_RULE_UNIT_YEAR 20000
#define IDS_RULE_UNIT_MONTH 20001
#define IDS_RULE_UNIT_DAY 20002
#define IDS_RULE_UNIT_HOUR 20003
#define IDS_RULE_UNIT_MINUTE 20004
#define IDS_RULE_UNIT_SECOND 20005
#define IDS_RULE_VERNAL_EQUINOX 20090
#define IDS_RULE_SUMMER_SOLSTICE 20091
#define IDS_RULE_AUTUMNAL_EQUINOX 20092
#define IDS_RULE_WINTER_SOLSTICE 20093
#define IDS_RULE_EVERY_YEAR 20100
#define IDS_RULE_EVERY_MONTH 20101
#define IDS_RULE_EVERY_DAY 20102
#define IDS_RULE_EVERY_HOUR 20103
#define IDS_RULE_EVERY_MINUTE 20104
#define IDS_RULE_EVERY_SECOND 20105
#define IDS_RULE_EVERY_MILLISECOND 20106
#define IDS_RULE_EVEN_YEARS 20110          // even years .. even milliseconds: 20110 + component
#define IDS_RULE_EVEN_MONTHS 20111
#define IDS_RULE_EVEN_DAYS 20112
#define IDS_RULE_EVEN_HOURS 20113
#define IDS_RULE_EVEN_MINUTES 20114
#define IDS_RULE_EVEN_SECONDS 20115
#define IDS_RULE_EVEN_MILLISECONDS 20116
#define IDS_RULE_ODD_YEARS 20120           // odd years .. odd milliseconds: 20120 + component
#define IDS_RULE_ODD_MONTHS 20121
#define IDS_RULE_ODD_DAYS 20122
#define IDS_RULE_ODD_HOURS 20123
#define IDS_RULE_ODD_MINUTES 20124
#define IDS_RULE_ODD_SECONDS 20125
#define IDS_RULE_ODD_MILLISECONDS 20126
#define IDS_RULE_AROUND_DAY 20130          // a season's day; takes the day for its %s
#define IDS_RULE_WEEK_OF_YEAR 20131        // takes the week for its %s
#define IDS_RULE_NTH_WEEKDAY 20132         // takes the count, then the weekday's name
#define IDS_RULE_WEEKDAY_OF_WEEK 20133     // takes the week, then the weekday's name
#define IDS_RULE_KIND_SIMPLE 20140         // kind names: 20140 + kind
#define IDS_RULE_KIND_MULTIPLE 20141
#define IDS_RULE_KIND_RANGE 20142
#define IDS_RULE_KIND_EVERY 20143
#define IDS_RULE_KIND_EVEN 20144
#define IDS_RULE_KIND_ODD 20145
#define IDS_RULE_KIND_SEASON 20146
#define IDS_RULE_KIND_WEEK_OF_YEAR 20147
#define IDS_RULE_KIND_WEEKDAY 20148
#define IDS_RULE_KIND_WEEK_COUNT_OF_MONTH 20149
#define IDS_RULE_KIND_WEEK_OF_MONTH 20150
#define IDS_RULE_HOLIDAY 20200
#define IDS_RULE_EVENT 20201
#define IDS_RULE_SUBSTITUTE_HOLIDAY 20202
#define IDS_RULE_DATE_TIME_PICTURE 20300
#define IDS_RULE_VALUE_SEPARATOR 20302
#define IDS_RULE_RANGE_SEPARATOR 20303
#define IDS_RULE_RANGE_END 20304
#define IDS_RULE_NUMBER_FORMAT 20305
#define IDS_RULE_DATE_TIME_SEPARATOR 20308

// ---- Photo library: reserved keyword names and refusals ----
#define IDS_KEYWORD_ALL_PHOTOS 10301      // stands for every photo; nothing goes under it
#define IDS_KEYWORD_SAMPLES 10302
#define IDS_KEYWORD_FOLDERS 10306         // the parent of the folder keywords
#define IDS_PHOTO_NOT_ADDED 19000         // takes the photo's path for its %s
#define IDS_PHOTO_HAS_KEYWORD 19001
#define IDS_KEYWORD_EXISTS 19002
#define IDS_KEYWORD_RESERVED_PARENT 19003
#define IDS_KEYWORD_TOO_DEEP 19004
#define IDS_KEYWORD_RENAME_REFUSED 19005
#define IDS_KEYWORD_NOT_GIVEN 19006       // takes the photo's path for its %s

// ---- Image formats: JPEG, BMP, PNG, TIFF, GIF, one name a line, in this order ----
// (the text is the import review's save filter, IDS_REVIEW_SAVE_FILTER, one string)
#define IDS_IMAGE_FORMAT_NAMES 11500
