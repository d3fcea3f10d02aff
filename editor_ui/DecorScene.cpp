#include "editor_ui/DecorScene.h"

#include "editor_ui/DecorCore.h"
#include "editor_ui/DrawWnd.h"
#include "editor_ui/EditController.h"
#include "editor_ui/SaveChangesDlg.h"

#include "editor/EditHistory.h"
#include "editor/EditorMessages.h"
#include "editor/SelectedGlyph.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneParts.h"
#include "appframe/VLMainFrm.h"
#include "appshared/GlobalValues.h"
#include "appshared/SceneManager.h"
#include "appshared/UIFileDialog.h"
#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "env/SaveFolders.h"
#include "env/TextFunctions.h"
#include "photodb/PhotoFileChanges.h"
#include "render/DataCacheManager.h"
#include "render/WrapCore.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/editor_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIEditCtrl.h"
#include "uikit/UILayoutPanel.h"
#include "uikit/UIMenuButton.h"
#include "uikit/UIMessageBoxDlg.h"
#include "uikit/UISplitterWnd.h"

#include "duzo_image.h"
#include "kernel_files.h"
#include "winerror.h"

#include <filesystem>
#include <sstream>

namespace lum::editor {

namespace {

constexpr UINT kSaveInPlace = 33784;
constexpr UINT kSaveAs = 33785;
constexpr int kToolWidth = 44;
constexpr int kToolHeight = 48;
constexpr int kDrawingTop = 52;
constexpr COLORREF kPanelFrame = RGB(0xED, 0xEB, 0xE1);
constexpr COLORREF kDrawingBackground = RGB(0xB1, 0xB3, 0xAF);
constexpr UINT kSmallTextBelow = DT_SINGLELINE | DT_BOTTOM | DT_CENTER;
constexpr UINT kBackText = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;

DecorPrompts g_defaultPrompts;
DecorPrompts* g_prompts = &g_defaultPrompts;
LumarcSceneDecor::PaletteHostFactory g_paletteHostFactory;
// The scene window while it exists: the document's refreshes reach it.
LumarcSceneDecor* g_sceneWindow = nullptr;

std::string LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return static_cast<LPCSTR>(text);
}

struct ToolRow {
    const char* picture;
    UINT label;
    UINT tip;
    int x;
    int width;
    UINT menu; // a popup menu button
};

// Save, undo, redo, zoom in, zoom out, order; the zoom buttons are 4 pixels
// wider on each side.
const ToolRow kTools[] = {
    { "Tool_Save.bmp", IDS_DECOR_SAVE, IDS_REVIEW_TIP_SAVE, 0, kToolWidth, IDR_IMPORT_SAVE_POPUP },
    { "Tool_Undo.bmp", IDS_DECOR_UNDO, IDS_REVIEW_TIP_UNDO, 52, kToolWidth, 0 },
    { "Tool_Redo.bmp", IDS_DECOR_REDO, IDS_DECOR_TIP_REDO, 104, kToolWidth, 0 },
    { "Tool_Zoom.bmp", IDS_DECOR_ZOOM_IN, IDS_DECOR_TIP_ZOOM_IN, 160, kToolWidth + 8, 0 },
    { "Tool_ZoomOut.bmp", IDS_DECOR_ZOOM_OUT, IDS_DECOR_TIP_ZOOM_OUT, 220, kToolWidth + 8, 0 },
    { "Tool_Zorder.bmp", IDS_DECOR_ZORDER, IDS_DECOR_TIP_ZORDER, 276, kToolWidth, IDR_DECOR_ZORDER_POPUP },
};

// The text `id` with the file name of `path` in place of its %s.
std::string FormatWithName(UINT id, const std::string& path)
{
    CString text;
    text.Format(LoadText(id).c_str(), std::filesystem::path(path).filename().string().c_str());
    return static_cast<LPCSTR>(text);
}

// "Description|*.jpg|..." from the five descriptions of string 11500.
std::string SaveFilter()
{
    static const char* const kPatterns[] = { "*.jpg", "*.bmp", "*.png", "*.tif", "*.gif" };
    std::istringstream descriptions(LoadText(IDS_REVIEW_SAVE_FILTER));
    std::string filter;
    std::string line;
    for (const char* pattern : kPatterns) {
        if (!std::getline(descriptions, line))
            line = pattern;
        if (!filter.empty())
            filter += "|";
        filter += line + "|" + pattern;
    }
    return filter;
}

} // namespace

int DecorPrompts::AskSaveChanges(CWnd* owner)
{
    SaveChangesDlg dialog(owner);
    return static_cast<int>(dialog.DoModal());
}

bool DecorPrompts::ChooseSavePath(CWnd* owner, const std::string& initialPath, const std::string& filter,
                                  std::string& chosen)
{
    UIFileDialog dialog(owner, FALSE, FALSE, initialPath.c_str(), filter.c_str());
    return dialog.DoModal() == IDOK && dialog.GetPathName(chosen, 0);
}

int DecorPrompts::Show(CWnd* owner, const std::string& text, UINT style)
{
    UIMessageBoxDlg box(text.c_str(), style);
    return static_cast<int>(box.DoModal());
}

void SetDecorPrompts(DecorPrompts* prompts) { g_prompts = prompts ? prompts : &g_defaultPrompts; }

int ShowDecorMessage(CWnd* owner, const std::string& text, UINT style) { return g_prompts->Show(owner, text, style); }

void LumarcSceneDecor::SetPaletteHostFactory(PaletteHostFactory factory) { g_paletteHostFactory = std::move(factory); }

LumarcSceneDecor::LumarcSceneDecor() = default;

void LumarcSceneDecor::FollowDocument()
{
    LumarcSceneDecor* scene = g_sceneWindow;
    if (!scene || !scene->m_drawWnd || !scene->m_drawWnd->GetSafeHwnd())
        return;
    // Only the document the window shows: the browser ends the document as
    // it comes back, before this scene is left and its window goes, and the
    // scene's own end then makes and empties a new one.
    if (DecorCore::Existing() != scene->m_document)
        return;
    // The scene in use shows the page again at its new size; one being left
    // (disabled or hidden) only lets the old page go.
    if (scene->IsWindowVisible() && scene->IsWindowEnabled())
        scene->ShowDocument();
    else
        scene->m_drawWnd->Refresh(true);
}

void LumarcSceneDecor::ShowDocument()
{
    if (!m_drawWnd || !m_drawWnd->GetSafeHwnd())
        return;
    DecorCore& document = DecorCore::Instance();
    m_drawWnd->SetDocument(document.GetPageWidth(), document.GetPageHeight(), 0.03f, 0.03f, -1, -1);
    m_drawWnd->ScrollToPosition(0, 0);
    FitPage();
    UpdateToolButtons();
}

void LumarcSceneDecor::FitPage()
{
    CRect client;
    m_drawWnd->GetClientRect(&client);
    m_fittedZoom = m_drawWnd->FitZoom(client.Width(), client.Height());
}

LumarcSceneDecor::~LumarcSceneDecor()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

UIMenuButton* LumarcSceneDecor::GetSaveButton() const { return static_cast<UIMenuButton*>(m_saveButton.get()); }
UIMenuButton* LumarcSceneDecor::GetOrderButton() const { return static_cast<UIMenuButton*>(m_orderButton.get()); }

std::unique_ptr<UIBitmapButton>& LumarcSceneDecor::ToolButtonSlot(int button)
{
    switch (button) {
    case kSave: return m_saveButton;
    case kUndo: return m_undoButton;
    case kRedo: return m_redoButton;
    case kZoomIn: return m_zoomInButton;
    case kZoomOut: return m_zoomOutButton;
    default: return m_orderButton;
    }
}

void LumarcSceneDecor::CreateChildren()
{
    SetHeaderImage("AppImage_Photo.png");
    SetHeaderTitle("ApplicationName.png", IDS_DECOR_TITLE);
    HFONT font = static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle());
    HFONT small = static_cast<HFONT>(FontManager::Instance()->GetSmallFont()->GetSafeHandle());

    auto back = std::make_unique<LabelledButton>();
    const RECT backRect { 180, 33, 225, 62 };
    if (back->Create(&backRect, this, 0)) {
        back->LoadSkin("GoToBack.bmp");
        back->SetTextFormat(kBackText);
        back->SetText(font, IDS_WIZARD_BACK, &sceneparts::kBackCaption);
        back->m_fixedText = TRUE;
        m_back = std::move(back);
    }

    m_toolbar = std::make_unique<UILayoutPanel>();
    if (!m_toolbar->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 1024, kToolHeight), this, 0))
        m_toolbar.reset();
    for (int i = 0; i < kToolButtonCount; ++i) {
        const ToolRow& row = kTools[i];
        std::unique_ptr<UIBitmapButton> button;
        if (row.menu) {
            auto menuButton = std::make_unique<LabelledMenuButton>();
            menuButton->SetTextFormat(kSmallTextBelow);
            button = std::move(menuButton);
        } else {
            auto pushButton = std::make_unique<LabelledButton>();
            pushButton->SetTextFormat(kSmallTextBelow);
            button = std::move(pushButton);
        }
        const RECT rect { row.x, 0, row.x + row.width, kToolHeight };
        if (!button->Create(&rect, this, 0))
            continue;
        button->LoadSkin(row.picture);
        const RECT text { 0, 0, row.width, kToolHeight - 2 };
        button->SetText(small, row.label, &text);
        button->m_fixedText = TRUE;
        button->SetToolTip(row.tip);
        if (row.menu) {
            auto* menuButton = static_cast<UIMenuButton*>(button.get());
            menuButton->SetMenu(FlatPopupMenuManager::Instance()->LoadMenu(row.menu, 0), m_hWnd);
            menuButton->m_openingNotice = TRUE;
        }
        if (m_toolbar)
            m_toolbar->AddChild(button.get(), row.x, 0);
        ToolButtonSlot(i) = std::move(button);
    }
    if (m_toolbar) {
        m_toolbar->SetFrameColor(kPanelFrame);
        m_toolbar->SetBkColor(RGB(255, 255, 255));
        m_toolbar->SetFrameInset(nullptr);
    }

    m_document = &DecorCore::Instance();
    m_drawWnd = std::make_unique<DrawWnd>();
    m_drawWnd->SetPageSource(m_document);
    if (m_drawWnd->CreateDrawWnd(this, CRect(0, 0, 100, 100))) {
        m_drawWnd->SetScrollSizes(MM_TEXT, SIZE { 1, 1 });
        m_drawWnd->SetDocument(1, 1, 1.0f, 1.0f, -1, -1);
        if (g_paletteHostFactory) {
            m_paletteHost = g_paletteHostFactory(this, m_drawWnd.get());
            m_drawWnd->SetPaletteHost(m_paletteHost.get());
        }
        m_drawWnd->SetFocus();
        VLMainFrm::RegisterCommandWindow(m_drawWnd->m_hWnd);
    } else {
        m_drawWnd.reset();
    }

    // The palette host is a column at the right edge, beside the drawing
    // window and the toolbar, as wide as the host made itself; the drawing
    // window leaves room at its left for the host's floating selector.
    CWnd* palettes = m_paletteHost ? CWnd::FromHandlePermanent(m_paletteHost->GetHostWindow()) : nullptr;
    const int drawingLeft = m_paletteHost ? m_paletteHost->GetLeftReserve() : 0;
    int paletteWidth = 0;
    if (palettes) {
        CRect host;
        palettes->GetWindowRect(&host);
        paletteWidth = host.Width();
    }

    CRect client;
    GetClientRect(&client);
    m_splitter = std::make_unique<UISplitterWnd>();
    m_splitter->SetValueName(CurrentSceneValueName());
    if (m_splitter->Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, client, this, 0)) {
        UILayoutRecord layout;
        layout.orientation = -1;
        m_splitter->SetLayout(&layout, 0);
        if (m_drawWnd)
            m_splitter->AddPaneWithMargins(m_drawWnd.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0,
                                           drawingLeft, kDrawingTop, paletteWidth, 0, FALSE, 0);
        if (palettes)
            m_splitter->AddPaneWithMargins(palettes, kAnchorFollowRight | kAnchorStretchHeight, 0, 0, 0, 0, 0, FALSE,
                                           0);
        m_splitter->AddRectPaneWithMargins(CRect(0, 0, 100, 100), kAnchorStretchWidth | kAnchorStretchHeight, 0, 0,
                                           kDrawingTop, paletteWidth, 0, kDrawingBackground);
        if (m_toolbar)
            m_splitter->AddPaneWithMargins(m_toolbar.get(), kAnchorStretchWidth, 0, 0, 0, paletteWidth, 0, FALSE, 0);
        m_splitter->LayoutPanes();
    } else {
        m_splitter.reset();
    }
    // The buttons lie over the toolbar panel, and the panes over the splitter.
    for (CWnd* under : { static_cast<CWnd*>(m_toolbar.get()), static_cast<CWnd*>(m_splitter.get()) })
        if (under && under->m_hWnd)
            ::SetWindowPos(under->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (m_toolbar)
        m_toolbar->LayoutChildren();
}

void LumarcSceneDecor::Layout(int cx, int cy)
{
    if (m_splitter && m_splitter->m_hWnd)
        m_splitter->MoveWindow(1, 62, cx - 2, cy - 63);
}

void LumarcSceneDecor::RefreshControls()
{
    EditController& controller = EditController::Instance();
    if (m_orderButton && m_orderButton->GetSafeHwnd())
        m_orderButton->Enable(SelectedGlyph::Instance().GetList().IsEmpty() ? FALSE : TRUE);
    if (UIMenuButton* save = GetSaveButton())
        save->EnableMenuItem(kSaveInPlace, DecorCore::Instance().IsModified() ? TRUE : FALSE);
    if (UIMenuButton* order = GetOrderButton()) {
        order->EnableMenuItem(kCmdToFront, controller.CanBringForward());
        order->EnableMenuItem(kCmdForward, controller.CanBringForward());
        order->EnableMenuItem(kCmdBackward, controller.CanSendBackward());
        order->EnableMenuItem(kCmdToBack, controller.CanSendBackward());
    }
}

int LumarcSceneDecor::AskSave(bool inPlace, bool saveAs)
{
    if (m_drawWnd)
        m_drawWnd->RefreshTool();
    DecorCore& document = DecorCore::Instance();
    if (!document.IsModified() && !saveAs)
        return SaveChangesDlg::kDontSave;
    int result = inPlace ? SaveChangesDlg::kDontSave : SaveChangesDlg::kSave;
    std::string target = document.GetPath();
    bool savedAs = false;
    if (!inPlace && !saveAs) {
        result = g_prompts->AskSaveChanges(this);
        if (result == SaveChangesDlg::kCancel || result == SaveChangesDlg::kDontSave)
            return result;
        saveAs = result == SaveChangesDlg::kSaveAs;
    }
    // A photo opened from the program's own copy (a media server's) is never
    // saved over: that copy goes when the program ends.
    if (!saveAs && lum::IsInProgramScratch(target))
        saveAs = true;
    // Yes to saving on the way out, and the photo moved or deleted by another
    // program meanwhile: nothing is written in its place (where the user no
    // longer keeps it), but the decoration is offered a name of the user's
    // choosing instead of being lost with the scene.
    if (!saveAs && !inPlace && ::GetFileAttributes(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        g_prompts->Show(this, FormatWithName(IDS_DECOR_PHOTO_GONE_CHOOSE_NAME, target), MB_ICONWARNING);
        saveAs = true;
    }
    if (saveAs) {
        const std::string filter = SaveFilter();
        // The photo's own folder (else one of the user's) and its name
        // without its type: the file dialog would otherwise open wherever the
        // program was started from.
        const std::filesystem::path source(target);
        std::string folder = lum::SaveStartFolder(source.parent_path().string());
        for (;;) {
            const std::string initial = folder + "/" + source.stem().string();
            std::string chosen;
            if (!g_prompts->ChooseSavePath(this, initial, filter, chosen))
                return SaveChangesDlg::kCancel;
            if (lum::IsInProgramScratch(chosen)) {
                g_prompts->Show(this, LoadText(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER), MB_ICONWARNING);
                folder = lum::SaveStartFolder(std::string());
                continue;
            }
            if (::GetFileAttributes(chosen.c_str()) != INVALID_FILE_ATTRIBUTES) {
                CString question;
                question.Format(LoadText(IDS_REVIEW_ASK_REPLACE).c_str(),
                                std::filesystem::path(chosen).filename().string().c_str());
                if (g_prompts->Show(this, static_cast<LPCSTR>(question), MB_ICONWARNING | MB_OKCANCEL) != IDOK)
                    continue;
            }
            target = chosen;
            break;
        }
        savedAs = true;
        result = SaveChangesDlg::kSave;
    }
    // Another program put another picture in the photo's place: nothing goes
    // over its file, but a copy under another name is drawn from the picture
    // shown here (never from that program's file), so that the decoration is
    // not lost.
    const bool changedElsewhere = document.IsPhotoChangedElsewhere();
    const bool heldOnly = changedElsewhere && savedAs && !IsSameShortPath(target.c_str(), document.GetPath().c_str());
    if (changedElsewhere && !heldOnly) {
        CString refusal;
        refusal.Format(LoadText(IDS_DECOR_SOURCE_CHANGED).c_str(),
                       std::filesystem::path(document.GetPath()).filename().string().c_str());
        g_prompts->Show(this, static_cast<LPCSTR>(refusal), MB_ICONWARNING);
        if (!inPlace)
            result = SaveChangesDlg::kCancel;
        UpdateToolButtons();
        return result;
    }
    // The photo moved or deleted by another program since it was opened (while
    // the save question stood open, say): saving in its place would put a new
    // file where the user no longer keeps it. Nothing is written; the user
    // stays with the decoration and can save it with Save As.
    if (!savedAs && ::GetFileAttributes(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        g_prompts->Show(this, FormatWithName(IDS_DECOR_PHOTO_GONE_USE_SAVE_AS, target), MB_ICONWARNING);
        if (!inPlace)
            result = SaveChangesDlg::kCancel;
        UpdateToolButtons();
        return result;
    }
    // Only a copy elsewhere may be smaller than the photo (its file gone, the
    // page drawn from a reduced decode); the photo itself is never shrunk.
    const std::string photoPath = document.GetPath();
    const bool allowReduced = heldOnly || ::GetFileAttributes(photoPath.c_str()) == INVALID_FILE_ATTRIBUTES
        || !IsSameShortPath(target.c_str(), photoPath.c_str());
    SIZE writtenSize {};
    const bool written = WritePhotoFile(
        target, [&] { return document.RenderToFile(target.c_str(), &writtenSize, allowReduced, heldOnly); });
    const DWORD cause = written ? ERROR_SUCCESS : ::GetLastError();
    if (written) {
        if (IsSameShortPath(target.c_str(), document.GetPath().c_str()))
            document.NotePhotoWritten();
        lum::RememberSaveFolder(std::filesystem::path(target).parent_path().string());
        if (writtenSize.cx < document.GetImageWidth() || writtenSize.cy < document.GetImageHeight()) {
            CString text;
            text.Format(LoadText(IDS_DECOR_SAVED_SMALLER).c_str(), static_cast<int>(writtenSize.cx),
                        static_cast<int>(writtenSize.cy), static_cast<int>(document.GetImageWidth()),
                        static_cast<int>(document.GetImageHeight()),
                        std::filesystem::path(photoPath).filename().string().c_str());
            g_prompts->Show(this, static_cast<LPCSTR>(text), MB_ICONWARNING);
        } else {
            g_prompts->Show(this, LoadText(IDS_DECOR_SAVED), MB_ICONINFORMATION);
        }
        if (!savedAs)
            EditHistory::Instance().SetSavePoint();
        else if (!IsSameShortPath(target.c_str(), document.GetPath().c_str()))
            m_savedCopies.push_back(target);
    } else {
        // Why, for the user to mend: the photo the decoration was made of
        // gone with nothing of it held to save from (nothing can be saved
        // until it is back), or the system's cause of the failed write
        // (access denied, a full disk).
        if (cause == ERROR_SUCCESS && !photoPath.empty()
            && ::GetFileAttributes(photoPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
            g_prompts->Show(this, FormatWithName(IDS_DECOR_PHOTO_GONE_NOTHING_HELD, photoPath), MB_ICONWARNING);
        } else {
            g_prompts->Show(this, WithSystemCause(LoadText(IDS_DECOR_SAVE_FAILED), cause), MB_ICONWARNING);
        }
        // Asked on the way out, the user stays with the decoration (to save
        // it elsewhere or leave without it): leaving would lose it.
        if (!inPlace)
            result = SaveChangesDlg::kCancel;
    }
    UpdateToolButtons();
    return result;
}

// The copies saved beside the photo (in its folder) join the photos the view
// shows, after it, as the folder lists them; a copy listed already, or gone
// since, is left out.
void LumarcSceneDecor::ListSavedCopies(WrapCoreList& items, int photo)
{
    WrapCore* original = items.At(photo);
    const std::filesystem::path folder = std::filesystem::path(original->GetPath()).parent_path();
    DataCacheManager* cache = original->GetManager() ? original->GetManager() : GetDataCacheManager();
    int at = photo + 1;
    for (const std::string& copy : m_savedCopies) {
        if (std::filesystem::path(copy).parent_path() != folder
            || ::GetFileAttributes(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        bool listed = false;
        for (const WrapCoreRef& item : items)
            listed = listed || (item->GetPath() && IsSameShortPath(item->GetPath(), copy.c_str()));
        if (listed || !cache)
            continue;
        auto* item = new WrapCoreForImage(copy.c_str(), original->GetOwner(), cache, TRUE);
        cache->AddItem(item);
        items.Insert(at++, item);
    }
    m_savedCopies.clear();
}

BOOL LumarcSceneDecor::CanLeaveGroup() { return AskSave(false, false) != SaveChangesDlg::kCancel; }

void LumarcSceneDecor::GoBack()
{
    if (AskSave(false, false) == SaveChangesDlg::kCancel)
        return;
    const std::string path = DecorCore::Instance().GetPath();
    if (SceneManager* manager = GetSceneManager()) {
        if (WrapCoreList* items = manager->GetValues().GetCurrentItems()) {
            for (int i = 0; i < items->Count(); ++i) {
                WrapCore* item = items->At(i);
                if (item && item->GetPath() && IsSameShortPath(item->GetPath(), path.c_str())) {
                    item->ResetThumbnail();
                    ListSavedCopies(*items, i);
                    break;
                }
            }
        }
    }
    DecorCore::Instance().Reset();
    if (CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing())
        manager->ChangeScene(scenes::kView);
}

BOOL LumarcSceneDecor::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (lParam != 0 && m_back && reinterpret_cast<LPARAM>(m_back->GetSafeHwnd()) == lParam) {
        GoBack();
        return TRUE;
    }
    switch (id) {
    case ID_DECOR_GO_BACK: GoBack(); return TRUE;
    case kSaveInPlace: AskSave(true, false); return TRUE;
    case kSaveAs: AskSave(false, true); return TRUE;
    case kCmdToFront:
    case kCmdForward:
    case kCmdBackward:
    case kCmdToBack:
        if (m_drawWnd)
            m_drawWnd->SendMessage(WM_COMMAND, id, 0);
        UpdateToolButtons();
        return TRUE;
    default: break;
    }
    return EditSceneWnd::OnCommand(wParam, lParam);
}

BOOL LumarcSceneDecor::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (id == kSaveInPlace && code == static_cast<int>(CN_UPDATE_COMMAND_UI) && extra && !handlerInfo) {
        if (m_drawWnd && m_drawWnd->GetSafeHwnd())
            m_drawWnd->RefreshTool();
        static_cast<CCmdUI*>(extra)->Enable(DecorCore::Instance().IsModified() ? TRUE : FALSE);
        return TRUE;
    }
    return EditSceneWnd::OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT LumarcSceneDecor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = EditSceneWnd::WindowProc(message, wParam, lParam);
        if (result == -1)
            return result;
        CreateChildren();
        UpdateToolButtons();
        g_sceneWindow = this;
        DecorCore::SetRefreshHook(&LumarcSceneDecor::FollowDocument);
        return result;
    }
    case WM_DESTROY: {
        if (g_sceneWindow == this) {
            g_sceneWindow = nullptr;
            DecorCore::SetRefreshHook(nullptr);
        }
        if (m_drawWnd && m_drawWnd->m_hWnd)
            VLMainFrm::UnregisterCommandWindow(m_drawWnd->m_hWnd);
        m_paletteHost.reset();
        if (m_drawWnd)
            m_drawWnd->SetPaletteHost(nullptr);
        DestroyChildAt(&m_saveButton);
        DestroyChildAt(&m_orderButton);
        DestroyChildAt(&m_back);
        // The edit buttons and the drawing window go with the base, before the
        // panels they lie on.
        const LRESULT result = EditSceneWnd::WindowProc(message, wParam, lParam);
        DestroyChildAt(&m_toolbar);
        DestroyChildAt(&m_splitter);
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = EditSceneWnd::WindowProc(message, wParam, lParam);
        Layout(LOWORD(lParam), HIWORD(lParam));
        // Shown, the scene may still be given its final size (the frame lays
        // itself out for the scene's menu): the page fitted into the size it
        // had before would stand out of the window behind scroll bars.
        if (m_fittedZoom > 0 && m_drawWnd && m_drawWnd->GetSafeHwnd() &&
            m_drawWnd->GetLayout().GetZoom() == m_fittedZoom)
            FitPage();
        return result;
    }
    case WM_SHOWWINDOW: {
        const LRESULT result = EditSceneWnd::WindowProc(message, wParam, lParam);
        if (m_drawWnd && m_drawWnd->GetSafeHwnd()) {
            if (wParam) {
                ShowDocument();
            } else {
                m_drawWnd->RefreshTool();
            }
        }
        return result;
    }
    case WM_MENU_BUTTON_OPENING:
        // Saving ends the tool at work first (the text typed in place, the
        // stroke being drawn), so that Save is offered for it and saves it;
        // the order menu leaves the tool alone.
        if (m_saveButton && reinterpret_cast<HWND>(wParam) == m_saveButton->GetSafeHwnd()) {
            if (m_drawWnd)
                m_drawWnd->RefreshTool();
            UpdateToolButtons();
        }
        return 0;
    default: break;
    }
    return EditSceneWnd::WindowProc(message, wParam, lParam);
}

SceneWnd* DecorSceneInterface::Create(CWnd** parent)
{
    std::string path;
    if (SceneManager* manager = GetSceneManager())
        manager->GetValues().GetString(LumarcSceneDecor::kImagePathKey, path);
    // A photo that cannot be opened leaves an empty document; the scene opens anyway.
    DecorCore::Instance().Open(path.c_str());
    return MakeWindow<LumarcSceneDecor>(parent, IDR_DECOR_MENU);
}

BOOL DecorSceneInterface::OnDeactivate()
{
    DecorCore::Instance().Reset();
    DecorCore::DestroyInstance();
    return 1;
}

} // namespace lum::editor
