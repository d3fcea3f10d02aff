// The messages the editor palettes send each other (the program-wide ones,
// WM_VALUE_CHANGED, WM_ITEM_PICKED, the favourites broadcasts, the tool
// messages and the drawing window's undo and redo notices, are in
// env/PrivateMessages.h). The numbers are the suite's own.
#pragma once

#include "env/PrivateMessages.h"

namespace lum::palettes {

// A sub-panel to its palette after it changed the record it shares (wParam the sub-panel).
inline constexpr UINT WM_SUBPALETTE_CHANGED = 2086;
// The pen-width slider to its panel (lParam 0) and the panel to its palette (lParam the width).
inline constexpr UINT WM_PEN_SIZE_CHANGED = 2087;
// The font tool to its owner after every change (wParam the tool).
inline constexpr UINT WM_FONT_TOOL_CHANGED = 0x829;
// A text tab's favourite button to the Change Text palette.
inline constexpr UINT WM_ADD_TEXT_FAVORITE = 0x82A;
// A text colour sub-panel to the colour tab (wParam the sub-panel).
inline constexpr UINT WM_COLOR_PANEL_CHANGED = 0x8D2;
// The gradation panel to its owner; lParam points to a GradationState for the handling only.
inline constexpr UINT WM_GRADATION_CHANGED = 0x17F3;
// The shadow switch to the shadow tab.
inline constexpr UINT WM_SHADOW_SWITCH_CHANGED = 0x17F4;
// UIEditCtrl to its enabled parent when Tab goes down (wParam the edit).
inline constexpr UINT WM_EDIT_TAB_KEY = ::WM_CONTROL_TAB;

} // namespace lum::palettes
