// The test programs of a run start side by side in one test home
// (scripts/test-env). Each must have a user hive of its own, which the
// processes it starts share: with one hive, a setting that one test wrote
// (the library's first-run flag, the name of the latest library copy) changed
// what the test beside it saw.
#include "registry.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kHomeHiveKey = "Software\\Lumarchive Test Home";
constexpr const char* kHomeHiveRole = "LUM_TEST_HOME_HIVE_VALUE";

// Starts this program to look for the value; extra ("NAME=value") replaces
// our variable of that name. Answers 1 when it found the value, 0 when not.
int ReaderFinds(const std::string& value, const std::string& extra)
{
    const std::string role = std::string(kHomeHiveRole) + "=" + value;
    const std::string replaced = extra.substr(0, extra.find('=') + 1);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kHomeHiveRole, std::strlen(kHomeHiveRole)) != 0 && (replaced.empty() || std::strncmp(*e, replaced.c_str(), replaced.size()) != 0))
            env.push_back(*e);
    if (!extra.empty())
        env.push_back(const_cast<char*>(extra.c_str()));
    env.push_back(const_cast<char*>(role.c_str()));
    env.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char filter[] = "--gtest_filter=TestHomeHiveReader.Run";
    char* argv[] = { exe, filter, nullptr };
    pid_t pid = -1;
    if (posix_spawn(&pid, exe, nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 10 ? 1 : WEXITSTATUS(status) == 11 ? 0 : -1;
}

} // namespace

// The process that ReaderFinds starts.
TEST(TestHomeHiveReader, Run)
{
    const char* value = std::getenv(kHomeHiveRole);
    if (!value)
        GTEST_SKIP() << "runs only as the reader of the test home's hive test";
    HKEY key = nullptr;
    DWORD size = 0;
    const bool found = RegOpenKeyEx(HKEY_CURRENT_USER, kHomeHiveKey, 0, KEY_READ, &key) == ERROR_SUCCESS
        && RegQueryValueEx(key, value, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    if (key)
        RegCloseKey(key);
    std::_Exit(found ? 10 : 11);
}

TEST(TestHomeHive, EachTestProgramHasAUserHiveOfItsOwnThatItsChildrenShare)
{
    const char* home = std::getenv("HOME");
    const char* temp = std::getenv("TMPDIR");
    if (!home || !temp || *temp != '/')
        GTEST_SKIP() << "runs in a test home (scripts/test-env)";
    const std::string value = "written by " + std::to_string(getpid());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kHomeHiveKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueEx(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);

    EXPECT_EQ(ReaderFinds(value, {}), 1) << "a process the test starts reads the test's settings";
    // Every test program starts with the configuration folder of the test home.
    EXPECT_EQ(ReaderFinds(value, "XDG_CONFIG_HOME=" + std::string(home) + "/.config"), 0)
        << "another test program of the run does not";

    RegDeleteValue(key, value.c_str());
    RegCloseKey(key);
}
