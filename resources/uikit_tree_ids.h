// Resources of the owner-drawn tree control. Its two cursors are the ones the
// bitmap buttons show (uikit_controls.rc): the pointer over something it can
// press, and the pointer pressing it.
#pragma once

#define IDC_TREE_OVER_ITEM 153 // the pointer over an item
#define IDC_TREE_PRESS_ITEM 154 // the pointer pressing (or dragging) an item
