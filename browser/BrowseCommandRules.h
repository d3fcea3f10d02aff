// When the browser's commands are enabled, and which of them carry a radio
// mark: the rules of the browse window's menu bar and buttons, and of the
// thumbnail and calendar context menus, over plain facts about the location
// and the selection, so that the windows only gather the facts.
#pragma once

#include "render/WrapCoreFinder.h"
#include "wintypes.h"

#include <string>
#include <utility>
#include <vector>


// What the browse window knows when the menu asks.
struct BrowseCommandFacts {
    bool hasFinder { false };
    int finderType { 0 };
    bool remote { false };
    bool calendarWithoutDay { false }; // a calendar location of a year or a month
    bool thumbnailListCurrent { true };
    bool thumbnailListEnabled { true };
    int count { 0 };           // cells of the current view
    int selectedAll { 0 };     // every selected item
    // Selected items that are available, containers included, and the same
    // without containers: counted to two at most, unless every item is
    // selected and the facts are gathered for Select All too, or the view is
    // a media server's.
    int selectedItems { 0 };
    int selectedFiles { 0 };
    int allFiles { 0 };        // available files of the view: the count at a media server, else 0 or 1
    bool selectedFilesCopyAllowed { true }; // every selected file allows copying
    bool allFilesCopyAllowed { true };
    bool firstSelectedDeleteAllowed { true };
    bool canPaste { false };
    bool onlineServiceInstalled { false };
    bool mediaServersSupported { false };
    bool keywordTreeEnabled { false };
    std::string keywordUri;             // the keyword tree's current location
    bool canAddChildKeyword { false };  // the library allows a child there
    bool keywordNameNotReserved { false }; // its current item's name may be changed
    int sortKey { 6 };
    int displayMode { 0 };
};

struct CommandState {
    bool enabled { true };
    int radio { -1 }; // -1 no mark rule, 0 off, 1 on
};

// FALSE for a command without a rule (the menu leaves it enabled).
BOOL GetBrowseCommandState(UINT id, const BrowseCommandFacts& facts, CommandState& state);

// What a right click knows: the clicked items and the location.
struct ContextMenuFacts {
    int items { 0 };      // n: the selected items
    int containers { 0 }; // c: items whose type has the container bit
    int files { 0 };      // f: non-containers whose path exists
    int finderType { 0 };
    bool remote { false };
    bool canPaste { false };
    bool copyAllowed { true };   // every item allows copying
    bool deleteAllowed { true }; // every item allows deletion
    int nonContainers { 0 };     // items without the container bit, whether or not their file exists
    bool mediaServersSupported { false };
    bool onlineServiceInstalled { false };
};

// The menu to show (0: none) and the entries switched on or off, in the order
// they are set; entries not listed keep the menu's own state.
struct ContextMenuPlan {
    UINT menu { 0 };
    std::vector<std::pair<UINT, bool>> entries;
    // The last setting of the command, or -1 when the plan does not name it.
    int StateOf(UINT id) const;
};

ContextMenuPlan PlanThumbnailContextMenu(const ContextMenuFacts& facts);
ContextMenuPlan PlanCalendarContextMenu(const ContextMenuFacts& facts);
