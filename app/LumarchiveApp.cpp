#include "app/LumarchiveApp.h"

#include "app/AboutDlg.h"
#include "app/DecorPalettes.h"
#include "app/EditorFilterHost.h"
#include "app/InstanceLock.h"
#include "app/SuiteWindows.h"
#include "appframe/LumarchiveDoc.h"
#include "app/MainFrame.h"
#include "app/SceneControllers.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/LumarchiveView.h"
#include "appframe/ShellText.h"
#include "resources/app_ids.h"

#include "browser/DateChangeDlg.h"
#include "editor_ui/DecorCore.h"
#include "browser/KeywordDrops.h"
#include "browser/WatchDog.h"
#include "online/GlimmerpostService.h"
#include "online/MediaNodes.h"
#include "online/VespraManager.h"
#include "calendar/SubstituteHolidays.h"
#include "import/ImportFiling.h"
#include "photodb/ConvertingMutex.h"
#include "photodb/DbManager.h"
#include "photodb/PhotoFileChanges.h"
#include "photodb/DbUserInterface.h"
#include "photodb/ui/DbDialogs.h"
#include "render/DataCacheManager.h"
#include "uikit/UIMessageBoxDlg.h"

#include "env/AppEnv.h"
#include "env/Leftovers.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "registry.h"
#include "user_process_messages.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT kIconMask = 0x70;
constexpr const char* kResourceLibraryName = "LumarchiveRes.dll";
// Where the program keeps the calendar's switch for substitute holidays
// (DWORD "SubstituteHolidays": 0 off, 1 on; missing: the user's locale decides).
constexpr const char* kCalendarKey = "Settings\\Calendar";

// The resource library this start loads: the file tests name, else the one beside the program.
std::string ResourceLibraryName()
{
    const char* chosen = std::getenv("LUM_RESOURCE_FILE");
    return chosen && *chosen ? chosen : kResourceLibraryName;
}

std::string ResourceLibraryPath()
{
    const char* chosen = std::getenv("LUM_RESOURCE_FILE");
    if (chosen && *chosen)
        return chosen;
    const char* folder = AppEnv::Instance()->GetExePath();
    return std::string(folder ? folder : ".") + "/LumarchiveRes";
}

CString SystemErrorText(DWORD code)
{
    char text[260] = {};
    if (!FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr))
        std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(code));
    CString result(text);
    result.Trim();
    return result;
}

} // namespace

BEGIN_MESSAGE_MAP(CLumarchiveApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CLumarchiveApp::CLumarchiveApp() = default;

CLumarchiveApp::~CLumarchiveApp()
{
    if (m_instanceMutex)
        CloseHandle(m_instanceMutex);
}

BOOL CLumarchiveApp::Refuse(const CString& message)
{
    if (!message.IsEmpty())
        AfxMessageBox(message, MB_OK);
    m_start = Start::Refused;
    return FALSE;
}

BOOL CLumarchiveApp::LoadResourceLibrary()
{
    const std::string name = ResourceLibraryName();
    m_resources = LoadLibrary(name.c_str());
    if (m_resources) {
        AfxSetResourceHandle(m_resources);
        return TRUE;
    }
    const DWORD error = GetLastError();
    CString message;
    message.Format("Lumarchive cannot start: its resource file \"%s\" cannot be read (%s).\n"
                   "Installing the program again puts the file back.",
                   ResourceLibraryPath().c_str(), static_cast<LPCSTR>(SystemErrorText(error)));
    return Refuse(message);
}

BOOL CLumarchiveApp::InitInstance()
{
    if (!LoadResourceLibrary())
        return FALSE;
    // The suite's set-up tool keeps this mutex while it runs. Only looked
    // for, never made: two starts at once must not take each other for it.
    if (HANDLE tool = OpenMutex(SYNCHRONIZE, FALSE, kInitToolMutex)) {
        CloseHandle(tool);
        return Refuse(LoadShellText(IDS_INIT_TOOL_RUNNING));
    }
    ParseCommandLine(m_commandLine);
    if (m_commandLine.m_autoPlay.flag)
        m_nCmdShow = SW_HIDE; // the window is made invisible, then minimised
    m_instanceMutex = CreateMutex(nullptr, TRUE, kInstanceMutex);
    if (!m_instanceMutex)
        TellSharedObjectsUnavailable();
    const bool instanceInSession = m_instanceMutex && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!ClaimLibrary(instanceInSession))
        return FALSE;
    AfxEnableControlContainer();
    AfxOleInit();
    if (ConvertingMutex::IsConverting())
        return Refuse(LoadShellText(IDS_DATABASE_CONVERTING));

    ShowRecoveryNotices();
    // A data folder others could read or plant links in is not used: the
    // library stays closed and the user is told why and which folder.
    if (!AppEnv::Instance()->GetUserDataPath()) {
        const std::string problem = AppEnv::Instance()->GetUserDataProblem();
        if (!problem.empty())
            return Refuse(problem.c_str());
    }
    if (!OpenLibrary())
        return Refuse(CString());
    ShowRecoveryNotices();
    FinishInterruptedWrites();

    InstallFilterHosts();
    InstallSuiteWindows();
    InstallKeywordDrops();
    lum::app::InstallDecorPalettes();
    SetRegistryKey(AppEnv::Instance()->GetRegistryKeyName());
    LoadStdProfileSettings(0);
    ReadCalendarSettings();
    // A second start posts its hand-over from another process; it carries a
    // thread id and nothing else.
    AllowMessageFromOtherProcesses(WM_SECOND_INSTANCE_ARGS);
    InstallScenes();
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CLumarchiveDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CLumarchiveView)));
    m_helpFilePath = CString(AppEnv::Instance()->GetExePath()) + "/" + ProgramTitle() + ".chm";
    m_pszHelpFilePath = m_helpFilePath;

    CCommandLineInfo newDocument;
    if (!ProcessShellCommand(newDocument) || !m_pMainWnd)
        return Refuse(CString());
    if (m_commandLine.m_autoPlay.flag)
        m_pMainWnd->ShowWindow(SW_MINIMIZE);
    auto* frame = static_cast<CMainFrame*>(m_pMainWnd);
    if (!frame->ProcessCommandLine(m_commandLine))
        return Refuse(CString());
    if (m_commandLine.m_autoPlay.flag) {
        m_nCmdShow = SW_SHOW;
        m_pMainWnd->ShowWindow(SW_RESTORE);
    } else {
        m_pMainWnd->ShowWindow(SW_SHOW);
    }
    m_pMainWnd->UpdateWindow();
    m_start = Start::Running;
    return TRUE;
}

BOOL CLumarchiveApp::ClaimLibrary(bool instanceInSession)
{
    // The library belongs to the running instance that holds its lock,
    // whatever the single-instance mutex says: that mutex and the windows live
    // in the runtime folder, which two logins of one user do not share, while
    // each home on one runtime folder has a library of its own.
    const char* data = AppEnv::Instance()->GetUserDataPath();
    InstanceLock::Result claim = InstanceLock::Result::Unavailable;
    const std::string library = data ? AddBackslash(data) + DbManager::kFileName : std::string();
    const std::string lockPath = InstanceLock::PathFor(library);
    if (data)
        claim = m_libraryLock.Take(lockPath);
    if (claim == InstanceLock::Result::Taken || (claim == InstanceLock::Result::Unavailable && !instanceInSession)) {
        // This start runs. The mutex of an instance of another library stays
        // open with it, so that the mutex lives while any instance does.
        return TRUE;
    }
    if (m_instanceMutex) {
        CloseHandle(m_instanceMutex);
        m_instanceMutex = nullptr;
    }
    if (claim == InstanceLock::Result::Unavailable) {
        // No lock to go by (the data folder cannot hold it): the instance of
        // this session it is, as ever.
        second_start::HandOver(m_commandLine, VLMainFrm::InstancePropertyName());
        m_start = Start::HandedOver;
        return FALSE;
    }
    // Handed only to the instance that runs this library, found among the
    // windows of this desktop.
    const InstanceLock::Owner holder = InstanceLock::Holder(lockPath);
    const char* property = VLMainFrm::InstancePropertyName();
    if (holder.processId && second_start::HandOver(m_commandLine, property, holder.processId)) {
        m_start = Start::HandedOver;
        return FALSE;
    }
    // Not found, but it runs in this session: it is still starting (its window
    // not yet made, or the first run's questions open), and this start ends
    // quietly as ever. (A holder not known yet counts as one of this session
    // when an instance of this session runs.)
    const bool sameSession =
        holder.processId ? holder.session == InstanceLock::ThisSession() : instanceInSession;
    if (sameSession) {
        m_start = Start::HandedOver;
        return FALSE;
    }
    // It runs where this start cannot reach it (another login, another
    // runtime folder): opening the library here would make two writers of the
    // library, its settings and its caches.
    CString message;
    message.Format(LoadShellText(IDS_LIBRARY_OPEN_ELSEWHERE), library.c_str());
    return Refuse(message);
}

namespace {

// The library's dialogs, with its messages and questions in the program's own
// message box like every other.
class LibraryDialogs : public DbDialogs {
public:
    void ShowMessage(const std::string& text) override { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); }
    BOOL AskYesNo(const std::string& text) override
    {
        return AfxMessageBox(text.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
};

} // namespace

BOOL CLumarchiveApp::OpenLibrary()
{
    static LibraryDialogs dialogs;
    SetDbUserInterface(&dialogs);
    DbManager* library = DbManager::Instance();
    // A library set aside, or one that could not be opened, is told once, and
    // first: a damaged library is replaced by a new one, whose first run
    // offers the picture folders again, and the user must know why before
    // answering (and that the old library's copy is kept).
    std::string message;
    if (library->TakeStartupMessage(message))
        AfxMessageBox(message.c_str(), MB_OK | MB_ICONEXCLAMATION);
    // Photos the library refused during an import go in before new picture
    // folders are offered, so that their folder is not offered as unknown. A
    // new library waits for its first run, which makes the import keyword.
    if (!library->NeedsFirstRun())
        ImportFiling::FileEarlierRefusals(library);
    // Folders another program renamed while this one was closed keep their
    // photos' rows, and a renamed picture folder is not offered as new.
    FollowFoldersRenamedElsewhere(*library);
    return library->InitDB();
}

void CLumarchiveApp::InstallScenes() { InstallSceneControllers(); }

// What an earlier run cut off by a kill or a crash: a photo's date change
// half written is finished, and the temporaries its writes left beside
// photos are removed from the folders the program knows (the pictures folder,
// the registered folders and the folders right below them, where imports go,
// and the data folder). Before any window: nothing of this run writes yet.
void CLumarchiveApp::FinishInterruptedWrites()
{
    datechange::FinishInterruptedChange();
    std::vector<std::string> folders;
    AppEnv* env = AppEnv::Instance();
    for (const char* folder : { env->GetMyPicturesPath(), env->GetUserDataPath() })
        if (folder && *folder)
            folders.emplace_back(folder);
    std::vector<RegisteredFolderRow> registered;
    if (DbManager::Instance()->GetRegisteredFolders(registered))
        for (const RegisteredFolderRow& row : registered)
            folders.push_back(row.FolderPath);
    lum::RemoveLeftoverTemporaries(folders, 1);
    // The media servers' photos downloaded by a run that was killed.
    ClaimMediaCache();
}

void CLumarchiveApp::TellSharedObjectsUnavailable()
{
    // Said once, at the start: the program's locks fall back to its own
    // (the render scheduler's among them), and it goes on.
    const char* folder = lum::UnusableNamedObjectFolder();
    if (!folder)
        return;
    CString message;
    message.Format(LoadShellText(IDS_SHARED_OBJECTS_UNAVAILABLE), folder);
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

void CLumarchiveApp::ShowRecoveryNotices()
{
    static std::set<std::string> shown;
    for (HKEY root : { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE }) {
        char message[2048] = {};
        DWORD length = sizeof message;
        if (RegQueryHiveRecovery(root, message, &length) != ERROR_SUCCESS)
            continue;
        if (shown.insert(message).second)
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CLumarchiveApp::ReadCalendarSettings()
{
    DWORD mode = 0;
    if (RegKey(RegKey::UserProgramVersion, kCalendarKey).GetDWORD("SubstituteHolidays", &mode)
        || RegKey(RegKey::MachineProgramVersion, kCalendarKey).GetDWORD("SubstituteHolidays", &mode))
        SetSubstituteHolidayMode(mode ? SUBSTITUTE_ON : SUBSTITUTE_OFF);
    else
        SetSubstituteHolidayMode(SUBSTITUTE_FROM_LOCALE);
}

int CLumarchiveApp::ExitInstance()
{
    // The media-server manager goes first: its discovery and browse threads
    // post to windows of the scenes. The scene manager persists the global
    // values as it goes.
    VespraManager::DestroyInstance();
    CLumarchiveSceneManager::DestroyInstance();
    // A decoration still open when the program closed (its scene was current).
    lum::editor::DecorCore::DestroyInstance();
    // The folder watcher and then the render manager stop before the library,
    // which both still use; each is safe when it was never made.
    WatchDog::DestroyInstance();
    DestroyDataCacheManager();
    // No online request outlives the program: later calls fail. Only now,
    // after the scenes and the render manager: an online album's items point
    // into the service's photo records, and a photo still being fetched for
    // the view scene ends its transfer while that scene's window goes.
    GlimmerpostService::Shutdown();
    DbManager::DestroyInstance();
    RemoveFilterHosts();
    RemoveSuiteWindows();
    RemoveKeywordDrops();
    lum::app::RemoveDecorPalettes();
    if (m_instanceMutex) {
        CloseHandle(m_instanceMutex);
        m_instanceMutex = nullptr;
    }
    if (m_resources) {
        AfxSetResourceHandle(nullptr);
        FreeLibrary(m_resources);
        m_resources = nullptr;
    }
    const int result = CWinApp::ExitInstance();
    // Last: another start may open the library once this one wrote its all.
    m_libraryLock.Release();
    return m_start == Start::Refused ? 1 : result;
}

int CLumarchiveApp::DoMessageBox(LPCSTR prompt, UINT type, UINT helpId)
{
    if (!(type & kIconMask))
        type |= MB_ICONINFORMATION;
    if (!m_resources)
        return ShowSystemMessageBox(prompt, type);
    UIMessageBoxDlg box(prompt, type, helpId);
    return static_cast<int>(box.DoModal());
}

void CLumarchiveApp::OnAppAbout()
{
    AboutDlg about(m_pMainWnd);
    about.DoModal();
}
