#include "env/FolderFunctions.h"
#include "env/TempFiles.h"
#include "kernel_files.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test has a cache folder (and so a temporary folder) of its own: ctest runs
// them as parallel processes, and one process's purge must not meet another's files.
class TempFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("LUM_TEMP_PURGE_CHILD")) // the child works in its parent's folder
            setenv("XDG_CACHE_HOME", (m_cache / "cache").c_str(), 1);
    }
    TempDir m_cache;
};

std::string TempFolder()
{
    char path[MAX_PATH];
    GetTempPath(sizeof path, path);
    return path;
}

}

TEST_F(TempFiles, NamesHaveTheirShapeAndLieInTheProgramsSubfolder)
{
    const std::string temp = TempFolder();
    EXPECT_TRUE(IsInTempFolder((temp + "x").c_str())) << "before the first name: the temporary folder itself";

    std::string a, b, none, empty;
    ASSERT_TRUE(MakeTempFileName("jpg", a));
    ASSERT_TRUE(MakeTempFileName(".jpg", b));
    ASSERT_TRUE(MakeTempFileName(nullptr, none));
    ASSERT_TRUE(MakeTempFileName("", empty));
    const std::regex withExt(R"(.*/env_tests/\$[0-9a-f]{6}\$\.jpg)");
    const std::regex withoutExt(R"(.*/env_tests/\$[0-9a-f]{6}\$)");
    EXPECT_TRUE(std::regex_match(a, withExt)) << a;
    EXPECT_TRUE(std::regex_match(b, withExt)) << b;
    EXPECT_TRUE(std::regex_match(none, withoutExt)) << none;
    EXPECT_TRUE(std::regex_match(empty, withoutExt)) << empty;
    EXPECT_EQ(a.compare(0, temp.size(), temp), 0);
    EXPECT_TRUE(IsExistingFile(a.c_str())) << "the name is reserved by creating the file";
    EXPECT_TRUE(IsInTempFolder(a.c_str()));
    EXPECT_FALSE(IsInTempFolder((temp + "other/x").c_str()));

    char small[8];
    EXPECT_FALSE(MakeTempFileNameBuf("jpg", small, sizeof small)) << "a name that does not fit is refused";
}

TEST_F(TempFiles, EightThreadsNeverShareAName)
{
    constexpr int kThreads = 8, kNames = 300;
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kNames; ++i) {
                std::string name;
                if (MakeTempFileName("tmp", name))
                    names[t].push_back(name);
            }
        });
    for (auto& t : threads)
        t.join();
    std::set<std::string> unique;
    for (const auto& list : names) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kNames));
        unique.insert(list.begin(), list.end());
    }
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kNames));
    for (const std::string& name : unique)
        std::filesystem::remove(name);
}

// The child role of the purge test: the first name request of a new process.
TEST_F(TempFiles, PurgeChildRole)
{
    if (!std::getenv("LUM_TEMP_PURGE_CHILD"))
        GTEST_SKIP() << "runs only as the child of TheFirstRequestPurgesLeftoversOfEarlierRuns";
    std::string name;
    ASSERT_TRUE(MakeTempFileName("jpg", name));
}

// Asks for a name in a new process of this program, so that its request is the first.
bool FirstRequestInANewProcess()
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("LUM_TEMP_PURGE_CHILD", "1", 1);
        execl("/proc/self/exe", "env_tests", "--gtest_filter=TempFiles.PurgeChildRole", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(TempFiles, TheFirstRequestPurgesLeftoversOfEarlierRuns)
{
    const std::string folder = TempFolder() + "env_tests/";
    std::filesystem::create_directories(folder);
    TempDir::Write(folder + "$00abcd$.jpg", "old");
    TempDir::Write(folder + "keep.jpg", "mine");
    // A folder made under a temporary name (converted copies for another
    // program) by a run that was killed before it removed it.
    std::filesystem::create_directories(folder + "$00beef$/sub");
    TempDir::Write(folder + "$00beef$/IMG_0001.jpg", "a converted copy");
    TempDir::Write(folder + "$00beef$/sub/more.jpg", "another");
    const std::string outside = m_cache / "outside";
    std::filesystem::create_directories(outside);
    TempDir::Write(outside + "/photo.jpg", "the user's");
    std::filesystem::create_directory_symlink(outside, folder + "$00beef$/link");
    ASSERT_TRUE(FirstRequestInANewProcess());
    EXPECT_FALSE(std::filesystem::exists(folder + "$00abcd$.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder + "keep.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder + "$00beef$")) << "a leftover folder goes with what it holds";
    EXPECT_TRUE(std::filesystem::exists(outside + "/photo.jpg")) << "a link in it is not followed";
}

// The holder role of the test below: a process of the program that made a
// name and still uses its file. It tells the name through LUM_TEMP_HOLDER's
// folder and runs until "release" appears there.
TEST_F(TempFiles, HolderRole)
{
    const char* talk = std::getenv("LUM_TEMP_HOLDER");
    if (!talk)
        GTEST_SKIP() << "runs only as a child of AnotherProcessOfTheProgramKeepsItsFilesWhileItRuns";
    std::string name;
    ASSERT_TRUE(MakeTempFileName("png", name));
    TempDir::Write(name, "a picture of a page being read");
    const std::string folder = talk;
    TempDir::Write(folder + "/name.new", name);
    std::filesystem::rename(folder + "/name.new", folder + "/name");
    for (int i = 0; i < 600 && !std::filesystem::exists(folder + "/release"); ++i)
        usleep(50 * 1000);
}

// Two processes of one program share the temporary subfolder (ctest runs a
// test program's tests side by side; a second start of the program): the
// second one's first request purged the files the first had just made and
// was about to read (a page's pictures read back as empty). They stay while
// the first runs, and go as leftovers at the first request of a run after it.
TEST_F(TempFiles, AnotherProcessOfTheProgramKeepsItsFilesWhileItRuns)
{
    const std::string talk = m_cache / "talk";
    std::filesystem::create_directories(talk);
    const pid_t holder = fork();
    if (holder == 0) {
        setenv("LUM_TEMP_PURGE_CHILD", "1", 1);
        setenv("LUM_TEMP_HOLDER", talk.c_str(), 1);
        execl("/proc/self/exe", "env_tests", "--gtest_filter=TempFiles.HolderRole", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(holder, 0);
    for (int i = 0; i < 600 && !std::filesystem::exists(talk + "/name"); ++i)
        usleep(50 * 1000);
    const std::string used = TempDir::Read(talk + "/name");
    const bool purged = FirstRequestInANewProcess();
    const bool kept = !used.empty() && std::filesystem::exists(used);
    TempDir::Write(talk + "/release", "");
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_FALSE(used.empty()) << "the holder told no name";
    ASSERT_TRUE(purged);
    EXPECT_TRUE(kept) << "a running process's file was purged: " << used;

    ASSERT_TRUE(FirstRequestInANewProcess());
    EXPECT_FALSE(std::filesystem::exists(used)) << "once its process ended, its file is a leftover";
}

TEST_F(TempFiles, WithAFileWhereTheSubfolderGoesOnlyTheProgramsOwnLeftoversArePurged)
{
    // The names then lie in the temporary folder itself, among other programs' files.
    const std::string temp = TempFolder();
    std::filesystem::create_directories(temp);
    TempDir::Write(temp + "env_tests", "a file where the subfolder would be");
    TempDir::Write(temp + "$00cafe$.txt", "another program's");
    TempDir::Write(temp + "env_tests$00abcd$.jpg", "ours, from an earlier run");
    ASSERT_TRUE(FirstRequestInANewProcess());
    EXPECT_TRUE(std::filesystem::exists(temp + "$00cafe$.txt"));
    EXPECT_FALSE(std::filesystem::exists(temp + "env_tests$00abcd$.jpg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(temp + "env_tests"));
}

TEST_F(TempFiles, ExtensionsAndTemporaryFilesInFolders)
{
    char ext[16];
    EXPECT_TRUE(CopyFileExtension("/a.b/photo.JPG", ext, sizeof ext));
    EXPECT_STREQ(ext, "JPG");
    EXPECT_FALSE(CopyFileExtension("/a.b/photo", ext, sizeof ext)) << "the dot is in a folder name";
    EXPECT_STREQ(ext, "");
    EXPECT_FALSE(CopyFileExtension("photo.jpg", ext, sizeof ext)) << "no folder part";
    EXPECT_FALSE(CopyFileExtension("/a/b.jpg", ext, 0));
    EXPECT_TRUE(CopyFileExtension("/a/b.jpeg", ext, 3));
    EXPECT_STREQ(ext, "jp");

    TempDir dir;
    char path[MAX_PATH];
    ASSERT_TRUE(MakeTempFileInFolder(dir.path().c_str(), path));
    EXPECT_EQ(std::string(path).rfind(dir / "fw", 0), 0u) << path;
    EXPECT_TRUE(IsExistingFile(path));
    ASSERT_TRUE(MakeTempFileInTempPath(path));
    EXPECT_TRUE(IsExistingFile(path));
    std::filesystem::remove(path);
}
