// Thread message queues: posting, sending between threads, retrieval order,
// WM_QUIT, WM_PAINT and WM_TIMER generation, hooks.
#include "UserTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace usertest;

namespace {

// Drives a thread's message queue through the Win32-style calls and checks what comes out, in
// which order and on which thread. Test windows come from one recording class: its log keeps the
// messages they received, and a replaceable reaction lets a test answer a message itself or return
// false to leave it to the default procedure. Both are shared state, so the fixture resets them
// around each test. Reactions run on the thread that owns the window, which is why values they
// share with a worker thread are atomic. Tests about two threads must join the worker before their
// captured locals go away.
HWND MakeWindow(DWORD style = WS_POPUP | WS_VISIBLE)
{
    return CreateWindowEx(0, RecordingClass(), "", style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old reaction goes first so that leftover messages cannot reach it, and the log is
        // cleared last because pumping those leftovers may write to it.
        SetReaction(nullptr);
        PumpPending();
        Log().Clear();
    }
    void TearDown() override
    {
        // By now the test's locals are gone, and a reaction may hold references to them. It has to
        // be removed before the remaining messages are pumped.
        SetReaction(nullptr);
        PumpPending();
    }
};

// Runs a thread with a window of its own and a message loop until WM_QUIT.
class WorkerWithWindow {
public:
    // Returns only once the thread has created its window, so hwnd() and threadId() are valid from
    // then on. onStart runs on the worker before its loop, so while it blocks, the window exists
    // but its thread retrieves nothing.
    explicit WorkerWithWindow(std::function<void(HWND)> onStart = nullptr)
    {
        std::promise<std::pair<HWND, DWORD>> ready;
        auto started = ready.get_future();
        // onStart is captured by copy because the thread may call it after the constructor has
        // returned and its parameter is gone.
        m_thread = std::thread([&ready, onStart] {
            HWND hwnd = MakeWindow(WS_POPUP);
            // Published before onStart runs; otherwise a blocking onStart would keep the
            // constructor waiting too.
            ready.set_value({ hwnd, GetCurrentThreadId() });
            if (onStart)
                onStart(hwnd);
            MSG msg;
            // Comparing with > 0 ends the loop on WM_QUIT (0) and also on an error (-1), which a
            // plain truth test would take for a message.
            while (GetMessage(&msg, nullptr, 0, 0) > 0)
                DispatchMessage(&msg);
            DestroyWindow(hwnd);
        });
        auto [hwnd, tid] = started.get();
        m_hwnd = hwnd;
        m_tid = tid;
    }
    ~WorkerWithWindow()
    {
        // The quit request ends the loop, so the join finishes only if onStart has returned. A
        // test that blocks onStart must release it before this destructor runs.
        PostThreadMessage(m_tid, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD threadId() const { return m_tid; }

private:
    std::thread m_thread;
    HWND m_hwnd { nullptr };
    DWORD m_tid { 0 };
};

} // namespace

TEST_F(MessageTest, PostedMessagesComeInOrderThroughFiltersAndQuitComesLast)
{
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    PumpPending();
    // Asked for first but expected last: the quit request waits until the posted messages have
    // been taken, and its code 3 arrives as wParam.
    PostQuitMessage(3);
    PostMessage(a, WM_USER + 1, 1, 0);
    PostMessage(b, WM_USER + 2, 2, 0);
    PostMessage(a, WM_USER + 3, 3, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_USER + 4, 4, 0);

    MSG msg;
    // A window filter and a range filter each pick the first match and leave the rest.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    // The range skips WM_USER + 1 although it is older. PM_NOREMOVE leaves the match queued, so
    // WM_USER + 3 turns up again in the loop below.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 4, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
    // A window filter of -1 matches only messages without a window, so both messages still queued
    // for window a are passed over.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 4)); // thread messages only
    EXPECT_EQ(msg.hwnd, nullptr);

    std::vector<UINT> order;
    // GetMessage returns 0 for WM_QUIT, so the loop ends without recording it, while msg still
    // holds it for the checks that follow.
    while (GetMessage(&msg, nullptr, 0, 0))
        order.push_back(msg.message);
    EXPECT_EQ(order, (std::vector<UINT> { WM_USER + 1, WM_USER + 3 }));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // An invalid window gives -1, not 0, so a caller can tell the error from WM_QUIT.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFF0001)), 0, 0), -1);
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(static_cast<intptr_t>(0x7FFF0001)), WM_USER, 0, 0));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(MessageTest, SendingBetweenThreadsAnswersAndNeverDeadlocks)
{
    HWND ui = MakeWindow(WS_POPUP);
    std::atomic<HWND> workerWindow { nullptr };
    // The UI window's handler sends back to the worker's window while the
    // worker is still waiting for its own send.
    SetReaction([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* r) {
        // Runs on the UI thread. With wParam 4 the nested send returns 4 * 10 = 40, and adding 1
        // gives the 41 expected below.
        if (hwnd == ui && msg == WM_USER + 10) {
            EXPECT_TRUE(InSendMessage());
            *r = SendMessage(workerWindow.load(), WM_USER + 11, wParam, 0) + 1;
            return true;
        }
        // Runs on the worker thread, which has no message loop here: it must answer this while it
        // is blocked inside its own SendMessage.
        if (msg == WM_USER + 11) {
            *r = static_cast<LRESULT>(wParam) * 10;
            return true;
        }
        return false;
    });
    std::promise<LRESULT> answer;
    std::thread worker([&] {
        // Stored before the send, because the UI handler loads this handle as soon as WM_USER + 10
        // reaches it.
        workerWindow = MakeWindow(WS_POPUP);
        answer.set_value(SendMessage(ui, WM_USER + 10, 4, 0));
        // Setting the promise does not wake WaitMessage. The UI thread may have found the future
        // unready just before it was set, so this post has to come after set_value.
        PostMessage(ui, WM_NULL, 0, 0); // wakes the UI loop to see the answer
        DestroyWindow(workerWindow.load());
    });
    auto result = answer.get_future();
    // The UI thread runs its loop as usual; the send is handled inside it.
    MSG msg;
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            WaitMessage();
    }
    EXPECT_EQ(result.get(), 41);
    // The worker still posts to ui after giving its answer, so it is joined before ui is
    // destroyed.
    worker.join();
    EXPECT_FALSE(InSendMessage());
    DestroyWindow(ui);
}

TEST_F(MessageTest, SendMessageTimeoutGivesUpOnABusyThread)
{
    std::atomic<bool> release { false };
    std::promise<void> blocked;
    // Declared after release and blocked, so it is destroyed, and its thread joined, while both
    // still exist.
    WorkerWithWindow worker([&](HWND) {
        blocked.set_value();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // From here the worker is known to sit in onStart with its window created, so the send below
    // cannot be answered in time.
    blocked.get_future().wait();
    // A value no handler returns, to show that a timed-out send leaves the result untouched.
    DWORD_PTR result = 77;
    EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER, 0, 0, SMTO_NORMAL, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_EQ(result, 77u);
    release = true;
    // Once the worker pumps, a send gets through (and the dropped one did no harm).
    SetReaction([](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_USER + 5)
            return false;
        *r = 5;
        return true;
    });
    // The long limit only keeps a failure from hanging the test. The return value 1 reports
    // success; the handler's answer arrives in result.
    EXPECT_EQ(SendMessageTimeout(worker.hwnd(), WM_USER + 5, 0, 0, SMTO_NORMAL, 60000, &result), 1);
    EXPECT_EQ(result, 5u);
}

TEST_F(MessageTest, ASendToAThreadThatEndsReturnsZero)
{
    HWND stale = nullptr;
    // Joining at once ensures that stale has been written and that the thread has ended before the
    // handle is examined.
    std::thread([&] { stale = MakeWindow(); }).join();
    // The thread ended without destroying its window: the window went with it.
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(stale, WM_USER, 0, 0));
}

TEST_F(MessageTest, PaintComesAfterPostedMessagesWithTheUnionOfInvalidations)
{
    HWND hwnd = MakeWindow();
    PumpPending();
    std::vector<RECT> painted;
    SetReaction([&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        // The update rectangle is read before default processing validates it. Returning false
        // matters: an update region left in place would keep producing WM_PAINT, and PumpPending
        // would find no end.
        if (h == hwnd && msg == WM_PAINT) {
            RECT r;
            GetUpdateRect(h, &r, FALSE);
            painted.push_back(r);
        }
        return false; // DefWindowProc validates
    });
    Log().Clear();
    RECT first { 10, 10, 20, 20 };
    RECT second { 30, 5, 40, 15 };
    InvalidateRect(hwnd, &first, TRUE);
    PostMessage(hwnd, WM_USER, 0, 0);
    // Invalidated between the two posts, yet it adds to the same pending paint. The bounds of both
    // rectangles are left min(10, 30) = 10, top min(10, 5) = 5, right max(20, 40) = 40 and bottom
    // max(20, 15) = 20.
    InvalidateRect(hwnd, &second, TRUE);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PumpPending();

    EXPECT_EQ(Log().Only({ WM_USER, WM_USER + 1, WM_PAINT }, hwnd),
              (std::vector<UINT> { WM_USER, WM_USER + 1, WM_PAINT }));
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].left, 10);
    EXPECT_EQ(painted[0].top, 5);
    EXPECT_EQ(painted[0].right, 40);
    EXPECT_EQ(painted[0].bottom, 20);
    RECT none;
    EXPECT_FALSE(GetUpdateRect(hwnd, &none, FALSE));

    // A hidden window collects no paint.
    ShowWindow(hwnd, SW_HIDE);
    PumpPending();
    Log().Clear();
    InvalidateRect(hwnd, nullptr, TRUE);
    PumpPending();
    EXPECT_TRUE(Log().Only({ WM_PAINT }, hwnd).empty());
    DestroyWindow(hwnd);
}

namespace {

std::atomic<int> g_timerProcCalls { 0 };
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_timerProcCalls; }

} // namespace

TEST_F(MessageTest, TimersFireOnlyWhenTheQueueIsEmptyAndCoalesce)
{
    HWND hwnd = MakeWindow();
    PumpPending();
    ASSERT_EQ(SetTimer(hwnd, 5, 10, nullptr), 5u);
    // Let several periods pass without looking at the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    // Posted long after the timer fell due, and still retrieved before it.
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 5u);
    // The missed periods made one WM_TIMER, not eight.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_TRUE(KillTimer(hwnd, 5));
    EXPECT_FALSE(KillTimer(hwnd, 5));

    // A thread timer with a procedure: GetMessage waits for it, DispatchMessage calls it.
    g_timerProcCalls = 0;
    // Without a window the id passed in is not used; the returned one is needed to kill the timer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, CountingTimerProc);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    DispatchMessage(&msg);
    EXPECT_EQ(g_timerProcCalls, 1);
    // Killed before the forged message is built, so the id and procedure used below no longer
    // belong to a live timer and the count must stay at 1.
    KillTimer(nullptr, id);

    // A forged WM_TIMER naming a procedure no timer has is not called.
    MSG forged {};
    forged.message = WM_TIMER;
    forged.wParam = id;
    forged.lParam = reinterpret_cast<LPARAM>(&CountingTimerProc);
    DispatchMessage(&forged);
    EXPECT_EQ(g_timerProcCalls, 1);
    DestroyWindow(hwnd);
}

namespace {

std::vector<std::string> g_hookTrace;
// Hook procedures receive no context argument, so the handles they pass to CallNextHookEx are kept
// in globals.
HHOOK g_older = nullptr;
HHOOK g_newer = nullptr;

LRESULT CALLBACK OlderHook(int code, WPARAM w, LPARAM l)
{
    auto* msg = reinterpret_cast<MSG*>(l);
    if (msg->message == WM_USER + 20)
        g_hookTrace.push_back("older");
    return CallNextHookEx(g_older, code, w, l);
}

// lParam points to the message being retrieved, so the new wParam is seen by the older hook and by
// the caller of GetMessage.
LRESULT CALLBACK NewerHook(int code, WPARAM w, LPARAM l)
{
    auto* msg = reinterpret_cast<MSG*>(l);
    if (msg->message == WM_USER + 20) {
        g_hookTrace.push_back("newer");
        msg->wParam = 1234; // a WH_GETMESSAGE hook may change the message
    }
    return CallNextHookEx(g_newer, code, w, l);
}

LRESULT CALLBACK CallWndProcHook(int code, WPARAM w, LPARAM l)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
    if (cwp->message == WM_USER + 21)
        g_hookTrace.push_back("callwndproc");
    return CallNextHookEx(nullptr, code, w, l);
}

// A nonzero result without calling the next hook drops the message. Everything but a button press
// under HC_ACTION is passed on.
LRESULT CALLBACK EatClicks(int code, WPARAM w, LPARAM l)
{
    if (code == HC_ACTION && w == WM_LBUTTONDOWN)
        return 1;
    return CallNextHookEx(nullptr, code, w, l);
}

} // namespace

TEST_F(MessageTest, HooksRunNewestFirstAndSeeWhatTheyHook)
{
    HWND hwnd = MakeWindow();
    PumpPending();
    g_hookTrace.clear();
    // The installation order decides the trace: the hook set last is called first and reaches the
    // older one through CallNextHookEx.
    g_older = SetWindowsHookEx(WH_GETMESSAGE, OlderHook, nullptr, GetCurrentThreadId());
    g_newer = SetWindowsHookEx(WH_GETMESSAGE, NewerHook, nullptr, GetCurrentThreadId());
    HHOOK cwp = SetWindowsHookEx(WH_CALLWNDPROC, CallWndProcHook, nullptr, GetCurrentThreadId());
    HHOOK mouse = SetWindowsHookEx(WH_MOUSE, EatClicks, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(g_older && g_newer && cwp && mouse);

    PostMessage(hwnd, WM_USER + 20, 1, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 1234u);
    // A sent message does not pass through the queue, so only the WH_CALLWNDPROC hook adds to the
    // trace here.
    SendMessage(hwnd, WM_USER + 21, 0, 0);
    EXPECT_EQ(g_hookTrace, (std::vector<std::string> { "newer", "older", "callwndproc" }));

    // Posted mouse messages pass the mouse hook, which may swallow them.
    PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    PostMessage(hwnd, WM_LBUTTONUP, 0, 0);
    // The button press was posted first, but the hook discards it during this call, which then
    // returns the release.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONUP));

    EXPECT_TRUE(UnhookWindowsHookEx(g_newer));
    EXPECT_FALSE(UnhookWindowsHookEx(g_newer));
    UnhookWindowsHookEx(g_older);
    UnhookWindowsHookEx(cwp);
    UnhookWindowsHookEx(mouse);
    g_hookTrace.clear();
    PostMessage(hwnd, WM_USER + 20, 1, 0);
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_TRUE(g_hookTrace.empty());
    DestroyWindow(hwnd);
}

TEST_F(MessageTest, AModalLoopOnAWorkerRunsWhileTheUiThreadPaints)
{
    HWND ui = MakeWindow();
    PumpPending();
    std::atomic<int> uiPaints { 0 };
    std::atomic<int> dialogMessages { 0 };
    SetReaction([&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
        // This part counts on the UI thread and the next on the worker, since each window's
        // messages are handled by its owner.
        if (hwnd == ui && msg == WM_PAINT)
            ++uiPaints;
        if (hwnd != ui && msg == WM_USER + 30)
            ++dialogMessages;
        return false;
    });
    std::atomic<HWND> dialog { nullptr };
    std::thread worker([&] {
        // A progress dialog of the worker with its own loop.
        HWND hwnd = MakeWindow();
        dialog = hwnd;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        DestroyWindow(hwnd);
    });
    // The handle is published only after the window exists, so the posts below have a valid
    // target.
    while (!dialog)
        std::this_thread::yield();
    for (int i = 0; i < 5; ++i) {
        InvalidateRect(ui, nullptr, FALSE);
        PostMessage(dialog, WM_USER + 30, 0, 0);
        // The UI thread keeps painting while the worker's dialog runs.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // Draining the queue paints once per pass: default processing validates the window, so the
        // count is exactly i + 1.
        EXPECT_EQ(uiPaints, i + 1);
    }
    // WM_QUIT comes after the messages posted before it.
    PostThreadMessage(GetWindowThreadProcessId(dialog, nullptr), WM_QUIT, 0, 0);
    worker.join();
    EXPECT_EQ(dialogMessages, 5);
    DestroyWindow(ui);
}

TEST_F(MessageTest, RegisteredMessagesHaveOneNumberInEveryProcess)
{
    UINT a = RegisterWindowMessage("Lum.Test.Registered");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    // Names are compared without regard to case.
    EXPECT_EQ(RegisterWindowMessage("LUM.TEST.REGISTERED"), a);
    UINT b = RegisterWindowMessage("Lum.Test.Other");
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);

    // The variable is set only for the child and holds the path of its output file. Returning here
    // also keeps the child from forking another child.
    if (const char* role = std::getenv("LUM_ATOM_CHILD")) {
        // Child role: write the numbers this process sees.
        std::ofstream(role) << RegisterWindowMessage("Lum.Test.Other") << ' '
                            << RegisterWindowMessage("lum.test.registered");
        return;
    }
    // The process id in the name keeps test runs that overlap from sharing a file.
    std::string out = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/atoms-"
        + std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        setenv("LUM_ATOM_CHILD", out.c_str(), 1);
        // Runs this same test program again, restricted to this test, so that the child starts
        // with fresh process memory instead of a copy of the parent's.
        execl("/proc/self/exe", "platform_user_tests",
              "--gtest_filter=MessageTest.RegisteredMessagesHaveOneNumberInEveryProcess", nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and buffers inherited from
        // the parent, and the nonzero status fails the check below.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    UINT childB = 0;
    UINT childA = 0;
    // Read in the order the child writes them, Other first. If the file cannot be read, the values
    // stay 0 and cannot equal a, which is at least 0xC000.
    std::ifstream(out) >> childB >> childA;
    EXPECT_EQ(childA, a);
    EXPECT_EQ(childB, b);
    std::remove(out.c_str());
}

TEST_F(MessageTest, MsgWaitEndsForObjectsAndForNewMessages)
{
    // A manual-reset event: a successful wait leaves it set, so it must be reset by hand before
    // the waits that are meant to end for messages.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    ResetEvent(event);

    // A message posted by another thread wakes an endless wait.
    DWORD me = GetCurrentThreadId();
    std::thread poster([me] { PostThreadMessage(me, WM_USER + 40, 0, 0); });
    // With one handle, WAIT_OBJECT_0 would mean the event and WAIT_OBJECT_0 + 1 means a message.
    // It makes no difference whether the post comes before or during the wait.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    poster.join();
    // Once looked at, a message left in the queue is no longer new...
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    // ...unless the caller asks for what is waiting.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0 + 1);
    PumpPending();

    // A timer falling due ends a wait for QS_TIMER.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    // With no handles the message result is WAIT_OBJECT_0 + 0, so here the same value that meant
    // the event above reports the timer.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_TIMER), WAIT_OBJECT_0);
    KillTimer(nullptr, timer);
    CloseHandle(event);
}
