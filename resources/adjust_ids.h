// Numbers of the resources of the image adjustment dialogs.
#pragma once

// ---- Shared by the four adjustment dialogs ----
#define IDC_ADJUST_BEFORE 611 // placeholder of the before preview
#define IDC_ADJUST_AFTER 612  // placeholder of the after preview
#define IDC_ADJUST_RESET 637
#define IDC_ADJUST_PREVIEW_FRAME 750
#define IDC_ADJUST_VALUES_FRAME 751

// ---- Gamma ----
#define IDD_ADJUST_GAMMA 600
#define IDC_GAMMA_CURVE 604 // placeholder of the curve
#define IDC_GAMMA_SLIDER 605
#define IDC_GAMMA_EDIT 606

// ---- Hue, saturation and lightness ----
#define IDD_ADJUST_HLS 601
#define IDC_HLS_SATURATION_EDIT 607
#define IDC_HLS_LIGHTNESS_EDIT 608
#define IDC_HLS_HUE_SLIDER 615
#define IDC_HLS_REFERENCE_BAR 616 // placeholder of the reference hue bar
#define IDC_HLS_RESULT_BAR 617    // placeholder of the result hue bar
#define IDC_HLS_SATURATION_SLIDER 619
#define IDC_HLS_LIGHTNESS_SLIDER 623
#define IDC_HLS_HUE_EDIT 626

// ---- Sharpness ----
#define IDD_ADJUST_SHARPNESS 602
#define IDC_SHARPNESS_SLIDER 627

// ---- Brightness and contrast ----
#define IDD_ADJUST_BRIGHTNESS_CONTRAST 603
#define IDC_CONTRAST_SLIDER 628
#define IDC_CONTRAST_EDIT 635
#define IDC_BRIGHTNESS_SLIDER 632
#define IDC_BRIGHTNESS_EDIT 636

// ---- Red eye ----
#define IDD_REDEYE 638
#define IDC_REDEYE_ZOOM_EDIT 639
#define IDC_REDEYE_ZOOM_SLIDER 640
#define IDC_REDEYE_VIEW 643 // placeholder of the zoomable view
#define IDC_REDEYE_ZOOM_LABEL 647
#define IDC_REDEYE_PAN_MODE 654  // placeholder of the pan-mode button
#define IDC_REDEYE_PICK_MODE 655 // placeholder of the pick-mode button
#define IDC_REDEYE_HINT 656
// The view's cursors: pan, pan while dragging, pick over the picture. The
// pick cursor is the toolkit's pointing-hand cursor of the same number
// (uikit_controls.rc), one resource of the library.
#define IDC_REDEYE_PAN 151
#define IDC_REDEYE_PANNING 152
#define IDC_REDEYE_PICK 153
// The view's context menu.
#define IDS_REDEYE_CORRECT_HERE 10103
#define IDS_REDEYE_ZOOM 10104
#define IDS_REDEYE_ZOOM_50 10105
#define IDS_REDEYE_ZOOM_100 10106
#define IDS_REDEYE_ZOOM_200 10107
#define IDS_REDEYE_ZOOM_400 10108
#define IDS_REDEYE_ZOOM_600 10109
#define IDS_REDEYE_ZOOM_800 10110
#define IDS_REDEYE_TO_PAN 10111
#define IDS_REDEYE_TO_PICK 10112
