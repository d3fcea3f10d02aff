// The browse menu's "open with" drop-down: one entry per application the
// desktop associates with images, in place of the placeholder entry (whose
// label is the format, "%s" the application's name), and a last entry that
// opens the applications the user registered. Every change goes to both the
// menu the bar was built from (whose positions its enabling follows) and the
// drop-down the bar shows.
#pragma once

#include "wintypes.h"

class ExternalApps;
class FlatPopupMenu;

struct OpenWithMenu {
    HMENU source { nullptr };
    FlatPopupMenu* popup { nullptr };
    bool IsValid() const { return source && popup; }
};

// Replaces the placeholder by the known applications (ids from the
// placeholder's on); without one the placeholder just goes. Once only.
void FillKnownApps(const OpenWithMenu& menu, ExternalApps& known);
// Empties the last entry's submenu and lists the registered applications
// there (ids from ID_REGISTERED_APP_FIRST on).
void FillRegisteredApps(const OpenWithMenu& menu, ExternalApps& registered);
