/*
 * Checks named, unnamed and file-backed memory mappings, the errors for requests that are refused,
 * and what happens when the disk is full. To test sharing, RunChild starts the same test program
 * again with the mapping's name in an environment variable; a static initializer finds it, does
 * the child's part and exits before a test can run. Parent and child meet at agreed places: the
 * parent writes at offset 0 before starting the child, and reads the child's answer at 4096 after
 * it has ended. The full-disk checks also run in a child, on a small tmpfs mounted for them.
 */
#include "kernel.h"
#include "kernel/KernelObject.h"
#include "test_mount_namespace.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr char kMappingName[] = "framewright_studio_mapping_object";
// Two blocks of 4096 bytes, one for the parent's text and one for the child's.
constexpr DWORD kTableSize = 8192;

// A stand-in for a file handle: the mapping only needs the descriptor.
struct TestFile : lum::kernel::KernelObject {
    // Takes over the descriptor; the destructor closes it when the last shared_ptr to the object
    // goes.
    explicit TestFile(int descriptor) : fd(descriptor) { }
    ~TestFile() override { close(fd); }
    int FileDescriptor() const override { return fd; }
    int fd;
};

// Failure gives a null handle here, not INVALID_HANDLE_VALUE as CreateFile does. O_CLOEXEC keeps
// the descriptor out of programs started later, and the mode 0600 counts only when flags has
// O_CREAT.
HANDLE OpenTestFile(const std::string& path, int flags)
{
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
    return fd < 0 ? nullptr : lum::kernel::NewHandle(std::make_shared<TestFile>(fd));
}

// A folder of this process's own, so that test runs side by side do not share files.
std::string TestFolder()
{
    const char* home = getenv("HOME");
    std::string folder = std::string(home ? home : "/tmp") + "/mapping-test-" + std::to_string(getpid());
    // Several tests ask for the folder in one run, so from the second call on mkdir finds it there
    // and its failure is ignored.
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Child role: opens the named mapping, checks what the parent wrote at 0 and
// writes its answer at 4096.
int RunMappingChild(const char* name)
{
    // The exit codes 10, 11 and 12 tell the parent which step failed: opening, viewing or finding
    // its text.
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping)
        return 10;
    auto* bytes = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!bytes)
        return 11;
    if (strcmp(bytes, "from parent") != 0)
        return 12;
    strcpy(bytes + 4096, "from child");
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
    return 0;
}

// Runs during static initialization, before main and so before gtest starts. With the variable
// unset it merely yields 0; in the child _exit ends the process there, without running destructors
// or tests.
[[maybe_unused]] const int g_mappingChild = [] {
    if (const char* name = getenv("LUM_KSYNC_MAPPING_CHILD"))
        _exit(RunMappingChild(name));
    return 0;
}();

// Gives the child's exit code, 128 plus the signal number if a signal ended it (SIGABRT, 6, gives
// 134), or -1 if it could not be started.
int RunChild(const std::string& name)
{
    std::string var = "LUM_KSYNC_MAPPING_CHILD=" + name;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    // env holds bare pointers, so var has to live until posix_spawn returns.
    env.push_back(var.data());
    env.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    // Excludes every test: should the initializer not take over, the child runs none of them and
    // exits 0, and the caller then notices that "from child" was not written.
    char filter[] = "--gtest_filter=-*";
    char* argv[] = { exe, filter, nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    // Waiting here also orders the memory accesses: the parent reads the child's text after the
    // child has ended.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(KernelFileMappings, NamedPageFileMappingIsSharedWithAnotherProcess)
{
    std::string name = std::string("shared block ") + std::to_string(getpid());
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kTableSize, name.c_str());
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* bytes = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[kTableSize - 1], 0) << "new memory is zeroed";
    strcpy(bytes, "from parent");

    ASSERT_EQ(RunChild(name), 0);
    EXPECT_STREQ(bytes + 4096, "from child");

    // Our view alone keeps it in existence.
    CloseHandle(mapping);
    HANDLE again = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(again, nullptr);
    CloseHandle(again);
    // The last hold on the mapping goes here, since both handles are closed already; the name must
    // be free afterwards.
    UnmapViewOfFile(bytes);
    EXPECT_EQ(OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    HANDLE fresh = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kTableSize, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "made anew once nobody held it";
    auto* zeroed = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed[0], 0);
    UnmapViewOfFile(zeroed);
    CloseHandle(fresh);
}

TEST(KernelFileMappings, NamedMappingOverAFileReachesTheFileAndTheOtherProcess)
{
    // The shared window registry's pattern: create the file, map it under a
    // name, close the file handle; another program opens the mapping by name.
    std::string path = TestFolder() + "/application_stack";
    std::string name = std::string(kMappingName) + std::to_string(getpid());
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, kTableSize, name.c_str());
    ASSERT_NE(mapping, nullptr);
    CloseHandle(file);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, static_cast<off_t>(kTableSize)) << "the file grows to the mapping";

    auto* bytes = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kTableSize));
    ASSERT_NE(bytes, nullptr);
    strcpy(bytes, "from parent");
    ASSERT_EQ(RunChild(name), 0);
    EXPECT_STREQ(bytes + 4096, "from child");

    // The address is inside the view, not at its start, and length 0 means up to the view's end,
    // so the bytes at 4096 are covered.
    ASSERT_TRUE(FlushViewOfFile(bytes + 10, 0));
    char onDisk[16] = {};
    int fd = open(path.c_str(), O_RDONLY);
    // "from child" is exactly 10 bytes; the zeroed rest of onDisk ends the string.
    ASSERT_EQ(pread(fd, onDisk, 10, 4096), 10);
    close(fd);
    EXPECT_STREQ(onDisk, "from child");

    // A second create in the same process answers the same mapping.
    HANDLE same = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* view = static_cast<char*>(MapViewOfFile(same, FILE_MAP_READ, 0, 4096, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view, "from child");
    UnmapViewOfFile(view);
    CloseHandle(same);
    UnmapViewOfFile(bytes);
    CloseHandle(mapping);
}

TEST(KernelFileMappings, UnnamedMappingKeepsItsBytesBetweenViews)
{
    // As a decoded image is parked: write, unmap, keep the handle, map later.
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100000, nullptr);
    ASSERT_NE(mapping, nullptr);
    auto* first = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 100000; ++i)
        first[i] = static_cast<unsigned char>(i * 7);
    auto* second = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(second, nullptr);
    // The pattern left 5 * 7 = 35 here, so a 1 in the second view can only come from this write.
    first[5] = 1;
    EXPECT_EQ(second[5], 1) << "two views show the same bytes";
    EXPECT_TRUE(UnmapViewOfFile(first));
    EXPECT_TRUE(UnmapViewOfFile(second));

    auto* later = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 100));
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later[3], static_cast<unsigned char>((65536 + 3) * 7));
    EXPECT_TRUE(UnmapViewOfFile(later));
    CloseHandle(mapping);
}

TEST(KernelFileMappings, RefusalsAreReported)
{
    HANDLE readOnly = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 4096, nullptr);
    ASSERT_NE(readOnly, nullptr);
    HANDLE writable = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    struct Case {
        const char* what;
        HANDLE mapping;
        DWORD access, offset;
        SIZE_T bytes;
        DWORD error;
    };
    // In an 8192-byte mapping 4096 + 4097 ends one byte too far, and offset 8192 leaves nothing to
    // view. Offset 100 with 10 bytes would fit, so that row fails for its alignment alone.
    for (const Case& c : { Case { "write view of a read-only mapping", readOnly, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED },
                           Case { "view past the end", writable, FILE_MAP_READ, 4096, 4097, ERROR_ACCESS_DENIED },
                           Case { "offset at the end", writable, FILE_MAP_READ, 8192, 0, ERROR_ACCESS_DENIED },
                           Case { "offset inside a page", writable, FILE_MAP_READ, 100, 10, ERROR_MAPPED_ALIGNMENT },
                           Case { "not a mapping", nullptr, FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE } }) {
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    auto* copy = static_cast<char*>(MapViewOfFile(readOnly, FILE_MAP_COPY, 0, 0, 0));
    ASSERT_NE(copy, nullptr) << "a copy-on-write view of a read-only mapping";
    copy[0] = 'x';
    auto* plain = static_cast<char*>(MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(plain[0], 0) << "the copy's write stays private";
    UnmapViewOfFile(copy);
    UnmapViewOfFile(plain);

    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    // Size 0 means the file's own length, which memory without a file does not have. An empty
    // file, tried below, has no bytes to map either and reports a different error.
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "memory needs a size";

    std::string mutexName = std::string("mapping name taken ") + std::to_string(getpid());
    // Named objects of different kinds share one set of names, so the mutex, while open, keeps the
    // mapping from taking its name.
    HANDLE mutex = CreateMutex(nullptr, FALSE, mutexName.c_str());
    EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, mutexName.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(mutex);

    std::string path = TestFolder() + "/empty-file";
    HANDLE empty = OpenTestFile(path, O_RDWR | O_CREAT | O_TRUNC);
    EXPECT_EQ(CreateFileMapping(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
    CloseHandle(empty);
    // The file exists from the step above; the descriptor cannot write, which a PAGE_READWRITE
    // mapping needs.
    HANDLE readOnlyFile = OpenTestFile(path, O_RDONLY);
    EXPECT_EQ(CreateFileMapping(readOnlyFile, nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(readOnlyFile);
    CloseHandle(readOnly);
    CloseHandle(writable);
}

// A mapping's memory is its file's blocks: where the disk is full, making a
// mapping that needs more of them fails with the disk-full error, rather than
// giving a mapping whose first write kills the process (SIGBUS). Run by the
// next test on a small full tmpfs, which is its runtime folder too.
constexpr const char* kFullDiskFolder = "LUM_MAPPING_FULL_DISK";

// The DISABLED_ prefix keeps this out of an ordinary run, where the folder variable is not set and
// there is no tmpfs of its own to fill.
TEST(KernelFileMappingsOnAFullDisk, DISABLED_GrowingAFileOrMakingANamedMappingFailsWithDiskFull)
{
    const char* folder = getenv(kFullDiskFolder);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(lum::test::MountSmallTmpfs(folder, 64 * 1024)) << strerror(errno);
    // Room for the named objects' folder and guard, then nothing more.
    HANDLE first = CreateMutex(nullptr, FALSE, "full disk test mutex");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(lum::test::FillUp(folder));

    const std::string path = std::string(folder) + "/table";
    HANDLE file = OpenTestFile(path, O_RDWR | O_CREAT);
    ASSERT_NE(file, nullptr);
    HANDLE grown = CreateFileMapping(file, nullptr, PAGE_READWRITE, 0, kTableSize, nullptr);
    // Skipped when the call fails as expected, so the last error checked below is still
    // CreateFileMapping's.
    if (grown) {
        // What a caller does with a table it just made: writing it killed the process.
        if (void* view = MapViewOfFile(grown, FILE_MAP_ALL_ACCESS, 0, 0, kTableSize))
            memset(view, 0, kTableSize);
    }
    EXPECT_EQ(grown, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "the file keeps its length";
    CloseHandle(file);

    // 1 MiB is sixteen times the whole tmpfs, so it could not fit even if the disk were empty.
    HANDLE named = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1 << 20, kMappingName);
    if (named) {
        if (void* view = MapViewOfFile(named, FILE_MAP_ALL_ACCESS, 0, 0, 0))
            memset(view, 1, 1 << 20);
    }
    EXPECT_EQ(named, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    CloseHandle(first);
}

TEST(KernelFileMappingsOnAFullDisk, MakingAMappingThatNeedsSpaceFailsWithDiskFull)
{
    if (const std::string why = lum::test::MountNamespaceUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    const std::string folder = TestFolder() + "/full";
    // The folder goes in twice, as the place to mount and fill and as XDG_RUNTIME_DIR, so the
    // named mapping also meets the full disk.
    const int status = lum::test::RunInMountNamespace(LUM_SCRIPTS_DIR, "KernelFileMappingsOnAFullDisk.DISABLED_*",
                                                      { std::string(kFullDiskFolder) + "=" + folder,
                                                        "XDG_RUNTIME_DIR=" + folder });
    EXPECT_EQ(status, 0) << "the child's output says what failed (" << (status > 128 ? "killed by a signal" : "a check") << ")";
}
