// Numbers of the resources of the view scene and its single image view.
#pragma once

// ---- The image view ----
#define IDC_VIEW_HAND_OPEN 151   // the toolkit's pan cursors, shared with the red-eye view
#define IDC_VIEW_HAND_CLOSED 152
#define IDS_VIEW_INFO_SHOT 10010    // followed by the shooting date
#define IDS_VIEW_INFO_CREATED 10011 // followed by the file's creation date
#define IDS_VIEW_INFO_DIMENSION 10012
#define IDS_VIEW_INFO_SIZE 10013
#define IDS_VIEW_INFO_FILE 10014
#define IDS_VIEW_INFO_TYPE 10015
#define IDS_VIEW_CANNOT_SHOW 10016 // over the name of a file that does not decode

// ---- The view scene ----
#define IDR_VIEWER_MENU 29002
#define ID_VIEW_ZOOM_IN 31040
#define ID_VIEW_ZOOM_OUT 31041
// The zoom commands the decoration scene and the import review share, which
// zoom the view as its own do.
#define ID_VIEW_ZOOM_IN_SHARED 30002
#define ID_VIEW_ZOOM_OUT_SHARED 30003
#define ID_VIEW_FIT 31042
#define ID_VIEW_DELETE 30013
#define ID_VIEW_EDIT_DECOR 31043
#define ID_VIEW_TRIM 31044
#define ID_VIEW_REVERT 57643
#define ID_VIEW_TOGGLE_INFO 31045
#define ID_VIEW_NEXT 33822
#define ID_VIEW_PREVIOUS 33823
// A quarter turn clockwise and counter-clockwise, the commands of the
// browser's Rotate Right and Rotate Left.
#define ID_VIEW_ROTATE_RIGHT 31006
#define ID_VIEW_ROTATE_LEFT 31007
#define ID_VIEW_SAVE 33784
#define ID_VIEW_SAVE_AS 33785
#define ID_VIEW_AUTO 33779
#define ID_VIEW_BRIGHTNESS 33780
#define ID_VIEW_HLS 33781
#define ID_VIEW_GAMMA 33782
#define ID_VIEW_SHARPNESS 33783
#define ID_VIEW_RED_EYE 33790
#define ID_VIEW_BACK_TO_BROWSER 900

// The tool row's menus; the Save (1186) and Rotation (1176) buttons drop the
// import review's and the browser's.
#define IDR_VIEW_ZOOM_MENU 1016
#define IDR_VIEW_REVISE_MENU 1185

#define IDS_VIEW_BACK 10023
#define IDS_VIEW_NEXT 10024
#define IDS_VIEW_GO_TO_TOP 10144
#define IDS_VIEW_SAVE 11139
#define IDS_VIEW_DELETE 11140
#define IDS_VIEW_ZOOM 11141
#define IDS_VIEW_UNDO 11142
#define IDS_VIEW_ROTATE 11144
#define IDS_VIEW_REVISE 11145
#define IDS_VIEW_EDIT 11146
#define IDS_VIEW_TRIM 11147
#define IDS_VIEW_REPLACE_ASK 11148   // %s: the file name
#define IDS_VIEW_SHOW_INFO 11149
#define IDS_VIEW_HIDE_INFO 11150
#define IDS_VIEW_DELETE_ASK 11649    // %s: the photo's name
// The tools' tips: save, undo, delete, rotate and trim are the import review's.
#define IDS_VIEW_TIP_SAVE 12500
#define IDS_VIEW_TIP_UNDO 12501
#define IDS_VIEW_TIP_ZOOM 12503
#define IDS_VIEW_TIP_DELETE 12505
#define IDS_VIEW_TIP_ROTATE 12506
#define IDS_VIEW_TIP_REVISE 13550
#define IDS_VIEW_TIP_EDIT 13551
#define IDS_VIEW_TIP_TRIM 13552
#define IDS_VIEW_SAVE_CHANGES_ASK 11651
#define IDS_VIEW_SAVE_FAILED 11652
#define IDS_VIEW_SOURCE_CHANGED 11656 // %s: the file name
// %s: the file name of a damaged photo whose changes may go to a new file.
#define IDS_VIEW_DAMAGED_SAVE_AS_ASK 15321
#define IDS_VIEW_SAVE_AS_FAILED 11657 // %s: the path of the new file
#define IDS_VIEW_DELETE_NOT_PHOTO 11658 // %s: the photo's name
// The header title, shown when the title picture is missing.
#define IDS_VIEW_TITLE 15001
