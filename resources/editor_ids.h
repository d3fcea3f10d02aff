// Resource numbers of the decoration scene and its drawing window. The scene
// shares with the import review the back text (10140), the replace question
// (11148), the file-type texts (11500), the save and undo tips (12500, 12501)
// and the save menu (1186 with 33784 and 33785).
#pragma once

#define IDR_DECOR_MENU 1197
#define IDR_DECOR_ZORDER_POPUP 308
// The keys of the Edit menu and of editing a text in place, taken while the
// page or the palettes' column has the focus.
#define IDR_DECOR_KEYS 309
#define IDD_SAVE_CHANGES 1187
#define IDC_SAVE_CHANGES_SAVE_AS 1188
#define IDC_SAVE_CHANGES_DONT_SAVE 1189
#define IDC_SAVE_CHANGES_TEXT 1190
#define ID_DECOR_GO_BACK 1198
// The header title, shown when the title picture is missing.
#define IDS_DECOR_TITLE 15002

#define IDS_DECOR_SAVED 11750
#define IDS_DECOR_SAVE_FAILED 11751
#define IDS_DECOR_SOURCE_CHANGED 11752 // %s: the photo's file name
#define IDS_DECOR_CANNOT_PLACE 13060 // %s: the picture's file name
#define IDS_DECOR_PASTE_LEFT_OUT 15400 // %d: how many pictures
#define IDS_DECOR_PASTE_DAMAGED 15401
// The photo's file moved or removed while it is decorated.
#define IDS_DECOR_SAVED_SMALLER 15480 // %d x %d written, %d x %d the photo's size, %s its file name
#define IDS_DECOR_PHOTO_GONE_NOTHING_HELD 15481 // %s: the photo's file name
#define IDS_DECOR_PHOTO_GONE_USE_SAVE_AS 15482 // %s: the photo's file name
#define IDS_DECOR_PHOTO_GONE_CHOOSE_NAME 15483 // %s: the photo's file name
#define IDS_DECOR_TIP_REDO 12502
#define IDS_DECOR_TIP_ZORDER 12504
#define IDS_DECOR_TIP_ZOOM_IN 12507
#define IDS_DECOR_TIP_ZOOM_OUT 12508
#define IDS_DECOR_SAVE 18200
#define IDS_DECOR_ZORDER 18202
#define IDS_DECOR_UNDO 18205
#define IDS_DECOR_REDO 18206
#define IDS_DECOR_ZOOM_IN 18207
#define IDS_DECOR_ZOOM_OUT 18208

// The drawing window's commands and context menu (item texts are the strings
// of the same numbers).
#define ID_EDIT_TEXTEDIT 30001
#define ID_EDIT_ZOOM_IN 30002
#define ID_EDIT_ZOOM_OUT 30003
#define ID_EDIT_GRID 30012
#define ID_EDIT_DELETE 30013
#define ID_EDIT_CTMENU_CUT 30101
#define ID_EDIT_CTMENU_COPY 30102
#define ID_EDIT_CTMENU_DELETE 30103
#define ID_EDIT_CTMENU_ROTATE 30104
#define ID_EDIT_CTMENU_ROTATE_L 30105
#define ID_EDIT_CTMENU_ROTATE_R 30106
#define ID_EDIT_CTMENU_ZORDER 30107
#define ID_EDIT_CTMENU_UP 30108
#define ID_EDIT_CTMENU_DOWN 30109
#define ID_EDIT_CTMENU_TOP 30110
#define ID_EDIT_CTMENU_BOTTOM 30111
#define ID_EDIT_CTMENU_ALIGNS 30112
#define ID_EDIT_CTMENU_ALGN_LEFT 30113
#define ID_EDIT_CTMENU_ALGN_HCENTER 30114
#define ID_EDIT_CTMENU_ALGN_RIGHT 30115
#define ID_EDIT_CTMENU_ALGN_TOP 30116
#define ID_EDIT_CTMENU_ALGN_BOTTOM 30117
#define ID_EDIT_CTMENU_ALGN_VCENTER 30118
#define ID_EDIT_CTMENU_ALGN_HEQUAL 30119
#define ID_EDIT_CTMENU_ALGN_VEQUAL 30120
#define ID_EDIT_CTMENU_GROUP 30121
#define ID_EDIT_CTMENU_UNGROUP 30122
#define ID_EDIT_CTMENU_TEXTEDIT 30124
#define ID_EDIT_CTMENU_SELECT_TOOL 30125
#define ID_EDIT_CTMENU_PASTE 30127
#define ID_EDIT_CTMENU_GROUPS 30128

// Cursors of the drawing window.
#define IDC_DRAW_MOVE 166
#define IDC_DRAW_ROTATE 167
#define IDC_DRAW_SIZE_WE 168
#define IDC_DRAW_SIZE_NS 169
#define IDC_DRAW_SIZE_NWSE 170
#define IDC_DRAW_SIZE_NESW 171
#define IDC_DRAW_PEN 172
#define IDC_DRAW_CREATE_STAMP 173
#define IDC_DRAW_CREATE_TEXT 174
#define IDC_DRAW_CREATE_PICTURE 175
#define IDC_DRAW_CREATE_SHAPE 178
#define IDC_DRAW_PEN_ERASER 179
#define IDC_DRAW_PEN_MARKER 182
#define IDC_DRAW_PEN_PAPER 183
#define IDC_DRAW_PEN_CRAYON 184
#define IDC_DRAW_PEN_NEON 185
#define IDC_DRAW_PEN_EDGED 186
#define IDC_DRAW_PEN_PATTERN 187
#define IDC_DRAW_PEN_TEXTURE 188
