// Numbers of the resources of handing photos on: other applications, mail and
// the wallpaper.
#pragma once

// ---- Send by mail ----
#define IDD_SEND_MAIL 1155
#define IDC_MAIL_ORIGINAL 1156
#define IDC_MAIL_REDUCED 1157
#define IDC_MAIL_PROGRESS 1158
#define IDC_MAIL_SIZE_SLIDER 1159
#define IDC_MAIL_QUALITY_SLIDER 1160
#define IDC_MAIL_SIZE_TEXT 1161
#define IDC_MAIL_QUALITY_TEXT 1162
#define IDC_MAIL_COUNT_TEXT 1163
#define IDC_MAIL_ESTIMATE_TEXT 1164
#define IDC_MAIL_LABEL_SIZE 1165
#define IDC_MAIL_LABEL_QUALITY 1166
#define IDC_MAIL_LABEL_SMALL 1167
#define IDC_MAIL_LABEL_LARGE 1168
#define IDC_MAIL_LABEL_LOW 1169
#define IDC_MAIL_LABEL_HIGH 1170
#define IDC_MAIL_GROUP 1202
#define IDS_MAIL_FAILED 11796
#define IDS_MAIL_NOT_COPIED 11798 // %s: the photos, one a line, of which no copy could be made
#define IDS_MAIL_DAMAGED 15390    // %s: the photos, one a line, left out because their files are cut short

// ---- Wallpaper ----
#define IDD_WALLPAPER 1149
#define IDC_WALLPAPER_CENTRE 1150
#define IDC_WALLPAPER_TILE 1151
#define IDC_WALLPAPER_STRETCH 1152
#define IDC_WALLPAPER_FIT 1153
#define IDC_WALLPAPER_PREVIEW 1154
#define IDS_WALLPAPER_NOT_SET 11797
#define IDS_WALLPAPER_PHOTO_GONE 11799 // %s: the photo's file name

// ---- External applications ----
#define IDS_EXTAPP_NOT_HANDED 15391 // %s: the photos, one a line, that could not be read or converted
#define IDS_EXTAPP_DAMAGED 15392    // %s: the photos, one a line, left out because their files are cut short
#define IDD_EXTERNAL_APPS 1208
#define IDC_EXTAPPS_LIST 1209
#define IDC_EXTAPPS_ADD 1210
#define IDC_EXTAPPS_DELETE 1211
#define IDC_EXTAPPS_UP 1212
#define IDC_EXTAPPS_DOWN 1213
#define IDC_EXTAPPS_EDIT 1214
#define IDD_EXTERNAL_APP_ENTRY 1220
#define IDC_EXTAPP_NAME 1221
#define IDC_EXTAPP_PATH 1222
#define IDC_EXTAPP_PARAMETERS 1223
#define IDC_EXTAPP_CONVERT 1226
#define IDC_EXTAPP_CONVERT_FORMAT 1227
#define IDC_EXTAPP_DESCRIPTION 1228
#define IDC_EXTAPP_ICON 1229
#define IDC_EXTAPP_TYPE_JPEG 1230
#define IDC_EXTAPP_TYPE_BMP 1231
#define IDC_EXTAPP_TYPE_PNG 1232
#define IDC_EXTAPP_TYPE_TIFF 1234
#define IDC_EXTAPP_TYPE_GIF 1235
#define IDC_EXTAPP_TYPES_GROUP 1237
#define IDC_EXTAPP_CONVERT_GROUP 1238
#define IDC_EXTAPP_BROWSE 1119
#define IDS_EXTAPP_DUPLICATE_NAME 19008
#define IDS_EXTAPP_BAD_PARAMETERS 19009
#define IDS_EXTAPP_PICK_PROGRAM 11950
#define IDS_EXTAPP_BAD_NAME 11951
#define IDS_EXTAPP_OTHER_PROGRAM 13031
