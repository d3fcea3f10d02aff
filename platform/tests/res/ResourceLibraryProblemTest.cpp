// A resource library that is missing, unreadable or damaged stops the start
// with a message naming the file; a sound one lets it go on.
#include "kernel.h"
#include "user.h"

#include "../../../platform/tests/res/fixtures/fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kExpect = "LUM_RES_PROBLEM_EXPECT";

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs ProblemChild in a new process, whose first look at its resources is
// this one, with the library at `file`; answers whether it found what `expected` says.
bool ChildFinds(const std::string& file, const std::string& expected)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("LUM_RESOURCE_FILE", file.c_str(), 1);
        setenv(kExpect, expected.c_str(), 1);
        execl("/proc/self/exe", "platform_res_tests", "--gtest_filter=ResourceLibraryProblem.Child",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Run as a child: the expected message parts are "|"-separated; none: no message.
TEST(ResourceLibraryProblem, Child)
{
    const char* expected = getenv(kExpect);
    if (!expected)
        GTEST_SKIP() << "runs only as the child of the resource library tests";
    const char* problem = lum::ResourceLibraryProblem();
    if (!*expected) {
        EXPECT_EQ(problem, nullptr) << problem;
        return;
    }
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(lum::ResourceLibraryProblem(), problem) << "the same text at every call";
    std::string parts = expected;
    for (size_t start = 0; start <= parts.size();) {
        const size_t bar = std::min(parts.find('|', start), parts.size());
        EXPECT_NE(std::string(problem).find(parts.substr(start, bar - start)), std::string::npos) << problem;
        start = bar + 1;
    }
}

TEST(ResourceLibraryProblem, AMissingUnreadableOrDamagedLibraryStopsTheStartWithAMessageNamingIt)
{
    const std::string folder = std::filesystem::temp_directory_path() / ("res-problem-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string good = ReadWholeFile(LUM_TEST_RES_FILE);
    const std::string cut = folder + "/cut";
    std::ofstream(cut, std::ios::binary) << good.substr(0, good.size() / 2);
    const std::string text = folder + "/text";
    std::ofstream(text, std::ios::binary) << "not resources at all";
    const std::string locked = folder + "/locked";
    std::ofstream(locked, std::ios::binary) << good;
    chmod(locked.c_str(), 0);

    EXPECT_TRUE(ChildFinds(LUM_TEST_RES_FILE, "")) << "a sound library";
    EXPECT_TRUE(ChildFinds(folder + "/absent", folder + "/absent\"|is missing|cannot start"));
    EXPECT_TRUE(ChildFinds(cut, cut + "\"|is damaged (")) << "cut short";
    EXPECT_TRUE(ChildFinds(text, text + "\"|is damaged (not a resource file)"));
    if (geteuid() != 0) { // file permissions do not bind the administrator
        EXPECT_TRUE(ChildFinds(locked, locked + "\"|cannot be read (Permission denied)"));
    }
    std::filesystem::remove_all(folder);
}
