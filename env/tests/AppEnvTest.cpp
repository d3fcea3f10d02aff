/*
 * Checks which folders, program paths and flags the application environment reports, and where
 * each answer comes from. The fixture points the home folder, the XDG folders and the machine
 * registry into a temporary folder, so a test first arranges variables, registry values or files
 * there and then makes an AppEnv of its own. Going through the access struct rather than the
 * shared instance matters, because folder answers are kept once found and would otherwise carry
 * over from one test to the next.
 */
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "env/VersionInfo.h"

#include "comctl.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Reaches the constructors for the tests, which lets each one hold a separate AppEnv that dies
// with its unique_ptr.
struct AppEnvTestAccess {
    static std::unique_ptr<AppEnv> Make() { return std::unique_ptr<AppEnv>(new AppEnv()); }
    // As if the common controls had answered this version.
    static std::unique_ptr<AppEnv> Make(DWORD comctlVersion) { return std::unique_ptr<AppEnv>(new AppEnv(comctlVersion)); }
};

namespace fs = std::filesystem;

namespace {

// A fresh machine: an empty home, empty hives.
class AppEnvTest : public ::testing::Test {
protected:
    // Runs before each test and must finish before an AppEnv is made. The two unset variables
    // would override the defaults under home; one of them is set by a test below and would stay in
    // the process for the next one.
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

// The null test comes first because a refused folder is reported as a null pointer, which
// is_directory could not take.
bool WritableFolder(const char* path)
{
    return path && fs::is_directory(path) && access(path, W_OK) == 0;
}

// The link names the running test program, so the expected program folders follow wherever the
// tests were built.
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
    // Existence is checked as well as the text: asking for a path has to leave a folder that can
    // be written to.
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
    // Both sides are const char*, so this compares addresses and not characters: the pointer
    // handed out earlier must stay the current one.
    EXPECT_EQ(env->GetMyPicturesPath(), env->GetMyPicturesPath()) << "one text, kept";
    EXPECT_TRUE(env->IsSupportZenoMedia()) << "1 when the value is missing";
}

TEST_F(AppEnvTest, RegistryValuesAndXdgFoldersWin)
{
    // The folder name holds a blank and non-ASCII characters, and the folder does not exist yet,
    // so both its spelling and its creation are tested.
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
    // No value was written for this folder; it follows from the ExePath value set above.
    EXPECT_EQ(std::string(env->GetHtmlPath()), "/opt/suite/Html");
    EXPECT_EQ(std::string(env->GetSamplePath()), "/opt/suite/sample photos");
    EXPECT_EQ(std::string(env->GetLeafbookExePath()), "/opt/leafbook/Leafbook.exe");
    EXPECT_EQ(std::string(env->GetScreenSaverPath()), "/opt/slidereel/Framewright Studio Screen Saver.scr");
    EXPECT_FALSE(env->IsSupportZenoMedia());
    EXPECT_TRUE(env->IsJapanese());
    // Written while env is alive: unlike the kept folder texts, this flag must follow the registry
    // without a new AppEnv.
    ASSERT_TRUE(RegKey(9, nullptr).SetDWORD("IsSupportZenoMedia", 1));
    EXPECT_TRUE(env->IsSupportZenoMedia()) << "read again at every call";
}

TEST_F(AppEnvTest, HelpProgramIsKeptOnlyWhenItExists)
{
    const std::string help = m_dir / "helpdeck";
    ASSERT_TRUE(RegKey(7, "Software\\Velk Corporation\\Helpdeck").SetString("hdk_path", help.c_str()));
    ASSERT_TRUE(RegKey(7, "Software\\Velk Corporation\\Helpdeck\\Options").SetString("photo", "-p"));
    auto env = AppEnvTestAccess::Make();
    // The registry already names the program here, so null can only come from the file check. That
    // failure must not be remembered, as the same env has to find the file once it is written.
    EXPECT_EQ(env->GetHelpdeckPath(), nullptr) << "the file is missing";
    TempDir::Write(help, "#!/bin/sh\n");
    ASSERT_NE(env->GetHelpdeckPath(), nullptr) << "looked for again";
    EXPECT_EQ(std::string(env->GetHelpdeckPath()), help);
    // The stored option "-p" comes back with a blank on each side.
    EXPECT_STREQ(env->GetHelpdeckOption(), " -p ");
}

TEST_F(AppEnvTest, ThreadsAskingAtOnceShareOneAnswer)
{
    auto env = AppEnvTestAccess::Make();
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element, with no lock needed.
    std::vector<const char*> answers(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { answers[i] = env->GetUserDataPath(); });
    for (auto& t : threads)
        t.join();
    // Pointer comparison again: equal texts at different addresses would mean that the folder had
    // been worked out more than once.
    for (const char* answer : answers)
        EXPECT_EQ(answer, answers[0]);
    // Eight null answers would also be equal, so this shows that a folder was really found.
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(AppEnv::Instance(), AppEnv::Instance());
}

TEST_F(AppEnvTest, TheCommonControlsAnswerTheirVersionAndOnlyFrom580OnAreTheyNew)
{
    // The major version sits in the high 16 bits and the minor in the low 16, so versions compare
    // as plain numbers: 5.80 is 5 * 65536 + 80 = 327760, one more than 5.79.
    EXPECT_EQ(GetDllVersion("comctl32.dll"),
              static_cast<DWORD>((LUM_COMCTL_MAJOR_VERSION << 16) | LUM_COMCTL_MINOR_VERSION));
    EXPECT_TRUE(AppEnvTestAccess::Make()->HasComCtl580());

    struct Case {
        const char* name;
        DWORD version;
        BOOL expected;
    };
    // 5.79 and 5.80 stand on either side of the limit. 6.0 has a minor part below 80 and must
    // still pass, which a test of the minor part alone would get wrong.
    const Case cases[] = {
        { "unreadable", 0, FALSE },
        { "5.79", (5u << 16) | 79u, FALSE },
        { "5.80", (5u << 16) | 80u, TRUE },
        { "6.0", 6u << 16, TRUE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppEnvTestAccess::Make(c.version)->HasComCtl580(), c.expected) << c.name;
}

TEST_F(AppEnvTest, TheDataFolderIsTheUsersAloneOrRefusedWithAMessage)
{
    // The first block lets AppEnv create the folder; the cases after it spoil its mode or owner
    // and ask again.
    const std::string data = home + "/.local/share/Velk Corporation/Framewright Studio";
    {
        auto env = AppEnvTestAccess::Make();
        ASSERT_NE(env->GetUserDataPath(), nullptr);
        struct stat st;
        ASSERT_EQ(stat(data.c_str(), &st), 0);
        // The mask drops the file-type bits and keeps the permissions with the set-id and sticky
        // bits, so none of those may be set either.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << "made for the user alone";
        ASSERT_EQ(stat((home + "/.local/share/Velk Corporation").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(env->GetUserDataProblem(), "");
    }

    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner; // 0: the user's
        const char* problem;
    };
    const Case cases[] = {
        { "writable by everyone", 0777, 0, "other users may write to it" },
        { "writable by its group", 0770, 0, "other users may write to it" },
        { "another user's", 0700, 4242, "belongs to another user" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a folder away needs root. Only this case is passed over; the others still run for
        // an ordinary user.
        if (c.owner && geteuid() != 0) {
            std::printf("skipped \"%s\": only the administrator can give a folder to another user\n", c.name);
            continue;
        }
        // chmod sets the exact mode whatever the umask, which a mode given at creation would not.
        ASSERT_EQ(chmod(data.c_str(), c.mode), 0);
        if (c.owner) {
            // A group of -1 leaves the group unchanged, so the owner is the only difference in
            // this case.
            ASSERT_EQ(chown(data.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        }
        // A new object for each case, since the one above has already accepted the folder.
        auto env = AppEnvTestAccess::Make();
        EXPECT_EQ(env->GetUserDataPath(), nullptr);
        EXPECT_EQ(env->GetCommonDataPath(), nullptr);
        const std::string message = env->GetUserDataProblem();
        // The message has to name both the folder and the reason, so that a user can find and mend
        // it.
        EXPECT_NE(message.find(data), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        // Puts owner and mode back so that the next case starts from an accepted folder and
        // differs in one respect only.
        ASSERT_EQ(chown(data.c_str(), geteuid(), static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(chmod(data.c_str(), 0700), 0);
    }
}
