// Numbers of the shell's resources: the main window (icon, menu, frame title),
// the about box, the preferences dialog and the shell's messages.
#pragma once

// The class library's command numbers that the shell's menu names.
#ifndef ID_APP_ABOUT
#define ID_APP_ABOUT 0xE140
#endif
#ifndef ID_APP_EXIT
#define ID_APP_EXIT 0xE141
#endif
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

// ---- Main window: icon, menu bar and the frame's title string ----
#define IDR_MAINFRAME 128

// ---- Commands of the main menu ----
#define ID_PREFERENCES 33200

// ---- About box ----
#define IDD_ABOUTBOX 1000
#define IDC_ABOUT_VERSION 1181 // its own text is the format of the version line
#define IDC_ABOUT_ICON 1182

// ---- Preferences ----
#define IDD_PREFERENCES 1350
#define IDC_PREF_OBJECT_MOVE 1352
#define IDC_PREF_MOVE_GROUP 1353
#define IDC_PREF_WEEK_GROUP 1354
#define IDC_PREF_WEEK_SUNDAY 1355
#define IDC_PREF_WEEK_MONDAY 1356

// ---- Messages ----
#define IDS_INVITATION_ASK 422
#define IDS_INVITATION_KNOWN 423
#define IDS_INVITATION_STORED 424
#define IDS_DATABASE_CONVERTING 10300
#define IDS_PROGRAM_NOT_STARTED 10131 // takes the program's path for its %s
#define IDS_DECORATION_UNSAVED 11023
#define IDS_LAYOUT_OPEN 11025 // a second start's request refused while a print layout is made
#define IDS_LAUNCHER_TIP 12000
#define IDS_MEDIUM_WHILE_IMPORTING 15250 // an announced medium met an open import; takes the medium for its %s
#define IDS_INIT_TOOL_RUNNING 14000
#define IDS_SHARED_OBJECTS_UNAVAILABLE 14001 // takes the folder for its %s
#define IDS_LIBRARY_OPEN_ELSEWHERE 14002 // takes the library's path for its %s
