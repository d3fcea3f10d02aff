#include "browser/LumarcSceneBrowse.h"
#include "browser/online/UITreeCtrlDirPeriBrowseFiles.h"
#include "editor_ui/DecorCore.h"

#include "imageconverter/ImageConverterDlg.h"
#include "import/ImportPrompts.h"
#include "import/VLAutoAcquire.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneParts.h"
#include "appframe/SceneTable.h"
#include "appframe/VLMainFrm.h"
#include "apphandover/ExternalApp.h"
#include "appshared/ApplicationStack.h"
#include "appshared/NavigationHistory.h"
#include "appshared/SceneManager.h"
#include "browser/CalendarBarWnd.h"
#include "browser/CalendarLayouts.h"
#include "browser/CalendarViewWnd.h"
#include "browser/ContextMenuBuilder.h"
#include "browser/KeywordBarWnd.h"
#include "browser/KeywordChooserDlg.h"
#include "browser/NameDialogs.h"
#include "browser/UICategoryBar.h"
#include "browser/UIFolderSelectDialog.h"
#include "browser/UILinkBar.h"
#include "browser/UIShellFolderCtrl.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/WatchDog.h"
#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "env/TextFunctions.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoFileChanges.h"
#include "print/PrintCore.h"
#include "render/DataCacheManager.h"
#include "render/RenderCellFactory.h"
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreFinderCalendar.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreList.h"
#include "online/MediaNodes.h"
#include "online/MediaTransferDlgs.h"
#include "online/VespraManager.h"
#include "resources/browser_ids.h"
#include "resources/import_ids.h"
#include "resources/online_ids.h"
#include "resources/render_grid_ids.h"
#include "resources/resource.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/FontManager.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIViewModeHeader.h"

#include "afxmsg.h"
#include "afxstr.h"
#include "kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr COLORREF kPaneFrameColor = 0xAFB3B1;
constexpr UINT kSmallButtonText = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kLargeButtonText = DT_CENTER | DT_BOTTOM | DT_SINGLELINE;
constexpr int kBrowseMenuIconSize = 32;
constexpr const char* kCurrentUriKey = "Current URI";
constexpr const char* kReturnFromImportKey = "Return to Browser from Acquisition";
constexpr const char* kAutoAcquireKey = "Import Auto Acquire";
constexpr const char* kAutoPlayDriveKey = "AutoPlay Drive";
constexpr const char* kSelectedFolderValue = "SelectedFolder";
constexpr const char* kPhotoFolderScheme = "PF://";

// What a tree tells with WM_TREE_ITEM_CHOSEN.
namespace TreeChoice {
constexpr int NoLocation = -1;  // signed out of the online albums
constexpr int Folder = 0;       // a folder; without a text, a rebuild that left no choice
constexpr int FolderRoot = 1;
constexpr int OnlineRoot = 4;   // a right click on the online albums' root
constexpr int NetworkRoot = 5;  // a right click on the network root
constexpr int ServerGone = UITreeCtrlDirPeriBrowseFiles::kServerGone; // a media server left
static_assert(ServerGone != static_cast<int>(UITreeCtrlPhotoFolder::kKeywordChosen));
} // namespace TreeChoice

// A toolbar button: its picture, place, label, tip, and the command of its
// click (or its popup menu).
struct ToolbarRow {
    const char* bitmap;
    RECT rect;
    UINT label;
    UINT tip;
    UINT command; // the click's command; 0 for a popup
    UINT menu;    // the popup's menu; 0 for a push button
    bool small;
};

const ToolbarRow kToolbar[] = {
    { "FolderPrev.bmp", { 77, 33, 132, 62 }, IDS_BUTTON_BACK, IDS_TIP_BACK, ID_HISTORY_BACK, 0, true },
    { "FolderNext.bmp", { 132, 33, 187, 62 }, IDS_BUTTON_FORWARD, IDS_TIP_FORWARD, ID_HISTORY_FORWARD, 0, true },
    { "FolderUp.bmp", { 187, 33, 242, 62 }, IDS_BUTTON_UP, IDS_TIP_UP, ID_FOLDER_UP, 0, true },
    { "Import.bmp", { 246, 13, 314, 61 }, IDS_BUTTON_IMPORT, IDS_TIP_IMPORT, ID_IMPORT, 0, false },
    { "Rotation.bmp", { 314, 13, 382, 61 }, IDS_BUTTON_ROTATE, IDS_TIP_ROTATE, 0, IDR_ROTATE_MENU, false },
    { "SingleView.bmp", { 382, 13, 450, 61 }, IDS_BUTTON_SINGLE_VIEW, IDS_TIP_SINGLE_VIEW, ID_OPEN_VIEWER, 0, false },
    { "SlideShow.bmp", { 450, 13, 518, 61 }, IDS_BUTTON_SLIDE_SHOW, IDS_TIP_SLIDE_SHOW, ID_SLIDE_SHOW, 0, false },
    { "Print.bmp", { 518, 13, 586, 61 }, IDS_BUTTON_PRINT, IDS_TIP_PRINT, ID_PRINT, 0, false },
    { "MadeByPhoto.bmp", { 586, 13, 654, 61 }, IDS_BUTTON_MADE_BY_PHOTO, IDS_TIP_MADE_BY_PHOTO, 0,
      IDR_MADE_BY_PHOTO_MENU, false },
    { "Mail.bmp", { 654, 13, 722, 61 }, IDS_BUTTON_MAIL, IDS_TIP_MAIL, ID_SEND_MAIL, 0, false },
};

// The Print button where the online service can share: a menu of printing
// and sharing.
const ToolbarRow kPrintMenuRow { "Print.bmp", { 518, 13, 586, 61 }, IDS_BUTTON_PRINT, IDS_TIP_PRINT, 0,
                                 IDR_PRINT_MENU, false };

std::string BrowseText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

std::string Formatted(UINT id, const char* insert)
{
    CString text;
    text.Format(BrowseText(id).c_str(), insert ? insert : "");
    return static_cast<LPCSTR>(text);
}

GlobalValues* Values()
{
    SceneManager* manager = GetSceneManager();
    return manager ? &manager->GetValues() : nullptr;
}

// A network share's path: two leading separators, as the shell names one.
bool IsUncPath(const char* path)
{
    return path && std::strlen(path) >= 3
        && ((path[0] == '\\' && path[1] == '\\') || (path[0] == '/' && path[1] == '/'));
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsBrowserCommand(UINT id)
{
    switch (id) {
    case ID_BROWSE_SELECT_ALL:
    case ID_SELECT_NONE:
    case ID_DELETE_PHOTOS:
    case ID_NEW_FOLDER:
    case ID_SORT_ORDER:
    case ID_SORT_BY_SIZE:
    case ID_SORT_BY_NAME:
    case ID_SORT_BY_PHOTO_DATE:
    case ID_SORT_BY_MODIFIED:
    case ID_SORT_BY_CREATED:
    case ID_SORT_KEY_7:
    case ID_VIEW_MODE_SMALL:
    case ID_VIEW_MODE_MEDIUM:
    case ID_VIEW_MODE_LARGE:
    case ID_VIEW_MODE_DETAIL:
    case ID_ALL_DETAIL_MODE:
    case ID_NEXT_DISPLAY_MODE:
    case ID_PREVIOUS_DISPLAY_MODE:
    case ID_REFRESH_LOCATION:
    case ID_HISTORY_BACK:
    case ID_HISTORY_FORWARD:
    case ID_FOLDER_UP:
    case 31008:
    case 31027:
    case 31029:
    case 31030:
    case 31031:
    case 31039: return true;
    default: return LumarcSceneBrowse::IsHandoverCommand(id) || LumarcSceneBrowse::IsPhotoCommand(id);
    }
}

// Copy, cut and paste are carried out by the list views; the window decides
// when they are offered, for the menu bar's entries and the keys alike.
bool IsClipboardCommand(UINT id) { return id == ID_BROWSE_COPY || id == ID_BROWSE_CUT || id == ID_BROWSE_PASTE; }

} // namespace

struct LumarcSceneBrowse::ToolbarButton {
    const ToolbarRow* row;
    std::unique_ptr<UIBitmapButton> button;
};

BEGIN_MESSAGE_MAP(LumarcSceneBrowse, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_PHOTO_INDEX_CHANGED, OnPhotoIndexChanged)
    ON_MESSAGE(WM_TREE_ITEM_CHOSEN, OnTreeItemChosen)
    ON_MESSAGE(WM_SHELL_FOLDER_CHOSEN, OnShellFolderChosen)
    ON_MESSAGE(WM_NAVIGATE_URI, OnNavigateUri)
    ON_MESSAGE(WM_CALENDAR_DAY_CHOSEN, OnCalendarDayChosen)
    ON_MESSAGE(WM_CATEGORY_CHOSEN, OnCategoryChosen)
    ON_MESSAGE(WM_OPEN_CONTAINER, OnOpenContainer)
    ON_MESSAGE(WM_OPEN_ITEM, OnOpenItem)
    ON_MESSAGE(WM_REFRESH_LOCATION, OnRefreshLocation)
    ON_MESSAGE(WM_LIST_REBUILT, OnListRebuilt)
    ON_MESSAGE(WM_TREE_REBUILT, OnTreeRebuilt)
    ON_MESSAGE(WM_START_AUTO_IMPORT, OnStartAutoImport)
END_MESSAGE_MAP()

LumarcSceneBrowse::LumarcSceneBrowse(NavigationHistory* history) : m_history(history) { }

LumarcSceneBrowse::~LumarcSceneBrowse()
{
    if (m_slideShow)
        CloseHandle(m_slideShow);
}

// ---- creation

int LumarcSceneBrowse::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    SetHeaderImage("AppImage_Photo.png");
    SetHeaderTitle("ApplicationName.png", IDS_BROWSE_TITLE);
    m_keys = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_BROWSE_KEYS));
    // The items another scene was shown (the viewer's, the import review's)
    // are done with once the browser is back: their thumbnails and images
    // need not stay in memory.
    if (GlobalValues* values = Values()) {
        // The photo the user looked at last there is the one the list
        // chooses and scrolls to on the way back.
        m_shownElsewhere.clear();
        if (WrapCoreList* items = values->GetCurrentItems())
            if (WrapCore* shown = items->GetCurrent(); shown && shown->GetPath() && *shown->GetPath())
                m_shownElsewhere.push_back(shown->GetPath());
        values->ClearCurrentItems();
    }
    std::string title = BrowseText(0xE000);
    if (title.empty())
        title = "Lumarchive";
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Register(m_hWnd, title.c_str());
    m_sortLabel = BrowseText(IDS_SORT_DESCENDING_LABEL);
    CreateToolbar();
    CreateShellTree();
    CreateDatePanes();
    CreateThumbnailList();
    WatchDog::Instance().SetTargetWindow(m_thumbnailList ? m_thumbnailList->m_hWnd : nullptr);
    m_viewModeHeader = new UIViewModeHeader;
    if (!m_viewModeHeader->Create(CRect(0, 0, 100, 25), this, 0)) {
        delete m_viewModeHeader;
        m_viewModeHeader = nullptr;
    }
    if (m_thumbnailList)
        m_displayMode = m_thumbnailList->GetDisplayMode();
    if (m_calendarView)
        m_calendarView->SetDisplayMode(m_displayMode);
    if (m_viewModeHeader)
        m_viewModeHeader->SetViewMode(m_displayMode);
    if (m_thumbnailList && m_thumbnailList->IsSortDescending())
        m_sortLabel = BrowseText(IDS_SORT_ASCENDING_LABEL);
    CreateCategoryBar();
    CreateDeviceTree();
    CreateSplitter();
    ShowKeywordPane();
    BuildOpenWithMenu();
    // Nothing listed and nothing chosen yet: the photo buttons say so until
    // a location lists (an automatic import, or a first start that finds no
    // location, may leave the window without one).
    UpdateToolbar(0);
    GlobalValues* values = Values();
    if (!values || !values->GetBool(kAutoAcquireKey))
        RestoreLocation();
    return 0;
}

namespace {

// The interface font, or its small size for a label that would otherwise
// touch its button's edges.
HFONT LabelFont(CWnd& button, UINT label, int room)
{
    HFONT font = static_cast<HFONT>(*FontManager::Instance()->GetFont());
    const std::string text = BrowseText(label);
    CClientDC dc(&button);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), font);
    SIZE size {};
    ::GetTextExtentPoint32(dc.GetSafeHdc(), text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc.GetSafeHdc(), old);
    constexpr int kLabelMargin = 6;
    return size.cx + 2 * kLabelMargin > room ? static_cast<HFONT>(*FontManager::Instance()->GetSmallFont()) : font;
}

} // namespace

void LumarcSceneBrowse::CreateToolbar()
{
    const bool printMenu = PrintButtonIsMenu();
    for (const ToolbarRow& listed : kToolbar) {
        const ToolbarRow& row = printMenu && listed.command == ID_PRINT ? kPrintMenuRow : listed;
        auto entry = std::make_unique<ToolbarButton>();
        entry->row = &row;
        UIBitmapButton* button = nullptr;
        if (row.menu) {
            auto menuButton = std::make_unique<LabelledMenuButton>();
            menuButton->SetTextFormat(row.small ? kSmallButtonText : kLargeButtonText);
            button = menuButton.get();
            entry->button = std::move(menuButton);
        } else {
            auto pushButton = std::make_unique<LabelledButton>();
            pushButton->SetTextFormat(row.small ? kSmallButtonText : kLargeButtonText);
            button = pushButton.get();
            entry->button = std::move(pushButton);
        }
        if (!button->Create(&row.rect, this, 0)) {
            continue;
        }
        button->LoadSkin(row.bitmap);
        const int width = row.rect.right - row.rect.left;
        const int height = row.rect.bottom - row.rect.top;
        const RECT text = row.small ? RECT { 20, 0, width, height } : RECT { 0, 0, width, height - 2 };
        button->SetText(LabelFont(*button, row.label, text.right - text.left), row.label, &text);
        button->SetToolTip(row.tip);
        if (row.menu)
            static_cast<UIMenuButton*>(button)->SetMenu(FlatPopupMenuManager::Instance()->LoadMenu(row.menu, kBrowseMenuIconSize),
                                                        m_hWnd);
        if (row.small)
            button->Enable(FALSE);
        m_toolbar.push_back(std::move(entry));
    }
}

void LumarcSceneBrowse::CreateThumbnailList()
{
    auto list = std::make_unique<UIThumbnailListWnd>(RGB(255, 255, 255), FALSE, TRUE);
    list->SetSortMode(6);
    list->SetCellFactory(std::make_unique<RenderCellFactory>());
    list->SetHelper(std::make_unique<ReadyWrapCoreListFactory>());
    list->SetContextMenuBuilder(std::make_unique<ThumbnailContextMenuBuilder>());
    if (!list->Create(CRect(0, 0, 100, 100), this, 0, FALSE))
        return;
    VLMainFrm::RegisterCommandWindow(list->m_hWnd);
    m_thumbnailList = list.release();
    m_currentView = m_thumbnailList;
}

void LumarcSceneBrowse::CreateDatePanes()
{
    auto tree = std::make_unique<BrowserKeywordTree>();
    if (tree->Create(CRect(0, 0, 0, 0), this, 0, TRUE)) {
        tree->RequestKeywords();
        m_keywordTree = tree.release();
    }
    auto keywordWindow = std::make_unique<KeywordWnd>();
    const int width = 2 * 200;
    if (keywordWindow->Create(CRect(0, 0, width, 49), this, 0)) {
        keywordWindow->EnableNewButton(FALSE);
        keywordWindow->EnableDeleteButton(FALSE);
        m_keywordWindow = keywordWindow.release();
    }
    auto bar = std::make_unique<CalendarBarWnd>();
    if (bar->Create(CRect(0, 0, 0, 0), this, 0))
        m_calendarBar = bar.release();
    auto view = std::make_unique<CalendarViewWnd>();
    if (view->Create(CRect(0, 0, 0, 0), this, 0)) {
        view->ShowWindow(SW_HIDE);
        view->SetContextMenuBuilder(std::make_unique<CalendarContextMenuBuilder>());
        VLMainFrm::RegisterCommandWindow(view->m_hWnd);
        m_calendarView = view.release();
    }
    auto links = std::make_unique<UILinkBar>();
    if (links->Create(CRect(0, 0, 100, UILinkItem::kHeight), this, 0))
        m_linkBar = links.release();
}

void LumarcSceneBrowse::ShowPane(CWnd* pane, bool shown)
{
    if (!pane || !pane->m_hWnd)
        return;
    pane->EnableWindow(shown);
    pane->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

void LumarcSceneBrowse::CreateCategoryBar()
{
    const char* shared = AppEnv::Instance()->GetSharedUIDataPath();
    const std::string folder = shared ? shared : "";
    auto bar = std::make_unique<UICategoryBar>();
    if (!bar->Create(CRect(10, 64, 210, 90), 26, this, 0))
        return;
    const struct {
        UINT label;
        const char* icon;
        const char* name;
    } tabs[] = {
        { IDS_CATEGORY_KEYWORDS, "/Shell_Category_Category_20x17.bmp", "KEYWORD" },
        { IDS_CATEGORY_CALENDAR, "/Shell_Category_Calender_20x17.bmp", "CALENDER" },
        { IDS_CATEGORY_FOLDERS, "/Shell_Category_Explorer_20x17.bmp", "EXPLORER" },
        { IDS_CATEGORY_DEVICES, "/Shell_Category_Peripheral_20x17.bmp", "PERIPHERAL" },
    };
    for (const auto& tab : tabs)
        bar->AddItem(BrowseText(tab.label).c_str(), tab.name, (folder + tab.icon).c_str());
    m_categoryBar = bar.release();
}

void LumarcSceneBrowse::CreateSplitter()
{
    CRect client;
    GetClientRect(&client);
    auto splitter = std::make_unique<UISplitterWnd>();
    splitter->SetValueName(CurrentSceneValueName());
    if (!splitter->Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, client, this, 0))
        return;
    const UILayoutRecord layout { 52, 1, 200, 200, 8, 8, 8, 8, 16, 8, 0, 0, 0 };
    splitter->SetLayout(&layout, 200);
    // The left panes (trees, keyword window, calendar bar) join here in this
    // order; the category bar docks at the top of the left side.
    if (m_shellTree)
        splitter->AddPaneWithMargins(m_shellTree, kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 26, 0, 0, TRUE,
                                     kPaneFrameColor);
    if (m_keywordTree)
        splitter->AddPaneWithMargins(m_keywordTree, kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 26, 0, 50, TRUE,
                                     kPaneFrameColor);
    if (m_keywordWindow)
        splitter->AddPaneWithMargins(m_keywordWindow, kAnchorStretchWidth | kAnchorFollowBottom, 0, 0, 0, 0, 0, TRUE,
                                     kPaneFrameColor);
    if (m_calendarBar)
        splitter->AddPaneWithMargins(m_calendarBar, kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 26, 0, 0, TRUE,
                                     kPaneFrameColor);
    if (m_categoryBar)
        splitter->AddPane(m_categoryBar, kAnchorStretchWidth, 0);
    if (m_viewModeHeader)
        splitter->AddPaneWithMargins(m_viewModeHeader, kAnchorStretchWidth, 1, 0, 0, 0, 0, FALSE, 0);
    if (m_deviceTree)
        splitter->AddPaneWithMargins(m_deviceTree, kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 26, 0, 0, TRUE,
                                     kPaneFrameColor);
    if (m_thumbnailList)
        splitter->AddPaneWithMargins(m_thumbnailList, kAnchorStretchWidth | kAnchorStretchHeight, 1, 0, 25, 0, 21,
                                     FALSE, 0);
    if (m_calendarView)
        splitter->AddPaneWithMargins(m_calendarView, kAnchorStretchWidth | kAnchorStretchHeight, 1, 0, 25, 0, 21,
                                     FALSE, 0);
    if (m_linkBar)
        splitter->AddPaneWithMargins(m_linkBar, kAnchorStretchWidth | kAnchorFollowBottom, 1, 0, 0, 0, 0, FALSE, 0);
    m_splitter = splitter.release();
    // The panes are children of the scene, drawn over the splitter.
    for (CWnd* pane : { static_cast<CWnd*>(m_shellTree), static_cast<CWnd*>(m_categoryBar),
                        static_cast<CWnd*>(m_viewModeHeader), static_cast<CWnd*>(m_thumbnailList),
                        static_cast<CWnd*>(m_calendarView), static_cast<CWnd*>(m_calendarBar),
                        static_cast<CWnd*>(m_keywordTree), static_cast<CWnd*>(m_keywordWindow),
                        static_cast<CWnd*>(m_linkBar),
                        static_cast<CWnd*>(m_deviceTree) })
        if (pane && pane->m_hWnd)
            ::SetWindowPos(pane->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void LumarcSceneBrowse::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    if (m_splitter && m_splitter->m_hWnd)
        m_splitter->MoveWindow(1, 62, cx - 2, cy - 63);
}

void LumarcSceneBrowse::OnDestroy()
{
    if (m_thumbnailList && m_thumbnailList->m_hWnd)
        VLMainFrm::UnregisterCommandWindow(m_thumbnailList->m_hWnd);
    if (m_deviceTree && m_deviceTree->m_hWnd)
        VLMainFrm::UnregisterCommandWindow(m_deviceTree->m_hWnd);
    if (m_calendarView && m_calendarView->m_hWnd)
        VLMainFrm::UnregisterCommandWindow(m_calendarView->m_hWnd);
    WatchDog::Instance().SetTargetWindow(nullptr);
    SceneWnd::OnDestroy();
    if (m_thumbnailList)
        m_thumbnailList->SetContextMenuBuilder(nullptr);
    if (m_calendarView)
        m_calendarView->SetContextMenuBuilder(nullptr);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(m_hWnd);
    m_currentView = nullptr;
    if (m_shellTree && m_shellTree->m_hWnd)
        VLMainFrm::UnregisterCommandWindow(m_shellTree->m_hWnd);
    DestroyChild(m_shellTree);
    DestroyChild(m_thumbnailList);
    DestroyChild(m_calendarView);
    DestroyChild(m_calendarBar);
    DestroyChild(m_keywordTree);
    DestroyChild(m_keywordWindow);
    DestroyChild(m_linkBar);
    DestroyChild(m_viewModeHeader);
    DestroyChild(m_categoryBar);
    DestroyChild(m_deviceTree);
    DestroyChild(m_splitter);
    m_toolbar.clear();
    if (m_keys)
        ::DestroyAcceleratorTable(m_keys);
    m_keys = nullptr;
}

void LumarcSceneBrowse::CreateShellTree()
{
    auto tree = std::make_unique<UIShellFolderCtrl>();
    CRect client;
    GetClientRect(&client);
    if (!tree->CreateTree(this, client, 0))
        return;
    VLMainFrm::RegisterCommandWindow(tree->m_hWnd);
    tree->Populate();
    m_shellTree = tree.release();
}

void LumarcSceneBrowse::RevealInShellTree(const char* path)
{
    if (!m_shellTree || !path)
        return;
    HTREEITEM item = m_shellTree->FindPath(path);
    if (!item)
        return;
    // A selection made here follows the location; reported, it would navigate
    // again (the tree may hold the focus while the location changes).
    m_shellTree->SetReportSelections(FALSE);
    m_shellTree->SelectItem(item);
    m_shellTree->EnsureVisible(item);
    m_shellTree->SetReportSelections(TRUE);
}

void LumarcSceneBrowse::RefreshShellTree()
{
    if (!m_shellTree || !m_shellTree->m_hWnd)
        return;
    const std::optional<std::string> folder = ShownFolder();
    // The shown folder's branch (selected in the tree) stays open when the
    // user had opened it.
    HTREEITEM before = m_shellTree->GetSelectedItem();
    const bool open = folder && before && WithoutTrailingSlash(m_shellTree->GetItemPath(before)) == *folder
        && (m_shellTree->GetItemState(before, TVIS_EXPANDED) & TVIS_EXPANDED);
    m_shellTree->SendMessage(WM_SETREDRAW, FALSE);
    m_shellTree->Refresh();
    if (folder) {
        RevealInShellTree(folder->c_str());
        if (HTREEITEM item = open ? m_shellTree->GetSelectedItem() : nullptr)
            m_shellTree->Expand(item, TVE_EXPAND);
    }
    m_shellTree->SendMessage(WM_SETREDRAW, TRUE);
    m_shellTree->Invalidate();
}

void LumarcSceneBrowse::ShowFolderAsItIsInShellTree(const std::string& folder)
{
    if (!m_shellTree || !m_shellTree->m_hWnd)
        return;
    // Read anew without showing the steps; drawn once at the end.
    const BOOL locked = ::LockWindowUpdate(m_shellTree->m_hWnd);
    HTREEITEM item = m_shellTree->FindItemByPath(folder.c_str());
    if (item) {
        m_shellTree->FillChildren(item);
    } else {
        m_shellTree->Refresh();
        item = m_shellTree->FindPath(folder.c_str());
    }
    if (item) {
        m_shellTree->SetReportSelections(FALSE);
        m_shellTree->SelectItem(item);
        m_shellTree->EnsureVisible(item);
        m_shellTree->SetReportSelections(TRUE);
    }
    if (locked)
        ::LockWindowUpdate(nullptr);
}

// ---- panes

void LumarcSceneBrowse::ShowKeywordPane()
{
    if (m_categoryBar)
        m_categoryBar->SelectByName("KEYWORD");
    ShowDeviceTree(false);
    ShowPane(m_shellTree, false);
    ShowPane(m_calendarBar, false);
    ShowPane(m_keywordTree, true);
    ShowPane(m_keywordWindow, true);
}

void LumarcSceneBrowse::ShowExplorerPane()
{
    if (m_categoryBar)
        m_categoryBar->SelectByName("EXPLORER");
    ShowDeviceTree(false);
    ShowPane(m_shellTree, true);
    ShowPane(m_calendarBar, false);
    ShowPane(m_keywordTree, false);
    ShowPane(m_keywordWindow, false);
}

void LumarcSceneBrowse::ShowCalendarPane()
{
    if (m_categoryBar)
        m_categoryBar->SelectByName("CALENDER");
    ShowDeviceTree(false);
    ShowPane(m_shellTree, false);
    ShowPane(m_calendarBar, true);
    ShowPane(m_keywordTree, false);
    ShowPane(m_keywordWindow, false);
}

void LumarcSceneBrowse::ShowPeripheralPane()
{
    if (m_categoryBar)
        m_categoryBar->SelectByName("PERIPHERAL");
    ShowDeviceTree(true);
    ShowPane(m_shellTree, false);
    ShowPane(m_calendarBar, false);
    ShowPane(m_keywordTree, false);
    ShowPane(m_keywordWindow, false);
}

void LumarcSceneBrowse::ShowThumbnailList()
{
    if (!m_thumbnailList)
        return;
    m_currentView = m_thumbnailList;
    m_thumbnailList->EnableWindow(TRUE);
    m_thumbnailList->ShowWindow(SW_SHOW);
    ShowPane(m_calendarView, false);
}

void LumarcSceneBrowse::ShowCalendarView()
{
    if (!m_calendarView)
        return;
    m_currentView = m_calendarView;
    ShowPane(m_calendarView, true);
    ShowPane(m_thumbnailList, false);
}

// ---- navigation

void LumarcSceneBrowse::RestoreLocation()
{
    // A folder of the disk that another program removed or renamed since it
    // was shown: nothing is left there to show (the folder tree would open the
    // whole file system down to a name that no longer exists). A card's or
    // disc's folder is told below as a volume that is not ready.
    auto gone = [](const std::string& location) {
        PathUtil paths;
        return !location.empty() && location.find("://") == std::string::npos
            && !paths.IsRemovableOrCdRom(location.c_str()) && !paths.Exists(location.c_str());
    };
    GlobalValues* values = Values();
    std::string uri;
    int fromImport = 0;
    if (values) {
        values->GetString(kCurrentUriKey, uri);
        if (values->GetInt32(kReturnFromImportKey, &fromImport))
            values->SetInt32(kReturnFromImportKey, 0);
    }
    const std::vector<std::string> shownElsewhere = std::move(m_shownElsewhere);
    m_shownElsewhere.clear();
    if (!uri.empty() && !gone(WithoutTrailingSlash(uri))) {
        Navigate(WithoutTrailingSlash(uri).c_str(), fromImport ? TRUE : FALSE,
                 shownElsewhere.empty() ? nullptr : &shownElsewhere);
        return;
    }
    std::string folder;
    if (!RegKey(RegKey::UserProgramVersion, nullptr).GetString(kSelectedFolderValue, folder) || folder.empty()
        || gone(folder)) {
        // Nothing remembered (the first start, or a first run that registered
        // no folder), or a folder that is gone: the user's Pictures folder,
        // where their photos are.
        const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
        if (pictures && *pictures && PathUtil().Exists(pictures))
            Navigate(pictures, TRUE, nullptr);
        else
            ShowKeywordPane();
        return;
    }
    PathUtil paths;
    const bool isPath = folder.find("://") == std::string::npos;
    if (!isPath || !paths.IsRemovableOrCdRom(folder.c_str()) || paths.IsVolumeReady(folder.c_str())) {
        Navigate(folder.c_str(), TRUE, nullptr);
    } else {
        MessageBox(BrowseText(IDS_VOLUME_NOT_READY).c_str(), nullptr, MB_ICONINFORMATION);
        ShowKeywordPane();
    }
}

void LumarcSceneBrowse::SetViewButtons(bool enabled02, bool enabled3)
{
    for (int mode = 0; mode < 4; ++mode) {
        m_viewButtonEnabled[mode] = mode < 3 ? enabled02 : enabled3;
        if (m_viewModeHeader)
            m_viewModeHeader->EnableViewButton(mode, m_viewButtonEnabled[mode]);
    }
}

int LumarcSceneBrowse::Navigate(const char* uri, BOOL addToHistory, const std::vector<std::string>* selectPaths)
{
    m_currentUri = uri ? uri : "";
    WrapCoreFinder* finder = uri ? WrapCoreFinderFactoryEx().Create(uri) : nullptr;
    if (finder)
        finder->SetSelectPaths(selectPaths);
    // A folder of photos renamed or moved by another program (a file manager,
    // a shell) since the library was last looked at: its photos are followed
    // before a location of the library lists them, so that they show where
    // they are now, with their keywords, and not as missing. The panes and
    // the suite's other programs read the library again.
    if (finder && (finder->GetFinderType() == FinderType::Keyword || finder->GetFinderType() == FinderType::Calendar)) {
        bool followed = false;
        FollowFoldersRenamedElsewhere(*DbManager::Instance(), &followed);
        if (followed)
            if (ApplicationStack* stack = ApplicationStack::GetInstance())
                stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    if (finder && !m_currentUri.empty()) {
        SetViewButtons(true, true);
        const int type = finder->GetFinderType();
        if (WrapCoreFinderFactory().IsFolderUri(uri)) {
            ShowExplorerPane();
            ShowThumbnailList();
            RevealInShellTree(uri);
        } else if (type == FinderType::Keyword) {
            ShowKeywordPane();
            ShowThumbnailList();
            if (m_keywordTree)
                m_keywordTree->SelectByUri(uri);
        } else if (type == FinderType::Calendar) {
            auto* calendar = static_cast<WrapCoreFinderCalendar*>(finder);
            ShowCalendarPane();
            if (m_calendarView)
                ShowCalendarView();
            else
                ShowThumbnailList();
            if (m_calendarBar)
                m_calendarBar->SelectDate(calendar->GetYear(), calendar->GetMonth(), calendar->GetDay());
            if (m_calendarView)
                m_calendarView->Navigate(calendar->GetYear(), calendar->GetMonth(), calendar->GetDay());
            SetViewButtons(calendar->GetDay() > 0, false);
        } else {
            ShowPeripheralPane();
            ShowThumbnailList();
            if (m_deviceTree)
                m_deviceTree->SelectByLocation(m_currentUri.c_str());
        }
        if (!m_viewButtonEnabled[3] && m_displayMode == 3) {
            m_displayMode = 0;
            if (m_currentView)
                m_currentView->SetDisplayMode(0);
        }
        if (m_viewModeHeader)
            m_viewModeHeader->SetViewMode(m_displayMode);
    }
    // A folder of a media server that has left the network since it was
    // shown (reached again by Back, Next or a return to the scene) lists
    // nothing, and the empty pane would say it holds nothing: the user is
    // told the server does not answer. A server not yet found in this run
    // (the program just started) is not told about, nor one that is back.
    std::string goneServer;
    if (finder && finder->GetFinderType() == FinderType::MediaServer && !m_currentUri.empty()) {
        VespraManager* media = VespraManager::Instance();
        std::string server;
        SplitMediaPath(m_currentUri.c_str(), &server, nullptr);
        if (!server.empty() && !media->FindServer(m_currentUri.c_str()) && media->KnowsServer(server))
            goneServer = media->GetServerTitle(server);
    }
    UpdateKeywordButtons();
    PostMessage(WM_ITEM_PICKED, 0, 0);
    const int committed = Commit(finder, addToHistory);
    if (!goneServer.empty())
        AfxMessageBox(Formatted(IDS_MEDIA_SERVER_SILENT, goneServer.c_str()).c_str(), MB_OK | MB_ICONWARNING);
    return committed;
}

void LumarcSceneBrowse::UpdateKeywordButtons()
{
    if (!m_keywordWindow)
        return;
    // The buttons act on the keyword the tree has chosen, which the location
    // shown need not have (a folder, a date, nothing, or a keyword the tree
    // has not loaded yet): they are enabled only where they would act.
    const std::string uri = m_keywordTree && m_keywordTree->m_hWnd ? m_keywordTree->GetCurrentUri() : std::string();
    std::string reason;
    DbManager* library = DbManager::Instance();
    m_keywordWindow->EnableNewButton(uri.find("KEY://") != std::string::npos
                                     && library->CanAddChildKeyword(uri.c_str(), reason));
    KeywordBarItem* current = m_keywordTree ? static_cast<KeywordBarItem*>(m_keywordTree->GetSelectedItem()) : nullptr;
    m_keywordWindow->EnableDeleteButton(current && library->IsNotReservedKeywordName(current->GetName().GetString()));
}

void LumarcSceneBrowse::UpdateHistoryButtons(WrapCoreFinder* finder)
{
    const bool canUp = m_thumbnailList && finder && finder->GetFinderType() == FinderType::Folder && finder->GetUri()
        && WithoutTrailingSlash(finder->GetUri()) != "/";
    for (const auto& entry : m_toolbar) {
        switch (entry->row->command) {
        case ID_HISTORY_BACK: entry->button->Enable(m_history && m_history->CanBack()); break;
        case ID_HISTORY_FORWARD: entry->button->Enable(m_history && m_history->CanForward()); break;
        case ID_FOLDER_UP: entry->button->Enable(canUp); break;
        default: break;
        }
    }
}

void LumarcSceneBrowse::SetHeaderText(WrapCoreFinder* finder)
{
    if (!m_viewModeHeader)
        return;
    std::string text;
    if (finder) {
        const char* name = finder->GetDisplayName();
        const int type = finder->GetFinderType();
        if (type == FinderType::Calendar)
            text = name ? name : "";
        else if (type == FinderType::Keyword)
            // A keyword gone (deleted, and reached again through Back) has no name: no header.
            text = name && *name ? Formatted(IDS_KEYWORD_HEADER, name) : "";
        else
            text = Formatted(IDS_FOLDER_HEADER, name);
    }
    m_viewModeHeader->SetText(text.c_str(), 0);
}

int LumarcSceneBrowse::Commit(WrapCoreFinder* finder, BOOL addToHistory)
{
    WatchDog& watcher = WatchDog::Instance();
    if (!finder) {
        SetHeaderText(nullptr);
        watcher.Enable(FALSE);
        UpdateHistoryButtons(nullptr);
        if (m_thumbnailList)
            m_thumbnailList->SetWrapCoreFinder(nullptr);
        if (m_calendarView)
            m_calendarView->SetWrapCoreFinder(nullptr);
        return 0;
    }
    const char* uri = finder->GetUri();
    const int type = finder->GetFinderType();
    if (addToHistory && m_history)
        m_history->Add(uri, nullptr);
    if (m_shellTree && m_shellTree->IsWindowEnabled() && type == FinderType::Folder)
        RevealInShellTree(finder->GetPath());
    UpdateHistoryButtons(finder);
    const char* path = finder->GetPath();
    if (type & FinderType::ContainerBit) {
        watcher.Enable(FALSE);
    } else if (path && PathUtil().Exists(path)) {
        watcher.Enable(TRUE);
        watcher.SetPath(path);
    } else {
        watcher.Enable(FALSE);
    }
    SetHeaderText(finder);
    if ((type & FinderType::LibraryBit) && uri && !IsUncPath(uri))
        RegKey(RegKey::UserProgramVersion, nullptr).SetString(kSelectedFolderValue, uri);
    if (GlobalValues* values = Values())
        values->SetString(kCurrentUriKey, uri ? uri : "");
    if (type == FinderType::Calendar && m_calendarView)
        return m_calendarView->SetWrapCoreFinder(finder);
    if (!m_thumbnailList) {
        delete finder;
        return 0;
    }
    return m_thumbnailList->SetWrapCoreFinder(finder);
}

// ---- the toolbar

CWnd* LumarcSceneBrowse::GetToolbarButton(UINT command) const
{
    for (const auto& entry : m_toolbar) {
        if (entry->row->command == command)
            return entry->button.get();
        if (entry->row->menu == IDR_ROTATE_MENU && (command == ID_ROTATE_CLOCKWISE || command == ID_ROTATE_COUNTERCLOCKWISE))
            return entry->button.get();
        if (entry->row->menu == IDR_MADE_BY_PHOTO_MENU && command == ID_LEAFBOOK)
            return entry->button.get();
        if (entry->row->menu == IDR_PRINT_MENU
            && (command == ID_PRINT || command == ID_PRINT_MENU_PRINT || command == ID_SHARE_ONLINE))
            return entry->button.get();
    }
    return nullptr;
}

void LumarcSceneBrowse::UpdateToolbar(int selected)
{
    BrowseCommandFacts facts = GatherFacts(false);
    const bool hasSelection = !m_currentView || (selected != 0 && facts.selectedFiles > 0);
    const bool media = facts.finderType == FinderType::MediaServer;
    const bool libraryOk = media ? (facts.selectedFiles > 0 && facts.selectedFilesCopyAllowed)
                                 : (facts.finderType & FinderType::LibraryBit) != 0;
    for (const auto& entry : m_toolbar) {
        const ToolbarRow& row = *entry->row;
        bool enabled = true;
        if (row.menu == IDR_ROTATE_MENU)
            enabled = !media && hasSelection && libraryOk;
        else if (row.command == ID_OPEN_VIEWER || row.command == ID_SLIDE_SHOW || row.command == ID_PRINT ||
                 row.menu == IDR_PRINT_MENU)
            enabled = facts.allFiles > 0;
        else if (row.menu == IDR_MADE_BY_PHOTO_MENU || row.command == ID_SEND_MAIL)
            enabled = hasSelection && (!media || libraryOk);
        else
            continue; // import is always on; history and up change in Commit
        entry->button->Enable(enabled);
    }
}

LRESULT LumarcSceneBrowse::OnItemPicked(WPARAM wParam, LPARAM)
{
    // Each part of a listing tells the selection, mostly unchanged: the bar
    // of links, which copies every selected photo's path, is made again only
    // when the selection has changed since it was made.
    const int selected = static_cast<int>(wParam);
    const unsigned long long stamp = m_currentView ? m_currentView->SelectionStamp() : 0;
    if (selected == 0 || stamp == 0 || m_linkBarShows.view != m_currentView || m_linkBarShows.stamp != stamp
        || m_linkBarShows.flags != LinkBarFlags())
        UpdateLinkBar(selected);
    UpdateToolbar(selected);
    return 0;
}

LRESULT LumarcSceneBrowse::OnPhotoIndexChanged(WPARAM, LPARAM)
{
    // The photo the link bar shows may have a keyword more or less, or
    // another date, whoever changed the library (this window included): the
    // bar asks for its links again.
    if (m_linkBar)
        m_linkBar->RefreshPhotoLinks();
    return 0;
}

UINT LumarcSceneBrowse::LinkBarFlags() const
{
    // The folder pane shows the photo's folder already: no link to it.
    constexpr UINT kFolderPaneLinks = UILinkBar::kCategoryLinks | UILinkBar::kOwnDateLink | UILinkBar::kAddCategoryLink;
    constexpr UINT kKeywordPaneLinks = kFolderPaneLinks | UILinkBar::kFolderLink;
    constexpr UINT kCalendarLinks = UILinkBar::kFolderLink | UILinkBar::kCategoryLinks | UILinkBar::kDayLinks
        | UILinkBar::kAddCategoryLink;
    if (m_calendarView && m_currentView == m_calendarView)
        return kCalendarLinks;
    if (m_shellTree && m_shellTree->IsWindowVisible())
        return kFolderPaneLinks;
    if (m_keywordTree && m_keywordTree->IsWindowEnabled())
        return kKeywordPaneLinks;
    return 0;
}

void LumarcSceneBrowse::UpdateLinkBar(int selected)
{
    m_linkBarShows = {};
    if (!m_linkBar || !m_currentView)
        return;
    const bool calendar = m_calendarView && m_currentView == m_calendarView;
    if (selected == 0) {
        if (!calendar) {
            m_linkBar->Clear();
            return;
        }
        const CalendarLayout* layout = m_calendarView->GetCurrentLayout();
        if (!layout) {
            m_linkBar->Clear();
            return;
        }
        switch (m_calendarView->GetLevel()) {
        case 0: m_linkBar->Rebuild(nullptr, layout->GetYear(), -1, -1, UILinkBar::kYearLinks); break;
        case 1: m_linkBar->Rebuild(nullptr, layout->GetYear(), layout->GetMonth(), -1, UILinkBar::kMonthLinks); break;
        default:
            m_linkBar->Rebuild(nullptr, layout->GetYear(), layout->GetMonth(), layout->GetDay(), UILinkBar::kDayLinks);
            break;
        }
        return;
    }
    WrapCoreList photos;
    WrapCoreList all;
    m_currentView->GetSelectedAll(&all);
    for (const WrapCoreRef& item : all)
        if (!PhotoListView::IsContainer(item.Get()))
            photos.Add(item.Get());
    const UINT flags = LinkBarFlags();
    m_linkBar->Rebuild(&photos, -1, -1, -1, flags);
    m_linkBarShows = { m_currentView, m_currentView->SelectionStamp(), flags };
}

BOOL LumarcSceneBrowse::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(lParam);
    // The keyword window's buttons report their clicks with 0 and their window.
    if (from && m_keywordWindow && LOWORD(wParam) == 0) {
        if (from == m_keywordWindow->GetNewButtonWindow())
            return static_cast<BOOL>(SendMessage(WM_COMMAND, ID_NEW_KEYWORD, 0));
        if (from == m_keywordWindow->GetDeleteButtonWindow())
            return static_cast<BOOL>(SendMessage(WM_COMMAND, ID_DELETE_KEYWORD, 0));
    }
    if (from) {
        for (const auto& entry : m_toolbar) {
            if (!entry->button->m_hWnd || entry->button->m_hWnd != from)
                continue;
            // A push button reports its click with 0; a menu button the chosen
            // entry. Either is run here once: passed on, a menu button's
            // report would reach the command's handler a second time.
            const UINT command = entry->row->menu ? LOWORD(wParam) : entry->row->command;
            if (command)
                SendMessage(WM_COMMAND, command, 0);
            return TRUE;
        }
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

BOOL LumarcSceneBrowse::PreTranslateMessage(MSG* msg)
{
    // The keys act on the photos, so they are taken only from the list that
    // shows them: in a tree, or in a name being typed, they stay that
    // window's own. A command the rules disable is not run (the key is
    // still taken, as the menu's greyed entry would be).
    if (m_keys && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && msg->hwnd) {
        CWnd* view = CurrentViewWindow();
        const HWND list = view ? view->m_hWnd : nullptr;
        if (list && msg->hwnd == list && ::TranslateAccelerator(m_hWnd, m_keys, msg)) {
            // A question the command asked (delete, replace) leaves the focus
            // with the frame when it closes: the list takes it back, so that
            // the next key acts on the photos too. A command that led
            // elsewhere (another scene, a window of its own) keeps its focus.
            const HWND focus = ::GetFocus();
            if (::IsWindow(list) && ::IsWindowVisible(list) && focus && focus != list && ::IsChild(focus, list))
                ::SetFocus(list);
            return TRUE;
        }
    }
    return SceneWnd::PreTranslateMessage(msg);
}

void LumarcSceneBrowse::FocusThePhotos()
{
    // The keys act on the photos only from the list view: left with the main
    // window (where a switch of scenes puts it) or with no window, the focus
    // would make every key do nothing until the photos were clicked.
    CWnd* view = CurrentViewWindow();
    const HWND focus = ::GetFocus();
    if (view && view->IsWindowVisible() && (!focus || !::IsChild(m_hWnd, focus)))
        view->SetFocus();
}

CWnd* LumarcSceneBrowse::CurrentViewWindow() const
{
    if (m_thumbnailList && m_currentView == m_thumbnailList)
        return m_thumbnailList->m_hWnd ? m_thumbnailList : nullptr;
    if (m_calendarView && m_currentView == m_calendarView)
        return m_calendarView->m_hWnd ? m_calendarView : nullptr;
    return nullptr;
}

// ---- commands

BrowseCommandFacts LumarcSceneBrowse::GatherFacts(bool wholeSelection) const
{
    BrowseCommandFacts facts;
    facts.thumbnailListCurrent = m_thumbnailList && m_currentView == m_thumbnailList;
    facts.thumbnailListEnabled = m_thumbnailList && m_thumbnailList->IsWindowEnabled();
    facts.displayMode = m_displayMode;
    facts.sortKey = m_thumbnailList ? m_thumbnailList->GetSortMode() : 6;
    GatherPaneFacts(facts);
    if (!m_currentView)
        return facts;
    WrapCoreFinder* finder = m_currentView->GetFinder();
    facts.hasFinder = finder != nullptr;
    if (finder) {
        facts.finderType = finder->GetFinderType();
        facts.remote = finder->IsRemote() != FALSE;
        facts.canPaste = finder->CanPaste() != FALSE;
    }
    facts.count = m_currentView->Count();
    // The rules ask whether none, one or more than one selected item and file
    // is available, at a media server whether every selected file allows
    // copying, and for Select All alone whether every item is selected and
    // available. Each item asked costs a look at the disk, and these facts
    // are gathered for every notice of the selection (each part of a
    // listing sends one) and for each command a menu shows: with most or all
    // of a folder of 100,000 photos selected, reading them all took seconds
    // each time. So the selection is read only until the counts reach two,
    // and wholly only for a media server's rule or when Select All's rule
    // is asked with every item selected.
    const bool media = facts.finderType == FinderType::MediaServer;
    bool whole = media;
    bool first = true;
    bool stopped = false;
    bool oneMissing = false;
    const auto count = [&](WrapCore* item) {
        if (first) {
            facts.firstSelectedDeleteAllowed = item->IsDeleteAllowed() != FALSE;
            first = false;
        }
        // One item gone answers Select All's question too.
        if (facts.selectedItems >= 2 && facts.selectedFiles >= 2 && (!whole || (oneMissing && !media))) {
            stopped = true;
            return false;
        }
        if (!PhotoListView::IsAvailable(item)) {
            oneMissing = true;
            return true;
        }
        ++facts.selectedItems;
        if (!PhotoListView::IsContainer(item)) {
            ++facts.selectedFiles;
            facts.selectedFilesCopyAllowed = facts.selectedFilesCopyAllowed && item->IsCopyAllowed();
        }
        return true;
    };
    facts.selectedAll = m_currentView->VisitSelection(count);
    if (stopped && !oneMissing && wholeSelection && facts.selectedAll == facts.count) {
        // Every item selected: Select All stays enabled while one of them
        // is gone from the disk and not yet dropped from the view.
        facts.selectedItems = facts.selectedFiles = 0;
        facts.selectedFilesCopyAllowed = true;
        whole = true;
        first = true;
        oneMissing = false;
        m_currentView->VisitSelection(count);
    }
    // The facts are gathered for every slice of a listing (the list tells
    // its selection) and for every command a menu shows: reading every file
    // of a folder of 100,000 photos (its attributes and its volume) took
    // seconds each time. The rules ask only whether the view holds a file,
    // and at a media server whether every one allows copying.
    if (facts.finderType == FinderType::MediaServer) {
        WrapCoreList allFiles;
        m_currentView->GetAllFiles(&allFiles);
        facts.allFiles = allFiles.Count();
        for (const WrapCoreRef& item : allFiles)
            facts.allFilesCopyAllowed = facts.allFilesCopyAllowed && item->IsCopyAllowed();
    } else {
        facts.allFiles = m_currentView->HasAvailableFile() ? 1 : 0;
    }
    return facts;
}

BOOL LumarcSceneBrowse::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (IsClipboardCommand(id) && code == CN_COMMAND) {
        if (handlerInfo)
            return TRUE;
        // A key's command (the menu bar's entries reach the shown list
        // first, through the frame's command windows).
        if (CWnd* view = CurrentViewWindow())
            view->SendMessage(WM_COMMAND, id, 0);
        return TRUE;
    }
    if (IsBrowserCommand(id) || IsClipboardCommand(id)) {
        if (code == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
            if (handlerInfo)
                return TRUE;
            auto* ui = static_cast<CCmdUI*>(extra);
            CommandState state;
            if (ui && GetBrowseCommandState(id, GatherFacts(id == ID_BROWSE_SELECT_ALL), state)) {
                ui->Enable(state.enabled);
                if (state.radio >= 0)
                    ui->SetRadio(state.radio == 1);
                if (id == ID_SORT_ORDER)
                    ui->SetText(m_sortLabel.c_str());
            } else if (ui) {
                ui->Enable(TRUE);
            }
            return TRUE;
        }
        if (code == CN_COMMAND) {
            if (handlerInfo)
                return TRUE;
            RunCommand(id);
            return TRUE;
        }
    }
    return SceneWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL LumarcSceneBrowse::RunCommand(UINT id)
{
    switch (id) {
    case ID_BROWSE_SELECT_ALL:
        if (m_currentView)
            m_currentView->SelectAll();
        break;
    case ID_SELECT_NONE:
        if (m_currentView)
            m_currentView->SelectNone();
        break;
    case ID_DELETE_PHOTOS: OnDelete(); break;
    case ID_NEW_FOLDER: OnNewFolder(); break;
    case ID_SORT_ORDER: OnSortOrder(); break;
    case ID_SORT_BY_SIZE: OnSortKey(5); break;
    case ID_SORT_BY_NAME: OnSortKey(6); break;
    case ID_SORT_BY_PHOTO_DATE: OnSortKey(4); break;
    case ID_SORT_BY_MODIFIED: OnSortKey(3); break;
    case ID_SORT_BY_CREATED: OnSortKey(2); break;
    case ID_VIEW_MODE_SMALL:
    case ID_VIEW_MODE_MEDIUM:
    case ID_VIEW_MODE_LARGE:
    case ID_VIEW_MODE_DETAIL: OnDisplayMode(static_cast<int>(id - ID_VIEW_MODE_SMALL)); break;
    case ID_ALL_DETAIL_MODE:
        // Both views, the shown mode and the header staying as they are.
        if (m_thumbnailList)
            m_thumbnailList->SetDisplayMode(3);
        if (m_calendarView)
            m_calendarView->SetDisplayMode(3);
        break;
    case ID_NEXT_DISPLAY_MODE: OnStepDisplayMode(1); break;
    case ID_PREVIOUS_DISPLAY_MODE: OnStepDisplayMode(-1); break;
    case ID_REFRESH_LOCATION: OnRefresh(); break;
    case ID_HISTORY_BACK: OnBack(); break;
    case ID_HISTORY_FORWARD: OnForward(); break;
    case ID_FOLDER_UP: OnUp(); break;
    default:
        // Others are accepted without effect.
        return RunHandoverCommand(id) || RunPhotoCommand(id) || IsBrowserCommand(id);
    }
    return TRUE;
}

void LumarcSceneBrowse::OnSortOrder()
{
    if (!m_thumbnailList)
        return;
    // The entry names the order it leads to: the descending label while the
    // list is ascending.
    if (strcasecmp(m_sortLabel.c_str(), BrowseText(IDS_SORT_DESCENDING_LABEL).c_str()) == 0) {
        m_thumbnailList->SetSortDescending(TRUE);
        m_sortLabel = BrowseText(IDS_SORT_ASCENDING_LABEL);
    } else {
        m_thumbnailList->SetSortDescending(FALSE);
        m_sortLabel = BrowseText(IDS_SORT_DESCENDING_LABEL);
    }
}

void LumarcSceneBrowse::OnSortKey(int key)
{
    if (m_thumbnailList)
        m_thumbnailList->SetSortMode(key);
}

void LumarcSceneBrowse::OnDisplayMode(int mode)
{
    m_displayMode = mode;
    if (m_viewModeHeader)
        m_viewModeHeader->SetViewMode(mode);
    if (m_thumbnailList)
        m_thumbnailList->SetDisplayMode(mode);
    if (m_calendarView)
        m_calendarView->SetDisplayMode(mode);
}

void LumarcSceneBrowse::OnStepDisplayMode(int step)
{
    const int next = m_displayMode + step;
    if (m_displayMode == 3 || next < 0 || next > 2)
        return;
    m_displayMode = next;
    // The header's buttons name the mode the views show.
    if (m_viewModeHeader)
        m_viewModeHeader->SetViewMode(next);
    if (m_thumbnailList)
        m_thumbnailList->SetDisplayMode(next);
    if (m_calendarView)
        m_calendarView->SetDisplayMode(next);
}

void LumarcSceneBrowse::OnRefresh()
{
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    if (!finder || !finder->GetUri())
        return;
    const std::string uri = finder->GetUri();
    // A network share is not read again: that may take long, and its
    // folders rarely change under the user.
    if (m_shellTree && m_shellTree->IsWindowVisible() && WrapCoreFinderFactory().IsFolderUri(uri.c_str())
        && !IsUncPath(uri.c_str()))
        RefreshShellTree();
    Navigate(uri.c_str(), FALSE, nullptr);
}

void LumarcSceneBrowse::OnBack()
{
    if (m_history && m_history->CanBack())
        if (const char* location = m_history->Back(1))
            NavigateInHistory(location);
}

void LumarcSceneBrowse::OnForward()
{
    if (m_history && m_history->CanForward())
        if (const char* location = m_history->Forward(1))
            NavigateInHistory(location);
}

void LumarcSceneBrowse::NavigateInHistory(const std::string& location)
{
    Navigate(location.c_str(), FALSE, nullptr);
    // A folder the history names may have been removed since it was shown:
    // an empty list of a folder that is not there helps nobody.
    if (const std::optional<std::string> shown = ShownFolder(); shown && !PathUtil().Exists(shown->c_str()))
        LeaveVanishedFolder(*shown);
    else
        LeaveVanishedKeyword(location);
}

void LumarcSceneBrowse::LeaveVanishedKeyword(const std::string& location)
{
    // A keyword the history names may have been deleted since it was shown:
    // the tree then marks its nearest keyword still there (or keeps what it
    // marked before), while the list would show the gone keyword, empty.
    // The list follows the tree's choice, with no history step.
    if (location.rfind("KEY://", 0) != 0 || !m_keywordTree || !m_keywordTree->m_hWnd
        || m_keywordTree->GetItems().empty())
        return;
    const std::string marked = m_keywordTree->GetCurrentUri();
    if (marked == location)
        return;
    if (!marked.empty() && location.compare(0, marked.size() + 1, marked + "/") == 0) {
        Navigate(marked.c_str(), FALSE, nullptr);
        return;
    }
    m_keywordTree->SelectItem(nullptr);
    m_keywordTree->Invalidate();
    Navigate(nullptr, FALSE, nullptr);
}

std::optional<std::string> LumarcSceneBrowse::ShownFolder() const
{
    if (!m_thumbnailList || m_currentView != m_thumbnailList)
        return std::nullopt;
    WrapCoreFinder* finder = m_thumbnailList->GetFinder();
    if (!finder || finder->GetFinderType() != FinderType::Folder || !finder->GetPath())
        return std::nullopt;
    return WithoutTrailingSlash(finder->GetPath());
}

void LumarcSceneBrowse::OnUp()
{
    const std::optional<std::string> path = ShownFolder();
    const size_t slash = path ? path->rfind('/') : std::string::npos;
    if (slash == std::string::npos)
        return;
    // The parent keeps its trailing separator, as a folder location does.
    Navigate(path->substr(0, slash + 1).c_str(), TRUE, nullptr);
}

void LumarcSceneBrowse::OnNewFolder()
{
    const std::optional<std::string> folder = ShownFolder();
    if (!folder)
        return;
    UINewFolderNameDlg dialog(folder->c_str(), this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = *folder + "/" + dialog.GetName();
    // One level only: a folder that another program removed while the name
    // was typed is not made again around the new one.
    if (::CreateDirectory(path.c_str(), nullptr))
        RefreshShellTree();
    else
        ShowSystemErrorMessage(GetLastError());
}

void LumarcSceneBrowse::OnDelete()
{
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    if (!finder)
        return;
    WrapCoreList selected;
    m_currentView->GetSelectedAll(&selected);
    if (selected.Count() == 0)
        return;
    const int type = finder->GetFinderType();
    if (finder->IsRemote()) {
        // Of the remote locations only a media server's folder deletes here.
        if (type == FinderType::MediaServer)
            DeleteFromMediaServer(*finder, selected);
        return;
    }
    if (type == FinderType::Folder) {
        DeleteSelection(-1, TRUE, TRUE, true); // the shell's question is the one asked
        return;
    }
    UICheckMessageDlg dialog(this);
    int keyword = -1;
    const std::string count = std::to_string(selected.Count());
    auto libraryText = [&] {
        if (selected.Count() == 1)
            return Formatted(IDS_DELETE_LIBRARY_ONE, selected.At(0)->GetPath());
        CString text;
        text.Format(BrowseText(IDS_DELETE_LIBRARY_MANY).c_str(), selected.Count());
        return std::string(static_cast<LPCSTR>(text));
    };
    if (type == FinderType::Calendar) {
        dialog.SetForce(TRUE);
        dialog.SetText(libraryText().c_str());
    } else if (type == FinderType::Keyword) {
        keyword = KeywordIdOfUri(finder->GetUri() ? finder->GetUri() : "");
        std::string name;
        DbManager::Instance()->GetKeywordName(keyword, name, TRUE);
        if (strcasecmp(name.c_str(), BrowseText(IDS_KEYWORD_ALL_PHOTOS).c_str()) == 0) {
            dialog.SetForce(TRUE);
            dialog.SetText(libraryText().c_str());
        } else {
            CString text;
            if (selected.Count() == 1)
                text.Format(BrowseText(IDS_DELETE_KEYWORD_ONE).c_str(), selected.At(0)->GetPath(), name.c_str());
            else
                text.Format(BrowseText(IDS_DELETE_KEYWORD_MANY).c_str(), count.c_str(), name.c_str());
            dialog.SetText(text);
        }
    }
    if (dialog.DoModal() == IDOK) {
        // The dialog's "delete the files" box was the question.
        DeleteSelection(keyword, dialog.GetRemoveFromLibrary(), dialog.GetDeleteFiles(), false);
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    if (!m_thumbnailList)
        return;
    if (m_currentView != static_cast<PhotoListView*>(m_thumbnailList)) {
        m_thumbnailList->Refresh(FALSE);
        return;
    }
    // The list is read again: photos taken off the keyword or out of the
    // library leave it although their files stayed (no watcher tells of
    // that). The photos still there stay chosen.
    std::vector<std::string> chosen;
    for (const WrapCoreRef& item : selected)
        if (item->GetPath())
            chosen.emplace_back(item->GetPath());
    if (WrapCoreFinder* shown = m_thumbnailList->GetFinder(); shown && shown->GetUri())
        Navigate(std::string(shown->GetUri()).c_str(), FALSE, &chosen);
}

void LumarcSceneBrowse::DeleteFromMediaServer(WrapCoreFinder& finder, WrapCoreList& selected)
{
    if (AfxMessageBox(IDS_MEDIA_DELETE_ASK, MB_OKCANCEL) != IDOK)
        return;
    VespraManager* manager = VespraManager::Instance();
    // Held, so that the server leaving meanwhile does not take the node away.
    MediaContainerNode* container = manager && finder.GetUri() ? manager->HoldContainer(finder.GetUri()) : nullptr;
    if (!container) {
        // The server left while the user was asked.
        AfxMessageBox(IDS_MEDIA_SERVER_GONE, MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<std::string> deleted;
    {
        MediaServerDeleteDlg dialog(&selected, container, nullptr);
        dialog.TakeOverHold();
        dialog.DoModal();
        deleted = dialog.GetDeletedPaths();
    }
    // The downloaded copies of photos the server no longer has.
    std::vector<std::string> copies;
    const PathUtil paths;
    for (const std::string& path : deleted)
        if (paths.Exists(path.c_str()))
            copies.push_back(path);
    if (!copies.empty())
        paths.DeletePaths(copies, TRUE, TRUE);
    // The deleted photos left the container's items with the delete: listing
    // the folder again shows it without them.
    OnRefresh();
}

void LumarcSceneBrowse::DeleteSelection(int keyword, BOOL removeFromLibrary, BOOL deleteFiles, bool askFirst)
{
    WrapCoreFinder* finder = m_currentView ? m_currentView->GetFinder() : nullptr;
    if (!finder || finder->IsRemote())
        return;
    WrapCoreList selected;
    m_currentView->GetSelectedAll(&selected);
    if (selected.Count() == 0)
        return;
    std::vector<std::string> paths;
    std::string notPhotos;
    for (const WrapCoreRef& item : selected) {
        if (!item->GetPath())
            continue;
        // A photo's name that another program has since given a folder (with
        // files of its own) is not deleted with the photos chosen.
        const DWORD attributes = deleteFiles ? GetFileAttributes(item->GetPath()) : INVALID_FILE_ATTRIBUTES;
        if (!(item->GetItemType() & ItemType::ContainerBit) && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            notPhotos += std::string("\n") + item->GetPath();
            continue;
        }
        paths.emplace_back(item->GetPath());
    }
    if (!notPhotos.empty()) {
        CString text;
        text.Format(BrowseText(IDS_DELETE_NOT_PHOTOS).c_str(), notPhotos.c_str());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        if (paths.empty())
            return;
    }
    PathUtil util;
    // The files go first, the library following: a photo whose file is still
    // there (the trash refused it) keeps its rows, and the rows of the photos
    // in a deleted folder go with it.
    if (deleteFiles) {
        DeletePhotoFiles(paths, { .toTrash = true, .ask = askFirst, .owner = GetSafeHwnd() });
        // Deleted folders leave the tree.
        RefreshShellTree();
    }
    DbManager* library = DbManager::Instance();
    DiskCache& cache = GetDataCacheManager()->GetDiskCache();
    for (const std::string& path : paths) {
        const bool gone = !util.Exists(path.c_str());
        if (gone)
            cache.RemoveCacheFile(path.c_str());
        if (deleteFiles)
            continue;
        const int photoId = library->GetPhotoID(path.c_str(), TRUE);
        if (photoId <= 0)
            continue;
        if (removeFromLibrary)
            library->DeletePhoto(photoId, TRUE);
        else
            library->RemoveKeywordFromPhoto(keyword, photoId, TRUE);
    }
    if (m_currentView)
        m_currentView->OnOptionsChanged(FALSE);
}

// ---- messages

LRESULT LumarcSceneBrowse::OnTreeItemChosen(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<int>(wParam) == TreeChoice::ServerGone) {
        // The photos of a folder of a server that left could no longer be
        // fetched: the list empties rather than keep them on show.
        if (m_currentUri.size() > 5 && strncasecmp(m_currentUri.c_str(), "QV://", 5) == 0 &&
            !VespraManager::Instance()->FindServer(m_currentUri.c_str()))
            Navigate(nullptr, TRUE, nullptr);
        return 0;
    }
    // The folder pane tells its own choices (WM_SHELL_FOLDER_CHOSEN).
    if (m_shellTree && m_shellTree->IsWindowEnabled())
        return 0;
    // The enabled pane's own location counts, never the message's text.
    const int kind = static_cast<int>(wParam);
    if (m_keywordTree && m_keywordTree->IsWindowEnabled()) {
        NavigateFromTree(kind, lParam != 0, m_keywordTree->GetCurrentUri());
    } else if (m_deviceTree && m_deviceTree->m_hWnd && m_deviceTree->IsWindowEnabled()) {
        NavigateFromTree(kind, lParam != 0, m_deviceTree->GetCurrentLocation());
    } else if (m_calendarBar && m_calendarBar->IsWindowEnabled()) {
        const std::string uri = m_calendarBar->GetCurrentUri();
        Navigate(uri.empty() ? nullptr : uri.c_str(), TRUE, nullptr);
        ShowCalendarView();
    }
    return 0;
}

void LumarcSceneBrowse::NavigateFromTree(int kind, bool hasText, const std::string& location)
{
    switch (kind) {
    case TreeChoice::FolderRoot:
    case TreeChoice::OnlineRoot:
    case TreeChoice::NetworkRoot:
        // A root opened or its menu asked for: the location stays.
        break;
    case TreeChoice::NoLocation:
        Navigate(nullptr, TRUE, nullptr);
        break;
    case TreeChoice::Folder:
        // A folder chosen in the pane shows as a photo folder. Without a text
        // the tree was rebuilt and lost its choice, and a location that is no
        // folder (a keyword, an album) names none: the location stays.
        if (hasText && WrapCoreFinderFactory().IsFolderUri(location.c_str()))
            Navigate((kPhotoFolderScheme + location).c_str(), TRUE, nullptr);
        break;
    default:
        // A keyword, or a media server's folder listed.
        Navigate(location.c_str(), TRUE, nullptr);
        break;
    }
    ShowThumbnailList();
}

LRESULT LumarcSceneBrowse::OnShellFolderChosen(WPARAM wParam, LPARAM)
{
    const char* path = reinterpret_cast<const char*>(wParam);
    if (!path)
        return 0;
    ShowThumbnailList();
    Navigate(std::string(path).c_str(), TRUE, nullptr);
    return 0;
}

LRESULT LumarcSceneBrowse::OnNavigateUri(WPARAM wParam, LPARAM lParam)
{
    const char* uri = reinterpret_cast<const char*>(wParam);
    Navigate(uri ? std::string(uri).c_str() : nullptr, TRUE,
             reinterpret_cast<const std::vector<std::string>*>(lParam));
    return 0;
}

LRESULT LumarcSceneBrowse::OnCalendarDayChosen(WPARAM wParam, LPARAM lParam)
{
    if (m_calendarBar)
        m_calendarBar->SelectDate(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
    char uri[64];
    std::snprintf(uri, sizeof uri, "CAL://%d/%d/%d", static_cast<int>(wParam), static_cast<int>(LOWORD(lParam)),
                  static_cast<int>(HIWORD(lParam)));
    Navigate(uri, TRUE, nullptr);
    return 0;
}

LRESULT LumarcSceneBrowse::OnCategoryChosen(WPARAM wParam, LPARAM)
{
    const char* name = reinterpret_cast<const char*>(wParam);
    if (!name)
        return 0;
    const std::string chosen = name; // the bar may change while the pane switches
    if (strcasecmp(chosen.c_str(), "KEYWORD") == 0)
        ShowKeywordPane();
    else if (strcasecmp(chosen.c_str(), "CALENDER") == 0)
        ShowCalendarPane();
    else if (strcasecmp(chosen.c_str(), "EXPLORER") == 0)
        ShowExplorerPane();
    else if (strcasecmp(chosen.c_str(), "PERIPHERAL") == 0)
        ShowPeripheralPane();
    return 0;
}

LRESULT LumarcSceneBrowse::OnOpenContainer(WPARAM wParam, LPARAM)
{
    Commit(reinterpret_cast<WrapCoreFinder*>(wParam), TRUE);
    return 0;
}

LRESULT LumarcSceneBrowse::OnRefreshLocation(WPARAM, LPARAM)
{
    WrapCoreFinder* finder = m_thumbnailList ? m_thumbnailList->GetFinder() : nullptr;
    if (finder && finder->GetUri())
        Navigate(std::string(finder->GetUri()).c_str(), FALSE, nullptr);
    return 0;
}

LRESULT LumarcSceneBrowse::OnListRebuilt(WPARAM, LPARAM)
{
    if (const std::optional<std::string> shown = ShownFolder(); shown && !PathUtil().Exists(shown->c_str())) {
        LeaveVanishedFolder(*shown);
        return 0;
    }
    // A folder came, went or was renamed in the folder shown: the folder pane
    // shows it as it is now, not as it was when the pane last read it.
    if (!m_shellTree || !m_shellTree->IsWindowVisible())
        return 0;
    const std::optional<std::string> folder = ShownFolder();
    if (folder && !IsUncPath(folder->c_str()))
        ShowFolderAsItIsInShellTree(*folder);
    return 0;
}

void LumarcSceneBrowse::LeaveVanishedFolder(const std::string& gone)
{
    std::string parent = gone;
    const PathUtil paths;
    do {
        const size_t slash = parent.rfind('/');
        if (slash == std::string::npos)
            return;
        parent.resize(slash == 0 ? 1 : slash);
    } while (parent.size() > 1 && !paths.Exists(parent.c_str()));
    // No history step: the user chose the folder that went, not its parent.
    Navigate(parent.c_str(), FALSE, nullptr);
    // The tree lets the vanished folder's item go and shows the parent.
    RefreshShellTree();
}

LRESULT LumarcSceneBrowse::OnTreeRebuilt(WPARAM, LPARAM)
{
    // The keyword tree chooses the shown keyword again once its table is
    // loaded (a new scene asks for it as it shows its location): the buttons
    // follow that choice.
    UpdateKeywordButtons();
    LeaveDeletedKeyword();
    return 0;
}

void LumarcSceneBrowse::LeaveDeletedKeyword()
{
    // The keyword listed may have been deleted by another window or program:
    // its tree, loaded again, marks the keyword beside it (or its parent, or
    // none), as after a deletion here. The list follows the tree rather than
    // stay on the gone keyword, empty, with no history step.
    if (m_currentUri.rfind("KEY://", 0) != 0 || !m_keywordTree || !m_keywordTree->m_hWnd
        || m_keywordTree->IsLoading() || !m_keywordTree->HasKeywordTable())
        return;
    const int shown = KeywordIdOfUri(m_currentUri);
    if (shown <= 0 || m_keywordTree->FindById(shown))
        return;
    const std::string marked = m_keywordTree->GetCurrentUri();
    if (!marked.empty()) {
        Navigate(marked.c_str(), FALSE, nullptr);
        return;
    }
    m_keywordTree->SelectItem(nullptr);
    m_keywordTree->Invalidate();
    Navigate(nullptr, FALSE, nullptr);
}

LRESULT LumarcSceneBrowse::OnStartAutoImport(WPARAM, LPARAM)
{
    GlobalValues* values = Values();
    // The copy's dialogs run their own loops, which may dispatch a second
    // announcement: it does not start an import inside this one.
    if (!values || m_autoImporting)
        return 0;
    m_autoImporting = true;
    values->SetBool(kAutoAcquireKey, FALSE);
    std::string drive;
    values->GetString(kAutoPlayDriveKey, drive);
    // The whole text names the medium: its mount point, or any path on it.
    VLAutoAcquire acquire(values->GetBool("Import File All Types"), values->GetBool("Import File Difference"));
    ImportPrompts& prompts = GetImportPrompts();
    bool madeFolder = false;
    // The user asked for this import (the card went in, the options were
    // answered): a card with nothing to take is said so, and the browser
    // shows its location as after any start.
    if (!acquire.SetDrive(drive.c_str())) {
        prompts.Show(FormatImportString(IDS_IMPORT_NO_MEDIUM, drive), MB_OK | MB_ICONINFORMATION);
    } else if (!acquire.MakeFileList()) {
        prompts.Show(LoadImportString(IDS_IMPORT_NOTHING_NEW), MB_OK | MB_ICONINFORMATION);
    } else {
        const bool complete = acquire.ImportFile();
        const std::vector<ImportFileItem>& files = acquire.GetFileList();
        const bool anyCopied
            = std::any_of(files.begin(), files.end(), [](const ImportFileItem& file) { return file.IsCopied(); });
        // A copy that stopped has said why; where the pictures copied before
        // it went is said here, never as if all had been imported.
        if (complete)
            prompts.Show(FormatImportString(IDS_IMPORT_AUTO_DONE, acquire.GetTargetFolder()), MB_OK);
        else if (anyCopied)
            prompts.Show(FormatImportString(IDS_IMPORT_AUTO_PART, acquire.GetTargetFolder()), MB_OK | MB_ICONWARNING);
        values->SetInt32(kReturnFromImportKey, 1);
        if (complete && values->GetBool("Import File Delete")
            && prompts.Show(LoadImportString(IDS_IMPORT_ASK_DELETE), MB_YESNO | MB_ICONQUESTION) == IDYES)
            acquire.DeleteOriginals();
        madeFolder = anyCopied;
    }
    m_autoImporting = false;
    RestoreLocation();
    // The import made its dated folder in Pictures while this window stayed:
    // the folder pane, which reads a folder when it is opened, shows it now.
    if (madeFolder)
        RefreshShellTree();
    return 0;
}

// ---- the controller

BrowseSceneInterface::BrowseSceneInterface() : m_history(std::make_unique<NavigationHistory>())
{
    // The converter, opened from here or from the viewer, asks the browser's
    // folder picker for its destination.
    ImageConverterDlg::SetFolderPicker(&UIFolderSelectDialog::PickAnyFolder);
}

BOOL BrowseSceneInterface::OnActivated()
{
    // Entered, or back from another scene (where the photo shown there is
    // chosen and in sight), the browser takes the keys at once, as after a
    // click on the photos.
    if (m_window && m_window->m_hWnd)
        static_cast<LumarcSceneBrowse*>(m_window.get())->FocusThePhotos();
    return SceneInterface::OnActivated();
}

BrowseSceneInterface::~BrowseSceneInterface()
{
    // The window goes first: it refers to the history.
    if (m_window && m_window->m_hWnd)
        m_window->DestroyWindow();
    m_window.reset();
}

SceneWnd* BrowseSceneInterface::Create(CWnd** parent)
{
    // Back in the browser, no print layout or decoration is being made: both
    // documents go with what they hold, and the next print starts without a
    // template chosen.
    lum::print::PrintCore::DestroyInstance();
    lum::editor::DecorCore::DestroyInstance();
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().SetString("Paper Layout", "");
    if (!m_window)
        m_window = std::make_unique<LumarcSceneBrowse>(m_history.get());
    return Prepare(parent, IDR_BROWSE_MENU);
}
