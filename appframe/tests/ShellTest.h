// Fixture of the shell's window tests: a private registry, window registry and
// holiday files, an application object, a scene manager whose controllers are
// test scenes, and the real main frame and view made through the document
// template, as the program makes them.
#pragma once

#include "uikit/tests/UiTest.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/LumarchiveView.h"
#include "appframe/VLMainFrm.h"

#include "afxapp.h"
#include "afxdoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// What the test scenes did, in order ("activated BROWSE_FILES", ...).
std::vector<std::string>& Events();

// How the test scene of a row behaves; reset before each test.
struct Behaviour {
    BOOL canLeave { TRUE };
    BOOL canLeaveGroup { TRUE };
    BOOL destroyOnLeave { TRUE };
    int commands { 0 }; // WM_COMMAND 777 reaching the scene window
};
Behaviour& BehaviourOf(const char* scene);

// A factory table: every row gets a test scene except the rows listed.
CLumarchiveSceneManager::ControllerFactories TestScenes(std::vector<int> missingRows = {});

// A window's rectangle in its parent's client area.
inline CRect RectInParent(const CWnd* window)
{
    CRect rect;
    window->GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, ::GetParent(window->GetSafeHwnd()), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Runs `action` once, from a timer of whatever message loop runs at that
// moment (a menu's tracking, a modal dialog), as soon as `ready` answers true.
// Steps are checked every 20 ms in the order they were given; one that is not
// done after ten seconds is dropped, so a failing test does not hang.
void WhenReady(std::function<bool()> ready, std::function<void()> action);
void ForgetPendingSteps();
// A top-level window of this thread with that title that shows, or null.
HWND ShownWindow(const char* title);
// A click at the middle of a window, queued for whichever loop runs next.
void QueueClickAtMiddle(HWND window);
// Pending messages as the program's loop takes them: each meets the windows'
// translations (a scene's keys) before it is dispatched.
void PumpAsTheProgram();

// The frame the tests make (the program's own frame adds the command line).
class TestFrame : public VLMainFrm {
    DECLARE_DYNCREATE(TestFrame)
public:
    int frameCommands { 0 };

protected:
    afx_msg void OnTestCommand() { ++frameCommands; }
    DECLARE_MESSAGE_MAP()
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the manager, then the frame and view as the document template does.
    void MakeMainWindow(const CLumarchiveSceneManager::ControllerFactories& factories, int cmdShow = SW_SHOW);
    void DestroyMainWindow();

    TestFrame* Frame() const;
    CLumarchiveView* View() const;
    CLumarchiveSceneManager* Manager() const { return m_manager.get(); }
    // Writes a PNG of the window into the tests' output folder; the file's path.
    static std::string SaveShot(HWND window, const std::string& name);
    // The screen's pixels in the area, with the other windows over it (menus).
    static std::string SaveScreenShot(const RECT& area, const std::string& name);

    uitest::PrivateRegistry m_registry;
    uitest::TempFolder m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CLumarchiveSceneManager> m_manager;
};

} // namespace shelltest
