// Each registry test works in hives of its own: a fresh folder holds the user's
// configuration and the machine hive.
#pragma once

#include "registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class RegistryTest : public ::testing::Test {
protected:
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
};
