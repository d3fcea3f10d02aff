// Numbers of the resources of the trimming dialog.
#pragma once

#define IDD_TRIM 1110
#define IDC_TRIM_ASPECT 1111      // the aspect list
#define IDC_TRIM_LANDSCAPE 1112   // placeholder of the landscape button
#define IDC_TRIM_PORTRAIT 1113    // placeholder of the portrait button
#define IDC_TRIM_CANVAS 1114      // placeholder of the crop canvas
#define IDC_TRIM_ASPECT_LABEL 1115

#define IDS_TRIM_ASPECTS 11400

// The canvas's cursors: 160 (left and right edges) and 165 (top and bottom)
// are the splitter's, shared through the resource library.
#define IDC_TRIM_CURSOR_NWSE 161
#define IDC_TRIM_CURSOR_NESW 162
#define IDC_TRIM_CURSOR_MOVE 164
