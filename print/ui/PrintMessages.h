// The messages between the print wizard's windows and scenes.
#pragma once

#include "wintypes.h"

// Template grid -> SELECT_FORM scene, posted: wParam the chosen file name
// (a text the grid keeps), lParam 0.
constexpr UINT WM_TEMPLATE_CHOSEN = 2182;
// Settings panel -> PRINT scene, sent: wParam 1 (third toggle), 2 (borderless
// state) or 3 (copies after the properties dialog), lParam the value.
constexpr UINT WM_PRINT_OPTION_CHANGED = 2212;
// Page selector -> page bar -> PRINT scene, posted: wParam the page index,
// lParam the sender's window.
constexpr UINT WM_PRINT_PAGE_SELECTED = 5024;
// PRINT scene's photo check (a worker thread) -> the scene, posted once the
// check ends: tell the photos of the layout that cannot be printed. wParam and
// lParam 0.
constexpr UINT WM_PRINT_TELL_UNREADABLE = 5031;
