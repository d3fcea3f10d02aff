// Resource numbers of the toolkit's small controls: buttons, step bar, colour
// palette and sliders.
#pragma once

// Bitmap-button cursors: over the button, and while it is held.
#define IDC_BUTTON_HOVER 153
#define IDC_BUTTON_PRESSED 154
// The colour palette's cursor over its swatches.
#define IDC_COLOR_DROPPER 176

// Colour palette: the labels of the combo box and of the recent row, and the
// names of the seven built-in palettes.
#define IDS_PALETTE_LABEL 10090
#define IDS_PALETTE_NAME_FIRST 10091
#define IDS_PALETTE_NAME_LAST 10097
#define IDS_RECENT_COLORS_LABEL 10098
// Transparency slider's label.
#define IDS_TRANSPARENCY_LABEL 10099
