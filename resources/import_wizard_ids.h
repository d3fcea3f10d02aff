// Numbers of the import wizard: its three scenes (device, destination,
// review), the options dialog, the file chooser and their texts, menus,
// accelerators and pictures.
#pragma once

// ---- Import options dialog ----
#define IDD_IMPORT_SETTINGS 1240
#define IDC_IMPORT_SETTINGS_MODE_GROUP 1241
#define IDC_IMPORT_SETTINGS_FILE_GROUP 1242
#define IDC_IMPORT_SETTINGS_AUTO 1243
#define IDC_IMPORT_SETTINGS_WIZARD 1244
#define IDC_IMPORT_SETTINGS_DIFFERENCE 1245
#define IDC_IMPORT_SETTINGS_IMAGES_ONLY 1246
#define IDC_IMPORT_SETTINGS_DELETE 1247
#define IDC_IMPORT_SETTINGS_SHOW_AGAIN 1248

// ---- File chooser ----
#define IDD_IMPORT_FILE_SELECT 1105
#define IDC_IMPORT_FILE_GRID 1106
#define IDC_IMPORT_FILE_OK 1107
#define IDC_IMPORT_FILE_ALL 1108
#define IDC_IMPORT_FILE_NONE 1109

// ---- Destination step ----
#define IDC_IMPORT_DST_KEYWORDS 1184

// ---- Menus and accelerators ----
#define IDR_IMPORT_DEVICE_MENU 1195
#define IDR_IMPORT_FOLDER_MENU 1215
#define IDR_IMPORT_REVIEW_MENU 1204
#define IDR_IMPORT_FOLDER_ACCEL 1205
#define IDR_IMPORT_SAVE_POPUP 1186

// ---- Commands ----
#define ID_IMPORT_REFRESH 1196
#define ID_IMPORT_OPTIONS 31020
#define ID_IMPORT_FINISH 900
#define ID_REVIEW_DELETE 30013
#define ID_REVIEW_ZOOM_IN_KEY 30002
#define ID_REVIEW_ZOOM_OUT_KEY 30003
#define ID_REVIEW_ROTATE_RIGHT 31006 // a quarter turn clockwise
#define ID_REVIEW_ROTATE_LEFT 31007  // a quarter turn counter-clockwise
#define ID_REVIEW_ZOOM_IN 31040
#define ID_REVIEW_ZOOM_OUT 31041
#define ID_REVIEW_FIT 31042
#define ID_REVIEW_DECORATE 31043
#define ID_REVIEW_TRIM 31044
#define ID_REVIEW_INFO 31045
#define ID_REVIEW_AUTO 33779
#define ID_REVIEW_BRIGHTNESS 33780
#define ID_REVIEW_HLS 33781
#define ID_REVIEW_GAMMA 33782
#define ID_REVIEW_SHARPNESS 33783
#define ID_REVIEW_SAVE 33784
#define ID_REVIEW_SAVE_AS 33785
#define ID_REVIEW_REDEYE 33790
#define ID_REVIEW_NEXT 33822
#define ID_REVIEW_PREVIOUS 33823
#define ID_REVIEW_UNDO 57643

// ---- Texts ----
#define IDS_WIZARD_BACK 10140
#define IDS_WIZARD_NEXT 10141
#define IDS_WIZARD_TOP 10144
#define IDS_REVIEW_PREVIOUS_PHOTO 10023
#define IDS_REVIEW_NEXT_PHOTO 10024
#define IDS_IMPORT_STEP_DEVICE 11007
#define IDS_IMPORT_STEP_FOLDER 11008
#define IDS_IMPORT_STEP_EDIT 11009
#define IDS_IMPORT_STEP_FINISH 11010
#define IDS_IMPORT_REFRESH 11011
// The import scenes' title (11016), the review's too, is the browser's string
// of the same text (browser_ids.h), as are the message of a name with
// a character a folder name cannot hold (11640) and the rotate button's menu (1176).
#define IDS_IMPORT_SCANNING 11206
#define IDS_IMPORT_NOTHING_FOUND 11208
#define IDS_IMPORT_NO_TRANSFER 11209
#define IDS_IMPORT_SCAN_FAILED 11745    // %s: the scanner's words for why it stopped
#define IDS_IMPORT_CHOSEN_COUNT 11211   // %s: the source, then %d checked of %d
#define IDS_IMPORT_ASK_ALL 11213
#define IDS_IMPORT_NOTHING_IN_FOLDER 11216
#define IDS_IMPORT_DST_HEADING 11218
#define IDS_REVIEW_ASK_DELETE 11649    // %s: the photo's name
#define IDS_REVIEW_ASK_BACK 11650
#define IDS_IMPORT_DST_START 11700
#define IDS_IMPORT_DST_NEW_FOLDER 11701
#define IDS_IMPORT_DST_KEYWORD 11702
#define IDS_IMPORT_DST_EMPTY_NAME 11704
#define IDS_IMPORT_DST_NAME 11705
#define IDS_IMPORT_DST_EXISTS 11706     // %s: the folder
#define IDS_IMPORT_SOURCE_GONE 11720    // %s: the folder
#define IDS_IMPORT_EARLIER_GONE 13040   // %s: the earlier import's name
#define IDS_IMPORT_EARLIER_UNUSABLE 13041 // %s: its folder; the cause follows
#define IDS_IMPORT_SCAN_NOT_SAVED 13042 // %s: the folder; the cause follows
#define IDS_IMPORT_DST_NOT_MADE 13043   // %s: the folder; the cause follows
#define IDS_IMPORT_SCAN_PROGRESS 13045  // %d of %d: pages saved, pages expected
#define IDS_IMPORT_SCANNER_NOT_OPENED 13046 // the scanner is busy or gone
#define IDS_IMPORT_DEVICE_NOT_OPENED 13049 // the picked camera or scanner is gone or cannot be opened
#define IDS_IMPORT_DELETE_CARD_GONE 13047 // %s: the card's folder, gone before its files were deleted
#define IDS_IMPORT_DEVICE_HEADER 11760
#define IDS_IMPORT_FOLDER_HEADER 11761
#define IDS_REVIEW_SAVE 11139
#define IDS_REVIEW_DELETE 11140
#define IDS_REVIEW_UNDO 11142
#define IDS_REVIEW_ROTATE 11144
#define IDS_REVIEW_TRIM 11147
#define IDS_REVIEW_ASK_REPLACE 11148    // %s: the file's name
#define IDS_REVIEW_SHOW_INFO 11149
#define IDS_REVIEW_HIDE_INFO 11150
#define IDS_REVIEW_ASK_KEEP 11151
#define IDS_REVIEW_SAVE_FAILED 11152   // %s: the photo's name
#define IDS_REVIEW_SAVE_FILTER 11500
#define IDS_REVIEW_TIP_SAVE 12500
#define IDS_REVIEW_TIP_UNDO 12501
#define IDS_REVIEW_TIP_DELETE 12505
#define IDS_REVIEW_TIP_ROTATE 12506
#define IDS_REVIEW_TIP_TRIM 13552
