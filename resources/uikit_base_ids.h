// Resource numbers of the toolkit's foundation: dialog caption bitmaps and the
// flat push button's cursors.
#pragma once

// The flat push button's cursors over the button and while it is held; the
// cursor resources themselves are shared with the bitmap buttons (uikit_controls.rc).
#define IDC_FLAT_BUTTON_HOVER 153
#define IDC_FLAT_BUTTON_PRESSED 154

// The caption band of skinned windows, active and inactive.
#define IDB_CAPTION_ACTIVE 1005
#define IDB_CAPTION_INACTIVE 1006
