/*
 * Tests the MFC-style framework classes: document, view and frame creation, command routing, the
 * command line, profile settings, threads and locks, menus, file errors and the program's entry
 * point. Small subclasses record the calls they get, in g_events or in members of their own, so
 * that a test can compare a whole sequence and not only its outcome. The application tests build
 * their application object on the stack. Those that close the main window also take the quit
 * message off the queue, because later tests in the process share it.
 */
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxdoc.h"
#include "afxfile.h"
#include "afxmt.h"
#include "registry.h"
#include "user/Display.h"
#include "user_display.h"

namespace {

// Filled in call order by the classes below and shared by the tests, so a test that compares it
// clears it first.
std::vector<std::string> g_events;

class TestDoc : public CDocument {
    // The constructor is protected; the framework makes the document through its runtime class,
    // which this macro provides.
    DECLARE_DYNCREATE(TestDoc)
public:
    BOOL OnNewDocument() override
    {
        g_events.push_back("new document");
        return CDocument::OnNewDocument();
    }
    // Shows when the framework deletes the document, since the test never does so itself.
    ~TestDoc() override { g_events.push_back("document deleted"); }

protected:
    TestDoc() = default;
    afx_msg void OnDocCommand() { g_events.push_back("document command"); }
    DECLARE_MESSAGE_MAP()
};

// The ids 500 to 503 have one handler each, in the view, document, frame and application, so the
// recorded event tells how far a command travelled.
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
BEGIN_MESSAGE_MAP(TestDoc, CDocument)
    ON_COMMAND(501, OnDocCommand)
END_MESSAGE_MAP()

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    void OnDraw(CDC*) override { }
    void OnInitialUpdate() override
    {
        // The text depends on whether the document is already attached, so the expected list also
        // checks that order.
        g_events.push_back(GetDocument() ? "view initial update with document" : "view initial update");
        CView::OnInitialUpdate();
    }

protected:
    // Recorded apart from OnCreate, as the object exists before its window does.
    TestView() { g_events.push_back("view constructed"); }
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        g_events.push_back("view created");
        return CView::OnCreate(cs);
    }
    afx_msg void OnViewCommand() { g_events.push_back("view command"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestView, CView)
BEGIN_MESSAGE_MAP(TestView, CView)
    ON_WM_CREATE()
    ON_COMMAND(500, OnViewCommand)
END_MESSAGE_MAP()

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
protected:
    TestFrame() = default;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        g_events.push_back("frame pre-create");
        return CFrameWnd::PreCreateWindow(cs);
    }
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        // Recorded before the base class runs. Written after it, the entry could land behind those
        // of the view that is made meanwhile.
        g_events.push_back("frame created");
        return CFrameWnd::OnCreate(cs);
    }
    afx_msg void OnFrameCommand() { g_events.push_back("frame command"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(502, OnFrameCommand)
END_MESSAGE_MAP()

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("AfxTestApp") { }

protected:
    afx_msg void OnAppCommand() { g_events.push_back("application command"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(503, OnAppCommand)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
END_MESSAGE_MAP()

} // namespace

TEST(DocView, NewDocumentMakesFrameAndViewAndRoutesCommands)
{
    g_events.clear();
    TestApp app;
    app.m_nCmdShow = SW_SHOW;
    // The template receives only the three runtime classes; the objects are made from them when a
    // document is asked for.
    app.AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame),
                                              RUNTIME_CLASS(TestView)));
    // With no arguments parsed into it, the default command is a new file, which makes the
    // template build document, frame and view.
    CCommandLineInfo info;
    ASSERT_TRUE(app.ProcessShellCommand(info));
    ASSERT_NE(app.m_pMainWnd, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string> { "frame pre-create", "frame created", "view constructed",
                                                     "view created", "new document",
                                                     "view initial update with document" }));
    auto* frame = static_cast<CFrameWnd*>(app.m_pMainWnd);
    ASSERT_TRUE(frame->IsKindOf(RUNTIME_CLASS(TestFrame)));
    EXPECT_TRUE(frame->IsWindowVisible());
    CView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(view->GetParentFrame(), frame);
    ASSERT_NE(frame->GetActiveDocument(), nullptr);
    EXPECT_TRUE(frame->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(TestDoc)));
    CRect client;
    frame->GetClientRect(&client);
    CRect viewRect;
    view->GetWindowRect(&viewRect);
    // The view is expected to fill the frame's client area, so the two widths agree.
    EXPECT_EQ(viewRect.Width(), client.Width());

    g_events.clear();
    // The frame gets all four commands and offers them to the active view, the document, itself
    // and the application in turn. 501, for one, has to pass the view unhandled.
    for (UINT id : { 500u, 501u, 502u, 503u })
        frame->SendMessage(WM_COMMAND, id);
    EXPECT_EQ(g_events, (std::vector<std::string> { "view command", "document command", "frame command",
                                                     "application command" }));

    // Closing the main frame ends the document and the message loop.
    g_events.clear();
    // Closing deletes the frame, so frame dangles from here on and the checks ask the application
    // instead.
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string> { "document deleted" }));
    MSG msg;
    // PM_REMOVE also clears the quit message away; left in the queue, it would end the next
    // message loop on this thread at once.
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    app.ExitInstance();
}

namespace {

// A frame whose storage outlives it and, once the frame is deleted, reads as if
// another object had taken it over: its window handle names a live window. Code
// that looks at the frame after its deletion then acts on that window.
class ReusedFrame : public CFrameWnd {
    DECLARE_DYNCREATE(ReusedFrame)
public:
    // Hands out the same static block each time, so only one such frame may exist at once. The
    // block stays readable after the delete, which an ordinary heap block need not.
    static void* operator new(std::size_t) { return s_storage; }
    static void operator delete(void* storage)
    {
        // Runs after the destructors, so the handle written here is what a late look at m_hWnd
        // would find.
        std::memcpy(static_cast<char*>(storage) + s_handleOffset, &s_takenOverBy, sizeof s_takenOverBy);
    }
    static inline HWND s_takenOverBy = nullptr;

protected:
    // Measured on a live object, because operator delete gets only raw storage and can no longer
    // name the member.
    ReusedFrame() { s_handleOffset = reinterpret_cast<char*>(&m_hWnd) - reinterpret_cast<char*>(this); }

private:
    // Aligned for any ordinary type, as storage from operator new has to be.
    alignas(std::max_align_t) static inline unsigned char s_storage[4096];
    static inline std::ptrdiff_t s_handleOffset = 0;
};

IMPLEMENT_DYNCREATE(ReusedFrame, CFrameWnd)

} // namespace

// operator new ignores the size it is asked for, so this check is what keeps the frame within its
// block.
static_assert(sizeof(ReusedFrame) <= 4096);

TEST(DocView, ClosingTheMainFrameActsOnNothingOfTheFrameItsDocumentDeleted)
{
    TestApp app;
    app.AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(ReusedFrame),
                                              RUNTIME_CLASS(TestView)));
    CCommandLineInfo info;
    ASSERT_TRUE(app.ProcessShellCommand(info));
    // A real window with no tie to the frame. Only code that reads the handle out of the deleted
    // frame could reach it.
    CWnd bystander;
    ASSERT_TRUE(bystander.CreateEx(0, nullptr, "bystander", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
    // Has to be set before the close, since operator delete copies it during the close.
    ReusedFrame::s_takenOverBy = bystander.m_hWnd;

    app.m_pMainWnd->SendMessage(WM_CLOSE);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // Gone if the closing code had destroyed the window named in the old frame.
    EXPECT_TRUE(::IsWindow(bystander.m_hWnd));
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    app.ExitInstance();
}

namespace {

// Notes each argument as the parser hands it over, with the switch sign already removed, then lets
// the base class act on it.
class SwitchParser : public CCommandLineInfo {
public:
    void ParseParam(LPCSTR param, BOOL flag, BOOL last) override
    {
        seen.push_back(std::string(flag ? "flag:" : "arg:") + param + (last ? "(last)" : ""));
        CCommandLineInfo::ParseParam(param, flag, last);
    }
    std::vector<std::string> seen;
};

} // namespace

TEST(CWinApp, ParsesTheCommandLine)
{
    TestApp app;
    // Both switch signs occur, and only the final argument may carry the last mark.
    for (const char* arg : { "/s", "ACQUISITION", "-AutoPlay", "E:\\", "photo.jpg" })
        app.m_arguments.Add(arg);
    SwitchParser parser;
    app.ParseCommandLine(parser);
    EXPECT_EQ(parser.seen, (std::vector<std::string> { "flag:s", "arg:ACQUISITION", "flag:AutoPlay", "arg:E:\\",
                                                        "arg:photo.jpg(last)" }));
    EXPECT_STREQ(parser.m_strFileName, "ACQUISITION"); // the base class keeps the first plain argument
    EXPECT_EQ(parser.m_nShellCommand, CCommandLineInfo::FileOpen);

    // Paths begin with '/' too: they stay plain arguments.
    TestApp paths;
    // Three different cases: a path with a second slash, an existing folder with one slash, and a
    // name that is neither. Only the third is taken as a switch.
    for (const char* arg : { "/photos/summer", "/tmp", "/no-such-switch-folder" })
        paths.m_arguments.Add(arg);
    SwitchParser pathParser;
    paths.ParseCommandLine(pathParser);
    EXPECT_EQ(pathParser.seen, (std::vector<std::string> { "arg:/photos/summer", "arg:/tmp",
                                                            "flag:no-such-switch-folder(last)" }));

    CCommandLineInfo none;
    TestApp empty;
    // A print switch sets the command even though no file name follows.
    empty.m_arguments.Add("-p");
    empty.ParseCommandLine(none);
    EXPECT_EQ(none.m_nShellCommand, CCommandLineInfo::FilePrint);
}

TEST(CWinApp, ProfileSettingsInTheRegistry)
{
    TestApp app;
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 7), 7u); // no registry key yet: the default
    // Without a registry key there is nowhere to write, so the call reports failure.
    EXPECT_FALSE(app.WriteProfileInt("Settings", "Count", 3));

    // Together with the application's name this forms the path that is opened directly further
    // down.
    app.SetRegistryKey("Afx Test Maker");
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Count", 3));
    ASSERT_TRUE(app.WriteProfileString("Settings", "Name", "写真"));
    // Holds a 0 and a 255, so a blob treated as text would be cut short or altered.
    const BYTE blob[] = { 0, 1, 2, 255 };
    ASSERT_TRUE(app.WriteProfileBinary("Settings", "Blob", blob, sizeof blob));
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 7), 3u);
    EXPECT_STREQ(app.GetProfileString("Settings", "Name"), "写真");
    EXPECT_STREQ(app.GetProfileString("Settings", "Missing", "fallback"), "fallback");
    EXPECT_EQ(app.GetProfileInt("Settings", "Name", 9), 9u); // a value of another type
    BYTE* data = nullptr;
    UINT bytes = 0;
    // The buffer is allocated for the caller, who frees it with delete[].
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Blob", &data, &bytes));
    ASSERT_EQ(bytes, sizeof blob);
    EXPECT_EQ(data[3], 255);
    delete[] data;

    // Goes around the application class and checks where in the registry the section really lies.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Afx Test Maker\\AfxTestApp\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // A null value deletes the entry, so the default comes back.
    EXPECT_TRUE(app.WriteProfileString("Settings", "Name", nullptr));
    EXPECT_STREQ(app.GetProfileString("Settings", "Name", "gone"), "gone");
    EXPECT_TRUE(app.WriteProfileString("Settings", "Count", nullptr));
    EXPECT_TRUE(app.WriteProfileString("Settings", "Blob", nullptr));
    // A null entry deletes the whole section, which leaves nothing behind for the next run.
    EXPECT_TRUE(app.WriteProfileString("Settings", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 7), 7u);
}

namespace {

// The return value becomes the thread's exit code. The event belongs to the test and has to
// outlive the thread.
UINT Worker(LPVOID parameter)
{
    auto* started = static_cast<CEvent*>(parameter);
    started->SetEvent();
    return 42;
}

} // namespace

TEST(CWinThread, WorkersStartHeldWithTheirPriority)
{
    // Starts unset and is reset by hand, so it stays set once the worker has run.
    CEvent started(FALSE, TRUE);
    // Starting suspended gives the test time to turn off m_bAutoDelete. A running worker could
    // finish first and delete the object that is used below.
    CWinThread* thread = AfxBeginThread(Worker, &started, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    CSingleLock waitStart(&started);
    EXPECT_FALSE(waitStart.Lock(100)); // held until resumed
    thread->ResumeThread();
    EXPECT_TRUE(waitStart.Lock(5000));
    // The event only says that the worker has begun; its exit code is final once the thread handle
    // is signalled.
    ASSERT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    GetExitCodeThread(thread->m_hThread, &exitCode);
    EXPECT_EQ(exitCode, 42u);
    // Needed because the automatic delete was turned off.
    delete thread;
}

TEST(CSingleLock, TakesAndReleasesEachKind)
{
    CMutex mutex;
    CSemaphore semaphore(1, 1);
    CCriticalSection section;
    // Reached through the common base class, so one loop covers all three kinds.
    CSyncObject* objects[] = { &mutex, &semaphore, &section };
    for (CSyncObject* object : objects) {
        CSingleLock lock(object, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(lock.Unlock());
        EXPECT_FALSE(lock.IsLocked());
    }
    {
        CSingleLock held(&semaphore, TRUE);
        CSingleLock second(&semaphore);
        // A semaphore has no owner, so even the thread that holds it is refused; a mutex would let
        // its owner in again.
        EXPECT_FALSE(second.Lock(10)); // the only count is taken
    } // released here
    CSingleLock again(&semaphore);
    EXPECT_TRUE(again.Lock(10));
}

namespace {

// The four ids cover the cases: kSave has only a command handler, kPrint a handler and an update
// that disables it, kMode only an update handler, kOrphan nothing.
constexpr UINT kSave = 600;
constexpr UINT kPrint = 601;
constexpr UINT kMode = 602;
constexpr UINT kOrphan = 603;

class MenuFrame : public CFrameWnd {
public:
    int m_saves { 0 };

protected:
    afx_msg void OnSave() { ++m_saves; }
    afx_msg void OnPrint() { }
    afx_msg void OnUpdatePrint(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnUpdateMode(CCmdUI* ui)
    {
        ui->SetCheck(1);
        ui->SetText("&Mode: on");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
    ON_COMMAND(kSave, OnSave)
    ON_COMMAND(kPrint, OnPrint)
    ON_UPDATE_COMMAND_UI(kPrint, OnUpdatePrint)
    ON_UPDATE_COMMAND_UI(kMode, OnUpdateMode)
END_MESSAGE_MAP()

} // namespace

TEST(CFrameWnd, MenusAreUpdatedWhenTheyOpenAndAcceleratorsRunCommands)
{
    // On the heap because the frame deletes itself when its window is destroyed.
    auto* frame = new MenuFrame;
    ASSERT_TRUE(frame->Create(nullptr, "menus"));
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, kSave, "&Save");
    popup.AppendMenu(MF_STRING, kPrint, "&Print");
    popup.AppendMenu(MF_SEPARATOR);
    popup.AppendMenu(MF_STRING, kMode, "&Mode");
    popup.AppendMenu(MF_STRING, kOrphan, "&Nobody");
    // Sent by hand in place of opening the menu; the items are brought up to date in response.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);

    // An item with a command handler and no update handler stays enabled.
    EXPECT_FALSE(popup.GetMenuState(kSave, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(popup.GetMenuState(kPrint, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(popup.GetMenuState(kOrphan, MF_BYCOMMAND) & MF_GRAYED); // no handler anywhere
    EXPECT_TRUE(popup.GetMenuState(kMode, MF_BYCOMMAND) & MF_CHECKED);
    CString text;
    popup.GetMenuString(kMode, text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Mode: on");

    // Two different keys lead to kSave, so the test can press F5 without having to hold Ctrl down.
    ACCEL keys[] = { { FVIRTKEY | FCONTROL, 'S', kSave }, { FVIRTKEY, VK_F5, kSave }, { FVIRTKEY, VK_F6, kPrint } };
    frame->m_hAccelTable = CreateAcceleratorTable(keys, 3);
    ASSERT_NE(frame->m_hAccelTable, nullptr);
    MSG msg {};
    msg.hwnd = frame->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'S';
    EXPECT_FALSE(frame->PreTranslateMessage(&msg)); // without Ctrl: not the accelerator
    EXPECT_EQ(frame->m_saves, 0);
    msg.wParam = VK_F5;
    EXPECT_TRUE(frame->PreTranslateMessage(&msg));
    EXPECT_EQ(frame->m_saves, 1);
    msg.wParam = VK_F6; // a command its update handler disables is not run
    frame->PreTranslateMessage(&msg);
    EXPECT_EQ(frame->m_saves, 1);
    // The table belongs to the test. The frame's handle is cleared as well, so nothing uses it
    // while the window goes down.
    DestroyAcceleratorTable(frame->m_hAccelTable);
    frame->m_hAccelTable = nullptr;
    frame->DestroyWindow(); // deletes the frame
}

namespace {

// Answers each message box with OK and keeps its text, so no dialog waits for a user.
class RecordingApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        m_messages.push_back(prompt);
        m_types.push_back(type);
        return IDOK;
    }
    std::vector<std::string> m_messages;
    std::vector<UINT> m_types;
};

class PlainDoc : public CDocument {
public:
    // One function serves both directions; the archive knows whether it is loading.
    void Serialize(CArchive& archive) override
    {
        if (archive.IsLoading())
            archive >> m_text;
        else
            archive << m_text;
    }
    CString m_text;
};

} // namespace

TEST(CWinApp, FileErrorsAreReportedThroughTheApplicationsMessageBox)
{
    RecordingApp app;
    // A folder of the test's own: the files below are written and read back,
    // and a copy of the test beside this one would write the same names.
    std::string folder = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/afx-doc-files.XXXXXX";
    // Replaces the X's inside the string itself, so folder holds the real name afterwards.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // A local object, so the folder is removed even when an ASSERT leaves the test early. The
    // error code overload keeps the removal from throwing in a destructor.
    struct Remove {
        std::string folder;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove { folder };
    const std::string missing = folder + "/missing.doc";

    try {
        CFile file(missing.c_str(), CFile::modeRead);
        FAIL() << "a missing file must not open";
    } catch (CFileException* e) {
        e->ReportError();
        // MFC exceptions are thrown as pointers, and whoever catches one has to delete it.
        e->Delete();
    }
    ASSERT_EQ(app.m_messages.size(), 1u);
    EXPECT_NE(app.m_messages[0].find("missing.doc"), std::string::npos);
    // The type also carries button bits; the mask leaves only the icon.
    EXPECT_EQ(app.m_types[0] & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));

    // A document saved and read back; a damaged one is refused with a message and left empty.
    PlainDoc saved;
    // These documents live on the stack, so the framework must not delete them when they close.
    saved.m_bAutoDelete = FALSE;
    saved.m_text = "contents";
    const std::string path = folder + "/kept.doc";
    ASSERT_TRUE(saved.OnSaveDocument(path.c_str()));
    PlainDoc loaded;
    loaded.m_bAutoDelete = FALSE;
    ASSERT_TRUE(loaded.OnOpenDocument(path.c_str()));
    EXPECT_STREQ(loaded.m_text, "contents");

    CFile damaged((folder + "/damaged.doc").c_str(), CFile::modeCreate | CFile::modeWrite);
    // The escape ends before the s, which is no hex digit, so six bytes are written. An archive
    // stores a short string's length in front of it: 0x40 promises 64 characters, and five follow.
    damaged.Write("\x40short", 6);
    damaged.Close();
    EXPECT_FALSE(loaded.OnOpenDocument((folder + "/damaged.doc").c_str()));
    // The first missing file gave one message and the damaged one the second; saving and loading
    // added none.
    EXPECT_EQ(app.m_messages.size(), 2u);
    EXPECT_FALSE(loaded.OnOpenDocument(missing.c_str()));
    EXPECT_EQ(app.m_messages.size(), 3u);
}

namespace {

class RefusingApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        m_displayDuringInit = lum::user::DisplayRunning();
        // Refusing to start makes the entry point skip the message loop and go on to ExitInstance.
        return FALSE;
    }
    int ExitInstance() override { return 7; }
    bool m_displayDuringInit { false };
};

} // namespace

TEST(CWinApp, MainStartsTheDisplayBeforeInitialisationAndStopsItAfter)
{
    // AfxWinMain is not given this object: constructing it registers it as the current
    // application.
    RefusingApp app;
    // A writable array, as argv points to plain char.
    char name[] = "/opt/suite/Lumarchive.bin";
    char* argv[] = { name, nullptr };
    EXPECT_EQ(AfxWinMain(1, argv), 7); // ExitInstance's answer when InitInstance refuses
    EXPECT_TRUE(app.m_displayDuringInit);
    EXPECT_FALSE(lum::user::DisplayRunning());
    // Taken from argv[0] with both the directory and the extension cut off.
    EXPECT_STREQ(app.m_pszExeName, "Lumarchive");
}
