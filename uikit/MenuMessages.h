// Messages between the popup menus and the flat menu bar. They stay inside the
// toolkit's menus, so they are declared here rather than with the program's
// shared private messages.
#pragma once

#include "wintypes.h"

// From a title press or the bar itself: open the drop-down of the title in
// lParam; wParam bit 0 animates, bit 1 preselects the first item.
constexpr UINT WM_MENUBAR_OPEN_POPUP = 0x8000 + 1;
// From a title press while its drop-down is open.
constexpr UINT WM_MENUBAR_CLOSE_POPUP = 0x8000 + 2;
// From a closing popup to its owner, and from a popup to the menu bar that owns
// it while the cursor moves over a title: lParam = the cursor in the
// receiver's client coordinates (x low word, y high word).
constexpr UINT WM_MENUBAR_MOUSE_MOVE = 0x8000 + 3;
// To the root popup's owner: Right arrow left the tree at its right edge, Left
// arrow in the root popup.
constexpr UINT WM_MENUBAR_NEXT = 0x8000 + 4;
constexpr UINT WM_MENUBAR_PREVIOUS = 0x8000 + 5;
// Posted right after WM_MENUBAR_PREVIOUS or WM_MENUBAR_NEXT; wParam VK_LEFT or VK_RIGHT.
constexpr UINT WM_MENU_ARROW_KEY = 0x8000 + 1000;
