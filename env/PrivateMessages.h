// The program's private window messages that cross a subsystem or a process:
// one number, one name, one meaning each. Messages that stay inside one
// subsystem are declared by that subsystem.
#pragma once

#include "wintypes.h"

namespace lum {
constexpr UINT kWmApp = 0x8000; // WM_APP
}

// Photo database: wParam = the record's constant name text, lParam = the record.
constexpr UINT WM_DB_COMMAND_DONE = 30001;
// Finder or folder watcher to the thumbnail list: wParam 1 = listing finished, 0 = folder changed.
constexpr UINT WM_ITEMS_FOUND = 2180;
// An item, on the render thread, to the windows that show it: wParam = the item's id.
constexpr UINT WM_THUMBNAIL_READY = 3026;
constexpr UINT WM_THUMBNAIL_FAILED = 3027;
// A grid, list or button to its parent: an item was chosen or the selection counts changed.
constexpr UINT WM_ITEM_PICKED = 3024;
// A worker to its dialog: wParam current, lParam total; then done, wParam nonzero when cancelled.
constexpr UINT WM_PROGRESS_STEP = 3025;
constexpr UINT WM_WORK_DONE = 5030;
// A loader thread to the import-review or viewer scene: wParam = decoded image, lParam = its index.
constexpr UINT WM_IMAGE_LOADED = 6034;
// Ticker threads to their windows every 33 ms.
constexpr UINT WM_TICK = 1468;
// Trees to their parents and the browser scene.
constexpr UINT WM_TREE_SELCHANGED = 1221;
constexpr UINT WM_TREE_ITEM_ACTIVATED = 5052;
constexpr UINT WM_TREE_ITEM_CHOSEN = 4025;
constexpr UINT WM_TREE_REBUILT = 4030;
// Views and bars of the photo browser to the browser scene.
constexpr UINT WM_NAVIGATE_URI = 4031;
constexpr UINT WM_SHELL_FOLDER_CHOSEN = 4028;
constexpr UINT WM_LIST_REBUILT = 4029;
constexpr UINT WM_OPEN_CONTAINER = 2194;
constexpr UINT WM_OPEN_ITEM = 2195;
constexpr UINT WM_REFRESH_LOCATION = 2206;
// wParam year, lParam month plus day shifted left 16.
constexpr UINT WM_CALENDAR_DAY_CHOSEN = 32001;
constexpr UINT WM_CATEGORY_CHOSEN = 5049;
constexpr UINT WM_START_AUTO_IMPORT = 5048;
// The wizard step bar to the import and print scenes: wParam = zero-based step.
constexpr UINT WM_WIZARD_STEP = 2209;
constexpr UINT WM_TRANSFER_FAILED = 5025;
constexpr UINT WM_TRANSFER_DONE = 5026;
// Editor: palettes and tools to the drawing window (wParam tool mode, lParam tool kind).
constexpr UINT WM_SET_EDIT_TOOL = 2075;
// SelectedGlyph to its listeners: locked count in the high word, selected count in the low word.
constexpr UINT WM_GLYPH_SELECTION_CHANGED = 2076;
constexpr UINT WM_EDIT_TEXT_REQUEST = 2077;
// The drawing window to the palette host before and after every undo and redo.
constexpr UINT WM_UNDO_REDO_BEGIN = 2078;
constexpr UINT WM_UNDO_REDO_END = 2079;
constexpr UINT WM_EDIT_STATE_CHANGED = 2125;
constexpr UINT WM_UNDO_HISTORY_CHANGED = 2126;
constexpr UINT WM_MENU_BUTTON_OPENING = 3369;
constexpr UINT WM_VALUE_CHANGED = 2085;
constexpr UINT WM_ALPHA_CHANGED = 2088;
constexpr UINT WM_FONT_CHOSEN = 2424;
constexpr UINT WM_FONT_PREVIEW_IDLE = 2426;
// The main frame to its children when the application is (de)activated: wParam 1 or 0.
constexpr UINT WM_FRAME_ACTIVATE = 2052;
constexpr UINT WM_PAINT_CAPTION = 2053;
constexpr UINT WM_ONLINE_ITEM_READY = 33786;
constexpr UINT WM_MEDIA_SERVERS_CHANGED = 2210;
constexpr UINT WM_MEDIA_SEARCH_STATE = 2211;
constexpr UINT WM_MEDIA_SEARCH_DONE = 2212;
// A media server stopped answering (the manager names it: VespraManager::GetSilentServer).
constexpr UINT WM_MEDIA_SERVER_SILENT = 2213;
// A listing ended that had to shorten or clean some photos' names (VespraManager.h).
constexpr UINT WM_MEDIA_NAMES_ALTERED = 2214;
// A media server's photo could not be downloaded: the local disk is full.
constexpr UINT WM_MEDIA_DISK_FULL = 2215;
constexpr UINT WM_BATCH_DONE = lum::kWmApp + 0x70;
// A second start to the first instance's main frame: lParam = the sender's thread id.
constexpr UINT WM_SECOND_INSTANCE_ARGS = 2048;
// Suite-wide broadcasts through the shared window registry.
constexpr UINT WM_HOLIDAYS_CHANGED = 2072;
constexpr UINT WM_CALENDAR_OBJECTS_REFRESH = 2073;
constexpr UINT WM_PHOTO_INDEX_CHANGED = 2074;
constexpr UINT WM_PEN_FAVORITES_CHANGED = 2080;
constexpr UINT WM_TEXT_FAVORITES_CHANGED = 2081;
constexpr UINT WM_SHAPE_FAVORITES_CHANGED = 2082;
constexpr UINT WM_COLOR_MRU_CHANGED = 2084;
// UI toolkit controls to their parents.
constexpr UINT WM_CONTROL_TAB = 4024;
constexpr UINT WM_EDIT_FOCUS_CHANGED = 4027;
