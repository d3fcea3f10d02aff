/*
 * Checks two layers of command rules: whether a browse command is enabled or marked for the
 * current location and selection, and which context menu comes up with which entries switched on
 * or off. The rule tests are tables. Each row turns a set of facts into one expected answer, and
 * one loop below the table runs all the rows, so a new rule usually needs just a new row. The
 * browse rows edit a shared starting state, while the thumbnail menu rows spell out their facts in
 * full. A last test covers the name proposed for a new folder.
 */
#include "browser/BrowseCommandRules.h"
#include "browser/NameDialogs.h"

#include "resources/browser_ids.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A folder location of 10 photos, 2 selected.
BrowseCommandFacts FolderWithTwoSelected()
{
    BrowseCommandFacts facts;
    facts.hasFinder = true;
    facts.finderType = FinderType::Folder;
    facts.count = 10;
    // The three counts start equal because both selected entries are ordinary files. Cases below
    // pull them apart: a selected folder counts in the first two but not in selectedFiles, and
    // vanished files stay only in selectedAll.
    facts.selectedAll = facts.selectedItems = facts.selectedFiles = 2;
    facts.allFiles = 10;
    return facts;
}

// One row of the browse table. Rows are filled by position, so a new field belongs at the end with
// a default, as radio has, or every row must change.
struct Case {
    const char* name;
    std::function<void(BrowseCommandFacts&)> change; // applied to FolderWithTwoSelected
    UINT command;
    bool enabled;
    // Rows for commands that are not one of a marked group leave this out, and the loop then
    // requires the rule to leave radio at -1. Otherwise 1 expects the mark on this command and 0
    // expects it elsewhere.
    int radio = -1;
};

// Each row starts from the same folder facts, applies one change and asks for one command. Paired
// rows differ in a single respect, so a failure points at the fact that matters: with 2 of 10
// selected Select All is enabled, with 10 of 10 it is not.
TEST(BrowseCommandRulesTest, EnablingFollowsLocationSelectionAndFlags)
{
    auto none = [](BrowseCommandFacts&) { };
    auto noSelection = [](BrowseCommandFacts& f) { f.selectedAll = f.selectedItems = f.selectedFiles = 0; };
    auto allSelected = [](BrowseCommandFacts& f) { f.selectedAll = f.selectedItems = f.selectedFiles = 10; };
    auto oneSelected = [](BrowseCommandFacts& f) { f.selectedAll = f.selectedItems = f.selectedFiles = 1; };
    // A folder is an item but not a file. With these counts (1, 1, 0) rename and file information
    // stay enabled, while rotate and Exif information, which need a file, do not.
    auto oneFolderSelected = [](BrowseCommandFacts& f) {
        f.selectedAll = f.selectedItems = 1;
        f.selectedFiles = 0;
    };
    auto keyword = [](BrowseCommandFacts& f) { f.finderType = FinderType::Keyword; };
    auto photoFolder = [](BrowseCommandFacts& f) { f.finderType = FinderType::PhotoFolder; };
    auto media = [](BrowseCommandFacts& f) {
        f.finderType = FinderType::MediaServer;
        f.remote = true;
    };
    // Builds on the media change, captured by copy, then withdraws permission for the selection
    // and for the whole listing. Both flags go because the rows also cover commands that run
    // without a selection, such as the screen saver.
    auto mediaNoCopy = [=](BrowseCommandFacts& f) {
        media(f);
        f.selectedFilesCopyAllowed = f.allFilesCopyAllowed = false;
    };
    // Withdraws only the delete permission, so the refused delete differs from the allowed one on
    // a media server by this flag alone.
    auto mediaNoDelete = [=](BrowseCommandFacts& f) {
        media(f);
        f.firstSelectedDeleteAllowed = false;
    };
    auto online = [](BrowseCommandFacts& f) {
        f.finderType = FinderType::OnlineAlbum;
        f.remote = true;
    };
    // Replaces the facts entirely, so the counts of the starting folder go too. That is why the
    // row for the viewer without files can use it as well.
    auto noFinder = [](BrowseCommandFacts& f) {
        f = BrowseCommandFacts {};
    };
    // Keeps the selection and the file counts of the starting state. Commands that turn disabled
    // here do so because of the calendar view, not because nothing is selected.
    auto calendarYear = [](BrowseCommandFacts& f) {
        f.finderType = FinderType::Calendar;
        f.calendarWithoutDay = true;
        f.thumbnailListCurrent = f.thumbnailListEnabled = false;
    };
    // Leaves selectedAll at 2 while the other two counts drop to 0. Delete is still expected to be
    // enabled, so its rule must not rest on the files that can still be found.
    auto vanishedFiles = [](BrowseCommandFacts& f) { f.selectedItems = f.selectedFiles = 0; };
    // Leaves finderType at Folder: the keyword commands are expected to follow the tree's own
    // keyword facts, not the type of the location being browsed.
    auto keywordTree = [](BrowseCommandFacts& f) {
        f.keywordTreeEnabled = true;
        f.keywordUri = "KEY://3/7";
        f.canAddChildKeyword = true;
        f.keywordNameNotReserved = true;
    };
    auto reservedKeyword = [=](BrowseCommandFacts& f) {
        keywordTree(f);
        f.keywordNameNotReserved = false;
        f.canAddChildKeyword = false;
    };
    // Keeps every keyword flag set and changes only the URI to a device's. Delete Keyword must
    // then be disabled, which shows that the flags alone are not enough.
    auto keywordTreeOnDevice = [=](BrowseCommandFacts& f) {
        keywordTree(f);
        f.keywordUri = "QV://server\\12";
    };

    // Columns are the row's name, the change, the command, the expected enabled state and the
    // optional mark. Enabled and marked are independent: in the calendar view sort by name is
    // disabled yet keeps its mark (false, 1). The rename row for that view first selects one
    // photo, since two selected would disable rename anyway and prove nothing.
    const Case cases[] = {
        { "select all with some selected", none, ID_BROWSE_SELECT_ALL, true },
        { "select all with all selected", allSelected, ID_BROWSE_SELECT_ALL, false },
        { "select none without a selection", noSelection, ID_SELECT_NONE, false },
        { "select none with a selection", none, ID_SELECT_NONE, true },
        { "copy", none, ID_BROWSE_COPY, true },
        { "copy without selection", noSelection, ID_BROWSE_COPY, false },
        { "copy from a media server that forbids it", mediaNoCopy, ID_BROWSE_COPY, false },
        { "copy from a media server", media, ID_BROWSE_COPY, true },
        { "cut in a folder", none, ID_BROWSE_CUT, true },
        { "cut in a keyword", keyword, ID_BROWSE_CUT, false },
        { "paste when the finder cannot", none, ID_BROWSE_PASTE, false },
        { "delete in a folder", none, ID_DELETE_PHOTOS, true },
        { "delete in a keyword", keyword, ID_DELETE_PHOTOS, true },
        { "delete in a photo folder", photoFolder, ID_DELETE_PHOTOS, false },
        { "delete on a media server", media, ID_DELETE_PHOTOS, true },
        { "delete on a media server refusing", mediaNoDelete, ID_DELETE_PHOTOS, false },
        { "delete in an online album", online, ID_DELETE_PHOTOS, false },
        { "delete of vanished files still counts them", vanishedFiles, ID_DELETE_PHOTOS, true },
        { "delete without a finder", noFinder, ID_DELETE_PHOTOS, false },
        { "rename two", none, ID_RENAME_PHOTO, false },
        { "rename one", oneSelected, ID_RENAME_PHOTO, true },
        { "rename a folder", oneFolderSelected, ID_RENAME_PHOTO, true },
        { "rename in the calendar view", [=](BrowseCommandFacts& f) { oneSelected(f); calendarYear(f); },
          ID_RENAME_PHOTO, false },
        { "viewer", none, ID_OPEN_VIEWER, true },
        { "viewer without files", noFinder, ID_OPEN_VIEWER, false },
        { "rotate", none, ID_ROTATE_CLOCKWISE, true },
        { "rotate a folder", oneFolderSelected, ID_ROTATE_COUNTERCLOCKWISE, false },
        { "rotate on a media server", media, ID_ROTATE_CLOCKWISE, false },
        { "shooting date online", online, ID_SHOOTING_DATE, false },
        { "mail", none, ID_SEND_MAIL, true },
        { "mail from a media server that forbids copies", mediaNoCopy, ID_SEND_MAIL, false },
        { "wallpaper of two", none, ID_WALLPAPER, false },
        { "wallpaper of one", oneSelected, ID_WALLPAPER, true },
        { "print", none, ID_PRINT, true },
        { "print from a media server that forbids copies", mediaNoCopy, ID_PRINT, false },
        { "slide show ignores the media rule", mediaNoCopy, ID_SLIDE_SHOW, true },
        { "window slide show keeps it", mediaNoCopy, ID_SLIDE_SHOW_WINDOW, false },
        { "screen saver", noSelection, ID_SCREEN_SAVER, true },
        { "screen saver on a media server", mediaNoCopy, ID_SCREEN_SAVER, false },
        { "upload without the service", none, ID_UPLOAD_ALBUM, false },
        { "upload", [](BrowseCommandFacts& f) { f.onlineServiceInstalled = true; }, ID_UPLOAD_ALBUM, true },
        { "send to a media server", [](BrowseCommandFacts& f) { f.mediaServersSupported = true; },
          ID_SEND_MEDIA_SERVER, true },
        { "new folder in a folder", none, ID_NEW_FOLDER, true },
        { "new folder in a keyword", keyword, ID_NEW_FOLDER, false },
        { "file information of two", none, ID_FILE_INFORMATION, false },
        { "file information of a folder", oneFolderSelected, ID_FILE_INFORMATION, true },
        { "exif information of a folder", oneFolderSelected, ID_EXIF_INFORMATION, false },
        { "new keyword without the tree", none, ID_NEW_KEYWORD, false },
        { "new keyword", keywordTree, ID_NEW_KEYWORD, true },
        { "new keyword under a reserved one", reservedKeyword, ID_NEW_KEYWORD, false },
        { "delete keyword", keywordTree, ID_DELETE_KEYWORD, true },
        { "rename reserved keyword", reservedKeyword, ID_RENAME_KEYWORD, false },
        { "keyword commands need a keyword location", keywordTreeOnDevice, ID_DELETE_KEYWORD, false },
        { "sort by name is the default", none, ID_SORT_BY_NAME, true, 1 },
        { "sort by date unmarked", none, ID_SORT_BY_PHOTO_DATE, true, 0 },
        { "sort key 7 marked", [](BrowseCommandFacts& f) { f.sortKey = 7; }, ID_SORT_KEY_7, true, 1 },
        { "sort in the calendar view", calendarYear, ID_SORT_BY_NAME, false, 1 },
        { "sort order in the calendar view", calendarYear, ID_SORT_ORDER, false },
        { "small mode marked", none, ID_VIEW_MODE_SMALL, true, 1 },
        { "large mode in a year", calendarYear, ID_VIEW_MODE_LARGE, false, 0 },
        { "detail mode marked", [](BrowseCommandFacts& f) { f.displayMode = 3; }, ID_VIEW_MODE_DETAIL, true, 1 },
        { "detail mode in the calendar view", calendarYear, ID_VIEW_MODE_DETAIL, false, 0 },
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure reported in this pass, which the shared expectations
        // below could not otherwise tell apart.
        SCOPED_TRACE(c.name);
        // Made afresh for each row, so no change carries over and the order of rows does not
        // matter.
        BrowseCommandFacts facts = FolderWithTwoSelected();
        c.change(facts);
        CommandState state;
        // The return value says whether the command has a rule at all; without one the state means
        // nothing. A failure here ends the whole test, so the rows after it are not run.
        ASSERT_TRUE(GetBrowseCommandState(c.command, facts, state));
        EXPECT_EQ(state.enabled, c.enabled);
        EXPECT_EQ(state.radio, c.radio);
    }
}

// Having no rule is a different answer from being disabled: here the function returns false, while
// a disabled command returns true with enabled set to false.
TEST(BrowseCommandRulesTest, CommandsWithoutARuleAreLeftToTheMenu)
{
    CommandState state;
    for (int id : { ID_IMPORT, ID_IMPORT_OPTIONS, ID_HISTORY_BACK, ID_FOLDER_UP, ID_REFRESH_LOCATION,
                     ID_INKROOM_CARD, ID_ALL_DETAIL_MODE, 33200 })
        EXPECT_FALSE(GetBrowseCommandState(static_cast<UINT>(id), BrowseCommandFacts {}, state)) << id;
}

struct MenuCase {
    const char* name;
    // Filled by position: the total clicked, the folders and the files among them, the finder
    // type, then flags. A row that needs a late flag must spell out those before it, so the upload
    // row gives eleven values to set the last one. Reordering the fields would silently change
    // what the rows mean.
    ContextMenuFacts facts;
    UINT command;
    int state; // 1 enabled, 0 disabled, -1 left as the menu has it
};

// Each row plans a menu from its facts and looks up one command in it. Mixed selections matter as
// much as single ones: copy is enabled for one folder but disabled for a folder together with a
// photo (2, 1, 1).
TEST(ContextMenuRulesTest, ThumbnailMenuFollowsTheClickedItemsAndTheLocation)
{
    const int folder = FinderType::Folder;
    const int keyword = FinderType::Keyword;
    const int media = FinderType::MediaServer;
    const MenuCase cases[] = {
        { "background of a keyword location", { 0, 0, 0, keyword }, ID_NEW_FOLDER, 0 },
        { "background of a folder", { 0, 0, 0, folder }, ID_NEW_FOLDER, 1 },
        { "background of a folder, nothing to paste", { 0, 0, 0, folder }, ID_BROWSE_PASTE, 0 },
        { "one folder: rename", { 1, 1, 0, folder }, ID_RENAME_PHOTO, 1 },
        { "one folder: rotate", { 1, 1, 0, folder }, ID_ROTATE_CLOCKWISE, 0 },
        { "one folder: copy", { 1, 1, 0, folder }, ID_BROWSE_COPY, 1 },
        { "folder and photo: copy", { 2, 1, 1, folder }, ID_BROWSE_COPY, 0 },
        { "folder and photo: viewer", { 2, 1, 1, folder }, ID_OPEN_VIEWER, 0 },
        { "one photo: exif", { 1, 0, 1, folder }, ID_EXIF_INFORMATION, 1 },
        { "one photo in a keyword: cut", { 1, 0, 1, keyword }, ID_BROWSE_CUT, 0 },
        { "one photo: delete keeps the menu's state", { 1, 0, 1, folder }, ID_DELETE_PHOTOS, -1 },
        { "media server: cut", { 1, 0, 1, media, true }, ID_BROWSE_CUT, 0 },
        { "media server: delete allowed", { 2, 0, 2, media, true }, ID_DELETE_PHOTOS, 1 },
        { "media server: delete refused", { 2, 0, 2, media, true, false, true, false }, ID_DELETE_PHOTOS, 0 },
        { "media server: copy refused", { 1, 0, 1, media, true, false, false }, ID_BROWSE_COPY, 0 },
        { "online album: rename", { 1, 0, 1, FinderType::OnlineAlbum, true }, ID_RENAME_PHOTO, 0 },
        { "one photo: shooting date", { 1, 0, 1, folder }, ID_SHOOTING_DATE, 1 },
        { "one folder: shooting date", { 1, 1, 0, folder }, ID_SHOOTING_DATE, 0 },
        { "media server: shooting date", { 1, 0, 1, media, true }, ID_SHOOTING_DATE, 0 },
        { "send without media-server support", { 1, 0, 1, folder }, ID_SEND_MEDIA_SERVER, 0 },
        { "send", { 1, 0, 1, folder, false, false, true, true, 0, true }, ID_SEND_MEDIA_SERVER, 1 },
        { "send a media photo that refuses copying", { 1, 0, 1, media, true, false, false, true, 0, true },
          ID_SEND_MEDIA_SERVER, 0 },
        { "upload without the online service", { 1, 0, 1, folder }, ID_UPLOAD_ALBUM, 0 },
        { "upload", { 1, 0, 1, folder, false, false, true, true, 0, false, true }, ID_UPLOAD_ALBUM, 1 },
        { "upload a folder", { 1, 1, 0, folder, false, false, true, true, 0, false, true }, ID_UPLOAD_ALBUM, 0 },
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ContextMenuPlan plan = PlanThumbnailContextMenu(c.facts);
        // The number of clicked items alone picks the menu: 0 gives the background menu, 1 or more
        // the items menu. The casts keep both sides of the comparison unsigned.
        EXPECT_EQ(plan.menu, c.facts.items == 0 ? UINT(IDR_THUMBNAIL_BACKGROUND) : UINT(IDR_THUMBNAIL_ITEMS));
        // A plan need not mention every command. Delete for one photo in a folder gives -1,
        // whereas on a media server the plan decides it: 1 when deleting is allowed, 0 when
        // refused.
        EXPECT_EQ(plan.StateOf(c.command), c.state);
    }
}

TEST(ContextMenuRulesTest, CalendarMenuForOnePhotoAndNoneForTheBackground)
{
    ContextMenuFacts onePhoto { 1, 0, 1, FinderType::Calendar };
    // Set by name after the positional values, which saves spelling out the flags in between.
    onePhoto.nonContainers = 1;
    const ContextMenuPlan plan = PlanCalendarContextMenu(onePhoto);
    EXPECT_EQ(plan.menu, UINT(IDR_THUMBNAIL_ITEMS));
    for (UINT id : { ID_FILE_INFORMATION, ID_EXIF_INFORMATION, ID_WALLPAPER, ID_STITCHBOX })
        EXPECT_EQ(plan.StateOf(id), 1) << id;
    for (UINT id : { ID_RENAME_PHOTO, ID_BROWSE_CUT })
        EXPECT_EQ(plan.StateOf(id), 0) << id;
    // Empty facts stand for a click on the background. The calendar has no menu for that, which
    // the plan tells with menu 0.
    EXPECT_EQ(PlanCalendarContextMenu({}).menu, 0u);
}

// The caller supplies the test for taken names, so the proposal can be checked without a real
// folder.
TEST(NewFolderNameTest, TheProposalSkipsNamesTheFolderHolds)
{
    // Static so that the lambda below can use the array without capturing it.
    static const char* const taken[] = { "New Folder", "New Folder (1)" };
    auto has = [](const std::string& candidate) {
        for (const char* name : taken)
            if (candidate == name)
                return true;
        return false;
    };
    // The plain name and "(1)" are both taken, so "(2)" is the first free one. The next check
    // shows that a free name comes back unchanged, without a number.
    EXPECT_EQ(UINewFolderNameDlg::ProposeName("New Folder", has), "New Folder (2)");
    EXPECT_EQ(UINewFolderNameDlg::ProposeName("Other", has), "Other");
}

} // namespace
