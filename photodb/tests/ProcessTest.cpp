// Several processes on one library: the suite-wide command mutex keeps their
// writes apart, a writer killed in the middle leaves every committed row, and a
// caller's wait stays bounded while another program holds the mutex.
#include "DbTestSupport.h"

#include "photodb/KeywordRecords.h"
#include "photodb/LibrarySchema.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"

#include "kernel.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

const char* const kRole = "LUM_PHOTODB_TEST_ROLE";
const char* const kLibrary = "LUM_PHOTODB_TEST_LIBRARY";
constexpr int kPhotosPerWriter = 150;

std::string PathOf(const std::string& role, int i) { return "/photos/" + role + "/" + std::to_string(i) + ".jpg"; }

BOOL AddOne(DbManager& db, const std::string& path)
{
    PhotoRow row;
    row.FullPath = path;
    row.FileSize = 1;
    return db.AddPhotoRows({ row }, FALSE);
}

// Starts this test executable as a child running one test, with the role and
// library in its environment; `gate` becomes its standard input and `report`
// (when given) its descriptor 3.
pid_t Spawn(const char* test, const std::string& role, const std::string& library, int gate, int report = -1)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(std::string(kRole) + "=" + role);
    env.push_back(std::string(kLibrary) + "=" + library);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = std::string("--gtest_filter=") + test;
    char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, gate, 0);
    if (report >= 0)
        posix_spawn_file_actions_adddup2(&actions, report, 3);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

void WaitForGate()
{
    char byte;
    while (read(0, &byte, 1) > 0) { }
}

std::set<std::string> StoredPaths(DbManager& db)
{
    RecordRef all(new GetPhotos(1, nullptr));
    EXPECT_TRUE(db.Submit(all.Get(), nullptr, TRUE));
    return std::set<std::string>(all->GetPaths().begin(), all->GetPaths().end());
}

class Processes : public LibraryTest {
protected:
    // A library whose first run is recorded as finished, so that the children
    // open it as it is.
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_TRUE(Db().MarkFirstRunFinished());
        // Close-on-exec, so that no child keeps the gate open for the others.
        ASSERT_EQ(pipe2(m_gate, O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        for (int fd : m_gate)
            if (fd >= 0)
                close(fd);
        LibraryTest::TearDown();
    }
    void OpenGate()
    {
        close(m_gate[0]);
        close(m_gate[1]);
        m_gate[0] = m_gate[1] = -1;
    }
    int m_gate[2] { -1, -1 };
};

TEST(ProcessChild, Writer)
{
    const char* role = getenv(kRole);
    if (!role || std::string(role).rfind("writer", 0) != 0)
        GTEST_SKIP() << "runs only as a child of the two-writer test";
    DbManager db(getenv(kLibrary));
    ASSERT_NE(db.GetThread(), nullptr);
    WaitForGate();
    for (int i = 0; i < kPhotosPerWriter; ++i)
        ASSERT_TRUE(AddOne(db, PathOf(role, i))) << i;
}

TEST_F(Processes, TwoWritersAtOnceLoseNothing)
{
    std::vector<pid_t> children;
    for (const char* role : { "writer-a", "writer-b" }) {
        pid_t pid = Spawn("ProcessChild.Writer", role, m_path, m_gate[0]);
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    OpenGate();
    // This process writes at the same time through its own connection.
    for (int i = 0; i < kPhotosPerWriter; ++i)
        ASSERT_TRUE(AddOne(Db(), PathOf("parent", i)));
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    std::set<std::string> stored = StoredPaths(Db());
    EXPECT_EQ(stored.size(), 3u * kPhotosPerWriter);
    for (const char* role : { "writer-a", "writer-b", "parent" })
        for (int i = 0; i < kPhotosPerWriter; ++i)
            EXPECT_TRUE(stored.count(PathOf(role, i))) << PathOf(role, i);
}

TEST(ProcessChild, EndlessWriter)
{
    const char* role = getenv(kRole);
    if (!role || std::string(role) != "endless")
        GTEST_SKIP() << "runs only as a child of the killed-writer test";
    DbManager db(getenv(kLibrary));
    ASSERT_NE(db.GetThread(), nullptr);
    // Each photo is reported once its submission has returned, that is once it
    // is committed; the parent kills this process at some point after that.
    for (int i = 0;; ++i) {
        ASSERT_TRUE(AddOne(db, PathOf("endless", i)));
        std::string line = std::to_string(i) + "\n";
        if (write(3, line.data(), line.size()) < 0)
            return;
    }
}

TEST_F(Processes, AWriterKilledMidWriteLeavesEveryCommittedRow)
{
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t pid = Spawn("ProcessChild.EndlessWriter", "endless", m_path, m_gate[0], report[1]);
    ASSERT_GT(pid, 0);
    close(report[1]);
    m_db.reset(); // the parent's connection is closed while the child writes

    int committed = -1;
    std::string pending;
    char buffer[256];
    while (committed < 300) {
        ssize_t n = read(report[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0) << "the writer stopped early";
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            committed = std::stoi(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Lines written before the kill may still sit in the pipe.
    ssize_t n;
    while ((n = read(report[0], buffer, sizeof buffer)) > 0) {
        pending.append(buffer, size_t(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            committed = std::stoi(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    close(report[0]);

    EXPECT_TRUE(IsLibraryFileSound(m_path));
    std::set<std::string> stored = StoredPaths(Db());
    EXPECT_GE(stored.size(), size_t(committed + 1));
    for (int i = 0; i <= committed; ++i)
        ASSERT_TRUE(stored.count(PathOf("endless", i))) << "committed row " << i << " lost";
    EXPECT_TRUE(std::filesystem::exists(m_path)) << "the library was not moved aside";
    EXPECT_FALSE(std::filesystem::exists(m_path + ".old0"));
    // The library still takes writes: the dead writer's hold on the command mutex is gone.
    EXPECT_TRUE(AddOne(Db(), "/photos/after.jpg"));
    EXPECT_GT(Db().GetPhotoID("/photos/after.jpg", TRUE), 0);
}

TEST(ProcessChild, MutexHolder)
{
    const char* role = getenv(kRole);
    if (!role || std::string(role) != "mutex holder")
        GTEST_SKIP() << "runs only as a child of the held-mutex test";
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kDbCommandMutexName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 30000), WAIT_OBJECT_0);
    ASSERT_EQ(write(3, "held\n", 5), 5);
    // Until the parent opens the gate; at most 10 s, so that a parent that
    // waits for the mutex without limit still comes to an end.
    pollfd gate { 0, POLLIN, 0 };
    poll(&gate, 1, 10000);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(Processes, AWaitRunningOutWhileAnotherProgramHoldsTheMutexWithdrawsTheRecord)
{
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t pid = Spawn("ProcessChild.MutexHolder", "mutex holder", m_path, m_gate[0], report[1]);
    ASSERT_GT(pid, 0);
    close(report[1]);
    char held[5] {};
    ASSERT_EQ(read(report[0], held, sizeof held), 5) << "the other program took the mutex";
    close(report[0]);

    ADOThread* thread = Db().GetThread();
    const DWORD stepMs = std::exchange(thread->m_waitStepMs, 20);
    const int steps = std::exchange(thread->m_waitSteps, 5);
    RecordRef record(new CreateKeywordRecord(nullptr, 0, "never", 1));
    const auto start = std::chrono::steady_clock::now();
    const BOOL result = Db().Submit(record.Get(), nullptr, TRUE);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result);
    EXPECT_LT(waited, std::chrono::seconds(5)) << "the caller's wait is bounded";
    EXPECT_EQ(record->GetRefCount(), 1) << "withdrawn from the queue: only the caller holds it";

    OpenGate();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    thread->m_waitStepMs = stepMs;
    thread->m_waitSteps = steps;
    EXPECT_EQ(Db().GetKeywordID("never", TRUE), 0) << "a withdrawn write never happens later";
    EXPECT_GT(Db().CreateKeyword(0, "after"), 0);
}

} // namespace
