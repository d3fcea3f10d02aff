/*
 * Keeps a controller for each registered scene and moves the program from one scene to another.
 * The base class holds the groups and their current scenes, while m_controllers ties a group and
 * scene name to the object that owns the window. ChangeSceneTo checks the target, asks the current
 * window, selects and activates the new scene and only then deactivates the old one; NextScene and
 * PreviousScene pick a neighbour's name and go through it. Factories have to be installed before
 * GetInstance makes the manager, because the constructor reads them once. The rest swaps
 * accelerator tables and starts other programs.
 */
#include "appframe/LumarchiveSceneManager.h"

#include "appframe/ShellText.h"
#include "appframe/VLMainFrm.h"
#include "appframe/VLMainView.h"
#include "resources/app_ids.h"

#include "afxapp.h"
#include "env/AppEnv.h"
#include "kernel.h"
#include "shell.h"

#include <cstring>
#include <strings.h>

namespace {

CLumarchiveSceneManager::ControllerFactories g_factories {};
CLumarchiveSceneManager* g_made = nullptr; // the manager GetInstance made (user-interface thread only)

} // namespace

void CLumarchiveSceneManager::SetControllerFactories(const ControllerFactories& factories) { g_factories = factories; }

CLumarchiveSceneManager* CLumarchiveSceneManager::Existing()
{
    // The cast gives null both when there is no manager and when the current one is of another
    // class.
    return dynamic_cast<CLumarchiveSceneManager*>(GetSceneManager());
}

CLumarchiveSceneManager* CLumarchiveSceneManager::GetInstance()
{
    if (CLumarchiveSceneManager* manager = Existing())
        return manager;
    // Only a manager made here is recorded in g_made, so DestroyInstance leaves alone one that was
    // constructed directly.
    g_made = new CLumarchiveSceneManager(g_factories);
    return g_made;
}

void CLumarchiveSceneManager::DestroyInstance()
{
    delete g_made;
    g_made = nullptr;
}

CLumarchiveSceneManager::CLumarchiveSceneManager(const ControllerFactories& factories)
{
    for (size_t row = 0; row < scenes::kRows.size(); ++row)
        RegisterScene(scenes::kRows[row], factories[row] ? factories[row]() : nullptr);
    // The first step of every group can be reached; a scene without a controller cannot.
    for (const SceneRow& row : scenes::kRows) {
        // FindScene gives the position within the group, so 0 picks the first step; later steps
        // stay disabled until something enables them, as NextScene does.
        const SceneGroup* group = FindGroup(row.group);
        if (group && group->FindScene(row.scene) == 0 && GetController(row.group, row.scene))
            EnableScene(row.scene, TRUE, row.group);
    }
    GetValues().SetInt32("Current core", 0);
}

CLumarchiveSceneManager::~CLumarchiveSceneManager()
{
    // The documents the scenes work on do not outlive them, but are not torn
    // down here, where their subsystems cannot be reached: the media-server
    // manager goes before this manager (the application's exit: its threads
    // post to the scenes' windows), the print layout with the print step's
    // controller below, and the decoration document when its scene is left
    // (and after this manager at exit, once no scene window refers to it).

    // Each controller destroys its scene window; the groups and the global
    // values (persisted) go with the base.
    m_controllers.clear();
    // The frame's own table is not destroyed here, only the one this manager loaded last.
    if (m_loadedAccelerators)
        ::DestroyAcceleratorTable(m_loadedAccelerators);
    if (g_made == this)
        g_made = nullptr;
}

BOOL CLumarchiveSceneManager::RegisterScene(const SceneRow& row, std::unique_ptr<SceneInterface> controller)
{
    // The base refuses first, so m_controllers never gets an entry for a refused scene; the
    // controller passed in is then destroyed with the parameter.
    if (!SceneManager::RegisterScene(row))
        return FALSE;
    m_controllers.push_back(Controller { row.group, row.scene, std::move(controller) });
    return TRUE;
}

SceneInterface* CLumarchiveSceneManager::GetController(const char* group, const char* scene) const
{
    if (!group || !scene)
        return nullptr;
    for (const Controller& entry : m_controllers) {
        if (entry.group == group && entry.scene == scene)
            return entry.controller.get();
    }
    return nullptr;
}

bool CLumarchiveSceneManager::CanSwitchTo(const SceneGroup* group, const char* scene) const
{
    // A null group also yields -1, so the test below returns before the group is used.
    const int index = group ? group->FindScene(scene) : -1;
    if (index < 0 || !group->GetScenes()[static_cast<size_t>(index)].enabled)
        return false;
    return group->GetCurrentScene() != scene && GetController(group->GetName().c_str(), scene);
}

BOOL CLumarchiveSceneManager::ChangeSceneTo(const char* scene, const char* group)
{
    if (!scene)
        return 0;
    // A copy, because the name is still needed to find the old controller while the current group
    // is being changed.
    const std::string currentGroup = GetCurrentGroup();
    // A null group means staying in the current one. When no group is current yet, naming one
    // counts as a group change.
    const BOOL groupChanges = group && (currentGroup.empty() || currentGroup != group);
    if (!groupChanges) {
        const char* currentScene = GetCurrentScene();
        if (currentScene && strcasecmp(currentScene, scene) == 0)
            return 0; // nothing to do
    }
    const std::string targetGroup = groupChanges ? group : currentGroup;
    SceneGroup* target = FindGroup(targetGroup.c_str());
    // Checked before anything changes: a refused target leaves every name,
    // flag and window as it was.
    if (!CanSwitchTo(target, scene))
        return 0;

    SceneWnd* window = GetCurrentSceneWnd();
    if (window) {
        if (!window->CanLeave() || (groupChanges && !window->CanLeaveGroup()))
            return 0;
        // Focus moves to the main window first, so that it does not stay in a scene window that is
        // about to be disabled.
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            main->SetFocus();
        window->EnableWindow(FALSE);
    }

    // The old controller is looked up before EnterGroup and SelectScene, since afterwards the
    // group's current scene no longer names it.
    SceneInterface* old = nullptr;
    if (groupChanges) {
        if (const SceneGroup* previous = FindGroup(currentGroup.c_str()))
            old = GetController(currentGroup.c_str(), previous->GetCurrentScene().c_str());
        EnterGroup(group); // the group left is reset: its wizard starts again from its first step
    } else {
        old = GetController(targetGroup.c_str(), target->GetCurrentScene().c_str());
    }
    if (old)
        old->BeforeLeave();

    BOOL result = 0;
    // The scene is selected before it is activated, so that GetCurrentSceneWnd already finds the
    // new window when Activate has the view lay it out.
    if (BeforeSwitch(groupChanges) && target->SelectScene(scene)) {
        SceneInterface* next = GetController(targetGroup.c_str(), scene);
        CWnd* parent = nullptr;
        next->Activate(&parent);
        AfterActivate(groupChanges);
        // The old scene goes only after the new one has been activated. On the first switch old is
        // null, so result stays 0 even though the new scene is shown.
        if (BeforeDeactivate(groupChanges) && old) {
            const BOOL deactivated = old->Deactivate();
            if (deactivated) {
                AfterDeactivate(groupChanges);
                result = deactivated;
            }
        }
        next->AfterSwitch();
        if (result)
            return result; // the old window has been left
    }
    // Reached when the old scene was not deactivated: its window was disabled above and has to
    // accept input again.
    if (window && window->GetSafeHwnd())
        window->EnableWindow(TRUE);
    return result;
}

BOOL CLumarchiveSceneManager::NextScene()
{
    SceneGroup* group = FindGroup(GetCurrentGroup());
    if (!group)
        return 0;
    const std::string& current = group->GetCurrentScene();
    // With no current scene the first step is next. In a group of four, position 2 leads to 3,
    // while position 3 gives 4, which is past the end and returns 0.
    const int index = current.empty() ? 0 : group->FindScene(current.c_str()) + 1;
    if (index < 0 || index >= static_cast<int>(group->GetScenes().size()))
        return 0;
    // The step is enabled before the switch because CanSwitchTo refuses a disabled scene.
    const std::string name = group->GetScenes()[static_cast<size_t>(index)].name;
    EnableScene(name.c_str(), TRUE, group->GetName().c_str());
    return ChangeSceneTo(name.c_str(), nullptr);
}

BOOL CLumarchiveSceneManager::PreviousScene()
{
    SceneGroup* group = FindGroup(GetCurrentGroup());
    if (!group)
        return 0;
    const std::string& current = group->GetCurrentScene();
    // Position 2 leads to 1; position 0 gives -1, and no current scene gives -1 as well, so both
    // return 0.
    const int index = current.empty() ? -1 : group->FindScene(current.c_str()) - 1;
    if (index < 0)
        return 0;
    const std::string name = group->GetScenes()[static_cast<size_t>(index)].name;
    EnableScene(name.c_str(), TRUE, group->GetName().c_str());
    return ChangeSceneTo(name.c_str(), nullptr);
}

SceneWnd* CLumarchiveSceneManager::GetCurrentSceneWnd() const
{
    const char* scene = GetCurrentScene();
    SceneInterface* controller = scene ? GetController(GetCurrentGroup(), scene) : nullptr;
    SceneWnd* window = controller ? controller->GetWindow() : nullptr;
    // A window object whose native window does not exist, either not yet created or already
    // destroyed, counts as no window.
    return window && window->GetSafeHwnd() ? window : nullptr;
}

BOOL CLumarchiveSceneManager::CanCloseProgram() const
{
    SceneWnd* scene = GetCurrentSceneWnd();
    return !scene || scene->CanLeaveGroup();
}

void CLumarchiveSceneManager::SetMenu(UINT menuId)
{
    if (m_view && m_view->GetMenuId() != menuId)
        m_view->SetMenuId(menuId);
}

UIFlatToolbarMenu* CLumarchiveSceneManager::GetMenuBar() const { return m_view ? m_view->GetMenuBar() : nullptr; }

BOOL CLumarchiveSceneManager::LoadAccelerators(UINT tableId)
{
    VLMainFrm* frame = VLMainFrm::GetMainFrame();
    HACCEL table = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(tableId));
    // Without a frame there is nowhere to install the table, so it is released at once and the
    // earlier state stays.
    if (!table || !frame) {
        if (table)
            ::DestroyAcceleratorTable(table);
        return FALSE;
    }
    m_savedAccelerators = frame->SetAccelTable(table);
    // The table loaded before is released unless the frame was still using it: then it has just
    // become the saved table, and RestoreAccelerators will hand it back to the frame.
    if (m_loadedAccelerators && m_loadedAccelerators != m_savedAccelerators)
        ::DestroyAcceleratorTable(m_loadedAccelerators);
    m_loadedAccelerators = table;
    m_acceleratorsSaved = m_savedAccelerators != nullptr;
    return m_acceleratorsSaved;
}

void CLumarchiveSceneManager::RestoreAccelerators()
{
    // The loaded table is only taken out of the frame here; it stays in m_loadedAccelerators until
    // the next load or the destructor destroys it.
    if (VLMainFrm* frame = VLMainFrm::GetMainFrame(); frame && m_savedAccelerators)
        frame->SetAccelTable(m_savedAccelerators);
    m_savedAccelerators = nullptr;
    m_acceleratorsSaved = false;
}

// ---- Sibling programs ----

BOOL CLumarchiveSceneManager::StartProgramAndWait(const char* path, const char* commandLine)
{
    CWinApp* app = AfxGetApp();
    if (app)
        app->BeginWaitCursor();
    STARTUPINFO startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // CreateProcess takes a writable command line, so the text is copied into a string of its own;
    // an empty one is passed as null.
    std::string line = commandLine ? commandLine : "";
    const BOOL started = CreateProcess(path, line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE,
                                       NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process);
    if (started) {
        // Waits without a time limit until the program is ready for input, not until it ends.
        // Closing the two handles afterwards does not stop it.
        WaitForInputIdle(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        AfxMessageBox(FormatShellText(IDS_PROGRAM_NOT_STARTED, path), MB_OK);
    }
    // Balances BeginWaitCursor on both paths; like the call above, it does nothing without an
    // application object.
    EndAppWaitCursor();
    return started;
}

BOOL CLumarchiveSceneManager::LaunchFoyer()
{
    const char* path = AppEnv::Instance()->GetFoyerRootPath();
    // An unset path returns FALSE quietly, without the message StartProgramAndWait shows for a
    // failed start.
    if (!path || !*path)
        return FALSE;
    return StartProgramAndWait(path, nullptr);
}

std::string CLumarchiveSceneManager::SiblingParameters(const char* option, const char* listFile)
{
    // The list file is one argument whatever its path holds.
    return std::string(option) + " \"" + (listFile ? listFile : "") + "\"";
}

namespace {

void OpenSibling(HWND owner, const char* program, const std::string& parameters)
{
    // With no path for the program nothing is opened, and the launch methods still answer 1.
    if (program && *program)
        ShellExecute(owner, "open", program, parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

} // namespace

int CLumarchiveSceneManager::LaunchLeafbook(HWND owner, const char* listFile)
{
    OpenSibling(owner, AppEnv::Instance()->GetLeafbookExePath(), SiblingParameters("-filelist", listFile));
    return 1;
}

int CLumarchiveSceneManager::LaunchStitchbox(HWND owner, const char* listFile)
{
    OpenSibling(owner, AppEnv::Instance()->GetStitchboxExePath(), SiblingParameters("-filelist", listFile));
    return 1;
}

int CLumarchiveSceneManager::LaunchInkroom(HWND owner, const char* listFile, const char* mode)
{
    const std::string kind = mode ? mode : "";
    // A null mode has length 0 and takes the "/label" form. A three-character mode such as "abc"
    // gives /s abc -imglist followed by the quoted list file.
    const std::string parameters = kind.size() < 3 ? SiblingParameters("/label", listFile)
                                                   : SiblingParameters(("/s " + kind + " -imglist").c_str(), listFile);
    OpenSibling(owner, AppEnv::Instance()->GetInkroomExePath(), parameters);
    return 1;
}

void EndAppWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}
