/*
 * Turns a right click into a command number. Each Build checks its pointers, has GatherFacts sum
 * up the finder and the items, lets its own planning function turn those facts into a menu and
 * entry states, and passes the plan to TrackPlan. The command is only handed back here; carrying
 * it out is left to whoever called Build.
 */
#include "browser/ContextMenuBuilder.h"

#include "browser/BrowseCommandRules.h"
#include "env/AppEnv.h"
#include "online/GlimmerpostService.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreList.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"

#include "kernel.h"

namespace {

constexpr int kMenuIconSize = 16;

BOOL TrackPlan(const ContextMenuPlan& plan, HWND owner, int x, int y, UINT* command)
{
    *command = 0;
    // Menu 0 is a plan for no menu. It still counts as success, with command 0, just like a menu
    // that fails to load.
    if (plan.menu == 0)
        return TRUE;
    FlatPopupMenuManager* manager = FlatPopupMenuManager::Instance();
    FlatPopupMenu* menu = manager->LoadMenu(plan.menu, kMenuIconSize);
    if (!menu)
        return TRUE;
    for (const auto& [id, enabled] : plan.entries)
        manager->EnableMenuItem(menu, id, enabled);
    *command = menu->Track(x, y, owner, TRUE, FALSE, FALSE, TRUE);
    manager->DestroyPopup(menu);
    return TRUE;
}

} // namespace

ContextMenuFacts ContextMenuBuilder::GatherFacts(WrapCoreFinder* finder, WrapCoreList* items)
{
    ContextMenuFacts facts;
    facts.finderType = finder->GetFinderType();
    facts.remote = finder->IsRemote() != FALSE;
    facts.canPaste = finder->CanPaste() != FALSE;
    facts.mediaServersSupported = AppEnv::Instance()->IsSupportZenoMedia() != FALSE;
    facts.onlineServiceInstalled = GlimmerpostService::IsInstalled() != FALSE;
    for (const WrapCoreRef& item : *items) {
        ++facts.items;
        if (item->GetItemType() & ItemType::ContainerBit) {
            ++facts.containers;
        } else {
            ++facts.nonContainers;
            // An item without a path, or whose path is not found on disk, still counts among the
            // non-containers but not among the files.
            if (item->GetPath() && GetFileAttributes(item->GetPath()) != INVALID_FILE_ATTRIBUTES)
                ++facts.files;
        }
        // One item that refuses is enough to turn the permission off for the whole selection, and
        // later items cannot turn it on again.
        facts.copyAllowed = facts.copyAllowed && item->IsCopyAllowed();
        facts.deleteAllowed = facts.deleteAllowed && item->IsDeleteAllowed();
    }
    return facts;
}

BOOL ThumbnailContextMenuBuilder::Build(HWND owner, int x, int y, WrapCoreFinder* finder, WrapCoreList* items,
                                        UINT* command)
{
    if (!finder || !items || !command)
        return FALSE;
    return TrackPlan(PlanThumbnailContextMenu(GatherFacts(finder, items)), owner, x, y, command);
}

BOOL CalendarContextMenuBuilder::Build(HWND owner, int x, int y, WrapCoreFinder* finder, WrapCoreList* items,
                                       UINT* command)
{
    if (!finder || !items || !command)
        return FALSE;
    return TrackPlan(PlanCalendarContextMenu(GatherFacts(finder, items)), owner, x, y, command);
}
