#include "app/MainFrame.h"

#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "appframe/ShellText.h"
#include "appshared/ApplicationStack.h"
#include "resources/app_ids.h"
#include "resources/resource.h"

#include "editor_ui/DecorCore.h"
#include "import/ui/ImportSettingsDlg.h"
#include "online/GlimmerpostService.h"
#include "photodb/DbManager.h"
#include "photodb/DbStrings.h"
#include "photodb/FolderRecords.h"
#include "photodb/RecordRef.h"

#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "env/RegKey.h"

#include <cstring>
#include <string>
#include <strings.h>

IMPLEMENT_DYNCREATE(CMainFrame, VLMainFrm)

namespace {

constexpr const char* kInvitationKey = "GlimmerpostInvitation";
// Registering a folder whose name is taken tries "name (0)", "name (1)" ...
// up to this many names before it gives up.
constexpr int kMaxNameTries = 10000;

GlobalValues& Values() { return CLumarchiveSceneManager::GetInstance()->GetValues(); }

BOOL ChangeScene(const SceneRow& row) { return CLumarchiveSceneManager::GetInstance()->ChangeScene(row); }

bool InGroup(const char* group)
{
    return strcasecmp(CLumarchiveSceneManager::GetInstance()->GetCurrentGroup(), group) == 0;
}

// The import options, asked when a card is announced unless the user chose
// not to see them on their own again; FALSE when the user cancelled.
BOOL RunImportOptions()
{
    if (ImportSettingsDlg::IsSuppressed())
        return TRUE;
    ImportSettingsDlg options(nullptr);
    return options.DoModal() != IDCANCEL;
}

// Whether the decoration being edited holds unsaved changes. Only a document
// that exists is asked: asking must not make one.
BOOL IsDecorationModified()
{
    const lum::editor::DecorCore* document = lum::editor::DecorCore::Existing();
    return document && document->IsModified();
}

// One line of a small text file, without its line end; FALSE at the end.
BOOL ReadShortLine(CStdioFile& file, CString& line)
{
    char buffer[1024] = {};
    if (!file.ReadString(buffer, sizeof buffer))
        return FALSE;
    line = buffer;
    line.TrimRight("\r\n");
    return TRUE;
}

} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, VLMainFrm)
    ON_WM_DESTROY()
    ON_COMMAND(ID_HELP, OnHelpCommand)
    ON_MESSAGE(WM_SECOND_INSTANCE_ARGS, OnSecondInstance)
    ON_MESSAGE(WM_ONLINE_ITEM_READY, OnOnlineItemReady)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnDestroy()
{
    // The online service is not shut down here: the scenes' windows go after
    // this one, and with the render manager they still use the service's
    // photo records (the program shuts it down in ExitInstance).
    VLMainFrm::OnDestroy();
}

void CMainFrame::MoveHelpFiles(const char* programFolder, BOOL onlineService, BOOL mediaServers)
{
    if (!programFolder || !*programFolder)
        return;
    const std::string folder(programFolder);
    const std::string backup = folder + "/Backup";
    const DWORD backupAttributes
        = CreateDirectory(backup.c_str(), nullptr) ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributes(backup.c_str());
    if (backupAttributes == INVALID_FILE_ATTRIBUTES || !(backupAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    const struct {
        const char* name;
        BOOL installed;
    } files[] = { { "ManageGP.chm", onlineService }, { "ZMServer.chm", mediaServers } };
    for (const auto& file : files) {
        const std::string shown = folder + "/" + file.name, kept = backup + "/" + file.name;
        if (file.installed) {
            if (GetFileAttributes(shown.c_str()) == INVALID_FILE_ATTRIBUTES)
                MoveFile(kept.c_str(), shown.c_str());
        } else {
            MoveFile(shown.c_str(), kept.c_str());
        }
    }
}

void CMainFrame::OnHelpCommand()
{
    AppEnv* env = AppEnv::Instance();
    MoveHelpFiles(env->GetExePath(), GlimmerpostService::IsInstalled(), env->IsSupportZenoMedia());
    OnHelp();
}

BOOL CMainFrame::ProcessCommandLine(const LumarchiveCommandLineInfo& line)
{
    if (line.m_autoPlay.flag && !line.m_autoPlay.value.IsEmpty())
        return StartAutoPlay(line);
    if (line.m_regist.flag && !line.m_regist.value.IsEmpty() && PathUtil().Exists(line.m_regist.value))
        return RegisterFolder(line.m_regist.value);
    if (line.m_s.flag && line.m_s.value.CompareNoCase("ACQUISITION") == 0) {
        if (!InGroup("ACQUISITION")) {
            Values().SetStringList("Import File List to Delete", {});
            ChangeScene(scenes::kImportSelectDevice);
        }
        return TRUE;
    }
    const CString& file = line.m_strFileName;
    if (file.GetLength() > 4 && file.Right(4).CompareNoCase(".qzv") == 0 && PathUtil().Exists(file))
        AcceptInvitation(file);
    ChangeScene(scenes::kBrowse);
    return TRUE;
}

BOOL CMainFrame::StartAutoPlay(const LumarchiveCommandLineInfo& line)
{
    if (InGroup("ACQUISITION")) {
        // The import is open: starting another one would take its steps away
        // from the user. The medium is not passed over unseen: the user is
        // told it was left for them to pick in the open import.
        AfxMessageBox(FormatShellText(IDS_MEDIUM_WHILE_IMPORTING, line.m_autoPlay.value), MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    GlobalValues& values = Values();
    values.SetString("AutoPlay Drive", line.m_autoPlay.value);
    values.SetBool("Import Auto Acquire", FALSE);
    if (!RunImportOptions()) {
        ShowWindow(SW_RESTORE);
        ChangeScene(scenes::kBrowse);
        return TRUE;
    }
    const BOOL automatic = values.GetBool("Import Mode Auto");
    if (IsIconic()) {
        ShowWindow(SW_HIDE);
        ShowWindow(SW_RESTORE);
    }
    if (automatic) {
        values.SetBool("Import Auto Acquire", TRUE);
        ChangeScene(scenes::kBrowse);
        if (SceneWnd* scene = CLumarchiveSceneManager::GetInstance()->GetCurrentSceneWnd())
            scene->PostMessage(WM_START_AUTO_IMPORT, 0, 0);
    } else {
        values.SetStringList("Import File List to Delete", {});
        ChangeScene(scenes::kImportSelectDevice);
    }
    return TRUE;
}

BOOL CMainFrame::RegisterFolder(const char* folder)
{
    DbManager* library = DbManager::Instance();
    const std::string parent = LoadDbString(IDS_KEYWORD_FOLDERS);
    const std::string taken = LoadDbString(IDS_KEYWORD_EXISTS);
    const std::string base = GetFileBaseName(RemoveBackslash(folder).c_str());
    std::string name = base;
    for (int n = 0;; ++n) {
        std::string message;
        if (library->CheckNewKeywordUnderName(parent.c_str(), name.c_str(), message))
            break;
        if (message == taken && !taken.empty() && n < kMaxNameTries) {
            name = base + " (" + std::to_string(n) + ")";
            continue;
        }
        // The folder cannot be filed under a keyword: say why and go on into
        // the program rather than end without a word.
        if (!message.empty())
            AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
        ChangeScene(scenes::kBrowse);
        return TRUE;
    }
    RecordRef registration(new CreateRegisterFolderRecor(nullptr, folder, FALSE));
    library->Submit(registration.Get(), nullptr, TRUE);
    int keyword = library->CreateKeywordUnderName(parent.c_str(), name.c_str());
    if (keyword == -1)
        keyword = 0;
    library->AddKeywordToFolderPhotos(folder, keyword, TRUE);
    // A keyword and photo records are new: the browser's trees and calendar (a
    // second start registers while they show) and the suite's other programs
    // learn of it as of any change to the index.
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    CString uri;
    if (keyword != 0) {
        const int parentId = library->GetKeywordID(parent.c_str(), TRUE);
        uri.Format("KEY://%d/%d", parentId, keyword);
        Values().SetString("Current URI", uri);
    }
    // The browser opens on the new keyword: one made anew reads "Current
    // URI" as it starts, but one already shown (a second start while the
    // user browses) is not made again and is told to go there.
    CLumarchiveSceneManager* manager = CLumarchiveSceneManager::GetInstance();
    const bool browsing = InGroup(scenes::kBrowse.group) && manager->GetCurrentScene()
        && strcasecmp(manager->GetCurrentScene(), scenes::kBrowse.scene) == 0;
    ChangeScene(scenes::kBrowse);
    if (browsing && !uri.IsEmpty())
        if (SceneWnd* browser = manager->GetCurrentSceneWnd(); browser && browser->GetSafeHwnd())
            browser->SendMessage(WM_NAVIGATE_URI, reinterpret_cast<WPARAM>(static_cast<LPCSTR>(uri)), 0);
    return TRUE;
}

void CMainFrame::AcceptInvitation(const char* path)
{
    if (AfxMessageBox(IDS_INVITATION_ASK, MB_OKCANCEL) != IDOK)
        return;
    CStdioFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeText))
        return;
    CString name;
    CString id;
    ReadShortLine(file, name);
    ReadShortLine(file, id);
    file.Close();

    std::vector<std::string> subkeys;
    RegKey(RegKey::UserProgramVersion, kInvitationKey).EnumSubKeys(subkeys);
    for (const std::string& subkey : subkeys) {
        std::string stored;
        RegKey(RegKey::UserProgramVersion, (std::string(kInvitationKey) + "\\" + subkey).c_str()).GetString("ID", stored);
        if (strcasecmp(stored.c_str(), id) == 0) {
            AfxMessageBox(IDS_INVITATION_KNOWN, MB_OK);
            return;
        }
    }
    for (int n = 0; n < 1000; ++n) {
        char candidate[16];
        std::snprintf(candidate, sizeof candidate, "Inv%03d", n);
        bool used = false;
        for (const std::string& subkey : subkeys)
            used = used || strcasecmp(subkey.c_str(), candidate) == 0;
        if (used)
            continue;
        const RegKey entry(RegKey::UserProgramVersion, (std::string(kInvitationKey) + "\\" + candidate).c_str());
        entry.SetString("Name", name);
        entry.SetString("ID", id);
        AfxMessageBox(IDS_INVITATION_STORED, MB_OK);
        return;
    }
}

LRESULT CMainFrame::OnSecondInstance(WPARAM, LPARAM lParam)
{
    LumarchiveCommandLineInfo line;
    if (!second_start::ReadHandOff(static_cast<DWORD>(lParam), line))
        return 0;
    int core = 0;
    Values().GetInt32("Current core", &core);
    if (core == 1) {
        // A print layout is being made: the request would take the user away
        // from it and lose it. The layout stays; the user learns why nothing
        // happened, rather than a card or folder being passed over unseen.
        AfxMessageBox(IDS_LAYOUT_OPEN, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (core == 2 && IsDecorationModified() && AfxMessageBox(IDS_DECORATION_UNSAVED, MB_YESNOCANCEL) != IDNO)
        return 0;
    return ProcessCommandLine(line);
}

LRESULT CMainFrame::OnOnlineItemReady(WPARAM wParam, LPARAM)
{
    const std::vector<HWND> windows = GetRelayWindows(); // a receiver may leave the list
    for (HWND window : windows)
        ::SendMessage(window, WM_ONLINE_ITEM_READY, wParam, 0);
    // The download queue moves on to its next photo (a failed thumbnail
    // arrives here with number 0 and moves it on too).
    if (GlimmerpostService* service = GlimmerpostService::Instance())
        service->DownloadNext(static_cast<int>(wParam));
    return 0;
}
