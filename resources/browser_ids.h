// Numbers of the photo browser's resources: the browse scene's menu bar and
// toolbar texts, the thumbnail context menus, the name dialogs and the
// browser's messages. Command numbers are the browser's command ids.
#pragma once

// ---- Menus ----
#define IDR_BROWSE_MENU 129       // the browse scene's menu bar
#define IDR_THUMBNAIL_ITEMS 1010  // right click on photos or folders
#define IDR_THUMBNAIL_BACKGROUND 1011 // right click beside the cells
#define IDR_PRINT_MENU 1018
#define IDR_ROTATE_MENU 1176
#define IDR_MADE_BY_PHOTO_MENU 1177

// ---- Keys ----
#define IDR_BROWSE_KEYS 129 // the keys of the menu bar's commands, taken while a photo list has the focus

// ---- Commands ----
#define ID_VIEW_MODE_SMALL 701
#define ID_VIEW_MODE_MEDIUM 702
#define ID_VIEW_MODE_LARGE 703
#define ID_VIEW_MODE_DETAIL 704
#define ID_REFRESH_LOCATION 1199
#define ID_SELECT_NONE 30005
#define ID_DELETE_PHOTOS 30013
#define ID_RENAME_PHOTO 31004
#define ID_OPEN_VIEWER 31005
#define ID_ROTATE_CLOCKWISE 31006
#define ID_ROTATE_COUNTERCLOCKWISE 31007
#define ID_IMAGE_CONVERTER 31010
#define ID_SORT_ORDER 31011
#define ID_SORT_BY_SIZE 31012       // sort key 5
#define ID_SORT_BY_NAME 31013       // sort key 6
#define ID_SORT_BY_PHOTO_DATE 31014 // sort key 4
#define ID_SORT_BY_MODIFIED 31016   // sort key 3
#define ID_SORT_BY_CREATED 31015    // sort key 2
#define ID_SORT_KEY_7 31017
#define ID_IMPORT 31018
#define ID_NEW_FOLDER 31019
#define ID_IMPORT_OPTIONS 31020
#define ID_SEND_MAIL 31021
#define ID_WALLPAPER 31022
#define ID_SLIDE_SHOW 31023
#define ID_SLIDE_SHOW_WINDOW 31024
#define ID_SLIDE_SHOW_PROGRAM 31025
#define ID_PRINT 31026
#define ID_ALL_DETAIL_MODE 31028
#define ID_NEXT_DISPLAY_MODE 31032
#define ID_PREVIOUS_DISPLAY_MODE 31033
#define ID_LEAFBOOK 31034
#define ID_INKROOM_POSTCARD 31035
#define ID_INKROOM_CARD 31036
#define ID_INKROOM_CALENDAR 31037
#define ID_INKROOM_LABEL 31038
#define ID_SCREEN_SAVER 31046
#define ID_HOLIDAY_LIST 31047
#define ID_UPLOAD_ALBUM 33041
#define ID_SEND_MEDIA_SERVER 33042
#define ID_FOLDER_UP 33043
#define ID_HISTORY_BACK 33044
#define ID_HISTORY_FORWARD 33045
#define ID_FILE_INFORMATION 33046
#define ID_EXIF_INFORMATION 33047
#define ID_OPEN_WITH_FIRST 33100
#define ID_EXTERNAL_APPS 33110
#define ID_STITCHBOX 33786
#define ID_NEW_KEYWORD 33787
#define ID_DELETE_KEYWORD 33788
#define ID_RENAME_KEYWORD 33789
#define ID_PRINT_MENU_PRINT 33832 // the Print menu button's print entry
#define ID_SHARE_ONLINE 33833
#define ID_SHOOTING_DATE 33840
#define ID_BROWSE_COPY 57634
#define ID_BROWSE_CUT 57635
#define ID_BROWSE_PASTE 57637
#define ID_BROWSE_SELECT_ALL 57642

// ---- Dialogs ----
#define IDD_CHECK_MESSAGE 1430
#define IDC_CHECK_MESSAGE_TEXT 1431
#define IDC_CHECK_REMOVE_FROM_LIBRARY 1432
#define IDC_CHECK_DELETE_FILES 1433
#define IDD_NEW_FOLDER_NAME 1193
#define IDD_NEW_SERVER_FOLDER 1194
#define IDC_FOLDER_NAME 1180
#define IDD_NEW_KEYWORD 1301
#define IDC_KEYWORD_NAME 1302

// ---- Strings ----
#define IDS_CATEGORY_FOLDERS 10081
#define IDS_CATEGORY_KEYWORDS 10083
#define IDS_CATEGORY_DEVICES 10084
#define IDS_CATEGORY_CALENDAR 18108
#define IDS_DELETE_KEYWORD_ONE 10318   // path, keyword name
#define IDS_DELETE_KEYWORD_MANY 10319  // count, keyword name
#define IDS_DELETE_LIBRARY_ONE 10320   // path
#define IDS_DELETE_LIBRARY_MANY 10321  // count
#define IDS_BUTTON_BACK 11012
#define IDS_BUTTON_FORWARD 11013
#define IDS_BUTTON_UP 11014
#define IDS_BUTTON_ROTATE 11015
#define IDS_BUTTON_IMPORT 11016
#define IDS_BUTTON_SINGLE_VIEW 11017
#define IDS_BUTTON_SLIDE_SHOW 11018
#define IDS_BUTTON_PRINT 11019
#define IDS_BUTTON_MADE_BY_PHOTO 11020
#define IDS_BUTTON_MAIL 11026
#define IDS_NEW_FOLDER_NAME 11639
#define IDS_NAME_INVALID_CHARACTER 11640
#define IDS_NAME_EXISTS 11641          // the path or name
#define IDS_SORT_DESCENDING_LABEL 11642
#define IDS_SORT_ASCENDING_LABEL 11643
#define IDS_ROTATE_COUNTERCLOCKWISE_ASK 11645 // count
#define IDS_ROTATE_CLOCKWISE_ASK 11646        // count
#define IDS_ROTATE_COUNTERCLOCKWISE_ASK_ONE 11653 // the photo's file name
#define IDS_ROTATE_CLOCKWISE_ASK_ONE 11654        // the photo's file name
#define IDS_ROTATE_FAILED 11655                   // the photos' paths, each after a new line
#define IDS_DELETE_NOT_PHOTOS 11659               // the paths, each after a new line
#define IDS_NO_PHOTOS 11707
#define IDS_FOLDER_HEADER 11715        // display name
#define IDS_KEYWORD_HEADER 11722       // display name
#define IDS_NEW_KEYWORD_NAME 13004
#define IDS_KEYWORD_CREATED 13005      // name
#define IDS_KEYWORD_DELETED 13006      // name
#define IDS_DELETE_KEYWORD_ASK 13007   // name, name
#define IDS_KEYWORD_NOT_DELETED 13009  // name
#define IDS_KEYWORD_NOT_CREATED 13012  // name
#define IDS_KEYWORD_NOT_RENAMED 13013  // the new name
#define IDS_TIP_BACK 13303
#define IDS_TIP_FORWARD 13304
#define IDS_TIP_UP 13305
#define IDS_TIP_IMPORT 13310
#define IDS_TIP_ROTATE 13311
#define IDS_TIP_SINGLE_VIEW 13312
#define IDS_TIP_SLIDE_SHOW 13313
#define IDS_TIP_PRINT 13314
#define IDS_TIP_MADE_BY_PHOTO 13315
#define IDS_TIP_MAIL 13316
#define IDS_BROWSE_TITLE 15000
