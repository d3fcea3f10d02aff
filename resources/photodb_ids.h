// Numbers of the first run's dialogs and texts: the job dialog that fills a new
// library, the checklist of picture folders, the initial keyword names (beside
// the reserved ones in resource.h) and the first run's questions and captions.
#pragma once

// ---- Database job dialog: caption text, step counter and the place of the bar ----
#define IDD_DB_JOB 1010
#define IDC_DB_JOB_CAPTION 1011
#define IDC_DB_JOB_COUNTER 1012
#define IDC_DB_JOB_BAR 721

// ---- Checklist of picture folders ----
#define IDD_FOLDER_CHECKLIST 1013
#define IDC_FOLDER_CHECKLIST_LIST 1014
#define IDC_FOLDER_CHECKLIST_TEXT 1015

// ---- The program's own icon ----
#define IDI_PROGRAM_ICON 128

// ---- Initial keywords (10301, 10302 and 10306 are in resource.h) ----
#define IDS_KEYWORD_INITIAL_3 10323
#define IDS_KEYWORD_INITIAL_4 10324
#define IDS_KEYWORD_INITIAL_5 10325
#define IDS_KEYWORD_OLD_FOLDERS 10307 // the parent of the older version's folder groups

// ---- First-run questions and captions ----
#define IDS_FIRSTRUN_IMPORTING_FOLDERS 10304
#define IDS_FIRSTRUN_PREPARING 10309
#define IDS_FIRSTRUN_ASK_OLD_LIST 10322
#define IDS_FOLDER_CHECKLIST_NAME 10327
#define IDS_FOLDER_CHECKLIST_PATH 10328

// ---- The library's state at start-up, told to the user once (each takes a path for its %s) ----
#define IDS_LIBRARY_DAMAGED 19010       // the copy the damaged library was kept as
#define IDS_LIBRARY_DAMAGED_KEPT 19011  // the library, left in place
#define IDS_LIBRARY_DISK_FULL 19012     // the library, left in place
#define IDS_LIBRARY_ACCESS_DENIED 19013 // the library, left in place
#define IDS_LIBRARY_UNREADABLE 19014    // the library, left in place
#define IDS_LIBRARY_NOT_CREATED 19015   // where the new library was to be
#define IDS_LIBRARY_DAMAGED_IN_USE 19016 // the library, left in place for the program using it
#define IDS_LIBRARY_IN_USE 11810         // the library, left in place: another program keeps it locked
// ---- Told while the program runs ----
#define IDS_LIBRARY_LOCKED 11811         // the library: a change refused while another program keeps it locked
#define IDS_LIBRARY_BEHIND_FILES 15360          // the library: photo files changed that it could not follow yet
#define IDS_LIBRARY_BEHIND_FILES_UNNOTED 15361  // the same, with no record left to follow them later

// ---- Refusals of a photo's file ----
#define IDS_PHOTO_GONE 19017            // takes the photo's path for its %s: no file there any more
