// The right-click menus of the two list views: a builder loads the menu for
// the clicked items and the location, switches its entries, tracks it and
// hands back the chosen command, which the view then passes on.
#pragma once

#include "wintypes.h"

class WrapCoreFinder;
class WrapCoreList;
struct ContextMenuFacts;

class ContextMenuBuilder {
public:
    virtual ~ContextMenuBuilder() = default;
    // FALSE when the finder, the list or `command` is missing; otherwise TRUE
    // once the menu (if any) was tracked at the screen point, with the chosen
    // command in `command` (0 for none).
    virtual BOOL Build(HWND owner, int x, int y, WrapCoreFinder* finder, WrapCoreList* items, UINT* command) = 0;

    // What the rules need to know of the items and the location.
    static ContextMenuFacts GatherFacts(WrapCoreFinder* finder, WrapCoreList* items);
};

// Menus 1010 (items) and 1011 (background) of the thumbnail list.
class ThumbnailContextMenuBuilder final : public ContextMenuBuilder {
public:
    BOOL Build(HWND owner, int x, int y, WrapCoreFinder* finder, WrapCoreList* items, UINT* command) override;
};

// Menu 1010 of the calendar view; nothing for its background.
class CalendarContextMenuBuilder final : public ContextMenuBuilder {
public:
    BOOL Build(HWND owner, int x, int y, WrapCoreFinder* finder, WrapCoreList* items, UINT* command) override;
};
