// Each registry test works in hives of its own: a fresh folder holds the user's
// configuration and the machine hive.
#pragma once

#include "registry.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

class RegistryTest : public ::testing::Test {
protected:
    static constexpr int kChildOutput = 3;

    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/registry-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        UseFolder(m_root);
    }

    void TearDown() override
    {
        if (m_isChild)
            return; // the folder is its parent's
        std::error_code ignored;
        std::filesystem::permissions(m_root / "machine", std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(m_root, ignored);
    }

    // Points both hives at files under folder (which may hold copies of earlier hives).
    static void UseFolder(const std::filesystem::path& folder)
    {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (folder / "machine" / "registry.json").c_str(), 1);
    }

    std::filesystem::path UserHive() const { return m_root / "config" / "lumarchive" / "registry.json"; }
    std::filesystem::path MachineHive() const { return m_root / "machine" / "registry.json"; }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // Runs this test program as a child that runs only `test` (a test that
    // skips unless LUM_REGISTRY_TEST_ROLE is set), with the role and this
    // test's folder in its environment, its standard input on `input` and its
    // descriptor kChildOutput on `output` (-1: none; its standard output is
    // the test runner's). Answers its pid, or -1.
    pid_t SpawnChild(const char* test, const std::string& role, int input = -1, int output = -1) const
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.push_back("LUM_REGISTRY_TEST_ROLE=" + role);
        env.push_back("LUM_REGISTRY_TEST_FOLDER=" + m_root.string());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        std::string filter = std::string("--gtest_filter=RegistryTest.") + test;
        char* argv[] = { const_cast<char*>(self.c_str()), filter.data(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, kChildOutput);
        pid_t pid = -1;
        if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The role of a child started by SpawnChild, which then works in its
    // parent's folder; null in a test run for itself.
    const char* ChildRole()
    {
        const char* role = getenv("LUM_REGISTRY_TEST_ROLE");
        if (role && !m_isChild) {
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
            m_root = getenv("LUM_REGISTRY_TEST_FOLDER");
            m_isChild = true;
            UseFolder(m_root);
        }
        return role;
    }

    // Whether the child ended well (exit status 0).
    static bool Succeeded(pid_t pid)
    {
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Copies the hive files of a settings folder (the user's by default) into a
    // new folder and points the hives there: what a process that never read
    // them would see. Answers the copy of the user's hive.
    std::filesystem::path UseCopyOfFiles(const std::string& name, std::filesystem::path from = {})
    {
        if (from.empty())
            from = UserHive().parent_path();
        const std::filesystem::path copy = m_root / name;
        std::filesystem::create_directories(copy / "config");
        std::filesystem::copy(from, copy / "config" / "lumarchive", std::filesystem::copy_options::recursive);
        UseFolder(copy);
        return copy / "config" / "lumarchive" / "registry.json";
    }

    static bool SetDword(HKEY key, const std::string& name, DWORD value)
    {
        return RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
    }

    // The DWORD value of the key, or -1 when it cannot be read.
    static int64_t GetDword(const char* keyPath, const std::string& name)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return -1;
        DWORD value = 0;
        DWORD size = 4;
        const LONG status = RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? static_cast<int64_t>(value) : -1;
    }

    static std::string RecoveryMessage(HKEY root)
    {
        char message[2048];
        DWORD length = sizeof message;
        if (RegQueryHiveRecovery(root, message, &length) != ERROR_SUCCESS)
            return {};
        return std::string(message, length);
    }

    // Opens (creating as needed) a key under HKEY_CURRENT_USER with every right.
    static HKEY CreateUserKey(const char* path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    std::filesystem::path m_root;
    bool m_isChild { false };
};
