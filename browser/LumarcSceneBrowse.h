// The browse scene: the program's home page, showing one location of the
// photo library at a time (a folder, a photo folder, a keyword, a calendar
// date, an online album or a media-server container, named by its location
// URI). The left half holds the category bar over the navigation panes, the
// right half the view-mode header over the current list view; ten buttons
// sit in the header strip.
//
// The window is destroyed whenever the scene is left and made again on
// return: the location survives in the global value "Current URI" (and, for
// library locations, the user value "SelectedFolder"), the back and forward
// history in the scene's controller.
//
// Every child (the toolbar, the category bar, the four navigation panes, the
// keyword window, both list views, the view-mode header and the link bar) is
// made once when the window is created; one whose creation failed stays null,
// and every use tests it.
//
// User-interface thread only.
#pragma once

#include "appframe/SceneInterface.h"
#include "appframe/SceneWnd.h"
#include "browser/BrowseCommandRules.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ExternalApps;
class BrowserKeywordTree;
class CalendarBarWnd;
class CalendarViewWnd;
class KeywordWnd;
class UILinkBar;
class NavigationHistory;
class PhotoListView;
class UICategoryBar;
class UIShellFolderCtrl;
class UIMenuButton;
class UISplitterWnd;
class UIThumbnailListWnd;
class UITreeCtrlDirPeriBrowseFiles;
class UIViewModeHeader;
class WrapCoreFinder;
class WrapCore;
class WrapCoreList;

class LumarcSceneBrowse : public SceneWnd {
public:
    explicit LumarcSceneBrowse(NavigationHistory* history);
    ~LumarcSceneBrowse() override;

    // Makes the finder for the URI (none for null or an unknown form) and
    // shows it; the paths are selected once the location is listed.
    int Navigate(const char* uri, BOOL addToHistory, const std::vector<std::string>* selectPaths);
    // Records and shows a finder (the view takes it); without one the views
    // are emptied.
    int Commit(WrapCoreFinder* finder, BOOL addToHistory);
    // The start: the location of before, else the remembered library location.
    void RestoreLocation();
    // The shown list view takes the focus unless a window of the scene has it.
    void FocusThePhotos();

    void ShowKeywordPane();
    void ShowExplorerPane();
    void ShowCalendarPane();
    void ShowPeripheralPane();
    void ShowThumbnailList();

    PhotoListView* GetCurrentView() const { return m_currentView; }
    UIThumbnailListWnd* GetThumbnailList() const { return m_thumbnailList; }
    CalendarViewWnd* GetCalendarView() const { return m_calendarView; }
    CalendarBarWnd* GetCalendarBar() const { return m_calendarBar; }
    BrowserKeywordTree* GetKeywordTree() const { return m_keywordTree; }
    KeywordWnd* GetKeywordWindow() const { return m_keywordWindow; }
    UILinkBar* GetLinkBar() const { return m_linkBar; }
    void ShowCalendarView();
    UICategoryBar* GetCategoryBar() const { return m_categoryBar; }
    UITreeCtrlDirPeriBrowseFiles* GetDeviceTree() const { return m_deviceTree; }
    UIShellFolderCtrl* GetShellTree() const { return m_shellTree; }
    UIViewModeHeader* GetViewModeHeader() const { return m_viewModeHeader; }
    const std::string& GetCurrentUri() const { return m_currentUri; }
    int GetDisplayMode() const { return m_displayMode; }
    // The toolbar button that runs `command` (the command of its click, or
    // of an entry of its popup; Print is the Print button, a push button or
    // the menu of printing and sharing).
    CWnd* GetToolbarButton(UINT command) const;
    // The facts the command rules need, gathered from the current view.
    // Without `wholeSelection` the selected items are counted to two at
    // most (all that the rules but Select All's ask), however many are
    // selected; with it, every one when every item is selected.
    BrowseCommandFacts GatherFacts(bool wholeSelection = true) const;
    // Runs a browser command as the menu would.
    BOOL RunCommand(UINT id);

    // Removes the files (to the trash when asked), then the library rows of
    // the photos that are gone, or only their keyword link.
    // `askFirst`: the shell asks before the files go to the trash; false when
    // the caller's own dialog asked already.
    void DeleteSelection(int keyword, BOOL removeFromLibrary, BOOL deleteFiles, bool askFirst);

    // ---- Handing photos on (BrowseHandover.cpp) ----
    // The commands that hand the shown photos to the viewer, the print and
    // import scenes, other programs, mail, the wallpaper and the converter.
    static bool IsHandoverCommand(UINT id);
    // The selected photos (all when none is selected) that exist, one path a
    // line into `fileName`; FALSE (and the user told) when there is none.
    BOOL WriteListFile(const char* fileName);
    // Start the slide-show program or the screen saver with the arguments;
    // FALSE when it is not installed or did not start.
    BOOL RunSlidereel(const std::vector<std::string>& arguments);
    BOOL RunScreenSaver(const std::vector<std::string>& arguments);
    // A slide show or screen saver this window started within the double-click
    // time is still running.
    bool SlideShowComingUp() const;

    // ---- The browser's own dialogs (BrowsePhotoCommands.cpp) ----
    // Rename, shooting date, properties, the keyword pane's commands, and
    // sending the photos to a media server or an online album.
    static bool IsPhotoCommand(UINT id);

    // The browser's keys (Ctrl+X, Ctrl+C, Ctrl+V, Delete, Ctrl+A) become its
    // commands while a photo list has the focus.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPhotoIndexChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeItemChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShellFolderChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNavigateUri(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCalendarDayChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCategoryChosen(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenContainer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenItem(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshLocation(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnListRebuilt(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTreeRebuilt(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartAutoImport(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct ToolbarButton;

    void CreateToolbar();
    void CreateCategoryBar();
    void CreateSplitter();
    void CreateThumbnailList();
    void CreateDeviceTree();
    // Shows the device tree for the peripheral pane, hides it for the others.
    void ShowDeviceTree(bool show);
    void CreateShellTree();
    // Selects and shows the folder's item in the shell tree, which tells
    // nothing of it.
    void RevealInShellTree(const char* path);
    // Reads the shell tree anew (folders made, renamed or deleted meanwhile)
    // with its drawing held, and shows the folder listed again in it.
    void RefreshShellTree();
    // The shell tree shows the folder with the folders it holds now: its
    // item read anew or, when the tree has none yet (a folder made since its
    // parent was read), the whole tree read anew; then selected and shown.
    void ShowFolderAsItIsInShellTree(const std::string& folder);
    // The shown folder `gone` was removed or renamed by another program: the
    // list and the shell tree go to its nearest folder that still exists.
    void LeaveVanishedFolder(const std::string& gone);
    // Back or Forward to `location`; a folder removed since it was shown
    // leaves the browser to its nearest folder still there.
    void NavigateInHistory(const std::string& location);
    // After a history step to a keyword deleted since: the list shows what
    // the keyword tree marks instead.
    void LeaveVanishedKeyword(const std::string& location);
    // After the keyword tree was loaded again: a keyword listed that is gone
    // leaves the list to what the tree marks instead.
    void LeaveDeletedKeyword();
    // The keyword window's buttons for the keyword location `uri`, as the
    // keyword tree selects it now.
    void UpdateKeywordButtons();
    // A choice in the keyword or device tree, whose current location is
    // `location`; `hasText` tells whether the message named an item.
    void NavigateFromTree(int kind, bool hasText, const std::string& location);
    void CreateDatePanes();
    void UpdateLinkBar(int selected);
    // The links the bar gives a selection, by the pane and view shown.
    UINT LinkBarFlags() const;
    // Enables and shows the pane, or disables and hides it.
    static void ShowPane(CWnd* pane, bool shown);
    void UpdateHistoryButtons(WrapCoreFinder* finder);
    void UpdateToolbar(int selected);
    void SetHeaderText(WrapCoreFinder* finder);
    void SetViewButtons(bool enabled03, bool enabled3);

    // The list view shown (the thumbnail list or the calendar view), or null.
    CWnd* CurrentViewWindow() const;

    // The folder the thumbnail list shows, without a trailing separator;
    // none when the list is not shown or shows no folder.
    std::optional<std::string> ShownFolder() const;

    // Commands.
    void OnDelete();
    // Deletes the selected photos of a media-server folder on the server (after
    // asking), with their downloaded copies, and lists the folder again.
    void DeleteFromMediaServer(WrapCoreFinder& finder, WrapCoreList& selected);
    void OnNewFolder();
    void OnSortOrder();
    void OnSortKey(int key);
    void OnDisplayMode(int mode);
    void OnStepDisplayMode(int step);
    void OnRefresh();
    void OnBack();
    void OnForward();
    void OnUp();

    // Hand-over commands (BrowseHandover.cpp).
    BOOL RunHandoverCommand(UINT id);
    void BuildOpenWithMenu();
    void RebuildRegisteredAppsMenu();
    void ShowInViewer(std::shared_ptr<WrapCoreList> items);
    void OnOpenViewer();
    void OnSlideShow(UINT id);
    // Starts the slide-show program or the screen saver and keeps its process.
    BOOL StartSlideShow(const char* program, const std::vector<std::string>& arguments);
    void OnSiblingProgram(UINT id);
    void OnPrint();
    void OnImport();
    void OnPreferences();
    void OnMailOrWallpaper(UINT id);
    void OnImageConverter();
    void OnOpenWith(UINT id);
    void OnExternalApps();
    void OnRotate(int direction);
    bool RotateItem(WrapCore* item, int direction); // false when the file was not turned

    // The browser's own dialogs (BrowsePhotoCommands.cpp).
    BOOL RunPhotoCommand(UINT id);
    // The keyword pane's and the services' part of the command facts.
    void GatherPaneFacts(BrowseCommandFacts& facts) const;
    void OnRenamePhoto();
    void OnShootingDate();
    void OnPhotoProperties(UINT id);
    void OnNewKeyword();
    void OnRenameKeyword();
    void OnDeleteKeyword();
    void OnSendToMediaServer();
    void OnUploadToAlbum();

    // Sharing through the online service (BrowseShareOnline.cpp): the
    // selected online photos' link, or the selected files uploaded into a
    // new album and its link; opened in the browser when the service names
    // a page.
    void OnShareOnline();
    // The Print button is a menu of printing and sharing on a Japanese
    // installation with the online service's client.
    static bool PrintButtonIsMenu();

    NavigationHistory* m_history;
    std::string m_currentUri;
    // The photo another scene (the view) showed last, chosen in the list
    // when the browser comes back to its location; empty once used.
    std::vector<std::string> m_shownElsewhere;
    PhotoListView* m_currentView { nullptr };
    UIThumbnailListWnd* m_thumbnailList { nullptr };
    CalendarViewWnd* m_calendarView { nullptr };
    CalendarBarWnd* m_calendarBar { nullptr };
    BrowserKeywordTree* m_keywordTree { nullptr };
    KeywordWnd* m_keywordWindow { nullptr };
    UILinkBar* m_linkBar { nullptr };
    // The selection the bar of links was last made for (its view's stamp
    // and the links given); no view when it shows anything else.
    struct LinkBarShows {
        PhotoListView* view { nullptr };
        unsigned long long stamp { 0 };
        UINT flags { 0 };
    } m_linkBarShows;
    int m_displayMode { 0 };
    UISplitterWnd* m_splitter { nullptr };
    UICategoryBar* m_categoryBar { nullptr };
    UITreeCtrlDirPeriBrowseFiles* m_deviceTree { nullptr };
    UIShellFolderCtrl* m_shellTree { nullptr };
    UIViewModeHeader* m_viewModeHeader { nullptr };
    std::vector<std::unique_ptr<ToolbarButton>> m_toolbar;
    std::string m_sortLabel;
    bool m_viewButtonEnabled[4] { true, true, true, true };
    bool m_autoImporting { false }; // an announced card's import runs
    std::unique_ptr<ExternalApps> m_knownApps;
    std::unique_ptr<ExternalApps> m_registeredApps;
    HACCEL m_keys { nullptr }; // the menus' keys, while the window exists
    // The slide show or screen saver this window started last, and when: the
    // second of two quick taps on Slide show finds it coming up and starts
    // no second one over it.
    HANDLE m_slideShow { nullptr };
    DWORD m_slideShowStarted { 0 };
};

class BrowseSceneInterface : public SceneInterface {
public:
    BrowseSceneInterface();
    ~BrowseSceneInterface() override;
    SceneWnd* Create(CWnd** parent) override;
    BOOL OnActivated() override;
    NavigationHistory& GetHistory() { return *m_history; }

private:
    std::unique_ptr<NavigationHistory> m_history;
};
