/*
 * Shows the imported photos one at a time and lets the user turn, trim, adjust, save or delete
 * them. ShowImage puts up a small preview at once and queues the photo for a loader thread, which
 * posts a larger decode back to OnImageLoaded; until that arrives, edits that need m_decoded are
 * refused. Edits change the screen picture and are recorded in m_history, and QueryKeepChanges
 * replays that record on the full-size file when saving. Every step away from a photo goes through
 * QueryKeepChanges first. The loader shares only the request queue, the stop flag and a few
 * counters with the window's thread, and must be joined before the window goes.
 */
#include "import/ui/LumarcSceneAcquisition3.h"

#include "import/ui/AcquisitionScenes.h"
#include "import/ui/ImportSettingsDlg.h"
#include "import/ui/ReviewSave.h"

#include "adjust/BrightnessContrastDlg.h"
#include "adjust/FilterPlugInManager.h"
#include "adjust/GammaDlg.h"
#include "adjust/HlsDlg.h"
#include "adjust/ImageFilter.h"
#include "adjust/ImageOperation.h"
#include "adjust/RedEyeDlg.h"
#include "adjust/SharpnessDlg.h"
#include "adjust/TrimDlg.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "browserview/UIImageViewWnd.h"
#include "browserview/UISingleSelectWnd.h"
#include "editor_ui/SaveChangesDlg.h"
#include "import/ImportPrompts.h"
#include "photodb/DbManager.h"
#include "render/DataCacheManager.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "resources/editor_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"
#include "uikit/AnchorLayout.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UILayoutPanel.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMenuButton.h"
#include "uikit/UISplitterWnd.h"

#include "commdlg.h"
#include "duzo_effect.h"
#include "duzo_exif.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "env/SaveFolders.h"
#include "env/TextFunctions.h"
#include "kernel_files.h"
#include "winerror.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// A save that failed, naming the photo and, where known, the cause in the
// system's words (the user makes room, or saves elsewhere).
void ShowSaveFailed(const std::string& target, DWORD error)
{
    // The message shows the file name alone: for "C:/Photos/a.jpg" it says "a.jpg".
    std::string text = FormatImportString(IDS_REVIEW_SAVE_FAILED, std::filesystem::path(target).filename().string());
    const std::string cause = SystemWords(error);
    // An error without system text leaves the cause out, so the message has no empty paragraph.
    if (!cause.empty())
        text += "\n\n" + cause;
    GetImportPrompts().Show(text, MB_OK | MB_ICONWARNING);
}

// The editor's question how to keep changes, worded for a reviewed photo.
class ReviewSaveChangesDlg : public SaveChangesDlg {
public:
    using SaveChangesDlg::SaveChangesDlg;
    BOOL OnInitDialog() override
    {
        // The base class runs first, so that the wording set below is what remains on the dialog.
        SaveChangesDlg::OnInitDialog();
        SetDlgItemText(IDC_SAVE_CHANGES_TEXT, LoadImportString(IDS_REVIEW_ASK_KEEP).c_str());
        return TRUE;
    }
};

using lum::adjust::ImageOperationFilter;
using lum::adjust::ImageOperationRotate;
using lum::adjust::ImageOperationTrim;

constexpr COLORREF kPaneFrame = RGB(177, 179, 175);
// Side of the quick preview that ShowImage decodes on the window's own thread, so it is kept
// small.
constexpr int kPreviewSide = 320;
// Upper limit for either side of the loader's picture; DecodeForView halves the size until both
// fit.
constexpr int kDecodeSide = 1600;
constexpr UINT kToolFormat = DT_CENTER | DT_BOTTOM | DT_SINGLELINE; // 41

LumarcSceneAcquisition3::SavePathChooser& Chooser()
{
    // One chooser serves all windows of this class. While it is empty, QueryKeepChanges uses the
    // standard save dialog.
    static LumarcSceneAcquisition3::SavePathChooser chooser;
    return chooser;
}

GlobalValues* Values()
{
    // Null when there is no scene manager, so callers test the result before they read or store a
    // value.
    SceneManager* manager = GetSceneManager();
    return manager ? &manager->GetValues() : nullptr;
}

uint32_t FourCC(const std::string& text)
{
    // Text shorter than four characters is padded with blanks, and the first character lands in
    // the lowest byte: "AUTO" gives 0x4F545541. The casts through unsigned char keep a character
    // above 127 from spreading its sign bit over the higher bytes.
    char code[4] = { ' ', ' ', ' ', ' ' };
    std::memcpy(code, text.data(), std::min<size_t>(4, text.size()));
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) | static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// "*.jpg" and the others after their descriptions, in the dialog's filter form.
std::string SaveFilter()
{
    // The resource holds one description per line, and the lines must stand in the same order as
    // kExtensions, since they are paired by position.
    const std::string descriptions = LoadImportString(IDS_REVIEW_SAVE_FILTER);
    static const char* kExtensions[] = { "jpg", "bmp", "png", "tif", "gif" };
    std::string filter;
    size_t start = 0;
    for (const char* extension : kExtensions) {
        const size_t end = descriptions.find('\n', start);
        filter += descriptions.substr(start, end == std::string::npos ? std::string::npos : end - start);
        filter += std::string("|*.") + extension + "|";
        // With fewer lines than extensions the remaining extensions are left out.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The extra bar becomes the second zero in a row that ends the filter list once
    // ChooseWithDialog has replaced the bars.
    return filter + "|";
}

BOOL ChooseWithDialog(CWnd* owner, const std::string& suggested, std::string& path)
{
    char buffer[MAX_PATH * 4] = {};
    // At most 1039 of the 1040 bytes are written (MAX_PATH is 260), and the buffer starts zeroed,
    // so a long suggestion is cut but still terminated.
    std::strncpy(buffer, suggested.c_str(), sizeof buffer - 1);
    // The system dialog wants its filter parts separated by zero bytes. They are written with bars
    // first, because a zero cannot be appended as part of a C string.
    std::string filter = SaveFilter();
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    // The working folder stays where it was, off the volume chosen (which it
    // would keep busy, so that a card could not be ejected).
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // No overwrite question is requested from the dialog, because QueryKeepChanges asks its own. A
    // cancel leaves path untouched.
    if (!::GetSaveFileName(&ofn))
        return FALSE;
    path = buffer;
    return TRUE;
}

// The command text of an adjustment dialog on the photo's `rect`; "" when it is cancelled.
template <class Dialog, class... Sizes>
std::string AskFilter(CWnd* owner, TImage* image, const RECT& rect, Sizes... fullSize)
{
    // The extra sizes are for dialogs that also need the photo's full dimensions, as RedEyeDlg
    // does; the others are built without them.
    Dialog dialog(image, &rect, fullSize..., owner);
    return dialog.DoModal() == IDOK ? dialog.GetFilterCommand() : std::string();
}

} // namespace

// ---- The controller ----

SceneWnd* AcquisitionSceneInterface3::Create(CWnd** parent)
{
    return MakeWindow<LumarcSceneAcquisition3>(parent, IDR_IMPORT_REVIEW_MENU);
}

// ---- The window ----

BEGIN_MESSAGE_MAP(LumarcSceneAcquisition3, ImportSceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_IMAGE_LOADED, OnImageLoaded)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
    ON_COMMAND(ID_IMPORT_OPTIONS, OnImportOptions)
    ON_COMMAND_RANGE(ID_REVIEW_ZOOM_IN_KEY, ID_REVIEW_UNDO, OnCommandRange)
    ON_UPDATE_COMMAND_UI_RANGE(ID_REVIEW_ZOOM_IN_KEY, ID_REVIEW_UNDO, OnUpdateCommand)
END_MESSAGE_MAP()

LumarcSceneAcquisition3::LumarcSceneAcquisition3() : ImportSceneWnd(4, 2) { }

LumarcSceneAcquisition3::~LumarcSceneAcquisition3()
{
    // The window goes while this class's overrides can still be called. The loader is then stopped
    // in any case, because destroying a std::thread that is still joinable ends the program.
    if (GetSafeHwnd())
        DestroyWindow();
    StopLoader();
}

void LumarcSceneAcquisition3::SetSavePathChooser(SavePathChooser chooser) { Chooser() = std::move(chooser); }

int LumarcSceneAcquisition3::OnCreate(LPCREATESTRUCT create)
{
    // The loader posts to this plain handle and so never has to touch the window object for it.
    m_notify = m_hWnd;
    GlobalValues* values = Values();
    // m_items has to be set before the panes are made: CreatePanes fills the strip from it and
    // drops the strip when it is null.
    if (values) {
        values->GetString("CurrentFolder", m_currentFolder);
        m_items = values->ShareCurrentItems();
        // The card files of these photos, for the deletion at the end.
        std::vector<std::string> sources;
        // The list is read, extended and stored again, so entries already in it are kept.
        values->GetStringList("Import File List to Delete", sources);
        if (m_items)
            for (const WrapCoreRef& item : *m_items)
                if (auto* file = dynamic_cast<WrapCoreForImportFile*>(item.Get()); file && *file->GetSourceFolder()) {
                    // Despite its name, the source folder of an item holds the path of the source
                    // file the copy was made from; items without one are skipped.
                    sources.emplace_back(file->GetSourceFolder());
                    NoteImportedCopy(file->GetSourceFolder(), file->GetPath() ? file->GetPath() : "");
                }
        values->SetStringList("Import File List to Delete", sources);
    }
    // The value -1 makes Windows give up creating the window, so the loader is not started for one
    // that failed.
    if (ImportSceneWnd::OnCreate(create) == -1)
        return -1;
    LayoutToolPanels();
    // Assigning over a thread that is still running would end the program, hence the test.
    if (!m_loader.joinable())
        StartLoader();
    if (values && !values->GetBool("PhotoView Info")) {
        // ToggleInfo flips the state, so it is set to 1 first to end at 0, with the box hidden and
        // the menu text to match.
        m_info = 1;
        ToggleInfo();
    }
    if (m_strip && m_items && m_items->Count() > 0) {
        WrapCore* current = m_items->GetCurrent();
        m_strip->SelectItem(current);
        // A current item that is not in the list leaves the index at 0, the first photo.
        int index = 0;
        for (int i = 0; i < m_items->Count(); ++i)
            if (m_items->At(i) == current)
                index = i;
        // With -1 there is no current item, so the query at the start of ShowImage returns without
        // asking.
        m_current = -1;
        ShowImage(index);
    }
    UpdateButtons();
    SetFocus();
    return 0;
}

void LumarcSceneAcquisition3::ShowHeader()
{
    SceneWnd::SetHeaderImage("AppImage_Photo.png");
    SceneWnd::SetHeaderTitle("ApplicationName.png", IDS_BUTTON_IMPORT);
}

std::unique_ptr<UISplitterWnd> LumarcSceneAcquisition3::MakeSplitter()
{
    return sceneparts::MakeSceneSplitter(this, sceneparts::SideBySideLayout(150, 300, 16), 150);
}

void LumarcSceneAcquisition3::CreatePanes()
{
    // Makes one tool button; its class is taken from the unique_ptr passed in, so plain and menu
    // buttons share the code. A button that cannot be created is left null and passed over later.
    // With program set, the picture comes from LoadProgramPicture instead of the skin.
    auto tool = [this](auto& made, const char* image, UINT text, UINT tip, bool program) {
        using Button = typename std::remove_reference_t<decltype(made)>::element_type;
        made = std::make_unique<Button>();
        const CRect rect(0, 0, 44, 48);
        if (!made->Create(&rect, this, 0)) {
            made.reset();
            return;
        }
        if (program)
            sceneparts::LoadProgramPicture(*made, image);
        else
            made->LoadSkin(image);
        sceneparts::SetCaption(*made, text, CRect(0, 0, 44, 46));
        if (tip)
            made->SetToolTip(tip);
        made->SetTextFormat(kToolFormat);
    };
    m_leftPanel = sceneparts::MakeToolPanel(this, CRect(0, 0, 104, 48));
    m_rightPanel = sceneparts::MakeToolPanel(this, CRect(0, 0, 260, 48));
    tool(m_previous, "Tool_BackImage.bmp", IDS_REVIEW_PREVIOUS_PHOTO, 0, true);
    tool(m_nextPhoto, "Tool_NextImage.bmp", IDS_REVIEW_NEXT_PHOTO, 0, true);
    tool(m_save, "Tool_Save.bmp", IDS_REVIEW_SAVE, IDS_REVIEW_TIP_SAVE, false);
    tool(m_delete, "Tool_Delete.bmp", IDS_REVIEW_DELETE, IDS_REVIEW_TIP_DELETE, false);
    tool(m_undo, "Tool_Undo.bmp", IDS_REVIEW_UNDO, IDS_REVIEW_TIP_UNDO, false);
    tool(m_rotate, "Tool_Rotate.bmp", IDS_REVIEW_ROTATE, IDS_REVIEW_TIP_ROTATE, false);
    tool(m_trim, "Tool_Trim.bmp", IDS_REVIEW_TRIM, IDS_REVIEW_TIP_TRIM, false);
    // Save and rotate work through their menus: OnCommand has no branch for these two buttons, and
    // the menu commands are handled in OnCommandRange.
    if (m_save)
        m_save->SetMenu(FlatPopupMenuManager::Instance()->LoadMenu(IDR_IMPORT_SAVE_POPUP, 32), m_hWnd);
    if (m_rotate)
        m_rotate->SetMenu(FlatPopupMenuManager::Instance()->LoadMenu(IDR_ROTATE_MENU, 32), m_hWnd);
    m_strip = std::make_unique<UISingleSelectWnd>();
    RenderCellFactory factory;
    // The strip is kept only if there is an item list to show, so later code takes a strip pointer
    // as proof of a usable one.
    if (m_strip->Create(CRect(0, 0, 140, 300), this, 0) && m_items)
        m_strip->AddItems(*m_items, factory);
    else
        m_strip.reset();
    m_view = std::make_unique<UIImageViewWnd>();
    if (!m_view->Create(CRect(0, 0, 400, 300), this, 0))
        m_view.reset();
    if (m_leftPanel) {
        if (m_previous)
            m_leftPanel->AddChild(m_previous.get(), 0, 0);
        // Buttons are 44 wide and placed every 52, which leaves a gap of 8; the second one ends at
        // 96 within the panel's 104.
        if (m_nextPhoto)
            m_leftPanel->AddChild(m_nextPhoto.get(), 52, 0);
    }
    if (m_rightPanel) {
        int x = 0;
        for (CWnd* button : std::initializer_list<CWnd*> { m_save.get(), m_delete.get(), m_undo.get(), m_rotate.get(), m_trim.get() }) {
            if (button)
                m_rightPanel->AddChild(button, x, 0);
            // The position advances even past a missing button, so the others keep their places at
            // 0, 52, 104, 156 and 208. The last one ends at 252 within the panel's 260.
            x += 52;
        }
    }
}

void LumarcSceneAcquisition3::AddPanes(UISplitterWnd& splitter)
{
    // The splitter has two sides: the left panel and strip go to side 0, the right panel and view
    // to side 1. The offset of 58 leaves room for the 48 high tool row and a gap of 10.
    constexpr UINT kStretchBoth = kAnchorStretchWidth | kAnchorStretchHeight;
    if (m_leftPanel)
        splitter.AddPaneWithMargins(m_leftPanel.get(), 0, 0, 0, 0, 0, 0, FALSE, 0);
    if (m_strip)
        splitter.AddPaneWithMargins(m_strip.get(), kStretchBoth, 0, 0, 58, 0, 0, TRUE, kPaneFrame);
    if (m_rightPanel)
        splitter.AddPaneWithMargins(m_rightPanel.get(), 0, 1, 0, 0, 0, 0, FALSE, 0);
    if (m_view)
        splitter.AddPaneWithMargins(m_view.get(), kStretchBoth, 1, 0, 58, 0, 0, TRUE, kPaneFrame);
    // The tool buttons lie over their panels.
    sceneparts::PlaceUnderSiblings({ m_leftPanel.get(), m_rightPanel.get() });
}

void LumarcSceneAcquisition3::LayoutToolPanels()
{
    // The buttons are children of this window and not of the panels, so a panel that moves does
    // not carry them along; they have to be placed again after creation and after each resize.
    if (m_leftPanel)
        m_leftPanel->LayoutChildren();
    if (m_rightPanel)
        m_rightPanel->LayoutChildren();
}

void LumarcSceneAcquisition3::OnDestroy()
{
    ImportSceneWnd::OnDestroy();
    // The thread is joined before the queue is emptied, so no further picture can be posted after
    // the loop below. Each posted message owns its picture, which would leak if the message were
    // just dropped.
    StopLoader();
    // Pictures the loader finished for a window that no longer shows them.
    MSG message;
    while (::PeekMessage(&message, m_hWnd, WM_IMAGE_LOADED, WM_IMAGE_LOADED, PM_REMOVE))
        delete reinterpret_cast<Loaded*>(message.wParam);
    // These go after the base handling and the join; DestroyPanes takes the picture away from the
    // view, which has only a plain pointer to it.
    m_decoded.reset();
    m_preview.reset();
}

void LumarcSceneAcquisition3::DestroyPanes()
{
    // The view must not keep a pointer to a picture that is freed while the window is taken down.
    if (m_view)
        m_view->SetImage(nullptr, 0, 0);
    // The buttons go before the two panels, which were given plain pointers to them.
    sceneparts::DestroyChildWindow(m_previous);
    sceneparts::DestroyChildWindow(m_nextPhoto);
    sceneparts::DestroyChildWindow(m_delete);
    sceneparts::DestroyChildWindow(m_undo);
    sceneparts::DestroyChildWindow(m_trim);
    sceneparts::DestroyChildWindow(m_save);
    sceneparts::DestroyChildWindow(m_rotate);
    sceneparts::DestroyChildWindow(m_strip);
    sceneparts::DestroyChildWindow(m_view);
    sceneparts::DestroyChildWindow(m_leftPanel);
    sceneparts::DestroyChildWindow(m_rightPanel);
}

void LumarcSceneAcquisition3::OnSize(UINT type, int cx, int cy)
{
    ImportSceneWnd::OnSize(type, cx, cy);
    // Runs after the base class has handled the new size, so the buttons follow the panels' new
    // places.
    LayoutToolPanels();
}

// ---- The loader ----

void LumarcSceneAcquisition3::StartLoader()
{
    {
        // The flag is cleared before the thread starts; left set by an earlier stop, it would make
        // the new loader return at once. Old requests are dropped as well.
        lum::MutexLock lock(m_lock);
        m_stop = false;
        m_pending.clear();
    }
    m_loader = std::thread([this] { LoaderThread(); });
}

void LumarcSceneAcquisition3::StopLoader()
{
    // Makes a second call harmless, as happens when both OnDestroy and the destructor stop the
    // loader.
    if (!m_loader.joinable())
        return;
    {
        lum::MutexLock lock(m_lock);
        // Set under the lock, so the loader cannot miss it between testing the flag and starting
        // to wait.
        m_stop = true;
    }
    m_wake.NotifyAll();
    // A decode under way ends on its own; nothing is killed.
    m_loader.join();
}

void LumarcSceneAcquisition3::Queue(int index)
{
    if (!m_items || index < 0 || index >= m_items->Count())
        return;
    // The path is copied into the request on this thread, so the loader never reads m_items, which
    // a deletion may change meanwhile.
    const char* path = m_items->At(index)->GetPath();
    {
        lum::MutexLock lock(m_lock);
        // The same photo is not queued twice for one showing. A request already taken by the
        // loader is no longer in the list, so a new one is then accepted.
        for (const Request& request : m_pending)
            if (request.index == index && request.serial == m_serial)
                return;
        m_pending.push_back({ index, path ? path : "", m_serial });
    }
    m_wake.NotifyOne();
}

void LumarcSceneAcquisition3::LoaderThread()
{
    for (;;) {
        Request request;
        {
            lum::MutexLock lock(m_lock);
            // The condition is tested again after each wake, since a wait can end without a
            // request. Waiting releases the lock, which lets Queue add one.
            while (!m_stop && m_pending.empty())
                m_wake.Wait(m_lock);
            // A stop comes before any requests still waiting; these are abandoned.
            if (m_stop)
                return;
            request = m_pending.front();
            m_pending.erase(m_pending.begin());
        }
        // Only the photo still shown is decoded.
        if (request.serial != m_loaderSerial.load() || request.index != m_loaderCurrent.load())
            continue;
        // The decode runs without the lock, so Queue does not make the window wait for it.
        std::unique_ptr<TImage> image = DecodeForView(request.path);
        // Counts attempts, including those that give no picture.
        ++m_decodes;
        // Nothing is posted for a failed decode: the preview or notice that ShowImage put up
        // stays.
        if (!image)
            continue;
        auto* loaded = new Loaded { std::move(image), request.serial };
        // Once posted, the picture belongs to the message and is freed by OnImageLoaded or by the
        // loop in OnDestroy. If posting fails, nobody receives it, so it is freed here.
        if (!::PostMessage(m_notify, WM_IMAGE_LOADED, reinterpret_cast<WPARAM>(loaded), request.index))
            delete loaded;
    }
}

std::unique_ptr<TImage> LumarcSceneAcquisition3::DecodeForView(const std::string& path)
{
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path.c_str()));
    if (!image || image->Open(path.c_str(), DUZO_OPEN_PATH) < 0)
        return nullptr;
    LONG width = 0;
    LONG height = 0;
    image->GetDimension(width, height);
    LONG w = width;
    LONG h = height;
    // Both sides are halved together until neither exceeds 1600: 6000 x 4000 becomes 3000 x 2000
    // and then 1500 x 1000. A photo of 1600 x 1200 keeps its size.
    while (w > kDecodeSide || h > kDecodeSide) {
        w /= 2;
        h /= 2;
    }
    // The reduced decode is tried only if the size was halved; if it fails or was not needed, the
    // whole picture is decoded.
    bool decoded = (w != width || h != height) && image->GetPreview(w, h) >= 0;
    if (!decoded)
        decoded = image->GetImage(0) >= 0;
    image->Close();
    if (!decoded || !image->IsValid())
        return nullptr;
    // Records the size of the file's picture, since the decode may be smaller. OnImageLoaded reads
    // it back, and trims and zoom are based on it.
    if (image->FindInt32("real_width") == 0) {
        image->AddInt32("real_width", width);
        image->AddInt32("real_height", height);
    }
    // The view's information box shows the shooting date.
    const TString shot = TExifFile(path.c_str()).GetDateTime();
    if (!shot.IsEmpty())
        image->AddString("date_time", shot);
    return image;
}

LRESULT LumarcSceneAcquisition3::OnImageLoaded(WPARAM wParam, LPARAM lParam)
{
    // Ownership is taken before any test, so a picture that is refused below is freed on return.
    std::unique_ptr<Loaded> loaded(reinterpret_cast<Loaded*>(wParam));
    if (!loaded || !loaded->image)
        return 0;
    // A late result is dropped: the index must be the photo on show, and the serial must match,
    // because after a deletion or a second showing the same index can stand for something else.
    if (static_cast<int>(lParam) != m_current || loaded->serial != m_serial)
        return 0;
    // The view lets go before the preview or old decode behind its pointer is freed.
    if (m_view)
        m_view->SetImage(nullptr, 0, 0);
    QueryKeepChanges(FALSE, FALSE);
    m_preview.reset();
    // A decode that succeeds after all lifts the notice and allows the edit commands again.
    m_cannotShow = false;
    m_decoded = std::move(loaded->image);
    m_fullWidth = m_decoded->FindInt32("real_width");
    m_fullHeight = m_decoded->FindInt32("real_height");
    // Without a recorded size the decoded picture's own size counts as the full one.
    if (m_fullWidth <= 0)
        m_fullWidth = m_decoded->GetWidth();
    if (m_fullHeight <= 0)
        m_fullHeight = m_decoded->GetHeight();
    // The history works in full-size pixels, so its trim rectangle does not depend on how far the
    // decode was reduced.
    m_history.SetImageSize(m_fullWidth, m_fullHeight);
    ShowDecoded();
    UpdateButtons();
    return 1;
}

void LumarcSceneAcquisition3::ShowDecoded()
{
    if (!m_view)
        return;
    // The view gets a plain pointer, while m_decoded stays the owner. The full size goes along
    // because the picture itself may be a reduced one.
    m_view->SetImage(m_decoded.get(), m_fullWidth, m_fullHeight);
    SetZoomLimits();
}

// ---- Showing ----

WrapCore* LumarcSceneAcquisition3::CurrentItem() const
{
    // An index of -1 or one past the end gives null; other methods set m_current to -1 to say that
    // no photo is current.
    return m_items && m_current >= 0 && m_current < m_items->Count() ? m_items->At(m_current) : nullptr;
}

bool LumarcSceneAcquisition3::CurrentIsImage() const
{
    WrapCore* item = CurrentItem();
    return item && item->GetItemType() == ItemType::Image;
}

void LumarcSceneAcquisition3::ClearView()
{
    if (m_view) {
        // Takes both the picture and the trim away, so the next photo is not shown with the last
        // one's crop.
        m_view->SetImage(nullptr, 0, 0);
        m_view->SetSourceRect(RECT {});
    }
}

int LumarcSceneAcquisition3::ShowImage(int index)
{
    // Returns 0 only here, for a missing or empty list. A step that the user cancels still returns
    // 1, so PreTranslateMessage treats its key as used.
    if (!m_items || m_items->Count() == 0) {
        ClearView();
        m_decoded.reset();
        m_preview.reset();
        if (m_view)
            m_view->Invalidate();
        if (m_strip)
            m_strip->Invalidate();
        return 0;
    }
    // A save into the photo made here shows the old photo again from its file before control
    // returns, and the step then continues to the requested index. On a cancel or a failed save
    // the strip's selection is put back to the photo that stays.
    if (QueryKeepChanges(FALSE, FALSE) == kCancelled) {
        if (m_strip)
            m_strip->SelectItem(CurrentItem());
        return 1;
    }
    const int count = m_items->Count();
    // Stepping wraps around: with five photos, -1 becomes 4 and 5 becomes 0.
    if (index < 0)
        index = count - 1;
    else if (index >= count)
        index = 0;
    m_current = index;
    // A new serial makes requests and decodes from the previous showing stale. The loader's copies
    // are updated before Queue is called, or it would skip the new request.
    ++m_serial;
    m_loaderSerial = m_serial;
    m_loaderCurrent = index;
    // Changes were saved or given up in the query above, so the new photo starts with an empty
    // record.
    m_history.Clear(false);
    // The view lets go of the picture before it is freed.
    ClearView();
    m_decoded.reset();
    m_cannotShow = false;

    WrapCore* item = m_items->At(index);
    const std::string path = item->GetPath() ? item->GetPath() : "";
    std::unique_ptr<TImage> preview(TImageGenerator::CreateInstance(path.c_str()));
    LONG width = 0;
    LONG height = 0;
    bool shown = false;
    // A photo that is not ready is not opened here, so this thread does not wait for it; it is
    // left to the loader.
    if (item->IsReady() && preview && preview->Open(path.c_str(), DUZO_OPEN_PATH) >= 0) {
        preview->GetDimension(width, height);
        // The small preview is tried first, and the whole picture is decoded only if the file
        // gives none.
        shown = preview->GetPreview(kPreviewSide, kPreviewSide) >= 0 || preview->GetImage(0) >= 0;
        preview->Close();
        shown = shown && preview->IsValid();
    }
    if (shown) {
        if (m_view)
            m_view->SetImage(nullptr, 0, 0);
        m_preview = std::move(preview);
        // These are the file's dimensions and not the preview's, so the zoom means the same before
        // and after the larger decode arrives.
        m_fullWidth = width;
        m_fullHeight = height;
        if (m_view)
            m_view->SetImage(m_preview.get(), width, height);
        SetZoomLimits();
    } else {
        // A photo at hand that does not decode says so and is left alone;
        // one still to be fetched waits for its decode, and a file of
        // another kind is shown by its facts.
        m_preview.reset();
        m_cannotShow = item->IsReady() && CurrentIsImage();
        if (m_view && m_cannotShow)
            m_view->SetCannotShow(path.c_str());
        else if (m_view)
            m_view->SetPath(path.c_str(), width, height);
    }
    // Queued even if the preview failed, because the loader's attempt may still bring a picture.
    Queue(index);
    if (m_strip)
        m_strip->SelectItem(item);
    UpdateButtons();
    return 1;
}

void LumarcSceneAcquisition3::SetZoomLimits()
{
    m_zoomMinimum = 10;
    m_zoomMaximum = 400;
    // A zoom already above 400 raises the limit instead of being cut: if the view stands at 650,
    // the maximum becomes 650.
    if (m_view)
        m_zoomMaximum = std::max(m_zoomMaximum, m_view->GetZoom());
}

void LumarcSceneAcquisition3::ZoomTo(int zoom)
{
    // Fit mode is switched off before the zoom is set, as the view would otherwise go on choosing
    // its own. Callers make sure that m_view exists.
    m_view->SetFitMode(0);
    m_view->SetZoom(zoom);
}

void LumarcSceneAcquisition3::UpdateButtons()
{
    const bool any = m_items && m_items->Count() > 0;
    // The edit buttons need an image that could be shown. Deleting needs only an item, so a
    // damaged photo or another kind of file can still be removed.
    const bool image = any && CurrentIsImage() && !m_cannotShow;
    if (m_delete)
        m_delete->Enable(any);
    if (m_rotate)
        m_rotate->Enable(image);
    if (m_trim)
        m_trim->Enable(image);
    if (m_save)
        m_save->Enable(image);
    if (m_undo)
        m_undo->Enable(image && IsImageModified());
    const bool several = m_items && m_items->Count() > 1;
    if (m_previous)
        m_previous->Enable(several);
    if (m_nextPhoto)
        m_nextPhoto->Enable(several);
}

BOOL LumarcSceneAcquisition3::PreTranslateMessage(MSG* message)
{
    // GetKeyState is negative while a key is down, so combinations with Ctrl pass through to the
    // menu keys. With fewer than two photos there is nowhere to step, and the keys keep their
    // usual meaning.
    if (message->message == WM_KEYDOWN && m_items && m_items->Count() >= 2 && ::GetKeyState(VK_CONTROL) >= 0) {
        switch (message->wParam) {
        case VK_BACK:
        case VK_LEFT:
        case VK_UP:
            return ShowImage(m_current - 1);
        case VK_RETURN:
        case VK_SPACE:
        case VK_RIGHT:
        case VK_DOWN:
            return ShowImage(m_current + 1);
        default:
            break;
        }
    }
    return SceneWnd::PreTranslateMessage(message);
}

// ---- Commands ----

BOOL LumarcSceneAcquisition3::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && lParam) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        // The tool buttons are told apart by window handle; a button that was never created
        // matches nothing.
        auto is = [from](const auto& button) { return button && button->GetSafeHwnd() == from; };
        if (is(m_previous)) {
            ShowImage(m_current - 1);
            return TRUE;
        }
        if (is(m_nextPhoto)) {
            ShowImage(m_current + 1);
            return TRUE;
        }
        if (is(m_delete)) {
            DeleteCurrent(m_current);
            UpdateButtons();
            return TRUE;
        }
        if (is(m_undo)) {
            RevertImage();
            UpdateButtons();
            return TRUE;
        }
        if (is(m_trim)) {
            Trim();
            UpdateButtons();
            return TRUE;
        }
    }
    if (LOWORD(wParam) == SceneWnd::kGoToTopCommand && lParam == 0) {
        OnTop();
        return TRUE;
    }
    return ImportSceneWnd::OnCommand(wParam, lParam);
}

bool LumarcSceneAcquisition3::ConfirmBack()
{
    return GetImportPrompts().Show(LoadImportString(IDS_REVIEW_ASK_BACK), MB_ICONWARNING | MB_OKCANCEL) == IDOK;
}

void LumarcSceneAcquisition3::OnBack()
{
    // Going back asks first, and a refusal leaves everything as it is.
    if (ConfirmBack())
        ImportSceneWnd::OnBack();
}

// The review is the last step, so going on means finishing the import, the same as going to the
// top.
void LumarcSceneAcquisition3::OnNext() { OnTop(); }

// Posted and not called directly, so the handler that asked for it returns before the scene is
// changed.
void LumarcSceneAcquisition3::OnTop() { PostMessage(WM_WIZARD_STEP, 3, 0); }

void LumarcSceneAcquisition3::OnCommandRange(UINT id)
{
    // A photo that does not decode is only deleted, described or stepped past.
    if (m_cannotShow && id != ID_REVIEW_DELETE && id != ID_REVIEW_INFO && id != ID_REVIEW_NEXT && id != ID_REVIEW_PREVIOUS)
        return;
    switch (id) {
    case ID_REVIEW_DELETE:
        DeleteCurrent(m_current);
        break;
    case ID_REVIEW_UNDO:
        RevertImage();
        break;
    case ID_REVIEW_TRIM:
        Trim();
        break;
    case ID_REVIEW_DECORATE:
        OpenInDecor();
        break;
    case ID_REVIEW_ROTATE_RIGHT:
        // Positive turns go to the left, so a right turn is -1.
        Rotate(-1);
        break;
    case ID_REVIEW_ROTATE_LEFT:
        Rotate(1);
        break;
    case ID_REVIEW_SAVE:
        // Saves straight into the photo without a question, while the command below asks for a new
        // name.
        QueryKeepChanges(TRUE, FALSE);
        break;
    case ID_REVIEW_SAVE_AS:
        QueryKeepChanges(FALSE, TRUE);
        break;
    case ID_REVIEW_AUTO:
    case ID_REVIEW_BRIGHTNESS:
    case ID_REVIEW_HLS:
    case ID_REVIEW_GAMMA:
    case ID_REVIEW_SHARPNESS:
    case ID_REVIEW_REDEYE:
        Adjust(id);
        break;
    case ID_REVIEW_ZOOM_IN:
    case ID_REVIEW_ZOOM_IN_KEY:
        // Each step is one and a half times the last in whole numbers, up to the limit: 100, 150,
        // 225, 337, then 400 in place of 505.
        if (m_view)
            ZoomTo(std::min(m_view->GetZoom() * 3 / 2, m_zoomMaximum));
        break;
    case ID_REVIEW_ZOOM_OUT:
    case ID_REVIEW_ZOOM_OUT_KEY:
        // Each step is two thirds of the last, down to the limit: 100, 66, 44, 29, 19, 12, then 10
        // in place of 8.
        if (m_view)
            ZoomTo(std::max(m_view->GetZoom() * 2 / 3, m_zoomMinimum));
        break;
    case ID_REVIEW_FIT:
        if (m_view)
            m_view->SetFitMode(1);
        break;
    case ID_REVIEW_INFO:
        ToggleInfo();
        break;
    case ID_REVIEW_NEXT:
        ShowImage(m_current + 1);
        break;
    case ID_REVIEW_PREVIOUS:
        ShowImage(m_current - 1);
        break;
    default:
        // An unknown id from the range changes nothing, so the buttons need no update.
        return;
    }
    UpdateButtons();
}

void LumarcSceneAcquisition3::OnUpdateCommand(CCmdUI* ui)
{
    const bool any = m_items && m_items->Count() > 0;
    const bool image = any && CurrentIsImage() && !m_cannotShow;
    bool enable = false;
    switch (ui->m_nID) {
    case ID_REVIEW_DELETE:
    case ID_REVIEW_INFO:
        enable = any;
        break;
    case ID_REVIEW_DECORATE:
    case ID_REVIEW_TRIM:
    case ID_REVIEW_ROTATE_LEFT:
    case ID_REVIEW_ROTATE_RIGHT:
    case ID_REVIEW_AUTO:
    case ID_REVIEW_BRIGHTNESS:
    case ID_REVIEW_HLS:
    case ID_REVIEW_GAMMA:
    case ID_REVIEW_SHARPNESS:
    case ID_REVIEW_REDEYE:
        enable = image;
        break;
    case ID_REVIEW_ZOOM_IN:
        enable = image && m_view && m_view->GetZoom() < m_zoomMaximum;
        break;
    case ID_REVIEW_ZOOM_OUT:
        enable = image && m_view && m_view->GetZoom() > m_zoomMinimum;
        break;
    case ID_REVIEW_FIT:
        enable = image && m_view && m_view->GetFitMode() == 0;
        break;
    case ID_REVIEW_UNDO:
        enable = image && IsImageModified();
        break;
    case ID_REVIEW_SAVE:
        // Saving into the photo needs a change to save; saving under another name is offered for
        // an unchanged photo too.
        enable = image && IsImageModified() && m_save;
        break;
    case ID_REVIEW_SAVE_AS:
        enable = image && m_save;
        break;
    case ID_REVIEW_NEXT:
    case ID_REVIEW_PREVIOUS:
        enable = m_items && m_items->Count() > 1;
        break;
    default:
        // Ids not listed here are passed on, so that another handler can decide their state.
        ui->ContinueRouting();
        return;
    }
    ui->Enable(enable);
}

void LumarcSceneAcquisition3::OnImportOptions()
{
    ImportSettingsDlg dialog(this);
    dialog.DoModal();
}

LRESULT LumarcSceneAcquisition3::OnItemPicked(WPARAM, LPARAM)
{
    if (!m_strip || !m_items)
        return 0;
    WrapCore* picked = m_strip->GetSelectedItem();
    for (int i = 0; i < m_items->Count(); ++i)
        if (m_items->At(i) == picked) {
            // Picking the photo already on show does nothing; showing it again would ask about its
            // changes and then clear them.
            if (i != m_current)
                ShowImage(i);
            break;
        }
    UpdateButtons();
    return 1;
}

LRESULT LumarcSceneAcquisition3::OnWizardStep(WPARAM step, LPARAM)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    switch (step) {
    case 0:
        // Step 0 returns to the device choice after a confirmation, step 1 goes back one step, and
        // step 3 finishes. The review's own number, 2, falls to the default and does nothing.
        if (ConfirmBack()) {
            EndStep();
            scenes->ChangeScene(scenes::kImportSelectDevice);
        }
        return 0;
    case 1:
        OnBack();
        return 0;
    case 3:
        if (GlobalValues* values = Values())
            values->SetInt32("Return to Browser from Acquisition", 1);
        // The import is closed before the scene changes, and the flag above is stored before both.
        EndImport();
        scenes->ChangeScene(scenes::kBrowse);
        return 1;
    default:
        return 0;
    }
}

BOOL LumarcSceneAcquisition3::CanLeaveGroup()
{
    // A failed save also comes back as kCancelled, so the window stays with the change intact.
    // Choosing not to save gives kNotSaved and lets the window go.
    if (QueryKeepChanges(FALSE, FALSE) == kCancelled) {
        UpdateButtons();
        return FALSE;
    }
    return TRUE;
}

void LumarcSceneAcquisition3::ToggleInfo()
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::Existing();
    UIFlatToolbarMenu* bar = scenes ? scenes->GetMenuBar() : nullptr;
    if (!m_view)
        return;
    m_info = m_info ? 0 : 1;
    m_view->ShowInfo(m_info);
    // The menu text names what the next click will do: while the box is shown it offers to hide
    // it.
    if (bar)
        bar->SetMenuItemText(ID_REVIEW_INFO, LoadImportString(m_info ? IDS_REVIEW_HIDE_INFO : IDS_REVIEW_SHOW_INFO).c_str());
    if (GlobalValues* values = Values())
        values->SetBool("PhotoView Info", m_info);
}

// ---- Deleting and decorating ----

int LumarcSceneAcquisition3::DeleteCurrent(int index)
{
    // Returns 0 only if the file is still there after the attempt. A wrong index and a refused
    // question both return 1 with nothing changed.
    if (!m_items || index < 0 || index >= m_items->Count())
        return 1;
    WrapCore* item = m_items->At(index);
    // A copy is needed, because the path is still used for the cache and the database after the
    // item has left the list.
    const std::string path = item->GetPath() ? item->GetPath() : "";
    if (GetImportPrompts().Show(FormatImportString(IDS_REVIEW_ASK_DELETE, item->GetName()), MB_OKCANCEL) != IDOK)
        return 1;
    PathUtil paths;
    paths.DeletePath(path.c_str(), TRUE, TRUE);
    // The file on disk decides: as long as it exists, the list, cache and database keep the photo.
    if (paths.Exists(path.c_str()))
        return 0;
    // The source path is read from the item, so this has to come before the item is erased.
    if (auto* file = dynamic_cast<WrapCoreForImportFile*>(item); file && *file->GetSourceFolder())
        NoteCopyRejected(file->GetSourceFolder());
    // The strip drops the item before the list does, so it is not left showing one that has gone.
    if (m_strip)
        m_strip->RemoveItem(item);
    ClearView();
    m_decoded.reset();
    m_preview.reset();
    auto position = m_items->begin() + index;
    m_items->Erase(position);
    if (DataCacheManager* cache = GetDataCacheManager())
        cache->GetDiskCache().RemoveCacheFile(path.c_str());
    DbManager* db = DbManager::Instance();
    const int photo = db ? db->GetPhotoID(path.c_str(), TRUE) : 0;
    // A photo unknown to the database, or a missing database, gives 0 and leaves nothing to remove
    // here.
    if (photo > 0) {
        db->RemoveKeywordFromPhoto(-1, photo, TRUE);
        db->DeletePhoto(photo, TRUE);
    }
    m_history.Clear(false);
    // The photo now at that place (the one after the deleted photo), or the
    // first when the last one went.
    m_current = -1;
    // Deleting index 2 of five shows the former index 3, now at 2; deleting index 4 leaves four
    // items and shows index 0. As no photo is current, no question about the deleted one comes up.
    ShowImage(index < m_items->Count() ? index : 0);
    return 1;
}

void LumarcSceneAcquisition3::OpenInDecor()
{
    WrapCore* item = CurrentItem();
    if (QueryKeepChanges(FALSE, FALSE) != kCancelled && item) {
        // Marks the place in the shared list: OnCreate starts at the list's current item when the
        // review is opened again.
        m_items->SetCurrent(item);
        if (GlobalValues* values = Values())
            values->SetString("Decor image Fileanme", item->GetPath());
        // Changes the user chose not to keep are dropped here, so leaving the window does not ask
        // about them a second time.
        m_history.Clear(false);
        if (m_view)
            m_view->SetSourceRect(RECT {});
        CLumarchiveSceneManager::GetInstance()->ChangeScene(scenes::kDecor);
        return;
    }
    UpdateButtons();
}

// ---- Edits ----

BOOL LumarcSceneAcquisition3::IsImageModified() const { return m_decoded && m_decoded->IsValid() && m_history.IsModified(); }

BOOL LumarcSceneAcquisition3::Rotate(int turns)
{
    if (!m_decoded || m_preview || turns == 0)
        return FALSE;
    if (m_view)
        m_view->SetImage(nullptr, 0, 0);
    auto operation = std::make_unique<ImageOperationRotate>(turns);
    // The turn works on a copy, and m_decoded is replaced only after it succeeded.
    operation->SetImage(new TImage(*m_decoded));
    if (!operation->Do())
        return FALSE;
    m_decoded.reset(operation->TakeImage());
    m_history.Push(std::move(operation));
    // Callers pass 1 or -1, a quarter turn, so width and height change places: 4000 x 3000 becomes
    // 3000 x 4000. An even number of quarter turns must not swap them.
    std::swap(m_fullWidth, m_fullHeight);
    if (m_view) {
        m_view->SetImage(m_decoded.get(), m_fullWidth, m_fullHeight);
        // Read after the push, so that the rectangle reflects the turn just recorded.
        m_view->SetSourceRect(m_history.GetTrimRect());
    }
    SetZoomLimits();
    UpdateButtons();
    return TRUE;
}

void LumarcSceneAcquisition3::Trim()
{
    WrapCore* item = CurrentItem();
    if (!item || !item->GetPath())
        return;
    // The dialog shows the photo as the review does: upright by its Exif orientation.
    lum::adjust::TrimDlg dialog(item->GetPath(), &m_history, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CRect rect = dialog.GetTrimRect();
    // Unlike a turn or filter, a trim is only recorded: m_decoded keeps its full area and the view
    // shows the part inside the rectangle. The pixels are cut when the photo is saved.
    m_history.Push(std::make_unique<ImageOperationTrim>(rect.left, rect.top, rect.right, rect.bottom));
    if (m_view)
        m_view->SetSourceRect(rect);
}

std::string LumarcSceneAcquisition3::FilterText(UINT command, TImage* image, const RECT& rect)
{
    switch (command) {
    case ID_REVIEW_AUTO: {
        // The automatic correction has no dialog; it uses the filter's default command. A missing
        // filter or command gives empty text, which Adjust treats like a cancel.
        lum::adjust::ImageFilter* filter = lum::adjust::FindFilter(FourCC("AUTO"));
        return filter && filter->GetDefaultCommand() ? filter->GetDefaultCommand() : "";
    }
    case ID_REVIEW_BRIGHTNESS:
        return AskFilter<lum::adjust::BrightnessContrastDlg>(this, image, rect);
    case ID_REVIEW_HLS:
        return AskFilter<lum::adjust::HlsDlg>(this, image, rect);
    case ID_REVIEW_GAMMA:
        return AskFilter<lum::adjust::GammaDlg>(this, image, rect);
    case ID_REVIEW_SHARPNESS:
        return AskFilter<lum::adjust::SharpnessDlg>(this, image, rect);
    case ID_REVIEW_REDEYE:
        return AskFilter<lum::adjust::RedEyeDlg>(this, image, rect, m_fullWidth, m_fullHeight);
    default:
        return {};
    }
}

void LumarcSceneAcquisition3::Adjust(UINT command)
{
    if (!m_decoded)
        return;
    // The picture is brought to 24 bits before the dialogs and filters see it; QueryKeepChanges
    // does the same to the file's picture before the replay.
    if (m_decoded->GetBitCount() != 24)
        TEffectImage::ConvertDepth(m_decoded.get(), 24);
    const RECT trim = m_history.GetTrimRect();
    RECT rect = trim;
    if (m_fullWidth > 0 && m_fullHeight > 0) {
        const LONG w = m_decoded->GetWidth();
        const LONG h = m_decoded->GetHeight();
        // The trim is kept in full-size pixels and is scaled to the reduced picture for the
        // dialog: with a full width of 6000 and a decoded width of 1500, a left edge of 3000
        // becomes 750. The products are formed in 64 bits so that they cannot overflow before the
        // division.
        rect = RECT { static_cast<LONG>(static_cast<long long>(trim.left) * w / m_fullWidth),
                      static_cast<LONG>(static_cast<long long>(trim.top) * h / m_fullHeight),
                      static_cast<LONG>(static_cast<long long>(trim.right) * w / m_fullWidth),
                      static_cast<LONG>(static_cast<long long>(trim.bottom) * h / m_fullHeight) };
    }
    const std::string text = FilterText(command, m_decoded.get(), rect);
    if (text.empty())
        return;
    if (m_view)
        m_view->SetImage(nullptr, 0, 0);
    // The first four characters of the command text name the filter, and the whole text carries
    // its settings. The history keeps it, so the same filter can be replayed on the file.
    auto operation = std::make_unique<ImageOperationFilter>(FourCC(text), text);
    // The filter changes a copy, so a failure leaves m_decoded and the history as they were.
    operation->SetImage(new TImage(*m_decoded));
    if (operation->Do()) {
        m_decoded.reset(operation->TakeImage());
        m_history.Push(std::move(operation));
    }
    if (m_view) {
        // The picture was taken from the view above, so it is given back whether the filter worked
        // or not.
        m_view->SetImage(m_decoded.get(), m_fullWidth, m_fullHeight);
        m_view->SetSourceRect(m_history.GetTrimRect());
    }
}

void LumarcSceneAcquisition3::RevertImage()
{
    if (!m_decoded)
        return;
    m_history.Clear(false);
    // The changed picture stays on show until the file's own arrives, but only
    // as a stand-in, as a step's preview is: a turn or adjustment made on it
    // meanwhile would be shown on a picture about to go and saved on the file
    // without ever having been seen there.
    m_preview = std::move(m_decoded);
    if (m_view)
        m_view->SetSourceRect(RECT {});
    Queue(m_current);
}

int LumarcSceneAcquisition3::QueryKeepChanges(BOOL save, BOOL saveAs)
{
    WrapCore* item = CurrentItem();
    // A preview or a missing decode means that there is nothing to save yet. An unchanged photo
    // also ends here, except for a save under another name.
    if (m_preview || !m_decoded || !item || !item->GetPath() || (!IsImageModified() && !saveAs))
        return kNotSaved;
    const std::string source = item->GetPath();
    std::string target = source;
    // The question comes only when the caller has not already decided. Cancel keeps the user on
    // the photo, and declining to save lets the caller go on without writing.
    if (!save && !saveAs) {
        ReviewSaveChangesDlg question(this);
        switch (question.DoModal()) {
        case SaveChangesDlg::kCancel:
            return kCancelled;
        case SaveChangesDlg::kDontSave:
            return kNotSaved;
        case SaveChangesDlg::kSaveAs:
            saveAs = TRUE;
            break;
        default: // into the photo
            break;
        }
    }
    // A photo in the program's own folders is never saved over: they are emptied.
    if (lum::IsInProgramScratch(source))
        saveAs = TRUE;
    if (saveAs) {
        const std::filesystem::path base(source);
        std::string folder = lum::SaveStartFolder(base.parent_path().string());
        for (;;) {
            // The suggestion has no extension: "IMG_1.jpg" is offered as "IMG_1" in the start
            // folder.
            const std::string suggested = folder + "/" + base.stem().string();
            std::string chosen;
            const SavePathChooser& chooser = Chooser();
            if (!(chooser ? chooser(this, suggested, chosen) : ChooseWithDialog(this, suggested, chosen)))
                return kCancelled;
            // A name inside the program's own folders is refused and the chooser opens again, this
            // time with a start folder that does not come from the photo.
            if (lum::IsInProgramScratch(chosen)) {
                GetImportPrompts().Show(LoadImportString(IDS_SAVE_NOT_INTO_PROGRAM_FOLDER), MB_ICONWARNING | MB_OK);
                folder = lum::SaveStartFolder(std::string());
                continue;
            }
            // Declining to replace an existing file returns to the chooser and does not end the
            // save.
            if (PathUtil().Exists(chosen.c_str())
                && GetImportPrompts().Show(FormatImportString(IDS_REVIEW_ASK_REPLACE, std::filesystem::path(chosen).filename().string()),
                                           MB_ICONWARNING | MB_OKCANCEL)
                    != IDOK)
                continue;
            target = chosen;
            break;
        }
    }
    BeginWaitCursor();
    int result = kNotSaved;
    // A write that fails leaves its cause (a full disk, a folder that cannot
    // be written) as the last error, for the message.
    SetLastError(ERROR_SUCCESS);
    const bool rotateOnly = m_history.IsRotateOnly();
    // A photo that was only turned is first handled by a file routine, without being decoded here.
    // If that fails without a system error, the photo is decoded and written again below.
    if (rotateOnly && importui::RotateImageFile(source.c_str(), target.c_str(), m_history.GetRotation())) {
        result = kSaved;
    } else if (rotateOnly && GetLastError() != ERROR_SUCCESS) {
        // Nowhere to write: encoding the photo again would fail the same way.
        ShowSaveFailed(target, GetLastError());
    } else {
        // The file is decoded again at full size because m_decoded may have been halved; saving
        // that one would shrink the photo.
        std::unique_ptr<TImage> whole(TImageGenerator::CreateInstance(source.c_str()));
        bool decoded = whole && whole->Open(source.c_str(), DUZO_OPEN_PATH) >= 0 && whole->GetImage(0) >= 0;
        if (whole)
            whole->Close();
        // A file cut short decodes grey below its break, which written over
        // the photo would become part of it: it is told as damaged.
        std::error_code sameError;
        // A photo cut short is refused only if it would be written over itself, under the same
        // path or another name for the same file; a save elsewhere goes ahead. A target that does
        // not exist yet makes the comparison report an error and count as different.
        const bool cutShort = decoded && whole->FindInt32("cut_short", 0) != 0
            && (target == source || std::filesystem::equivalent(target, source, sameError));
        if (!decoded || !whole->IsValid() || cutShort) {
            // The changes are replayed on the photo's file, which another
            // program may have moved or deleted since it was shown: the photo
            // is named, and gone is told as gone, not as damaged.
            const bool gone = GetFileAttributes(source.c_str()) == INVALID_FILE_ATTRIBUTES;
            ShowSaveFailed(source, gone ? ERROR_FILE_NOT_FOUND : ERROR_FILE_CORRUPT);
        } else {
            if (whole->GetBitCount() != 24)
                TEffectImage::ConvertDepth(whole.get(), 24);
            // The picture's ownership passes into the call. The trim is left out of the replay and
            // cut afterwards, because its rectangle refers to the picture after all turns.
            std::unique_ptr<TImage> changed(m_history.ApplyExceptTrim(whole.release()));
            const CRect trim = m_history.GetTrimRect();
            // An empty rectangle, or one as large as the picture, means that there is nothing to
            // cut.
            if (changed && !trim.IsRectEmpty() && (trim.Width() != changed->GetWidth() || trim.Height() != changed->GetHeight())) {
                ImageOperationTrim crop(trim.left, trim.top, trim.right, trim.bottom);
                crop.SetImage(changed.release());
                crop.Do();
                changed.reset(crop.TakeImage());
            }
            // Cleared again, so that an error left over from decoding is not reported as the cause
            // of a failed write.
            SetLastError(ERROR_SUCCESS);
            if (changed && importui::WriteImageFile(*changed, target.c_str()))
                result = kSaved;
            else
                ShowSaveFailed(target, GetLastError());
        }
    }
    if (result != kSaved) {
        // Told above; the user stays on the photo with the change (to save it
        // elsewhere or drop it): a step or a way out of the review whose save
        // failed goes nowhere.
        UpdateButtons();
        EndWaitCursor();
        return kCancelled;
    }
    // Only a folder that was really written to is remembered as the next start folder.
    lum::RememberSaveFolder(std::filesystem::path(target).parent_path().string());
    // After a save into the photo, the file holds the changes, so the record is cleared and the
    // photo is shown afresh from disk; otherwise they would be applied twice. After a save
    // elsewhere, the picture and its record stay as they are.
    if (target == source) {
        m_history.Clear(false);
        ClearView();
        m_decoded.reset();
        const int index = m_current;
        // Keeps ShowImage from treating this as leaving a photo, so it does not ask again.
        m_current = -1;
        ShowImage(index);
        item->ResetThumbnail();
    }
    if (!saveAs) {
        // The cached picture of the photo dates from before the save and is removed.
        if (DataCacheManager* cache = GetDataCacheManager())
            cache->GetDiskCache().RemoveCacheFile(source.c_str());
    }
    UpdateButtons();
    EndWaitCursor();
    return result;
}
