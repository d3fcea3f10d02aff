/*
 * Checks that named mutexes, events, semaphores and file mappings behave as shared objects across
 * handles and processes, and that the files behind them appear and vanish at the right times.
 * Tests needing a second process start this same executable with a role in its environment; the
 * role runs before main, and its exit code carries the finding back to the parent. Parent and
 * child agree on object names passed in the environment, and a semaphore or a report file tells
 * the parent when the child is ready. Roles that sleep for good must be killed and reaped by the
 * test that started them.
 */
#include "kernel.h"
#include "kernel/NamedObjects.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. StartChild copies the entries from it.
extern char** environ;

namespace {

// Milliseconds, so 30 seconds. It bounds waits that should succeed, so that a lost signal fails
// the test instead of hanging it.
constexpr DWORD kLongWait = 30000;

// Declared ahead of RunChildRole because one role starts a child of its own. The default arguments
// belong here and may not be repeated at the definition.
pid_t StartChild(const char* role, const std::string& name, const std::string& other = {},
                 std::initializer_list<const char*> extra = {});
int WaitChild(pid_t pid);

// The child roles: this executable started again with LUM_KSYNC_CHILD set
// runs one of these before any test and exits with its result.
int RunChildRole(const std::string& role, const char* name, const char* other)
{
    if (role == "hold-mutex") {
        // Takes the mutex, tells the parent through a named semaphore, then
        // waits to be killed (or released through a named event).
        HANDLE mutex = CreateMutex(nullptr, FALSE, name);
        // Only a plain WAIT_OBJECT_0 counts, so taking over an abandoned mutex ends the role too.
        // The mutex is owned before the semaphore is released, which lets the parent rely on it
        // being held once its wait returns.
        if (!mutex || WaitForSingleObject(mutex, kLongWait) != WAIT_OBJECT_0)
            return 10;
        HANDLE ready = OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, other);
        if (!ready || !ReleaseSemaphore(ready, 1, nullptr))
            return 11;
        // Does not return, so ownership lasts until the process dies. Returning would end the
        // process and let the mutex go.
        Sleep(INFINITE);
    }
    if (role == "probe-create-owned") {
        // As a start-up guard does: create owned, and learn whether it existed.
        HANDLE mutex = CreateMutex(nullptr, TRUE, name);
        if (!mutex)
            return 20;
        // The last error must be read before ReleaseMutex, which may replace it. Bit 1 means the
        // mutex already existed and bit 2 that this process did not own it: 0 is a new, owned
        // mutex, and 3 is one that existed and stayed with its holder.
        int result = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
        if (!ReleaseMutex(mutex) && GetLastError() == ERROR_NOT_OWNER)
            result |= 2;
        return result;
    }
    if (role == "hold-and-ask-own-child") {
        // Holds the mutex, has a child of its own probe it, writes the
        // child's answer to the file `other`, then waits to be killed.
        HANDLE mutex = CreateMutex(nullptr, TRUE, name);
        if (!mutex)
            return 40;
        // No extra variables are passed, so the grandchild inherits this process's LUM_OBJECTS
        // setting and should see the same objects.
        const int answer = WaitChild(StartChild("probe-create-owned", name));
        // The parent polls for the final name. Writing to a side file and renaming it within one
        // folder makes the answer appear whole. The stream is a temporary, so it is flushed and
        // closed at the end of its statement, before the rename.
        const std::string written = std::string(other) + ".part";
        std::ofstream(written) << answer << "\n";
        if (rename(written.c_str(), other) != 0)
            return 41;
        Sleep(INFINITE);
    }
    // The environment is changed before this role makes its first object. Exit code 30 means that
    // no mutex could be made, which is the result the planted guard link test expects.
    if (role == "create-in") {
        // A new runtime folder for this process, with the user's objects
        // rather than a test's: its objects live there.
        setenv("XDG_RUNTIME_DIR", other, 1);
        unsetenv("LUM_OBJECTS");
        HANDLE mutex = CreateMutex(nullptr, FALSE, name);
        return mutex ? 0 : 30;
    }
    // An unknown role gets a code no role uses, so a misspelt name cannot pass for a result.
    return 99;
}

// The initializer runs during static initialization, ahead of main and so ahead of the test
// runner. _exit ends a child without running static destructors or exit handlers. In an ordinary
// run the variable is unset and the constant just becomes 0.
[[maybe_unused]] const int g_childRole = [] {
    const char* role = getenv("LUM_KSYNC_CHILD");
    if (role)
        _exit(RunChildRole(role, getenv("LUM_KSYNC_NAME"), getenv("LUM_KSYNC_OTHER")));
    return 0;
}();

// Starts this executable in a child role, with our environment but for the
// role's variables and the `extra` ones ("NAME=value"), which replace ours.
pid_t StartChild(const char* role, const std::string& name, const std::string& other,
                 std::initializer_list<const char*> extra)
{
    std::string roleVar = std::string("LUM_KSYNC_CHILD=") + role;
    std::string nameVar = "LUM_KSYNC_NAME=" + name;
    std::string otherVar = "LUM_KSYNC_OTHER=" + other;
    // Tells which inherited entries to leave out. Dropping the old LUM_KSYNC_ values matters when
    // a child starts a child: with two entries of one name, getenv could return the stale one.
    auto replaced = [&](const char* entry) {
        if (std::strncmp(entry, "LUM_KSYNC_", 10) == 0)
            return true;
        for (const char* e : extra) {
            const char* equals = std::strchr(e, '=');
            // The equals sign is part of the comparison. For "LUM_OBJECTS=per-process" the length
            // is 12, so "LUM_OBJECTS=" matches whatever its value, but a longer variable name with
            // the same beginning does not.
            const size_t length = equals ? static_cast<size_t>(equals - e) + 1 : std::strlen(e);
            if (std::strncmp(entry, e, length) == 0)
                return true;
        }
        return false;
    };
    // Holds borrowed pointers into environ, the extra strings and the three local strings. All of
    // them must stay alive and unchanged until posix_spawn has returned; the null entry ends the
    // list.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.push_back(*e);
    for (const char* e : extra)
        env.push_back(const_cast<char*>(e));
    env.push_back(roleVar.data());
    env.push_back(nameVar.data());
    env.push_back(otherVar.data());
    env.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    // The filter excludes every test. Should a child get as far as main, it would run none rather
    // than start the suite again.
    char filter[] = "--gtest_filter=-*";
    char* argv[] = { exe, filter, nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    return pid;
}

// Blocks until the child ends and reaps it. A normal exit gives its code; death by a signal gives
// 128 plus the signal number, so SIGKILL, 9 on Linux, reads as 137 and stays clear of the role
// codes, which are all below 128.
int WaitChild(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The process id keeps test programs running at the same time from meeting under one name.
// Children must receive the finished string, since calling this in a child would give another
// name.
std::string UniqueName(const char* base) { return std::string(base) + " " + std::to_string(getpid()); }

// Owns one handle and closes it at the end of scope. Initialize it straight from a create or open
// call: a copy would close the same handle twice. The constructor makes no system call, so
// GetLastError on the next line still reports on the create.
struct Handle {
    HANDLE h { nullptr };
    Handle(HANDLE handle) : h(handle) { }
    ~Handle() { reset(); }
    // Clearing the member stops the destructor from closing again. Tests call this early where the
    // moment of the last close is what they check.
    void reset()
    {
        if (h)
            CloseHandle(h);
        h = nullptr;
    }
    operator HANDLE() const { return h; }
};

} // namespace

TEST(KernelNamedObjects, MutexHeldByChildExcludesUsAndIsAbandonedWhenItIsKilled)
{
    std::string name = UniqueName("Velk Framewright Studio DB Cmd mutex");
    std::string readyName = UniqueName("child ready");
    // Starts at 0, so the parent blocks until the child releases it. It must exist before the
    // child starts, because the child opens it and exits with 11 if it is not found.
    Handle ready = CreateSemaphore(nullptr, 0, 1, readyName.c_str());
    ASSERT_NE(ready.h, nullptr);
    pid_t child = StartChild("hold-mutex", name, readyName);
    ASSERT_GT(child, 0);
    // The message is evaluated only on failure. The kill comes first because the child may be
    // asleep for good; if it has already exited, the kill changes nothing and WaitChild reports
    // its own code, such as 10.
    ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0) << "child exit: " << (kill(child, SIGKILL), WaitChild(child));

    Handle mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(mutex.h, nullptr) << "the child holds it, so it exists";
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A wait over the named mutex and a local event: the event answers.
    Handle local = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE mixed[2] = { mutex, local };
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, kLongWait), WAIT_OBJECT_0 + 1);
    // The event is manual-reset and would stay signalled. Once it is cleared, only the mutex at
    // index 0 can end the next mixed wait.
    ResetEvent(local);

    kill(child, SIGKILL);
    // Reaping the child first makes sure it is gone before the wait. WAIT_ABANDONED_0 then names
    // index 0 and still grants ownership, which is why the release after it succeeds.
    EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, kLongWait), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "abandonment is reported once";
    EXPECT_TRUE(ReleaseMutex(mutex));

    // This is the last open handle, so closing it must remove the name as well.
    mutex.reset();
    SetLastError(0);
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr) << "nobody alive holds it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelNamedObjects, CreateOwnedTellsAnotherProcessThatItExists)
{
    std::string name = UniqueName("VELK_FWS20Converting");
    Handle mutex = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex.h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // 3 is both probe bits together: the name existed, and asking for initial ownership did not
    // take it from us.
    EXPECT_EQ(WaitChild(StartChild("probe-create-owned", name)), 3) << "existed, and was not handed to the child";

    // Closed while still owned. The object goes with the handle, with no ReleaseMutex before it.
    mutex.reset();
    EXPECT_EQ(WaitChild(StartChild("probe-create-owned", name)), 0) << "gone with our last handle: the child made it anew";
}

// The tests of a run start side by side, each with LUM_OBJECTS=per-process
// (scripts/test-env): a mutex that one holds does not exist for another, so
// no test waits on another's mutex, while the processes a test starts share
// its objects.
TEST(KernelNamedObjects, EachTestProcessHasObjectsOfItsOwnThatItsChildrenShare)
{
    const std::string name = UniqueName("Velk Printhaven sched src FIO mutex");
    char pattern[] = "/tmp/lumobjects.XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "";
    ASSERT_FALSE(folder.empty());
    const std::string report = folder + "/answer";

    // The holder reports only after its own child has answered, so a report also shows that the
    // holder has the mutex by then.
    const pid_t holder = StartChild("hold-and-ask-own-child", name, report, { "LUM_OBJECTS=per-process" });
    ASSERT_GT(holder, 0);
    int answer = -1;
    // Looks every 10 ms, at most 3000 times. Reading succeeds only once the renamed file exists.
    for (DWORD waited = 0; waited < kLongWait; waited += 10) {
        if (std::ifstream in(report); in >> answer)
            break;
        int status = 0;
        // WNOHANG returns at once while the holder lives. If it has exited early there will be no
        // report, so the loop stops and answer stays -1.
        if (waitpid(holder, &status, WNOHANG) == holder)
            break;
        Sleep(10);
    }
    EXPECT_EQ(answer, 3) << "the holder's own child finds the mutex held";
    EXPECT_EQ(WaitChild(StartChild("probe-create-owned", name, {}, { "LUM_OBJECTS=per-process" })), 0)
        << "another test process makes a mutex of its own";
    SetLastError(0);
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr) << "and so does the process that started both";

    kill(holder, SIGKILL);
    EXPECT_EQ(WaitChild(holder), 128 + SIGKILL);
    unlink(report.c_str());
    rmdir(folder.c_str());
}

// What a process that was killed leaves in the objects' folder (the file of
// a mutex it held, a file it had only just made) is no object: a later
// process makes the object afresh and takes it at once.
TEST(KernelNamedObjects, FilesLeftByAKilledProcessDoNotWedgeALaterOne)
{
    // The first round leaves the file of a mutex whose holder was killed. The second leaves a file
    // of zero bytes, as if its maker died before writing to it.
    for (const bool truncated : { false, true }) {
        const std::string name = UniqueName(truncated ? "left empty" : "left held");
        const std::string path = lum::kernel::NamedObjectPath(name.c_str());
        if (truncated) {
            // O_EXCL makes the open fail if the file is already there, so the empty file is surely
            // this test's. It is closed at once, leaving no descriptor on it.
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
        } else {
            const std::string readyName = UniqueName("killed child ready");
            Handle ready = CreateSemaphore(nullptr, 0, 1, readyName.c_str());
            ASSERT_NE(ready.h, nullptr);
            const pid_t child = StartChild("hold-mutex", name, readyName);
            ASSERT_GT(child, 0);
            ASSERT_EQ(WaitForSingleObject(ready, kLongWait), WAIT_OBJECT_0);
            kill(child, SIGKILL);
            ASSERT_EQ(WaitChild(child), 128 + SIGKILL);
        }
        // Without the leftover file, the checks below would pass without testing recovery.
        ASSERT_EQ(access(path.c_str(), F_OK), 0) << truncated << ": the file is still there";

        SetLastError(0);
        EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr) << truncated << ": nobody alive holds it";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << truncated;
        // Created unowned, so the zero wait below tests by itself that the dead holder's ownership
        // was not carried over.
        Handle mutex = CreateMutex(nullptr, FALSE, name.c_str());
        ASSERT_NE(mutex.h, nullptr) << truncated;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << truncated << ": made afresh";
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << truncated << ": free at once";
        EXPECT_TRUE(ReleaseMutex(mutex)) << truncated;
    }
}

TEST(KernelNamedObjects, HandlesInOneProcessShareTheObjectAndTheNameIsTyped)
{
    std::string name = UniqueName("FWS2-Lumarchive");
    Handle first = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Initial ownership is ignored when the mutex already exists. The thread owns it once, not
    // twice, so one release through either handle frees it and the next fails.
    Handle second = CreateMutex(nullptr, TRUE, name.c_str());
    ASSERT_NE(second.h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(ReleaseMutex(second)) << "owned through the first handle, released through the second";
    EXPECT_FALSE(ReleaseMutex(first)) << "the second create did not take it again";

    SetLastError(0);
    // The kinds share one set of names: a name taken by a mutex cannot be made an event or opened
    // as a semaphore.
    EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenSemaphore(SEMAPHORE_ALL_ACCESS, FALSE, name.c_str()), nullptr);

    first.reset();
    // With first closed, second alone keeps the name alive. Opening adds another handle, and both
    // must go before the open below can fail.
    Handle opened = OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    EXPECT_NE(opened.h, nullptr) << "one handle still open";
    second.reset();
    opened.reset();
    EXPECT_EQ(OpenMutex(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelNamedObjects, NamesMapToDistinctSafeFiles)
{
    std::string longName(300, 'x');
    // Names that are hard to use as file names: "a%2Fb" is what percent-escaping would make of
    // "a/b", the dot names are folders, 300 characters exceed the usual 255-byte limit, and the
    // last holds bytes outside ASCII.
    const char* names[] = { "a/b", "a%2Fb", "..", ".", "with space", "../../escape", longName.c_str(), "\xe5\x86\x99\xe7\x9c\x9f" };
    std::vector<std::string> paths;
    std::string folder = lum::kernel::NamedObjectFolder();
    ASSERT_FALSE(folder.empty());
    for (const char* name : names) {
        std::string path = lum::kernel::NamedObjectPath(name);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << name;
        std::string file = path.substr(folder.size() + 1);
        EXPECT_EQ(file.find('/'), std::string::npos) << name;
        EXPECT_LE(file.size(), 255u) << name;
        for (const std::string& other : paths)
            EXPECT_NE(path, other) << name;
        paths.push_back(path);
    }
    // The objects behind two names that differ only by escaping stay apart.
    std::string slash = UniqueName("a/b"), escaped = UniqueName("a%2Fb");
    Handle a = CreateEvent(nullptr, TRUE, FALSE, slash.c_str());
    Handle b = CreateEvent(nullptr, TRUE, FALSE, escaped.c_str());
    ASSERT_NE(a.h, nullptr);
    // Reports on the second create: a name already in use would give ERROR_ALREADY_EXISTS here.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
}

TEST(KernelNamedObjects, NamedEventAndSemaphoreKeepTheirKindRules)
{
    std::string eventName = UniqueName("auto event");
    Handle event = CreateEvent(nullptr, FALSE, FALSE, eventName.c_str());
    Handle sameEvent = OpenEvent(EVENT_ALL_ACCESS, FALSE, eventName.c_str());
    ASSERT_NE(sameEvent.h, nullptr);
    SetEvent(sameEvent);
    EXPECT_EQ(WaitForSingleObject(event, kLongWait), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "auto reset";

    std::string semaphoreName = UniqueName("queue semaphore");
    Handle semaphore = CreateSemaphore(nullptr, 1, 2, semaphoreName.c_str());
    LONG previous = -1;
    // The count is 1 of at most 2, so adding 2 would make 3 and the whole release is refused. The
    // next release finds a previous count of 1, which shows that nothing was added in part.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);

    // Wait for all over named objects, one not ready: nothing is taken.
    HANDLE both[2] = { semaphore, event };
    // The semaphore is ready with a count of 2 but the event is not. Had the failed wait kept one
    // count, the release below would fit and succeed.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 0 + 1, &previous) == FALSE) << "still full: the count was given back";
    SetEvent(event);
    // Takes one count, 2 to 1, and resets the event together. The last release therefore sees a
    // previous count of 1.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
}

TEST(KernelNamedObjects, AnObjectsFileGoesWithTheLastHolderOfAnyProcess)
{
    // Runs the same life cycle for a mutex, an event, a semaphore and a file mapping, in that
    // order. The kind number in the name keeps the rounds apart.
    for (int kind = 0; kind < 4; ++kind) {
        const std::string name = UniqueName("leaves no file") + " " + std::to_string(kind);
        const std::string path = lum::kernel::NamedObjectPath(name.c_str());
        Handle object = kind == 0 ? CreateMutex(nullptr, TRUE, name.c_str())
            : kind == 1           ? CreateEvent(nullptr, TRUE, FALSE, name.c_str())
            : kind == 2           ? CreateSemaphore(nullptr, 1, 2, name.c_str())
                                  : CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
        ASSERT_NE(object.h, nullptr) << kind;
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << kind;
        // Another process's hold (its shared lock on the file) keeps the file.
        const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // Stands in for a second process. A lock taken with flock belongs to the open file, so a
        // separate open in this process counts as another holder.
        ASSERT_EQ(flock(other, LOCK_SH), 0);
        object.reset();
        EXPECT_EQ(access(path.c_str(), F_OK), 0) << kind << ": still held elsewhere";
        // Closing the only descriptor drops the lock but does not remove the file. The object made
        // next must take over that leftover and delete it when closed.
        close(other);
        Handle again = kind == 0 ? CreateMutex(nullptr, FALSE, name.c_str())
            : kind == 1          ? CreateEvent(nullptr, TRUE, FALSE, name.c_str())
            : kind == 2          ? CreateSemaphore(nullptr, 1, 2, name.c_str())
                                 : CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
        ASSERT_NE(again.h, nullptr) << kind;
        again.reset();
        EXPECT_NE(access(path.c_str(), F_OK), 0) << kind << ": the last holder took the file with it";
    }
}

TEST(KernelNamedObjects, LinksPlantedInTheObjectsFolderNeverRedirectAWrite)
{
    char pattern[] = "/tmp/lumplanted.XXXXXX";
    const std::string base = mkdtemp(pattern) ? pattern : "";
    ASSERT_FALSE(base.empty());
    const std::string victim = base + "/victim";
    const std::string precious = "a file of the user's that a link points at";
    FILE* f = fopen(victim.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(precious.c_str(), f);
    fclose(f);
    // Compares the whole content. A missing file reads as empty and so counts as damaged, and
    // added text makes the comparison fail too.
    auto victimIntact = [&] {
        char buffer[128] = {};
        FILE* in = fopen(victim.c_str(), "r");
        const size_t n = in ? fread(buffer, 1, sizeof buffer - 1, in) : 0;
        if (in)
            fclose(in);
        return std::string(buffer, n) == precious;
    };

    // Where an object's file goes.
    const std::string name = UniqueName("planted");
    const std::string path = lum::kernel::NamedObjectPath(name.c_str());
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    Handle event = CreateEvent(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(event.h, nullptr) << "a link is no object";
    Handle mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    EXPECT_EQ(mapping.h, nullptr);
    // Removes the link itself and not the file it points at, so the check after it still looks at
    // the real victim.
    unlink(path.c_str());
    EXPECT_TRUE(victimIntact());

    // Where the folder's guard goes, in the runtime folder of a new process.
    const std::string runtime = base + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // The folder is made beforehand so that the link already sits at the guard's place when the
    // child first creates an object.
    ASSERT_EQ(mkdir((runtime + "/lumarchive-objects").c_str(), 0700), 0);
    ASSERT_EQ(symlink(victim.c_str(), (runtime + "/lumarchive-objects/guard").c_str()), 0);
    EXPECT_EQ(WaitChild(StartChild("create-in", UniqueName("guarded"), runtime)), 30);
    EXPECT_TRUE(victimIntact());

    // Contents go before their folders, since rmdir removes only empty ones.
    unlink((runtime + "/lumarchive-objects/guard").c_str());
    rmdir((runtime + "/lumarchive-objects").c_str());
    rmdir(runtime.c_str());
    unlink(victim.c_str());
    rmdir(base.c_str());
}
