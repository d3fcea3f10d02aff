// Windows seen and reached from another process: the test executable starts
// itself again in a child role and the two talk through the window system.
#include "UserTestSupport.h"
#include "user_process_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace usertest;

namespace {

constexpr const char* kRole = "LUM_XPROC_ROLE";
constexpr const char* kFirstPid = "LUM_XPROC_FIRST_PID";
constexpr const char* kGoneWindow = "LUM_XPROC_GONE_WINDOW";
constexpr const char* kReplyTo = "LUM_XPROC_REPLY_TO";
constexpr const char* kMarker = "LumXprocMarker"; // the property the second process looks for
constexpr const char* kHolderTitle = "Cross-process holder";

HWND HandleFromText(const char* text) { return reinterpret_cast<HWND>(std::strtoull(text, nullptr, 0)); }
std::string TextOf(HWND hwnd) { return std::to_string(reinterpret_cast<uintptr_t>(hwnd)); }

// Starts this executable running one test, with extra environment entries.
pid_t SpawnRole(const std::string& test, const std::vector<std::string>& extra)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=CrossProcess." + test;
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return 0;
    return pid;
}

// Handles this thread's messages until `done` says so or `ms` pass.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        PumpPending();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool ChildEndedWell(pid_t pid, int ms)
{
    int status = 0;
    bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, ms);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

HWND MakeWindow(const char* title, DWORD style = WS_OVERLAPPEDWINDOW)
{
    return CreateWindowEx(0, RecordingClass(), title, style, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// The second start's side: walks the top-level windows as the program does,
// finds the first process's window by its property and posts to it.
TEST(CrossProcess, FinderChild)
{
    if (!getenv(kRole))
        GTEST_SKIP() << "runs only as the child of a cross-process test";
    const UINT hello = RegisterWindowMessage("LumXprocHello");
    ASSERT_NE(hello, 0u);
    HWND found = nullptr;
    for (int attempt = 0; attempt < 100 && !found; ++attempt) {
        for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (GetProp(h, kMarker)) {
                found = h;
                break;
            }
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(found, nullptr);

    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(found, &pid);
    EXPECT_NE(thread, 0u);
    EXPECT_EQ(pid, static_cast<DWORD>(std::atoi(getenv(kFirstPid))));
    EXPECT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread, TRUE));
    EXPECT_TRUE(AttachThreadInput(GetCurrentThreadId(), thread, FALSE));
    char name[64];
    EXPECT_EQ(GetClassName(found, name, sizeof name), static_cast<int>(strlen(RecordingClass())));
    EXPECT_STREQ(name, RecordingClass());
    char title[64];
    GetWindowText(found, title, sizeof title);
    EXPECT_STREQ(title, "First instance");
    EXPECT_TRUE(IsWindow(found));
    EXPECT_TRUE(IsWindowEnabled(found));
    EXPECT_EQ(GetProp(found, kMarker), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(FindWindow(RecordingClass(), "First instance"), found);

    // Destroyed before this process started: gone for everybody.
    HWND gone = HandleFromText(getenv(kGoneWindow));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, hello, 1, 2));

    EXPECT_TRUE(PostMessage(found, hello, 42, static_cast<LPARAM>(getpid())));
}

TEST(CrossProcess, ASecondProcessFindsTheWindowByPropertyAndPostsToIt)
{
    const UINT hello = RegisterWindowMessage("LumXprocHello");
    HWND first = MakeWindow("First instance");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(SetProp(first, kMarker, reinterpret_cast<HANDLE>(1)));
    HWND gone = MakeWindow("Gone");
    ASSERT_TRUE(DestroyWindow(gone));
    Log().Clear();

    pid_t child = SpawnRole("FinderChild", { std::string(kRole) + "=finder", std::string(kFirstPid) + "="
                                             + std::to_string(getpid()), std::string(kGoneWindow) + "=" + TextOf(gone) });
    ASSERT_GT(child, 0);
    const bool received = PumpUntil([&] { return !Log().Only({ hello }, first).empty(); }, 10000);
    EXPECT_TRUE(ChildEndedWell(child, 10000)) << "the second process failed its checks";
    ASSERT_TRUE(received);
    for (auto& entry : Log().Entries())
        if (entry.msg == hello) {
            EXPECT_EQ(entry.wParam, 42u);
            EXPECT_EQ(entry.lParam, static_cast<LPARAM>(child));
        }
    DestroyWindow(first);
}

// A process that keeps a window open until it is killed. Its window doubles
// what it is sent, hangs or disables itself on request, and tells the other
// process when it is activated.
TEST(CrossProcess, HolderChild)
{
    if (!getenv(kRole))
        GTEST_SKIP() << "runs only as the child of a cross-process test";
    const UINT twice = RegisterWindowMessage("LumXprocTwice");
    const UINT hang = RegisterWindowMessage("LumXprocHang");
    const UINT disable = RegisterWindowMessage("LumXprocDisable");
    const UINT activated = RegisterWindowMessage("LumXprocActivated");
    const UINT askBack = RegisterWindowMessage("LumXprocAskBack");
    const UINT ping = RegisterWindowMessage("LumXprocPing");
    const HWND replyTo = HandleFromText(getenv(kReplyTo));
    SetReaction([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
        if (msg == ping)
            PostMessage(replyTo, ping, reinterpret_cast<WPARAM>(hwnd), 0);
        if (msg == askBack) {
            // Sends back to the process that is waiting for this answer.
            *result = SendMessage(replyTo, twice, wParam, 0) + 1;
            return true;
        }
        if (msg == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE)
            PostMessage(replyTo, activated, 0, 0);
        if (msg == disable) {
            EnableWindow(hwnd, FALSE);
            *result = 1;
            return true;
        }
        if (msg == twice) {
            *result = static_cast<LRESULT>(wParam * 2);
            return true;
        }
        if (msg == hang) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            *result = 1;
            return true;
        }
        return false;
    });
    AllowMessageFromOtherProcesses(WM_USER + 78); // a program message of plain numbers
    HWND hwnd = MakeWindow(kHolderTitle);
    ASSERT_NE(hwnd, nullptr);
    // A child registers itself too, as the suite's views do: its handle is
    // handed over as a property of the top-level window.
    HWND child = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, hwnd, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(child, nullptr);
    SetProp(hwnd, "LumXprocChild", child);
    SetProp(hwnd, kMarker, reinterpret_cast<HANDLE>(7));
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

TEST(CrossProcess, AnotherProcessWindowAnswersUntilItsProcessIsKilled)
{
    const UINT twice = RegisterWindowMessage("LumXprocTwice");
    const UINT hang = RegisterWindowMessage("LumXprocHang");
    const UINT disable = RegisterWindowMessage("LumXprocDisable");
    const UINT activated = RegisterWindowMessage("LumXprocActivated");
    const UINT askBack = RegisterWindowMessage("LumXprocAskBack");
    const UINT ping = RegisterWindowMessage("LumXprocPing");
    SetReaction([&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
        if (msg != twice)
            return false;
        *result = static_cast<LRESULT>(wParam * 2);
        return true;
    });
    HWND me = MakeWindow("Reply to");
    pid_t child = SpawnRole("HolderChild", { std::string(kRole) + "=holder", std::string(kReplyTo) + "=" + TextOf(me) });
    ASSERT_GT(child, 0);
    // The holder sets its properties just after its window appears: wait for the last one.
    HWND holder = nullptr;
    PumpUntil([&] {
        holder = FindWindow(RecordingClass(), kHolderTitle);
        return holder && GetProp(holder, kMarker) == reinterpret_cast<HANDLE>(7);
    }, 10000);
    if (!holder) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the holder's window never appeared";
    }

    EXPECT_TRUE(IsWindow(holder));
    EXPECT_EQ(GetProp(holder, kMarker), reinterpret_cast<HANDLE>(7));
    HWND holderChild = reinterpret_cast<HWND>(GetProp(holder, "LumXprocChild"));
    EXPECT_TRUE(IsWindow(holderChild));
    Log().Clear();
    EXPECT_TRUE(PostMessage(holderChild, ping, 0, 0));
    EXPECT_TRUE(PumpUntil([&] { return !Log().Only({ ping }, me).empty(); }, 5000)) << "the child never answered";
    for (auto& entry : Log().Entries())
        if (entry.msg == ping) {
            EXPECT_EQ(entry.wParam, reinterpret_cast<WPARAM>(holderChild));
        }
    std::vector<HWND> listed;
    EnumWindows([](HWND h, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&listed));
    EXPECT_NE(std::find(listed.begin(), listed.end(), holder), listed.end());

    // Shown, activated, minimised, restored and disabled by its own process
    // on our request (as a second start treats the first), and we see the new state.
    EXPECT_FALSE(IsWindowVisible(holder));
    ShowWindow(holder, SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(holder));
    Log().Clear();
    EXPECT_TRUE(SetForegroundWindow(holder));
    EXPECT_TRUE(PumpUntil([&] { return !Log().Only({ activated }, me).empty(); }, 5000)) << "never activated";
    ShowWindow(holder, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(holder));
    ShowWindow(holder, SW_RESTORE);
    EXPECT_FALSE(IsIconic(holder));
    EXPECT_TRUE(IsWindowEnabled(holder));
    EXPECT_EQ(SendMessage(holder, disable, 0, 0), 1);
    EXPECT_FALSE(IsWindowEnabled(holder));

    DWORD_PTR answer = 0;
    EXPECT_EQ(SendMessageTimeout(holder, twice, 21, 0, SMTO_NORMAL, 5000, &answer), 1);
    EXPECT_EQ(answer, 42u);
    EXPECT_EQ(SendMessage(holder, twice, 5, 0), 10);
    // Its handler sends back to us while we wait for it: no deadlock.
    EXPECT_EQ(SendMessage(holder, askBack, 4, 0), 9);

    // Messages whose parameters point into the sender's memory never cross.
    char text[] = "not across";
    SetLastError(0);
    EXPECT_FALSE(PostMessage(holder, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(SendMessage(holder, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);
    EXPECT_STREQ(text, "not across");
    // Of the program's own messages, only those the receiver named as plain numbers.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(holder, WM_USER + 77, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(PostMessage(holder, WM_USER + 78, 1, 2));

    // A peer that hangs costs us the time-out, no more.
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(SendMessageTimeout(holder, hang, 0, 0, SMTO_NORMAL, 200, &answer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsWindow(holder));
    EXPECT_FALSE(IsWindow(holderChild));
    EXPECT_EQ(FindWindow(RecordingClass(), kHolderTitle), nullptr);
    EXPECT_FALSE(PostMessage(holder, twice, 1, 0));
    EXPECT_EQ(GetProp(holder, kMarker), nullptr);
    DestroyWindow(me);
    SetReaction(nullptr);
}
