// Numbers of the browser's date and keyword panes: the calendar bar, the
// keyword tree and its menu, the keyword chooser and keyword window, and the
// link bar. The year's name and the keyword questions of a drop of photos
// are in render_grid_ids.h; the
// reserved keyword names are in resource.h.
#pragma once

// ---- Bitmaps ----
#define IDB_CALENDAR_COUNT_BAR 120 // the pattern of the calendar bar's month bars

// ---- Menus ----
#define IDR_KEYWORD_TREE_MENU 1019 // right click on a keyword

// ---- Dialogs and their controls ----
#define IDD_KEYWORD_CHOOSER 1357
#define IDC_KEYWORD_TREE_AREA 1304 // the placeholder the keyword tree takes over
#define IDC_KEYWORD_CHOOSER_TEXT 1358

// ---- Strings ----
#define IDS_CALENDAR_COUNT 10201        // a year's or month's photo count: %d
#define IDS_KEYWORD_FOLDER_ONE 10314    // %1 the folder, %2 the new keyword
#define IDS_KEYWORD_FOLDER_MANY 10315   // %d the folder count, %s the keyword
#define IDS_KEYWORD_DROP_DONE 10316
#define IDS_KEYWORD_DROP_SKIPPED 10317
#define IDS_LINK_LABEL 11900            // the text before the links
#define IDS_LINK_FOLDER 11901
#define IDS_LINK_ADD_KEYWORD_TIP 11902
#define IDS_KEYWORD_NEW_TIP 13002
#define IDS_KEYWORD_DELETE_TIP 13003
#define IDS_KEYWORD_GIVEN 13008         // %s the keyword
#define IDS_KEYWORD_GONE 11820          // the chosen keyword was deleted meanwhile
#define IDS_LINK_PREVIOUS_YEAR 13200
#define IDS_LINK_NEXT_YEAR 13201
#define IDS_LINK_PREVIOUS_MONTH 13202
#define IDS_LINK_NEXT_MONTH 13203
#define IDS_LINK_PREVIOUS_DAY 13204
#define IDS_LINK_NEXT_DAY 13205
#define IDS_LINK_YEAR_BEFORE 13206
#define IDS_LINK_YEAR_AFTER 13207
