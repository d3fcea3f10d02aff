/*
 * Turns facts the windows have already gathered into menu states, without touching a window or a
 * file. The menu bar and buttons ask GetBrowseCommandState about one command at a time, while the
 * two Plan functions answer a whole right click with an ordered list of switches. Those lists may
 * name a command twice: a general rule comes first, a stricter one later, and the later one
 * counts, so the order of the set calls matters. Nothing is kept between calls.
 */
#include "browser/BrowseCommandRules.h"

#include "resources/browser_ids.h"

namespace {

bool IsMedia(const BrowseCommandFacts& facts) { return facts.finderType == FinderType::MediaServer; }

// At least one selected file, each allowing copying at a media server.
bool SelectedFilesUsable(const BrowseCommandFacts& facts)
{
    return facts.selectedFiles >= 1 && (!IsMedia(facts) || facts.selectedFilesCopyAllowed);
}

// Outside a media server allFiles is only 0 or 1, so it can be tested for "some" but not used as a
// number.
bool AllFilesUsable(const BrowseCommandFacts& facts)
{
    return facts.allFiles >= 1 && (!IsMedia(facts) || facts.allFilesCopyAllowed);
}

bool OnKeyword(const BrowseCommandFacts& facts)
{
    // The scheme may stand anywhere in the location, and the match is case-sensitive; an empty
    // location is no keyword.
    return facts.keywordTreeEnabled && facts.keywordUri.find("KEY://") != std::string::npos;
}

// The numbers are those BrowseCommandFacts::sortKey holds: with sortKey 4 the photo date entry
// gets radio 1 and the other five get 0.
int SortKeyOf(UINT id)
{
    switch (id) {
    case ID_SORT_BY_SIZE: return 5;
    case ID_SORT_BY_NAME: return 6;
    case ID_SORT_BY_PHOTO_DATE: return 4;
    case ID_SORT_BY_MODIFIED: return 3;
    case ID_SORT_BY_CREATED: return 2;
    case ID_SORT_KEY_7: return 7;
    default: return 0;
    }
}

// The entries both item menus add for the photos among the clicked items:
// their shooting date, mailing or converting them, and sending them to a
// media server or an album. Each needs a photo: on folders alone their
// commands find none and do nothing, so they are shown greyed.
void SetSharingEntries(const ContextMenuFacts& facts, int files, std::vector<std::pair<UINT, bool>>& entries)
{
    // The copy permission is looked at only for a media server; elsewhere the flag has no effect.
    const bool copyOk = facts.finderType != FinderType::MediaServer || facts.copyAllowed;
    // One photo is enough, even among folders. The callers count differently: the thumbnail menu
    // passes only files whose path exists, the calendar menu all non-containers.
    entries.emplace_back(ID_SHOOTING_DATE, !facts.remote && files >= 1);
    entries.emplace_back(ID_SEND_MAIL, files >= 1 && copyOk);
    entries.emplace_back(ID_IMAGE_CONVERTER, files >= 1 && copyOk);
    entries.emplace_back(ID_SEND_MEDIA_SERVER, facts.mediaServersSupported && files >= 1 && copyOk);
    entries.emplace_back(ID_UPLOAD_ALBUM, facts.onlineServiceInstalled && files >= 1 && copyOk);
}

} // namespace

BOOL GetBrowseCommandState(UINT id, const BrowseCommandFacts& facts, CommandState& state)
{
    // Clears what the caller's state held before, so an id without a rule returns FALSE with
    // enabled true and no mark.
    state = CommandState {};
    const bool remote = facts.hasFinder && facts.remote;
    switch (id) {
    // Needs the full count of selected items: five cells, all selected but counted only to two,
    // would leave the command enabled. An empty view gives 0 and 0, hence disabled.
    case ID_BROWSE_SELECT_ALL: state.enabled = facts.count != facts.selectedItems; break;
    case ID_SELECT_NONE: state.enabled = facts.selectedItems >= 1; break;
    case ID_BROWSE_COPY:
        // Counts containers too, so a selected folder alone can be copied, unlike in
        // SelectedFilesUsable.
        state.enabled = facts.selectedItems >= 1 && (!IsMedia(facts) || facts.selectedFilesCopyAllowed);
        break;
    case ID_BROWSE_CUT: state.enabled = facts.finderType == FinderType::Folder && facts.selectedItems >= 1; break;
    case ID_BROWSE_PASTE: state.enabled = facts.hasFinder && facts.canPaste; break;
    case ID_DELETE_PHOTOS:
        // Tests selectedAll, not selectedItems, so a selected item that is no longer available can
        // still be deleted.
        state.enabled = facts.hasFinder
            && ((IsMedia(facts) && facts.selectedAll >= 1 && facts.firstSelectedDeleteAllowed)
                || ((facts.finderType & FinderType::LibraryBit) && facts.selectedAll > 0));
        break;
    case ID_RENAME_PHOTO:
        // Counting to two at most is enough here, since it still tells one item from several.
        state.enabled = facts.thumbnailListCurrent && facts.hasFinder && facts.selectedItems == 1
            && (facts.finderType & FinderType::LibraryBit);
        break;
    case ID_OPEN_VIEWER: state.enabled = facts.hasFinder && facts.allFiles >= 1; break;
    case ID_ROTATE_CLOCKWISE:
    case ID_ROTATE_COUNTERCLOCKWISE:
    case ID_SHOOTING_DATE: state.enabled = facts.hasFinder && !remote && facts.selectedFiles >= 1; break;
    case ID_IMAGE_CONVERTER:
    case ID_SEND_MAIL:
    case ID_LEAFBOOK:
    case ID_INKROOM_POSTCARD:
    case ID_INKROOM_CALENDAR:
    case ID_INKROOM_LABEL:
    case ID_STITCHBOX:
    case ID_SHARE_ONLINE: state.enabled = SelectedFilesUsable(facts); break;
    case ID_WALLPAPER:
        state.enabled = facts.selectedFiles == 1 && (!IsMedia(facts) || facts.selectedFilesCopyAllowed);
        break;
    case ID_SORT_ORDER: state.enabled = facts.thumbnailListEnabled; break;
    case ID_SORT_BY_SIZE:
    case ID_SORT_BY_NAME:
    case ID_SORT_BY_PHOTO_DATE:
    case ID_SORT_BY_MODIFIED:
    case ID_SORT_BY_CREATED:
    case ID_SORT_KEY_7:
        state.enabled = facts.thumbnailListEnabled;
        state.radio = facts.sortKey == SortKeyOf(id) ? 1 : 0;
        break;
    case ID_NEW_FOLDER:
        state.enabled = facts.thumbnailListCurrent && facts.finderType == FinderType::Folder;
        break;
    case ID_SLIDE_SHOW: state.enabled = facts.allFiles >= 1; break;
    case ID_SLIDE_SHOW_WINDOW:
    case ID_PRINT:
    case ID_PRINT_MENU_PRINT: state.enabled = AllFilesUsable(facts); break;
    // Needs no selection: WriteListFile takes all items of the view when none is selected.
    case ID_SCREEN_SAVER: state.enabled = !IsMedia(facts) || facts.selectedFilesCopyAllowed; break;
    case ID_UPLOAD_ALBUM: state.enabled = facts.onlineServiceInstalled && SelectedFilesUsable(facts); break;
    case ID_SEND_MEDIA_SERVER: state.enabled = facts.mediaServersSupported && SelectedFilesUsable(facts); break;
    case ID_FILE_INFORMATION: state.enabled = facts.selectedItems == 1; break;
    case ID_EXIF_INFORMATION: state.enabled = facts.selectedFiles == 1; break;
    case ID_NEW_KEYWORD: state.enabled = OnKeyword(facts) && facts.canAddChildKeyword; break;
    case ID_DELETE_KEYWORD:
    case ID_RENAME_KEYWORD: state.enabled = OnKeyword(facts) && facts.keywordNameNotReserved; break;
    case ID_VIEW_MODE_SMALL:
    case ID_VIEW_MODE_MEDIUM:
    case ID_VIEW_MODE_LARGE:
        state.enabled = !facts.calendarWithoutDay;
        // Relies on the small, medium and large ids being consecutive, which gives modes 0, 1 and
        // 2; detail is mode 3 below.
        state.radio = facts.displayMode == static_cast<int>(id - ID_VIEW_MODE_SMALL) ? 1 : 0;
        break;
    case ID_VIEW_MODE_DETAIL:
        state.enabled = facts.thumbnailListEnabled;
        state.radio = facts.displayMode == 3 ? 1 : 0;
        break;
    default: return FALSE;
    }
    return TRUE;
}

int ContextMenuPlan::StateOf(UINT id) const
{
    // Runs through to the end instead of stopping at the first match. For one remote photo outside
    // a media server, rename is set on and then off, and the answer is 0.
    int state = -1;
    for (const auto& [command, enabled] : entries)
        if (command == id)
            state = enabled ? 1 : 0;
    return state;
}

ContextMenuPlan PlanThumbnailContextMenu(const ContextMenuFacts& facts)
{
    ContextMenuPlan plan;
    auto set = [&](UINT id, bool enabled) { plan.entries.emplace_back(id, enabled); };
    const int n = facts.items;
    const int c = facts.containers;
    // A photo whose file has vanished is in neither f nor c, so n == f also means that no selected
    // file is missing.
    const int f = facts.files;
    if (n == 0) {
        plan.menu = IDR_THUMBNAIL_BACKGROUND;
        set(ID_NEW_FOLDER, !facts.remote && facts.finderType == FinderType::Folder);
        set(ID_BROWSE_PASTE, facts.canPaste);
        return plan;
    }
    plan.menu = IDR_THUMBNAIL_ITEMS;
    set(ID_EXIF_INFORMATION, n == 1 && f == 1);
    set(ID_FILE_INFORMATION, n == 1 && f == 1);
    set(ID_OPEN_VIEWER, n == f);
    SetSharingEntries(facts, f, plan.entries);
    // Returns early because the rules further down ignore the server's permissions and would
    // switch entries back on.
    if (facts.finderType == FinderType::MediaServer) {
        set(ID_RENAME_PHOTO, false);
        set(ID_BROWSE_CUT, false);
        set(ID_ROTATE_CLOCKWISE, false);
        set(ID_ROTATE_COUNTERCLOCKWISE, false);
        set(ID_BROWSE_COPY, facts.copyAllowed && n == f);
        set(ID_WALLPAPER, f == 1 && facts.copyAllowed);
        set(ID_STITCHBOX, n == 1 && f == 1 && facts.copyAllowed);
        set(ID_DELETE_PHOTOS, n == f && facts.deleteAllowed);
        return plan;
    }
    set(ID_RENAME_PHOTO, n == 1);
    set(ID_WALLPAPER, f == 1);
    set(ID_STITCHBOX, n == 1 && f == 1);
    // Overrides the rename entry set just above. Locally it is narrowed instead: a single item
    // with f and c both 0, a vanished file, cannot be renamed.
    if (facts.remote) {
        set(ID_BROWSE_CUT, false);
        set(ID_RENAME_PHOTO, false);
        set(ID_DELETE_PHOTOS, false);
        set(ID_ROTATE_CLOCKWISE, false);
        set(ID_ROTATE_COUNTERCLOCKWISE, false);
    } else {
        set(ID_RENAME_PHOTO, n == 1 && (f == 1 || c == 1));
    }
    if (facts.finderType != FinderType::Folder)
        set(ID_BROWSE_CUT, false);
    // With two photos and a folder, n is 3, f is 2 and c is 1: rotation and copying go off, while
    // mail stays on because it needs only one photo.
    if (n != f) {
        set(ID_ROTATE_CLOCKWISE, false);
        set(ID_ROTATE_COUNTERCLOCKWISE, false);
    }
    set(ID_BROWSE_COPY, n == f || n == c);
    return plan;
}

// Cut and rename are off for every selection here, and file information accepts a single
// container, which the thumbnail menu does not.
ContextMenuPlan PlanCalendarContextMenu(const ContextMenuFacts& facts)
{
    ContextMenuPlan plan;
    const int n = facts.items;
    // Vanished files count as photos here, unlike in the thumbnail menu.
    const int f = facts.nonContainers;
    if (n == 0)
        return plan;
    auto set = [&](UINT id, bool enabled) { plan.entries.emplace_back(id, enabled); };
    plan.menu = IDR_THUMBNAIL_ITEMS;
    set(ID_BROWSE_CUT, false);
    set(ID_RENAME_PHOTO, false);
    set(ID_EXIF_INFORMATION, n == 1 && f == 1);
    set(ID_FILE_INFORMATION, n == 1);
    set(ID_OPEN_VIEWER, n == f);
    SetSharingEntries(facts, f, plan.entries);
    set(ID_WALLPAPER, f == 1);
    set(ID_STITCHBOX, n == 1 && f == 1);
    // Only switches off: for a local location these three are not listed and keep the menu's own
    // state.
    if (facts.remote) {
        set(ID_DELETE_PHOTOS, false);
        set(ID_ROTATE_CLOCKWISE, false);
        set(ID_ROTATE_COUNTERCLOCKWISE, false);
    }
    return plan;
}
