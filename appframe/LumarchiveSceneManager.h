// The program's scene manager: the nine scenes of the scene table with their
// controllers, the switch between scenes, and the services scenes use through
// it (the menu bar, per-scene accelerators, the sibling programs). The main
// view's constructor makes it; the application deletes it at exit, which
// persists the global values.
//
// Controllers come from a factory per table row that the application installs
// before the manager is made (SetControllerFactories); a row without a factory
// (a test's manager leaves out the scenes it does not need) is registered,
// stays disabled and cannot be switched to.
//
// User-interface thread only.
#pragma once

#include "appframe/SceneInterface.h"
#include "appframe/SceneTable.h"
#include "appshared/SceneManager.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class VLMainView;
class UIFlatToolbarMenu;

class CLumarchiveSceneManager : public SceneManager {
public:
    using ControllerFactory = std::unique_ptr<SceneInterface> (*)();
    using ControllerFactories = std::array<ControllerFactory, scenes::kRowCount>;

    // The factories, by row of the scene table, for managers made afterwards.
    static void SetControllerFactories(const ControllerFactories& factories);
    // The process's manager: the one that exists, else a new one with the
    // installed factories.
    static CLumarchiveSceneManager* GetInstance();
    // The process's manager, or null; never makes one.
    static CLumarchiveSceneManager* Existing();
    // Deletes the manager GetInstance made (the application's exit).
    static void DestroyInstance();

    // Registers one controller per row in table order, then enables the first
    // scene of each group that has a controller; "Current core" becomes 0.
    explicit CLumarchiveSceneManager(const ControllerFactories& factories);
    ~CLumarchiveSceneManager() override;

    // Registers a disabled scene with its controller (null: a scene that is not
    // built). FALSE for a null text or a scene its group has already.
    BOOL RegisterScene(const SceneRow& row, std::unique_ptr<SceneInterface> controller);
    SceneInterface* GetController(const char* group, const char* scene) const;

    // Switches to scene `scene` of group `group` (null: the current group).
    // The target is checked first: a missing or disabled scene, or one without
    // a controller, changes nothing. The current scene window may refuse
    // (CanLeave, and CanLeaveGroup for another group). Nonzero when the old
    // scene was deactivated; the first switch of the program answers 0.
    BOOL ChangeSceneTo(const char* scene, const char* group);
    BOOL ChangeScene(const SceneRow& row) { return ChangeSceneTo(row.scene, row.group); }
    // The step after / before the current one of the current group, enabled
    // first; 0 when there is none.
    BOOL NextScene();
    BOOL PreviousScene();

    // The native window of the current group's current scene, or null.
    SceneWnd* GetCurrentSceneWnd() const;
    // The current scene window may refuse the close (CanLeaveGroup).
    BOOL CanCloseProgram() const override;
    bool HasSceneWindow() const override { return GetCurrentSceneWnd() != nullptr; }

    VLMainView* GetView() const { return m_view; }
    void SetView(VLMainView* view) { m_view = view; }
    // Rebuilds the view's menu bar from another menu; the same menu does nothing.
    void SetMenu(UINT menuId);
    UIFlatToolbarMenu* GetMenuBar() const;
    // Installs an accelerator table of the resource library in the main frame;
    // TRUE when the frame's previous table was remembered for RestoreAccelerators.
    BOOL LoadAccelerators(UINT tableId);
    void RestoreAccelerators();

    // ---- Sibling programs ----
    // The suite's launcher, started without arguments.
    BOOL LaunchFoyer();
    // Hand the photos of a list file to a sibling program; always 1 (the
    // desktop reports a program that cannot be opened).
    int LaunchLeafbook(HWND owner, const char* listFile);
    int LaunchStitchbox(HWND owner, const char* listFile);
    // A mode shorter than three characters prints labels.
    int LaunchInkroom(HWND owner, const char* listFile, const char* mode);
    // Starts a program with the wait cursor until it is ready for input; tells
    // the user (string 10131) when it cannot be started.
    static BOOL StartProgramAndWait(const char* path, const char* commandLine);
    // The parameters each sibling program is opened with.
    static std::string SiblingParameters(const char* option, const char* listFile);

protected:
    // Hooks around a switch; each answers nonzero to let the switch go on.
    virtual BOOL BeforeSwitch(BOOL groupChanges) { return 1; }
    virtual BOOL AfterActivate(BOOL groupChanges) { return 1; }
    virtual BOOL BeforeDeactivate(BOOL groupChanges) { return 1; }
    virtual BOOL AfterDeactivate(BOOL groupChanges) { return 1; }

private:
    struct Controller {
        std::string group;
        std::string scene;
        std::unique_ptr<SceneInterface> controller;
    };
    // Whether `scene` of `group` may be switched to: it exists, is enabled,
    // has a controller and is not already its group's current scene.
    bool CanSwitchTo(const SceneGroup* group, const char* scene) const;

    std::vector<Controller> m_controllers; // destroyed before the groups, each with its window
    VLMainView* m_view { nullptr };
    HACCEL m_savedAccelerators { nullptr };
    HACCEL m_loadedAccelerators { nullptr };
    bool m_acceleratorsSaved { false };
};

// Ends the application's wait cursor (the counterpart of its BeginWaitCursor).
void EndAppWaitCursor();
