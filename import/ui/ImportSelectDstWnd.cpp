#include "import/ui/ImportSelectDstWnd.h"

#include "import/CameraSource.h"
#include "import/ImportCopyDlg.h"
#include "import/ImportFiling.h"
#include "import/ImportLog.h"
#include "import/ImportMessages.h"
#include "import/ImportProgressDlg.h"
#include "import/ImportPrompts.h"
#include "import/ScannerSource.h"
#include "import/SourceManager.h"
#include "import/ui/SelectCameraWnd.h"
#include "appframe/SceneParts.h"
#include "resources/import_ids.h"
#include "resources/browser_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"

#include "appshared/SceneManager.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordNode.h"
#include "photodb/KeywordTree.h"
#include "photodb/KeywordTreeCache.h"
#include "uikit/FontManager.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIProgressCtrl.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "env/TextFunctions.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "kernel_locale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kFrameColor = RGB(177, 179, 175);
constexpr const char* kInvalidCharacters = "\\/:*?\"<>|";

HFONT UiFont() { return static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()); }

std::string Trim(const std::string& text, bool left)
{
    const char* blanks = " \t\r\n";
    const size_t end = text.find_last_not_of(blanks);
    if (end == std::string::npos)
        return {};
    const size_t begin = left ? text.find_first_not_of(blanks) : 0;
    return text.substr(begin, end - begin + 1);
}

bool HasInvalidCharacter(const std::string& name) { return name.find_first_of(kInvalidCharacters) != std::string::npos; }

// The combo's chosen entry, else the text of its edit field.
std::string ComboText(UIComboBox* combo)
{
    if (!combo || !combo->GetSafeHwnd())
        return {};
    const int selected = combo->GetCurSel();
    CString text;
    if (selected >= 0)
        combo->GetLBText(selected, text);
    else
        combo->GetWindowText(text);
    return text.GetString();
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The import log of the card the files come from, read before the copy,
// which writes each card file into it as soon as it is copied.
std::unique_ptr<ImportLog> ReadCardLog(const std::vector<ImportFileItem>& items)
{
    if (items.empty())
        return nullptr;
    auto log = std::make_unique<ImportLog>();
    log->SetDrive(items.front().GetSource().c_str());
    log->Load(false);
    return log;
}

} // namespace

BEGIN_MESSAGE_MAP(ImportSelectDstWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TRANSFER_FAILED, OnTransferFailed)
    ON_MESSAGE(WM_TRANSFER_DONE, OnTransferDone)
END_MESSAGE_MAP()

ImportSelectDstWnd::ImportSelectDstWnd(int deviceType, int deviceIndex, FilePathList* photoFolder)
    : m_deviceType(deviceType), m_deviceIndex(deviceIndex), m_photoFolder(photoFolder)
{
}

// The scan's window: its pages so far, a bar and Cancel, which asks before it
// stops the scan (the page being read is dropped).
class ScanProgressWnd : public ImportProgressDlg {
public:
    ScanProgressWnd(ImportSelectDstWnd& destination, int pages)
        : ImportProgressDlg(&destination), m_destination(destination), m_destinationWnd(destination.GetSafeHwnd()),
          m_pages(pages)
    {
    }
    ~ScanProgressWnd() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
    // The Cancel question is open: the window goes only once it is answered.
    bool IsAsking() const { return m_asking; }

protected:
    int GetTotal() const override { return m_pages; }
    // A scanner's pages are scanned, not copied.
    UINT GetStatusFormat() const override { return IDS_IMPORT_SCAN_PROGRESS; }
    void BeginCancelQuestion() override { m_asking = true; }
    void OnCancelAnswered(bool stop) override
    {
        m_asking = false;
        // The step may have gone while the question was open.
        if (stop && ::IsWindow(m_destinationWnd))
            m_destination.StopScan();
    }
    afx_msg LRESULT OnPage(WPARAM done, LPARAM pages)
    {
        // A feeder's pages are counted as they come.
        if (static_cast<int>(pages) != m_pages && GetProgressBar()) {
            m_pages = static_cast<int>(pages);
            GetProgressBar()->SetRange32(0, m_pages & 0xFFFF);
        }
        return OnProgressStep(done, pages);
    }
    DECLARE_MESSAGE_MAP()

private:
    ImportSelectDstWnd& m_destination;
    HWND m_destinationWnd;
    int m_pages;
    bool m_asking { false };
};

BEGIN_MESSAGE_MAP(ScanProgressWnd, ImportProgressDlg)
    ON_MESSAGE(WM_PROGRESS_STEP, OnPage)
END_MESSAGE_MAP()

ImportSelectDstWnd::~ImportSelectDstWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL ImportSelectDstWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                        "Import Select Dst Window", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

DbManager* ImportSelectDstWnd::Db() const { return m_db ? m_db : DbManager::Instance(); }

std::string ImportSelectDstWnd::PictureFolder()
{
    std::string folder = AppEnv::Instance()->GetMyPicturesPath() ? AppEnv::Instance()->GetMyPicturesPath() : "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

int ImportSelectDstWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    m_sources = std::make_unique<SourceManager>();
    m_sources->Init(m_hWnd);
    m_sources->BuildDeviceList();

    auto radio = [this](std::unique_ptr<UIBitmapButton>& button, int y, UINT text) {
        button = std::make_unique<UIBitmapButton>();
        const CRect rect(CPoint(50, y), CSize(24, 24));
        if (!button->Create(&rect, this, 0)) {
            button.reset();
            return;
        }
        CString caption;
        caption.LoadString(text);
        // The image, then the text to its right; the button widens to hold it.
        button->LoadSkin("RadioButton.bmp");
        button->SetImageText(nullptr, UiFont(), caption.GetString(), WhiteColor);
    };
    radio(m_newFolder, 50, IDS_IMPORT_DST_NEW_FOLDER);
    radio(m_keywordRadio, 120, IDS_IMPORT_DST_KEYWORD);

    m_folderCombo = std::make_unique<UIComboBox>();
    if (m_folderCombo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                              CRect(150, 80, 400, 240), this, 0))
        m_folderCombo->LimitText(kNameLimit);
    else
        m_folderCombo.reset();
    m_keywordCombo = std::make_unique<UIComboBox>();
    if (!m_keywordCombo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                CRect(150, 150, 400, 310), this, IDC_IMPORT_DST_KEYWORDS))
        m_keywordCombo.reset();

    m_start = sceneparts::MakeCaptionButton(this, CRect(550, 40, 670, 90), IDS_IMPORT_DST_START);
    if (m_start)
        sceneparts::LoadProgramPicture(*m_start, "ImageBack.bmp");
    if (m_folderCombo)
        m_folderCombo->SetFont(FontManager::Instance()->GetFont());
    if (m_keywordCombo)
        m_keywordCombo->SetFont(FontManager::Instance()->GetFont());

    FillKeywords();
    FillFolderNames();
    if (m_folderCombo)
        m_folderCombo->SetCurSel(1);
    UpdateModeControls();
    return 0;
}

void ImportSelectDstWnd::OnDestroy()
{
    CloseScanProgress();
    // Its Cancel question still open: the window stays until it is answered
    // (its answer then reaches no step).
    if (m_scanProgress)
        (void)m_scanProgress.release();
    ReleaseSourceManager();
    CWnd::OnDestroy();
    for (auto* button : { &m_start, &m_newFolder, &m_keywordRadio })
        if (*button && (*button)->GetSafeHwnd())
            (*button)->DestroyWindow();
    for (auto* combo : { &m_folderCombo, &m_keywordCombo })
        if (*combo && (*combo)->GetSafeHwnd())
            (*combo)->DestroyWindow();
    m_start.reset();
    m_newFolder.reset();
    m_keywordRadio.reset();
    m_folderCombo.reset();
    m_keywordCombo.reset();
}

BOOL ImportSelectDstWnd::ReleaseSourceManager()
{
    if (!m_sources)
        return FALSE;
    m_sources.reset();
    return TRUE;
}

BOOL ImportSelectDstWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void ImportSelectDstWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, WhiteColor);
    CFont* old = dc.SelectObject(FontManager::Instance()->GetFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(CaptionTextColor);
    CString text;
    text.LoadString(IDS_IMPORT_DST_HEADING);
    CRect heading(20, 10, 800, 35);
    dc.DrawText(text, &heading, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    text.LoadString(IDS_IMPORT_DST_NAME);
    CRect label(0, 80, 145, 104);
    dc.DrawText(text, &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    label = CRect(0, 150, 145, 168);
    dc.DrawText(text, &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);

    // The frame 1 pixel outside (25, 40) - (540, 200), its corners cut.
    CPen pen(PS_SOLID, 1, kFrameColor);
    CPen* oldPen = dc.SelectObject(&pen);
    const POINT outline[] = { { 25, 39 }, { 539, 39 }, { 540, 40 }, { 540, 199 }, { 539, 200 },
                              { 25, 200 }, { 24, 199 }, { 24, 40 }, { 25, 39 } };
    dc.Polyline(outline, 9);
    dc.SelectObject(oldPen);
}

void ImportSelectDstWnd::FillKeywords()
{
    if (!m_keywordCombo)
        return;
    m_keywordCombo->ResetContent();
    CString importName;
    importName.LoadString(IDS_KEYWORD_FOLDERS);
    KeywordTreeCache cache(Db());
    KeywordTree* tree = cache.GetTree();
    KeywordNode* parent = tree ? tree->FindByName(importName.GetString()) : nullptr;
    KeywordTree* children = parent ? parent->GetChildren() : nullptr;
    if (!children || children->GetTopCount() == 0) {
        m_keywordCombo->EnableWindow(FALSE);
        if (m_keywordRadio)
            m_keywordRadio->Enable(FALSE);
        return;
    }
    DWORD_PTR data = 0;
    for (int i = 0; i < children->GetTopCount(); ++i) {
        KeywordNode* child = children->GetAt(i);
        m_keywordCombo->SetItemData(m_keywordCombo->AddString(child->GetName()), ++data);
        if (KeywordTree* grandchildren = child->GetChildren())
            for (int j = 0; j < grandchildren->GetTopCount(); ++j)
                m_keywordCombo->SetItemData(m_keywordCombo->AddString(grandchildren->GetAt(j)->GetName()), ++data);
    }
    m_keywordCombo->SetCurSel(0);
}

void ImportSelectDstWnd::FillFolderNames()
{
    if (!m_folderCombo)
        return;
    SYSTEMTIME date = m_date;
    if (!m_dateSet)
        ::GetLocalTime(&date);
    struct Format {
        LCID locale;
        DWORD flags;
        const char* picture;
    };
    std::vector<Format> formats {
        { LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr },  { LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr },
        { LOCALE_USER_DEFAULT, DATE_YEARMONTH, nullptr }, { LOCALE_USER_DEFAULT, 0, "yy-MM-dd" },
        { LOCALE_USER_DEFAULT, 0, "MM-dd-yyyy" },         { LOCALE_USER_DEFAULT, 0, "MM-dd-yy" },
        { LOCALE_USER_DEFAULT, 0, "dd-MM-yyyy" },         { LOCALE_USER_DEFAULT, 0, "dd-MM-yy" },
    };
    if (AppEnv::Instance()->IsJapanese()) {
        constexpr LCID kEnglishUs = 1033;
        formats.push_back({ kEnglishUs, DATE_LONGDATE, nullptr });
        formats.push_back({ kEnglishUs, DATE_SHORTDATE, nullptr });
        formats.push_back({ kEnglishUs, DATE_YEARMONTH, nullptr });
    }
    for (const Format& format : formats) {
        char buffer[256] = {};
        if (::GetDateFormat(format.locale, format.flags, &date, format.picture, buffer, sizeof buffer) > 0)
            m_folderCombo->AddString(MakeUniqueFolderName(buffer).c_str());
    }
}

std::string ImportSelectDstWnd::MakeUniqueFolderName(const std::string& text) const
{
    std::string name = text;
    for (char& c : name)
        if (c == '/')
            c = '-';
    // A name a keyword still has (its folder deleted or renamed outside the
    // program, or in another pictures folder) is skipped too: Start would
    // refuse it.
    const std::string folder = PictureFolder();
    DbManager* library = Db();
    if (ImportFiling::IsNewFolderNameFree(library, folder, name))
        return name;
    for (int n = 1;; ++n) {
        std::string candidate = name + " (" + std::to_string(n) + ")";
        if (ImportFiling::IsNewFolderNameFree(library, folder, candidate))
            return candidate;
    }
}

void ImportSelectDstWnd::UpdateModeControls()
{
    if (m_newFolder)
        m_newFolder->SetState(m_mode ? UIBitmapButton::On : UIBitmapButton::Normal);
    if (m_keywordRadio)
        m_keywordRadio->SetState(m_mode ? UIBitmapButton::Normal : UIBitmapButton::On);
    if (m_folderCombo)
        m_folderCombo->EnableWindow(m_mode == 1);
    if (m_keywordCombo)
        m_keywordCombo->EnableWindow(m_mode == 0);
}

BOOL ImportSelectDstWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && lParam) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        if (m_newFolder && from == m_newFolder->GetSafeHwnd()) {
            m_mode = 1;
            UpdateModeControls();
            return TRUE;
        }
        if (m_keywordRadio && from == m_keywordRadio->GetSafeHwnd()) {
            m_mode = 0;
            UpdateModeControls();
            return TRUE;
        }
        if (m_start && from == m_start->GetSafeHwnd()) {
            // The second click of a double-click on the chooser's cell is no
            // choice of this step's folder: the import waits for one.
            POINT cursor {};
            ::GetCursorPos(&cursor);
            if (!SelectCameraWnd::IsSecondClickOfPick(cursor))
                StartImport();
            return TRUE;
        }
    }
    return CWnd::OnCommand(wParam, lParam);
}

std::string ImportSelectDstWnd::PrepareNewFolder()
{
    const std::string name = Trim(ComboText(m_folderCombo.get()), true);
    if (name.empty()) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_DST_EMPTY_NAME), MB_OK | MB_ICONWARNING);
        return {};
    }
    if (HasInvalidCharacter(name)) {
        GetImportPrompts().Show(LoadImportString(IDS_NAME_INVALID_CHARACTER), MB_OK | MB_ICONWARNING);
        return {};
    }
    std::string message;
    if (!Db()->CheckNewKeywordUnderName(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), name.c_str(), message)) {
        if (!message.empty())
            GetImportPrompts().Show(message, MB_OK | MB_ICONERROR);
        return {};
    }
    const std::string destination = PictureFolder() + "/" + name + "/";
    PathUtil paths;
    if (paths.Exists(destination.c_str())) {
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_DST_EXISTS, destination), MB_OK | MB_ICONWARNING);
        return {};
    }
    if (!paths.CreateDirectories(destination.c_str())) {
        // Named with its cause (a full disk, a picture folder that cannot be
        // written), so that the user knows what to mend.
        const DWORD error = ::GetLastError();
        const std::string folder = PictureFolder() + "/" + name;
        GetImportPrompts().Show(WithSystemCause(FormatImportString(IDS_IMPORT_DST_NOT_MADE, folder), error),
                                MB_OK | MB_ICONWARNING);
        return {};
    }
    return destination;
}

std::string ImportSelectDstWnd::PrepareKeywordFolder()
{
    const std::string name = Trim(ComboText(m_keywordCombo.get()), false);
    if (name.empty() || HasInvalidCharacter(name))
        return {};
    // The import may have been removed from the library (in the browser, or
    // by another window) since the list was filled: the start says so rather
    // than doing nothing.
    if (Db()->GetKeywordID(name.c_str(), TRUE) <= 0) {
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_EARLIER_GONE, name), MB_OK | MB_ICONWARNING);
        return {};
    }
    const std::string destination = PictureFolder() + "/" + name + "/";
    const std::string folder = destination.substr(0, destination.size() - 1);
    PathUtil paths;
    DWORD error = 0;
    if (!paths.Exists(destination.c_str())) {
        // Its folder was removed: it is made again, unless that cannot be done.
        if (!paths.CreateDirectories(destination.c_str())) {
            error = ::GetLastError();
            GetImportPrompts().Show(WithSystemCause(FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder), error),
                                    MB_OK | MB_ICONWARNING);
            return {};
        }
        RecordRef registered(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
        Db()->Submit(registered.Get(), nullptr, TRUE);
    } else if (!(GetFileAttributes(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
        // A file took the folder's name.
        GetImportPrompts().Show(
            WithSystemCause(FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder), ERROR_ALREADY_EXISTS),
            MB_OK | MB_ICONWARNING);
        return {};
    } else if (!CanWriteToFolder(folder.c_str(), &error)) {
        // A folder that cannot take the photos (its permissions, a file of
        // that name, a disk mounted read-only) is told before any is copied.
        GetImportPrompts().Show(WithSystemCause(FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder), error),
                                MB_OK | MB_ICONWARNING);
        return {};
    }
    return destination;
}

BOOL ImportSelectDstWnd::StartImport()
{
    m_transferEnded = false;
    // A card taken out gets no folder made for it: one left empty would take
    // the name the user chose, and the next start would refuse it.
    if (!m_deviceType && !CardFolderPresent())
        return FALSE;
    const std::string destination = m_mode ? PrepareNewFolder() : PrepareKeywordFolder();
    if (destination.empty())
        return FALSE;
    return m_deviceType ? StartDeviceImport(destination) : StartDriveImport(destination);
}

bool ImportSelectDstWnd::CardFolderPresent() const
{
    const std::vector<std::string>* sources = m_photoFolder ? &m_photoFolder->GetPaths() : nullptr;
    if (!sources || sources->empty())
        return true;
    const std::string folder = Folder(sources->front());
    if (PathUtil().Exists(folder.c_str()))
        return true;
    GetImportPrompts().Show(FormatImportString(IDS_IMPORT_SOURCE_GONE, folder), MB_OK | MB_ICONWARNING);
    return false;
}

BOOL ImportSelectDstWnd::StartDeviceImport(const std::string& destination)
{
    const std::string folder = destination.substr(0, destination.size() - 1);
    // What the library refused during earlier imports goes in first.
    ImportFiling::FileEarlierRefusals(Db());
    m_filing = std::make_unique<ImportFiling>(Db(), folder, m_mode != 0);
    if (!m_sources)
        return FALSE;
    m_sources->SetDestination(folder.c_str());
    if (auto* camera = dynamic_cast<CameraSource*>(m_sources->GetSource(DeviceEntry::kCamera)))
        camera->SetChosenPictures(m_chosenPictures);
    EnableParentAndSelf(FALSE);
    m_transferring = true;
    m_scanStopped = false;
    const DeviceEntry* device = m_sources->GetDevice(m_deviceIndex);
    auto* scanner = dynamic_cast<ScannerSource*>(m_sources->GetSource(DeviceEntry::kScanner));
    if (device && device->type == DeviceEntry::kScanner && scanner) {
        // The scan runs on a worker while this window waits, disabled: its
        // own window shows the pages and offers Cancel. A flatbed gives one page.
        CloseScanProgress();
        m_scanProgress = std::make_unique<ScanProgressWnd>(*this, 1);
        if (m_scanProgress->Create(IDD_IMPORT_COPY, this)) {
            m_scanProgress->ShowWindow(SW_SHOW);
            scanner->SetProgressWindow(m_scanProgress->GetSafeHwnd());
        } else {
            m_scanProgress.reset();
            scanner->SetProgressWindow(nullptr);
        }
    }
    m_sources->Import(m_deviceIndex, m_hWnd);
    return TRUE;
}

BOOL ImportSelectDstWnd::StartDriveImport(const std::string& destination)
{
    if (!m_photoFolder)
        return FALSE;
    m_photoFolder->SetBasePath(destination.c_str());
    const std::vector<std::string>& sources = m_photoFolder->GetPaths();
    std::vector<ImportFileItem> items;
    items.reserve(sources.size());
    for (const std::string& source : sources)
        items.emplace_back(source);
    const std::string folder = destination.substr(0, destination.size() - 1);
    ImportCopyDlg copy(this);
    copy.SetFileList(&items);
    copy.SetDestination(folder.c_str());
    copy.SetRegister(m_mode == 1);
    // An earlier import's folder is registered already; its new photos still
    // join the library under its keyword.
    copy.SetManager(Db());
    // Those copied before a stop are logged too (a full disk, a cancel, a kill),
    // so that a later import does not offer them again.
    const std::unique_ptr<ImportLog> log = ReadCardLog(items);
    copy.SetImportLog(log.get());
    const INT_PTR copied = copy.DoModal();
    if (log && std::any_of(items.begin(), items.end(), [](const ImportFileItem& item) { return item.IsCopied(); }))
        log->Save(false);
    if (copied != IDOK) {
        if (m_mode && m_folderCombo) {
            // The folder just made now exists: the names skip it.
            m_folderCombo->ResetContent();
            FillFolderNames();
        }
        return FALSE;
    }
    // The copy told of the photos the library refused: the import is not
    // reported as done in full.
    if (copy.GetRefused().empty())
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_AUTO_DONE, folder), MB_OK);
    m_result.Clear();
    m_result.SetBasePath(destination.c_str());
    for (const ImportFileItem& item : items)
        m_result.Add(item.GetTarget().c_str());
    GetParent()->PostMessage(WM_DESTINATION_CHOSEN, 0, 0);
    return TRUE;
}

void ImportSelectDstWnd::StopScan()
{
    if (m_transferring && m_sources)
        if (auto* scanner = dynamic_cast<ScannerSource*>(m_sources->GetSource(DeviceEntry::kScanner))) {
            m_scanStopped = true;
            scanner->Cancel();
        }
}

CWnd* ImportSelectDstWnd::GetScanProgress() const
{
    return m_scanProgress && m_scanProgress->GetSafeHwnd() ? m_scanProgress.get() : nullptr;
}

void ImportSelectDstWnd::CloseScanProgress()
{
    if (m_sources)
        if (auto* scanner = dynamic_cast<ScannerSource*>(m_sources->GetSource(DeviceEntry::kScanner)))
            scanner->SetProgressWindow(nullptr);
    if (!m_scanProgress)
        return;
    // A scan that ended while its Cancel question is open: the window is only
    // hidden, and goes with the next scan or this window.
    if (m_scanProgress->IsAsking()) {
        m_scanProgress->ShowWindow(SW_HIDE);
        return;
    }
    m_scanProgress.reset();
}

void ImportSelectDstWnd::EnableParentAndSelf(BOOL enable)
{
    if (CWnd* parent = GetParent())
        parent->EnableWindow(enable);
    EnableWindow(enable);
}

LRESULT ImportSelectDstWnd::OnTransferFailed(WPARAM, LPARAM)
{
    m_transferring = false;
    CloseScanProgress();
    // The folder made for the transfer is left with nothing: it goes again.
    if (m_filing)
        m_filing->WithdrawEmptyFolder();
    m_filing.reset();
    EnableParentAndSelf(TRUE);
    return 1;
}

LRESULT ImportSelectDstWnd::OnTransferDone(WPARAM, LPARAM)
{
    m_transferring = false;
    CloseScanProgress();
    if (m_transferEnded)
        return 1;
    m_transferEnded = true;
    if (m_sources)
        m_sources->CloseTwainSource();
    EnableParentAndSelf(TRUE);
    const std::vector<std::string>* files = m_sources ? m_sources->GetTransferredFiles() : nullptr;
    // A scanner that stopped with a problem (a jammed feeder, an open cover)
    // says which, in its own words, rather than only that nothing came.
    auto* scanner = m_sources ? dynamic_cast<ScannerSource*>(m_sources->GetSource(DeviceEntry::kScanner)) : nullptr;
    const bool scanned = scanner && m_sources->GetSelectedSource() == scanner;
    const std::string failure = scanned ? scanner->GetFailureText() : "";
    // A page the disk refused (full, not writable) is told with its cause:
    // the scanner did its part, the page is lost.
    DWORD saveError = 0;
    std::string notSaved;
    if (scanned && scanner->PageNotSaved(&saveError)) {
        std::string folder = scanner->GetDestination();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        notSaved = WithSystemCause(FormatImportString(IDS_IMPORT_SCAN_NOT_SAVED, folder), saveError);
    }
    if (!files || files->empty()) {
        if (m_filing)
            m_filing->WithdrawEmptyFolder();
        m_filing.reset();
        if (!notSaved.empty())
            GetImportPrompts().Show(notSaved, MB_OK | MB_ICONWARNING);
        else if (scanned && scanner->OpenFailed())
            GetImportPrompts().Show(LoadImportString(IDS_IMPORT_SCANNER_NOT_OPENED), MB_OK | MB_ICONWARNING);
        else if (m_sources && m_sources->SelectFailed())
            GetImportPrompts().Show(LoadImportString(IDS_IMPORT_DEVICE_NOT_OPENED), MB_OK | MB_ICONWARNING);
        else if (!failure.empty())
            GetImportPrompts().Show(FormatImportString(IDS_IMPORT_SCAN_FAILED, failure), MB_OK | MB_ICONWARNING);
        else if (!m_scanStopped)
            GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NO_TRANSFER), MB_OK);
        return 1;
    }
    const std::string folder = Folder(files->front());
    m_result.Clear();
    m_result.SetBasePath((folder + "/").c_str());
    std::unique_ptr<ImportFiling> filing = std::move(m_filing);
    if (!filing)
        filing = std::make_unique<ImportFiling>(Db(), folder, false);
    if (!filing->GetKeywordUri().empty())
        if (SceneManager* manager = GetSceneManager())
            manager->GetValues().SetString("Current URI", filing->GetKeywordUri().c_str());
    for (const std::string& file : *files) {
        m_result.Add(file.c_str());
        filing->File(file);
    }
    // A photo the library refused is never passed over as imported.
    if (!filing->GetRefused().empty())
        GetImportPrompts().Show(filing->RefusedMessage(), MB_OK | MB_ICONWARNING);
    if (!notSaved.empty())
        GetImportPrompts().Show(notSaved, MB_OK | MB_ICONWARNING);
    if (!failure.empty())
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_SCAN_FAILED, failure), MB_OK | MB_ICONWARNING);
    GetParent()->PostMessage(WM_DESTINATION_CHOSEN, 0, 0);
    return 1;
}
