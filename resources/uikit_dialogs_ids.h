// Numbers of the resources of the toolkit's dialogs, containers and headers.
#pragma once

// ---- Splitter cursors: over a vertical and over a horizontal bar ----
#define IDC_SPLITTER_VERTICAL_BAR 160
#define IDC_SPLITTER_HORIZONTAL_BAR 165

// ---- Message box (the button captions are the shared IDS_BUTTON_ strings) ----
#define IDD_UI_MESSAGEBOX 200
#define IDC_MESSAGEBOX_BUTTON1 201
#define IDC_MESSAGEBOX_BUTTON2 202
#define IDC_MESSAGEBOX_BUTTON3 203
#define IDC_MESSAGEBOX_TEXT 204

// ---- Information dialog: may a file be overwritten ----
#define IDD_UI_INFO 230
#define IDC_INFO_YES_TO_ALL 231
#define IDC_INFO_TEXT 232
#define IDC_INFO_PICTURE 233

// ---- Progress dialog ----
#define IDD_UI_PROGRESS 1016
#define IDC_PROGRESS_TEXT 1017
#define IDC_PROGRESS_BAR1 1018
#define IDC_PROGRESS_BAR2 1019
#define IDC_PROGRESS_LINE2 1020
#define IDC_PROGRESS_STATUS 1021
#define IDS_PROGRESS_COUNTER 10038 // two unsigned numbers: done, count

// ---- Two-bar progress dialog of print jobs ----
#define IDD_UI_DUAL_PROGRESS 720
#define IDC_DUAL_PROGRESS_BAR1 721
#define IDC_DUAL_PROGRESS_TEXT 722
#define IDC_DUAL_PROGRESS_CANCEL 723
#define IDC_DUAL_PROGRESS_BAR2 724
#define IDC_DUAL_PROGRESS_TEXT2 725
#define IDS_DUAL_PROGRESS_WORKING 10149
#define IDS_DUAL_PROGRESS_CANCELLING 10150

// ---- View-mode header: tooltips of the four view buttons ----
#define IDS_VIEW_MODE_SMALL 10151
#define IDS_VIEW_MODE_MEDIUM 10152
#define IDS_VIEW_MODE_LARGE 10153
#define IDS_VIEW_MODE_DETAIL 10154
