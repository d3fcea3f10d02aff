// The icon of a popup-menu item: a "Menu_" picture file named by the item's
// icon key, looked up in the program's user-interface folder, then in the
// suite's shared one.
#pragma once

#include "duzo_image.h"

#include <string>

// The first existing file among "Menu_<key>_<size>.png" (or "Menu_<key>.png"
// for a size of 0 or less) and the same with ".bmp", each in the program's
// user-interface folder first and the suite's shared one second; empty when
// none exists.
std::string FindMenuIconFile(const char* key, int iconSize);
// Loads that file as PNG or BMP into `icon`; FALSE (icon left invalid) when no
// file exists or it does not load.
BOOL LoadMenuIcon(const char* key, int iconSize, TImage* icon);
