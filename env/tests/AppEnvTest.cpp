#include "env/AppEnv.h"
#include "env/RegKey.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

struct AppEnvTestAccess {
    static std::unique_ptr<AppEnv> Make() { return std::unique_ptr<AppEnv>(new AppEnv()); }
};

namespace fs = std::filesystem;

namespace {

// A fresh machine: an empty home, empty hives.
class AppEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = m_dir / "home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        unsetenv("XDG_PICTURES_DIR");
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("LUM_MACHINE_REGISTRY", (m_dir / "machine.json").c_str(), 1);
    }
    TempDir m_dir;
    std::string home;
};

bool WritableFolder(const char* path)
{
    return path && fs::is_directory(path) && access(path, W_OK) == 0;
}

std::string ExeFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

}

TEST_F(AppEnvTest, AFreshMachineGetsWritableUserFoldersAndProgramFoldersBesideTheExecutable)
{
    auto env = AppEnvTestAccess::Make();
    EXPECT_TRUE(env->IsNT());
    EXPECT_TRUE(env->IsXPOrLater());
    EXPECT_TRUE(env->HasComCtl580());

    EXPECT_EQ(std::string(env->GetMyDocumentsPath()), home + "/Documents");
    EXPECT_EQ(std::string(env->GetMyPicturesPath()), home + "/Pictures");
    EXPECT_EQ(std::string(env->GetUserDataPath()), home + "/.local/share/Velk Corporation/Framewright Studio");
    for (const char* folder : { env->GetMyDocumentsPath(), env->GetMyPicturesPath(), env->GetUserDataPath(),
                                env->GetCommonDataPath() })
        EXPECT_TRUE(WritableFolder(folder)) << (folder ? folder : "(null)");

    const std::string exe = ExeFolder();
    EXPECT_EQ(std::string(env->GetExePath()), exe);
    EXPECT_EQ(std::string(env->GetHtmlPath()), exe + "/Html");
    EXPECT_EQ(std::string(env->GetSamplePath()), exe + "/Samples");
    EXPECT_EQ(std::string(env->GetUIDataPath()), exe + "/UIData");
    EXPECT_EQ(std::string(env->GetLumarchiveExePath()), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(env->GetLeafbookExePath(), nullptr) << "a sibling that is not installed";
    EXPECT_EQ(env->GetHelpdeckPath(), nullptr);
    EXPECT_EQ(env->GetHelpdeckOption(), nullptr);
    EXPECT_EQ(std::string(env->GetRegistryKeyName()), "Velk Corporation\\Framewright Studio\\Lumarchive");
    EXPECT_EQ(env->GetMyPicturesPath(), env->GetMyPicturesPath()) << "one text, kept";
    EXPECT_TRUE(env->IsSupportZenoMedia()) << "1 when the value is missing";
}

TEST_F(AppEnvTest, RegistryValuesAndXdgFoldersWin)
{
    setenv("XDG_PICTURES_DIR", (home + "/写真 フォルダ").c_str(), 1);
    ASSERT_TRUE(RegKey(1, nullptr).SetString("ExePath", "/opt/suite"));
    ASSERT_TRUE(RegKey(1, nullptr).SetString("SamplePath", "/opt/suite/sample photos"));
    ASSERT_TRUE(RegKey(11, "Leafbook").SetString("RootPath", "/opt/leafbook"));
    ASSERT_TRUE(RegKey(11, "Slidereel").SetString("RootPath", "/opt/slidereel"));
    ASSERT_TRUE(RegKey(9, nullptr).SetDWORD("IsSupportZenoMedia", 0));
    ASSERT_TRUE(RegKey(9, nullptr).SetDWORD("IsJapanese", 1));
    auto env = AppEnvTestAccess::Make();
    EXPECT_EQ(std::string(env->GetMyPicturesPath()), home + "/写真 フォルダ");
    EXPECT_TRUE(fs::is_directory(home + "/写真 フォルダ")) << "created when missing";
    EXPECT_EQ(std::string(env->GetExePath()), "/opt/suite");
    EXPECT_EQ(std::string(env->GetHtmlPath()), "/opt/suite/Html");
    EXPECT_EQ(std::string(env->GetSamplePath()), "/opt/suite/sample photos");
    EXPECT_EQ(std::string(env->GetLeafbookExePath()), "/opt/leafbook/Leafbook.exe");
    EXPECT_EQ(std::string(env->GetScreenSaverPath()), "/opt/slidereel/Framewright Studio Screen Saver.scr");
    EXPECT_FALSE(env->IsSupportZenoMedia());
    EXPECT_TRUE(env->IsJapanese());
    ASSERT_TRUE(RegKey(9, nullptr).SetDWORD("IsSupportZenoMedia", 1));
    EXPECT_TRUE(env->IsSupportZenoMedia()) << "read again at every call";
}

TEST_F(AppEnvTest, HelpProgramIsKeptOnlyWhenItExists)
{
    const std::string help = m_dir / "helpdeck";
    ASSERT_TRUE(RegKey(7, "Software\\Velk Corporation\\Helpdeck").SetString("hdk_path", help.c_str()));
    ASSERT_TRUE(RegKey(7, "Software\\Velk Corporation\\Helpdeck\\Options").SetString("photo", "-p"));
    auto env = AppEnvTestAccess::Make();
    EXPECT_EQ(env->GetHelpdeckPath(), nullptr) << "the file is missing";
    TempDir::Write(help, "#!/bin/sh\n");
    ASSERT_NE(env->GetHelpdeckPath(), nullptr) << "looked for again";
    EXPECT_EQ(std::string(env->GetHelpdeckPath()), help);
    EXPECT_STREQ(env->GetHelpdeckOption(), " -p ");
}

TEST_F(AppEnvTest, ThreadsAskingAtOnceShareOneAnswer)
{
    auto env = AppEnvTestAccess::Make();
    std::vector<const char*> answers(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { answers[i] = env->GetUserDataPath(); });
    for (auto& t : threads)
        t.join();
    for (const char* answer : answers)
        EXPECT_EQ(answer, answers[0]);
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(AppEnv::Instance(), AppEnv::Instance());
}
