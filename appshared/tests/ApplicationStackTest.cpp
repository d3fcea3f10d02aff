// The shared window registry, on tables of the test's own (the suite's real
// one is shared by every test process of a run). The cross-process test starts
// this executable again in a child role.
#include "appshared/ApplicationStack.h"
#include "env/PrivateMessages.h"

#include "env/AppEnv.h"
#include "test_mount_namespace.h"
#include "user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. The cross-process test copies the whole
// environment from it, so the child runs with the parent's settings plus two of its own.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Two of the suite's notifications, which cross processes.
constexpr UINT kHello = WM_HOLIDAYS_CHANGED;
// The parent replies with a second message because the child also hears its own kHello, so a
// second kHello would not prove that the parent answered.
constexpr UINT kAnswer = WM_PHOTO_INDEX_CHANGED;
// These variables carry the parent's mapping name and table file to the child. In an ordinary run
// they are unset, and the child test skips itself.
constexpr const char* kChildMapping = "LUM_APPSTACK_CHILD_MAPPING";
constexpr const char* kChildFile = "LUM_APPSTACK_CHILD_FILE";

// One notification as it reached a window, kept with the receiving window so that a test can check
// who got it and in which order.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by RecordingProc while a test pumps messages, in order of arrival. The fixture clears it
// before each test; the child process starts with it empty.
std::vector<Received> g_received;

// Records the two notifications and ignores other messages, such as those of creation, so the
// counts in the tests are exact. Everything still goes on to DefWindowProc, which a window needs
// in order to be created at all.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kHello || message == kAnswer)
        g_received.push_back({ hwnd, message, wParam, lParam });
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow()
{
    // The static initialiser registers the window class on the first call only, since registering
    // the same class name twice in a process fails.
    static const char* className = [] {
        WNDCLASSEX wc {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "AppStackTestWindow";
        RegisterClassEx(&wc);
        return "AppStackTestWindow";
    }();
    return CreateWindowEx(0, className, "registered", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                          nullptr);
}

// Handles what is queued now and returns without waiting, so a test calls it after a broadcast to
// let the posted messages reach RecordingProc.
void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// Polls `done` after each round of messages, because the conditions depend on what RecordingProc
// has stored. The steady clock keeps the limit right if the system time is changed. The short
// sleep leaves the processor to the other process.
bool PumpUntil(const std::function<bool()>& done, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Makes a recognisable handle value without creating a window, for tests that only store and
// compare handles: FakeHandle(5) is 0x7F000005. The broadcast tests that count messages need real
// windows from MakeWindow.
HWND FakeHandle(uintptr_t n) { return reinterpret_cast<HWND>(0x7F000000u + n); }

// A table of this test's own: its file in a fresh folder, its mapping name
// unique to this process.
class ApplicationStackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int serial = 0;
        // The serial is raised here and only read for the mapping name below, so both carry the
        // same number: process 4711 gets "appstack-4711-1" and "lum_appstack_test_4711_1" for its
        // first test, then 2 for the next.
        m_dir = fs::temp_directory_path() / ("appstack-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(m_dir);
        m_mapping = "lum_appstack_test_" + std::to_string(getpid()) + "_" + std::to_string(serial);
        g_received.clear();
    }
    void TearDown() override
    {
        // With an error code remove_all reports instead of throwing, so a failed cleanup does not
        // fail a test that passed.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    // Nothing is opened before this call, so a test can first put something else at the table's
    // path, as the link test does.
    std::unique_ptr<ApplicationStack> MakeStack()
    {
        return std::make_unique<ApplicationStack>((m_dir / "application_stack").string(), m_mapping);
    }
    // The table as another program sees it: the bytes of the file.
    std::vector<unsigned char> FileBytes() const
    {
        // Reads the file afresh on every call, not through the stack object, so a copy taken
        // earlier does not show later changes. A file that cannot be opened gives an empty vector.
        std::ifstream in(m_dir / "application_stack", std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    fs::path m_dir;
    std::string m_mapping;
};

// Reads four bytes lowest first: 01 00 00 7F gives 0x7F000001. The top byte is cast before the
// shift, as a value of 0x80 or more would otherwise run into the sign bit of an int. The caller
// makes sure that at + 3 is inside the vector.
uint32_t Word(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

// The layout is checked byte by byte because separate programs read the same table. Each of the 64
// slots takes 128 bytes, 8192 in all: a word that is 1 while in use, the window handle at offset 4
// and the name at offset 64.
TEST_F(ApplicationStackTest, SlotsKeepTheSharedLayoutAndFreedSlotsAreReusedLowestFirst)
{
    auto stack = MakeStack();
    ASSERT_TRUE(stack->IsOpen());
    // Fills every slot in order, so window i lands in slot i. Only slot 1 gets a different name,
    // which lets the checks below recognise it.
    for (uintptr_t i = 0; i < ApplicationStack::kSlotCount; ++i)
        ASSERT_TRUE(stack->Register(FakeHandle(i), i == 1 ? "Inkroom" : "Lumarchive")) << i;
    // Both refusals come from a full table, and the second handle is also already in slot 3.
    EXPECT_FALSE(stack->Register(FakeHandle(100), "Lumarchive")) << "a 65th window";
    EXPECT_FALSE(stack->Register(FakeHandle(3), "Other")) << "a window already registered";

    std::vector<unsigned char> bytes = FileBytes();
    // An assertion and not an expectation, because the reads below index into the vector without a
    // check of their own.
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(Word(bytes, 128 + 0), 1u);
    EXPECT_EQ(Word(bytes, 128 + 4), 0x7F000001u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[128 + 64]), "Inkroom");
    // The bytes between the handle and the name must stay zero, so that nothing private to one
    // program gets into the shared layout.
    for (int i = 8; i < 64; ++i)
        EXPECT_EQ(bytes[128 + i], 0) << i;

    // Slot 5 is freed before slot 2, so a table that reused slots in the order they were freed
    // would take slot 5 next and fail the check below.
    EXPECT_TRUE(stack->Unregister(FakeHandle(5)));
    EXPECT_TRUE(stack->Unregister(FakeHandle(2)));
    EXPECT_FALSE(stack->Unregister(FakeHandle(2)));
    bytes = FileBytes();
    EXPECT_TRUE(std::all_of(bytes.begin() + 256, bytes.begin() + 384, [](unsigned char b) { return b == 0; }))
        << "a freed slot is zeroed whole";
    ASSERT_TRUE(stack->Register(FakeHandle(200), "Foyer"));
    bytes = FileBytes();
    // Slot 2 begins at 2 * 128 = 256. Slot 5, at 640, must still be marked free.
    EXPECT_EQ(Word(bytes, 256 + 4), 0x7F000000u + 200) << "the lowest free slot is taken";
    EXPECT_EQ(Word(bytes, 5 * 128), 0u);
}

TEST_F(ApplicationStackTest, NamesMatchWithoutRegardToCase)
{
    auto stack = MakeStack();
    // Longer than the 64 bytes a slot has for the name, which leaves 63 characters and the closing
    // zero.
    const std::string longName(80, 'x');
    ASSERT_TRUE(stack->Register(FakeHandle(1), "Lumarchive"));
    ASSERT_TRUE(stack->Register(FakeHandle(2), "LUMARCHIVE"));
    ASSERT_TRUE(stack->Register(FakeHandle(3), "Leafbook"));
    ASSERT_TRUE(stack->Register(FakeHandle(4), longName.c_str()));

    EXPECT_TRUE(stack->IsRegistered("lumArchive"));
    EXPECT_FALSE(stack->IsRegistered("Lumarchiv"));
    EXPECT_TRUE(stack->IsRegistered(longName.c_str())) << "a long name stands for its first 63 characters";
    // The fourth registration is in slot 3, so its name starts at 3 * 128 + 64 = 448. Comparing
    // whole strings also proves that the cut name is terminated and does not run past the slot.
    EXPECT_STREQ(reinterpret_cast<const char*>(&FileBytes()[3 * 128 + 64]), std::string(63, 'x').c_str());

    // One call frees every slot of that name: windows 1 and 2 were registered in different case,
    // and afterwards neither spelling is found.
    EXPECT_TRUE(stack->UnregisterByName("LumArchive"));
    EXPECT_FALSE(stack->IsRegistered("Lumarchive"));
    EXPECT_FALSE(stack->UnregisterByName("Lumarchive"));
    EXPECT_TRUE(stack->IsRegistered("leafbook"));
    EXPECT_TRUE(stack->UnregisterByName(longName.c_str()));

    // The main window registers under the program's title.
    ASSERT_TRUE(stack->RegisterMain(FakeHandle(9)));
    // The slots of this name were freed above, so the match can only come from RegisterMain, which
    // takes no name from its caller.
    EXPECT_TRUE(stack->IsRegistered("LUMARCHIVE"));
}

TEST_F(ApplicationStackTest, BroadcastReachesTheSendersOwnWindowsAndSkipsDeadOnes)
{
    auto stack = MakeStack();
    HWND first = MakeWindow();
    HWND gone = MakeWindow();
    HWND second = MakeWindow();
    ASSERT_TRUE(first && gone && second);
    // Registered in this order the windows take slots 0, 1 and 2, with the one to be destroyed in
    // the middle, so the broadcast has to get past a dead slot to reach the last.
    ASSERT_TRUE(stack->Register(first, "Lumarchive"));
    ASSERT_TRUE(stack->Register(gone, "Lumarchive"));
    ASSERT_TRUE(stack->Register(second, "Palette"));
    DestroyWindow(gone); // died without leaving the table

    // The result is 0 here, where two windows are reached, and also without a table, so it does
    // not tell whether anyone got the message.
    EXPECT_EQ(stack->Broadcast(kHello, reinterpret_cast<WPARAM>(first), 42), 0);
    Pump();
    // Exactly two, so the dead window got nothing and neither live one got the message twice. The
    // assertion also guards the two indexed reads below.
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].window, first) << "in slot order";
    EXPECT_EQ(g_received[1].window, second);
    for (const Received& r : g_received) {
        EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(first));
        EXPECT_EQ(r.lParam, 42);
    }
    DestroyWindow(first);
    DestroyWindow(second);
}

TEST_F(ApplicationStackTest, WithoutATableEveryOperationFails)
{
    // The folder does not exist and the stack does not create it, so there is no place for the
    // file. Callers need no check of IsOpen first: each operation just reports failure.
    ApplicationStack stack((m_dir / "missing-folder" / "application_stack").string(), m_mapping);
    EXPECT_FALSE(stack.IsOpen());
    EXPECT_FALSE(stack.Register(FakeHandle(1), "Lumarchive"));
    EXPECT_FALSE(stack.IsRegistered("Lumarchive"));
    EXPECT_FALSE(stack.Unregister(FakeHandle(1)));
    EXPECT_FALSE(stack.UnregisterByName("Lumarchive"));
    EXPECT_EQ(stack.Broadcast(kHello, 0, 0), 0);
}

TEST_F(ApplicationStackTest, ALinkPlantedAtTheTablesPathNeverRedirectsAWrite)
{
    const fs::path victim = m_dir / "victim";
    // The victim is as large as a real table, so its size alone would not give it away, and any
    // byte written through the link would replace a 'p'.
    const std::string precious(ApplicationStack::kTableSize, 'p');
    std::ofstream(victim, std::ios::binary) << precious;
    fs::create_symlink(victim, m_dir / "application_stack");

    auto stack = MakeStack();
    ASSERT_TRUE(stack->IsOpen()) << "the table is made afresh in the link's place";
    EXPECT_TRUE(stack->Register(FakeHandle(1), "Lumarchive"));
    std::ifstream in(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), precious);
    // is_symlink looks at the entry itself while status follows links, so only both checks
    // together show that a regular file with owner-only access took the link's place.
    EXPECT_FALSE(fs::is_symlink(m_dir / "application_stack"));
    EXPECT_EQ(fs::status(m_dir / "application_stack").permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "the table is the user's alone";
}

TEST_F(ApplicationStackTest, TheProcessTableLivesInThePerUserDataFolder)
{
    // This is the one table here that other test processes share, so the test only asks questions
    // and registers nothing. Two calls must give the same object.
    ApplicationStack* stack = ApplicationStack::GetInstance();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack, ApplicationStack::GetInstance());
    EXPECT_EQ(stack->GetFilePath(), std::string(AppEnv::Instance()->GetUserDataPath()) + "/application_stack");
    EXPECT_TRUE(stack->IsOpen());
}

// The child's side: it finds the parent's registration (the table was not
// zeroed), registers a window, broadcasts, and waits for the parent's answer.
TEST(ApplicationStackChild, SharesTheTableWithTheParent)
{
    // A plain TEST without the fixture, since the table and its folder belong to the parent, which
    // also removes them.
    const char* mapping = getenv(kChildMapping);
    const char* file = getenv(kChildFile);
    if (!mapping || !file)
        GTEST_SKIP() << "runs only as the child of the cross-process test";
    ApplicationStack stack(file, mapping);
    ASSERT_TRUE(stack.IsOpen());
    ASSERT_TRUE(stack.IsRegistered("Parent"));
    HWND window = MakeWindow();
    // Registering comes before the broadcast for two reasons: the child's own window has to be in
    // the table to receive it, and the parent looks for this slot as soon as it hears the message.
    ASSERT_TRUE(stack.Register(window, "Child"));
    // The wParam tells the parent which window is speaking, and the 7 in lParam is the mark it
    // waits for.
    stack.Broadcast(kHello, reinterpret_cast<WPARAM>(window), 7);
    const bool answered = PumpUntil(
        [&] {
            for (const Received& r : g_received)
                if (r.message == kAnswer)
                    return true;
            return false;
        },
        20000);
    // An expectation and not an assertion, so the child still leaves the table below when no
    // answer came.
    EXPECT_TRUE(answered);
    bool ownHello = false;
    for (const Received& r : g_received)
        ownHello |= r.message == kHello && r.wParam == reinterpret_cast<WPARAM>(window);
    EXPECT_TRUE(ownHello) << "the sender's own window gets its broadcast too";
    // The child must free its slot itself before it ends, because the parent checks afterwards
    // that the name is gone.
    EXPECT_TRUE(stack.Unregister(window));
    DestroyWindow(window);
}

TEST_F(ApplicationStackTest, TwoProcessesSeeEachOthersSlots)
{
    auto stack = MakeStack();
    HWND window = MakeWindow();
    // The parent has to be in the table before the child starts, as the child asserts at once that
    // it finds this name.
    ASSERT_TRUE(stack->Register(window, "Parent"));

    // The link leads to the running executable, so the child is the same test program whatever the
    // working directory or the name it was started by.
    const std::string self = fs::read_symlink("/proc/self/exe");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kChildMapping) + "=" + m_mapping);
    env.push_back(std::string(kChildFile) + "=" + (m_dir / "application_stack").string());
    std::vector<char*> envp;
    // The pointers are taken only once `env` is complete: a later push_back could move the strings
    // and leave earlier pointers dangling. The list ends with a null pointer, as posix_spawn
    // expects.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=ApplicationStackChild.SharesTheTableWithTheParent";
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    HWND childWindow = nullptr;
    const bool heard = PumpUntil(
        [&] {
            // The parent's window takes part in the broadcast like any other. The child's handle
            // comes out of wParam and is needed only as proof that another window spoke.
            for (const Received& r : g_received)
                if (r.message == kHello && r.lParam == 7)
                    childWindow = reinterpret_cast<HWND>(r.wParam);
            return childWindow != nullptr;
        },
        20000);
    EXPECT_TRUE(heard) << "the child's broadcast reaches the parent's window";
    // Has to be asked before the answer goes out: until then the child is waiting and its slot is
    // still taken. The lower-case name matches "Child" as well.
    EXPECT_TRUE(stack->IsRegistered("child")) << "the child's slot is seen here";
    EXPECT_NE(childWindow, window);
    stack->Broadcast(kAnswer, reinterpret_cast<WPARAM>(window), 0);

    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs, so messages are still handled
    // meanwhile. The 30 seconds exceed the child's own 20 second wait, so a child that hears
    // nothing fails by itself and leaves its report first.
    const bool ended = PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 30000);
    // A child that hangs is killed and then waited for, so neither it nor a zombie outlives the
    // test.
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended);
    // The test program exits with 0 only if no check failed, so this brings the child's own checks
    // into the parent's result.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(stack->IsRegistered("Child")) << "the child left the table";
    EXPECT_TRUE(stack->IsRegistered("Parent"));
    DestroyWindow(window);
}

// At the first start on a full disk the table's file could be made but not
// filled: the registry stays closed (the library then reports the full disk)
// instead of the program being killed as it zeroes the table. Run by the next
// test with the data folder on a small full tmpfs.
constexpr const char* kFullDataFolder = "LUM_APPSTACK_FULL_FOLDER";

// The DISABLED_ prefix keeps it out of an ordinary run, where it would have neither the folder
// variable nor the right to mount.
TEST(ApplicationStackOnAFullDisk, DISABLED_TheTableStaysClosed)
{
    const char* folder = getenv(kFullDataFolder);
    ASSERT_NE(folder, nullptr);
    // 16 KiB would hold the 8192-byte table twice, so it is the filling on the next line that
    // leaves no room for it.
    ASSERT_TRUE(lum::test::MountSmallTmpfs(folder, 16 * 1024)) << strerror(errno);
    ASSERT_TRUE(lum::test::FillUp(folder));
    ApplicationStack stack(std::string(folder) + "/application_stack", "lum_appstack_full_" + std::to_string(getpid()));
    EXPECT_FALSE(stack.IsOpen());
    EXPECT_FALSE(stack.Register(FakeHandle(1), "Lumarchive"));
}

TEST(ApplicationStackOnAFullDisk, AFirstStartOnAFullDiskLeavesTheTableClosed)
{
    // An empty text means that a mount namespace can be had; otherwise the text is the reason
    // shown for the skip.
    if (const std::string why = lum::test::MountNamespaceUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const fs::path folder = fs::temp_directory_path() / ("appstack-full-" + std::to_string(getpid()));
    const int status = lum::test::RunInMountNamespace(LUM_SCRIPTS_DIR, "ApplicationStackOnAFullDisk.DISABLED_*",
                                                      { std::string(kFullDataFolder) + "=" + folder.string() });
    // By the shell's convention a status above 128 is 128 plus a signal number, for example 135
    // for signal 7. That separates a killed process from a failed check.
    EXPECT_EQ(status, 0) << "the child's output says what failed (" << (status > 128 ? "killed by a signal" : "a check") << ")";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
