// The worker among other threads and programs: another program holding the
// suite's source mutex pauses it and never deadlocks it; windows looking
// items up while the worker drops them never touch a freed item (run these
// under AddressSanitizer); suspenders, queueing and lookups on several
// threads against a program that keeps taking the mutex keep the lock order.
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include "kernel.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using rendertest::Listener;
using rendertest::RunLog;
using rendertest::ScriptedItem;

namespace {

const char* const kRole = "LUM_RENDER_TEST_ROLE";
constexpr DWORD kChurnMs = 2000;

// This test program run as another program of the suite, in a role: it gets
// `gate` as its standard input and `report` as its descriptor 3.
pid_t Spawn(const char* role, int gate, int report)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kRole) + "=" + role);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=OtherProgram.Run";
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate, 0);
    posix_spawn_file_actions_adddup2(&actions, report, 3);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Another program of the suite working on image files under the mutex.
TEST(OtherProgram, Run)
{
    const char* role = std::getenv(kRole);
    if (!role)
        GTEST_SKIP() << "runs only as the other program of the source mutex tests";
    HANDLE mutex = CreateMutexA(nullptr, FALSE, RenderScheduler::kSourceMutexName);
    ASSERT_NE(mutex, nullptr);
    if (std::string(role) == "hold") {
        // Holds the mutex until the gate closes.
        ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        ASSERT_EQ(write(3, "h", 1), 1);
        char byte;
        while (read(0, &byte, 1) > 0) { }
        ReleaseMutex(mutex);
    } else {
        // Takes and lets go of the mutex in short bursts for a while.
        ASSERT_EQ(write(3, "c", 1), 1);
        std::mt19937 random(42);
        const DWORD end = GetTickCount() + kChurnMs;
        while (GetTickCount() < end) {
            ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
            Sleep(random() % 3);
            ReleaseMutex(mutex);
            Sleep(random() % 3);
        }
    }
    CloseHandle(mutex);
}

class OtherProgramTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Finish();
    }
    // Starts the other program and waits until it is at work.
    void Start(const char* role)
    {
        ASSERT_EQ(pipe2(m_gate, O_CLOEXEC), 0);
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        m_child = Spawn(role, m_gate[0], report[1]);
        close(report[1]);
        ASSERT_GT(m_child, 0);
        char byte = 0;
        ASSERT_EQ(read(report[0], &byte, 1), 1) << "the other program did not start";
        close(report[0]);
    }
    // Closes the gate and waits for the other program to end.
    void Finish()
    {
        for (int& fd : m_gate) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        if (m_child > 0) {
            int status = 0;
            waitpid(m_child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            m_child = -1;
        }
    }

    RenderTestDir m_dir;
    int m_gate[2] { -1, -1 };
    pid_t m_child { -1 };
};

TEST_F(OtherProgramTest, AnotherProgramHoldingTheSourceMutexPausesTheWorker)
{
    auto manager = std::make_unique<DataCacheManager>((m_dir / "cache").c_str());
    Listener listener;
    RunLog log;
    WrapCoreList held;
    auto* item = new ScriptedItem("item", manager.get(), listener.Window(), &log);
    manager->AddItem(item);
    held.Add(item);

    Start("hold");
    manager->QueueThumbnail(item->GetId());
    listener.Settle(300);
    EXPECT_TRUE(log.Entries().empty()) << "the worker waits for the other program";
    EXPECT_FALSE(manager->WaitIdle(1));
    Finish();
    EXPECT_TRUE(listener.WaitFor(WM_THUMBNAIL_READY, item->GetId()));

    // Stopping while the other program holds the mutex does not wait for it:
    // the queued command goes unexecuted.
    item->ResetThumbnail();
    Start("hold");
    manager->QueueThumbnail(item->GetId());
    held.Clear();
    manager.reset();
    EXPECT_EQ(log.Entries().size(), 1u);
}

// The worker makes thumbnails and drops the items whose last keeper was their
// command, while two window threads look the same ids up, draw, reset and
// drop items, hold the worker, raise and cancel, and another program keeps
// taking the source mutex. Nothing may deadlock, and no item is used after it
// was freed.
TEST_F(OtherProgramTest, LookupsSuspendersAndAnotherProgramKeepTheLockOrder)
{
    DataCacheManager manager((m_dir / "cache").c_str());
    Start("churn");
    std::atomic<bool> stop { false };
    std::atomic<int> made { 0 };

    auto window = [&](unsigned seed) {
        std::mt19937 random(seed);
        TImage canvas;
        canvas.Create(64, 64, 24);
        while (!stop.load()) {
            // Items that only their commands keep: the worker drops them.
            for (int i = 0; i < 8; ++i) {
                auto* item = new ScriptedItem("x", &manager);
                manager.AddItem(item);
                WrapCoreList list;
                list.Add(item);
                item->DrawIntoDC(nullptr, RECT { 0, 0, 64, 64 }, nullptr);
                ++made;
            }
            const int size = manager.GetTableSize();
            for (int i = 0; i < 64; ++i) {
                const int id = static_cast<int>(random() % static_cast<unsigned>(size + 2)) - 1;
                if (WrapCoreRef item = manager.GetItem(id)) {
                    item->DrawIntoImage(&canvas, RECT { 0, 0, 64, 64 }, nullptr);
                    item->GetThumbnail();
                    switch (random() % 8) {
                    case 0:
                        item->RaisePriority();
                        break;
                    case 1:
                        manager.CancelItemCommands(id);
                        break;
                    case 2: {
                        RenderThreadSuspender hold(&manager);
                        item->ResetThumbnail();
                        break;
                    }
                    case 3:
                        manager.DropItem(id);
                        break;
                    case 4:
                        manager.QueueCacheWrite(id);
                        break;
                    default:
                        break;
                    }
                }
            }
        }
    };
    std::thread first(window, 1u), second(window, 2u);
    Sleep(kChurnMs);
    stop = true;
    first.join();
    second.join();
    Finish();

    bool idle = false;
    // Empty queues return at once while the worker still ends its last
    // command: that wait takes a pause of its own, or the loop spins through.
    for (int i = 0; i < 3000 && !idle; ++i) {
        idle = manager.WaitIdle(10) && !manager.IsBusy();
        if (!idle)
            Sleep(10);
    }
    EXPECT_TRUE(idle) << "the worker went on to the end of its queues";
    EXPECT_GT(made.load(), 0);
}

// The worker drops items while lookups hold them: a counted reference keeps
// each alive for as long as the looker uses it.
TEST(ItemLookups, AnItemTheWorkerDropsStaysWholeForAWindowThatLookedItUp)
{
    RenderTestDir dir;
    DataCacheManager manager((dir / "cache").c_str());
    std::atomic<int> deleted { 0 };
    constexpr int kItems = 2000;
    std::atomic<bool> done { false };
    std::atomic<long> touched { 0 };

    auto looker = [&](unsigned seed) {
        std::mt19937 random(seed);
        TImage canvas;
        canvas.Create(32, 32, 24);
        while (!done.load()) {
            const int id = static_cast<int>(random() % kItems);
            if (WrapCoreRef item = manager.GetItem(id)) {
                // Long enough for the worker to drop it meanwhile.
                for (int i = 0; i < 4; ++i) {
                    item->DrawIntoImage(&canvas, RECT { 0, 0, 32, 32 }, nullptr);
                    item->GetSizeText();
                    SwitchToThread();
                }
                ++touched;
            }
        }
    };
    std::vector<std::thread> lookers;
    for (unsigned seed = 1; seed <= 3; ++seed)
        lookers.emplace_back(looker, seed);
    {
        WrapCoreList list;
        for (int i = 0; i < kItems; ++i) {
            auto* item = new ScriptedItem("x", &manager, nullptr, nullptr, &deleted);
            manager.AddItem(item);
            list.Add(item);
            manager.QueueThumbnail(item->GetId());
        }
    } // from here on each item's command is its last keeper besides the table
    lum::test::WaitFor([&] { return deleted.load() >= kItems; }, 30000, "every item to be deleted");
    done = true;
    for (std::thread& t : lookers)
        t.join();
    EXPECT_EQ(deleted.load(), kItems) << "every item was dropped once its command and its lookers let go";
    EXPECT_EQ(manager.GetItem(kItems - 1).Get(), nullptr);
    EXPECT_GT(touched.load(), 0);
}

// The suite's shared objects cannot be had when their folder is not the
// user's own (another user made it first, or it is open to others): the
// worker takes turns with this process's threads on a lock of its own and
// makes the thumbnails, its threads idle once they are made. Run by the next
// test in a process whose runtime folder holds such a planted folder.
constexpr const char* kPlantedRole = "LUM_RENDER_PLANTED_OBJECTS";

TEST(PlantedObjectsFolder, DISABLED_ThumbnailsAreMadeAndTheThreadsIdle)
{
    const char* folder = std::getenv(kPlantedRole);
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(lum::UnusableNamedObjectFolder(), nullptr) << "the planted folder is refused";
    DataCacheManager manager((std::string(folder) + "/cache").c_str());
    Listener listener;
    WrapCoreList held;
    std::vector<WrapCoreForImage*> photos;
    for (int i = 0; i < 3; ++i) {
        const std::string path = std::string(folder) + "/photo" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(rendertest::WriteJpeg(path, 400, 300));
        auto* photo = new WrapCoreForImage(path.c_str(), listener.Window(), &manager, FALSE);
        manager.AddItem(photo);
        held.Add(photo);
        photos.push_back(photo);
        photo->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    }
    EXPECT_TRUE(listener.PumpUntil([&] { return listener.Heard().size() >= photos.size(); }, 20000))
        << "the worker answers every photo";
    for (WrapCoreForImage* photo : photos)
        EXPECT_TRUE(photo->GetThumbnail()) << photo->GetPath();
    // Nothing left to do: no thread of the process may keep a core busy.
    ASSERT_TRUE(listener.PumpUntil([&] { return !manager.GetScheduler().HasQueued() && !manager.IsBusy(); }));
    auto cpu = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double before = cpu();
    Sleep(1000);
    EXPECT_LT(cpu() - before, 300.0) << "milliseconds of processor time in a second of idling";
}

TEST(PlantedObjectsFolder, ThumbnailsAreMadeWithoutTheSuitesSharedObjects)
{
    RenderTestDir dir;
    const std::string run = dir / "run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    const std::string planted = run + "/lumarchive-objects";
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    ASSERT_EQ(chmod(planted.c_str(), 0755), 0);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + run);
    env.push_back(std::string(kPlantedRole) + "=" + std::string(dir / ""));
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=PlantedObjectsFolder.DISABLED_*";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), disabled.data(), nullptr };
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program with the planted folder failed (its output above)";
}

} // namespace
