/*
 * Puts the real main window around test scenes that record what happens to them. Each scene logs
 * to the shared Events list and reads its answers from a Behaviour record kept under its name, so
 * a test can change an answer while the window is open. SetUp empties both stores and installs
 * private singletons, MakeMainWindow builds the manager, application, frame and view, and TearDown
 * takes them down again, pending steps first. Steps given to WhenReady wait in one queue polled by
 * a thread timer, which lets a test act while a modal loop holds its own code.
 */
#include "ShellTest.h"

#include "appframe/LumarchiveDoc.h"
#include "appshared/ApplicationStack.h"
#include "resources/app_ids.h"

#include "calendar/HolidayCalendar.h"

#include "WindowShot.h"

#include "kernel.h"

#include <filesystem>
#include <map>
#include <unistd.h>

namespace shelltest {

namespace {

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("Lumarchive") { SetExeName("shelltest"); }
};

std::map<std::string, Behaviour>& Behaviours()
{
    static std::map<std::string, Behaviour> behaviours;
    return behaviours;
}

constexpr UINT kTestCommand = 777;

// The answers are looked up at each call and not stored in the window, so a change to the
// Behaviour record takes effect at once.
class TestSceneWnd : public SceneWnd {
public:
    explicit TestSceneWnd(std::string name) : m_name(std::move(name)) { }
    BOOL CanLeave() override { return BehaviourOf(m_name.c_str()).canLeave; }
    BOOL CanLeaveGroup() override { return BehaviourOf(m_name.c_str()).canLeaveGroup; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create)
    {
        // Logged before the base class runs, so this entry precedes whatever SceneWnd::OnCreate
        // sets off. OnDestroy keeps the same order.
        Events().push_back("created " + m_name + " window");
        return SceneWnd::OnCreate(create);
    }
    afx_msg void OnDestroy()
    {
        Events().push_back("destroyed " + m_name + " window");
        SceneWnd::OnDestroy();
    }
    afx_msg void OnTestCommand() { ++BehaviourOf(m_name.c_str()).commands; }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
};

BEGIN_MESSAGE_MAP(TestSceneWnd, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(kTestCommand, OnTestCommand)
END_MESSAGE_MAP()

class TestScene : public SceneInterface {
public:
    explicit TestScene(std::string name) : m_name(std::move(name)) { }
    SceneWnd* Create(CWnd** parent) override
    {
        // The window object is made just when there is none, so a scene that kept its window gets
        // the same one back.
        if (!m_window)
            m_window = std::make_unique<TestSceneWnd>(m_name);
        return Prepare(parent, IDR_MAINFRAME);
    }
    BOOL OnActivated() override
    {
        Events().push_back("activated " + m_name);
        return 1;
    }
    BOOL OnDeactivate() override
    {
        Events().push_back("deactivated " + m_name);
        // The answer decides the fate of the window: TRUE has it destroyed, FALSE has it hidden
        // and kept for the next visit.
        return BehaviourOf(m_name.c_str()).destroyOnLeave;
    }

private:
    std::string m_name;
};

// The row is a template argument, so each instance is a plain function without parameters that
// fits in the factory table and still knows its scene's name.
template <size_t Row>
std::unique_ptr<SceneInterface> MakeTestScene()
{
    return std::make_unique<TestScene>(scenes::kRows[Row].scene);
}

template <size_t... Rows>
CLumarchiveSceneManager::ControllerFactories AllTestScenes(std::index_sequence<Rows...>)
{
    // Expands in row order: rows 0, 1, 2 give MakeTestScene<0>, <1>, <2>, which keeps the table
    // index equal to the row number.
    return { &MakeTestScene<Rows>... };
}

} // namespace

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// A name not seen before gets a record with the defaults. A map does not move its entries, so the
// reference holds while others are added, until SetUp clears the map.
Behaviour& BehaviourOf(const char* scene) { return Behaviours()[scene]; }

// Each listed row must lie between 0 and kRowCount - 1. A list of { 4 } empties the fifth entry,
// and the manager then treats that scene as not built.
CLumarchiveSceneManager::ControllerFactories TestScenes(std::vector<int> missingRows)
{
    auto factories = AllTestScenes(std::make_index_sequence<scenes::kRowCount>());
    for (int row : missingRows)
        factories[static_cast<size_t>(row)] = nullptr;
    return factories;
}

// Lets the document template create the frame from RUNTIME_CLASS(TestFrame).
IMPLEMENT_DYNCREATE(TestFrame, VLMainFrm)

BEGIN_MESSAGE_MAP(TestFrame, VLMainFrm)
    ON_COMMAND(kTestCommand, OnTestCommand)
END_MESSAGE_MAP()

namespace {

struct Step {
    std::function<bool()> ready;
    std::function<void()> action;
    DWORD start;
};

std::vector<Step>& Steps()
{
    static std::vector<Step> steps;
    return steps;
}

// Zero means that no timer runs; WhenReady and ForgetPendingSteps rely on this.
UINT_PTR g_stepTimer = 0;

// Looks at the front step alone and runs at most one per tick, so a later step waits even if it is
// ready. With an empty queue the timer keeps ticking and serves the next WhenReady.
void CALLBACK RunSteps(HWND, UINT, UINT_PTR, DWORD)
{
    std::vector<Step>& steps = Steps();
    if (steps.empty())
        return;
    // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // current count of 0x10 give 32.
    if (GetTickCount() - steps.front().start > 10000) {
        steps.erase(steps.begin());
        return;
    }
    if (!steps.front().ready())
        return;
    // The step leaves the queue before its action runs. The action may open a modal loop in which
    // this timer fires again, or call WhenReady and move the vector's storage; either would upset
    // a step still held by reference.
    Step step = std::move(steps.front());
    steps.erase(steps.begin());
    // The next step's ten seconds count from now, not from when it was queued behind this one.
    if (!steps.empty())
        steps.front().start = GetTickCount();
    step.action();
}

} // namespace

void WhenReady(std::function<bool()> ready, std::function<void()> action)
{
    Steps().push_back(Step { std::move(ready), std::move(action), GetTickCount() });
    // Without a window the timer belongs to the thread, so any loop that dispatches its messages
    // calls RunSteps. The system picks the id, which is kept for KillTimer.
    if (!g_stepTimer)
        g_stepTimer = ::SetTimer(nullptr, 0, 20, RunSteps);
}

void ForgetPendingSteps()
{
    Steps().clear();
    if (g_stepTimer)
        ::KillTimer(nullptr, g_stepTimer);
    g_stepTimer = 0;
}

HWND ShownWindow(const char* title)
{
    HWND window = ::FindWindow(nullptr, title);
    return window && ::IsWindowVisible(window) ? window : nullptr;
}

void PumpAsTheProgram()
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        CWinThread* thread = AfxGetThread();
        // TRUE means that the message was used up as a key translation or the like, so it must not
        // be dispatched as well.
        if (thread && thread->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

void QueueClickAtMiddle(HWND window)
{
    RECT rect {};
    ::GetWindowRect(window, &rect);
    // Screen coordinates: a window from 100 to 200 across is clicked at 150.
    const POINT middle { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    lum::user::InjectMouse(WM_MOUSEMOVE, middle);
    lum::user::InjectMouse(WM_LBUTTONDOWN, middle, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, middle);
}

void ShellTest::SetUp()
{
    Events().clear();
    Behaviours().clear();
    // The process id in the name keeps test programs that run at the same time from sharing one
    // stack.
    ApplicationStack::ReplaceInstance(std::make_unique<ApplicationStack>(
        (m_folder / "application_stack").string(), "shelltest_stack_" + std::to_string(getpid())));
    HolidayCalendar::ReplaceInstance(std::make_unique<HolidayCalendar>((m_folder / "installed.txt").string(),
                                                                       (m_folder / "holidays.txt").string()));
}

void ShellTest::TearDown()
{
    // Actions may refer to locals of the finished test, so they are dropped before closing the
    // window pumps messages again. The window goes next, while its manager and application still
    // exist.
    ForgetPendingSteps();
    DestroyMainWindow();
    m_manager.reset();
    if (m_app)
        m_app->ExitInstance();
    m_app.reset();
    HolidayCalendar::ReplaceInstance(nullptr);
    ApplicationStack::ReplaceInstance(nullptr);
    uitest::Pump();
}

void ShellTest::MakeMainWindow(const CLumarchiveSceneManager::ControllerFactories& factories, int cmdShow)
{
    m_manager = std::make_unique<CLumarchiveSceneManager>(factories);
    m_app = std::make_unique<TestApp>();
    m_app->m_nCmdShow = cmdShow;
    m_app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CLumarchiveDoc), RUNTIME_CLASS(TestFrame),
                                                 RUNTIME_CLASS(CLumarchiveView)));
    // A default command line asks for a new document, and opening that makes the frame and view
    // through the template.
    CCommandLineInfo info;
    ASSERT_TRUE(m_app->ProcessShellCommand(info));
    ASSERT_NE(Frame(), nullptr);
    uitest::Pump();
}

void ShellTest::DestroyMainWindow()
{
    // Nothing to do if the test made no window or has already closed it, so TearDown can call this
    // in any case.
    if (!m_app || !m_app->m_pMainWnd)
        return;
    m_app->CloseAllDocuments(FALSE);
    uitest::Pump();
    MSG quit;
    // Closing the main window can leave a WM_QUIT behind, which would end the first message loop
    // of the next test.
    while (::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) { }
}

TestFrame* ShellTest::Frame() const
{
    // The cast holds because MakeMainWindow registers TestFrame as the template's frame class.
    return m_app && m_app->m_pMainWnd ? static_cast<TestFrame*>(m_app->m_pMainWnd) : nullptr;
}

CLumarchiveView* ShellTest::View() const
{
    TestFrame* frame = Frame();
    return frame ? static_cast<CLumarchiveView*>(frame->GetActiveView()) : nullptr;
}

namespace {

std::string ShotPath(const std::string& name)
{
    const std::filesystem::path folder = LUM_TEST_OUTPUT_DIR;
    // Does nothing when the folder is already there, so each shot may call it.
    std::filesystem::create_directories(folder);
    return (folder / (name + ".png")).string();
}

} // namespace

std::string ShellTest::SaveShot(HWND window, const std::string& name)
{
    const std::string path = ShotPath(name);
    // An empty string tells the caller that the picture was not written.
    return SaveWindowShot(window, path) ? path : std::string();
}

std::string ShellTest::SaveScreenShot(const RECT& area, const std::string& name)
{
    const std::string path = ShotPath(name);
    return SavePixels(lum::user::GrabScreenPixels(area), path) ? path : std::string();
}

} // namespace shelltest
