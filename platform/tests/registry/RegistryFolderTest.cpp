// The settings folder and the files the registry writes there: links planted
// at any of its paths never redirect a write, and a folder that is not the
// user's alone is refused.
#include "RegistryTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kKey = "Software\\Planted";

} // namespace

TEST_F(RegistryTest, LinksPlantedWhereTheRegistryWritesNeverRedirectAWrite)
{
    const std::filesystem::path victim = m_root / "victim";
    const std::string precious = "a file of the user's that a link points at";
    // Every path the registry writes, and how a write reaches it.
    const char* const paths[] = { "registry.json", "registry.json.tmp", "registry.json.lock", "registry.json.journal",
                                  "registry.json.damaged-1", "registry.json.journal.damaged-1" };
    int n = 0;
    for (const char* planted : paths) {
        SCOPED_TRACE(planted);
        UseFolder(m_root / ("case-" + std::to_string(++n)));
        const std::filesystem::path settings = m_root / ("case-" + std::to_string(n)) / "config" / "lumarchive";
        std::filesystem::create_directories(settings);
        std::filesystem::permissions(settings, std::filesystem::perms::owner_all);
        WriteFile(victim, precious);
        chmod(victim.c_str(), 0644);
        std::filesystem::create_symlink(victim, settings / planted);

        // New values, a journal, a compaction, a damaged hive file set aside
        // with its journal, and new values again.
        HKEY key = nullptr;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            == ERROR_SUCCESS) {
            for (int i = 0; i < 3; ++i)
                SetDword(key, "V" + std::to_string(i), 1);
            RegFlushKey(key);
            SetDword(key, "W", 1);
            RegCloseKey(key);
        }
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(settings / "registry.json"))) {
            WriteFile(settings / "registry.json", "damaged");
            GetDword(kKey, "W");
        }
        if (RegCreateKeyEx(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            == ERROR_SUCCESS) {
            SetDword(key, "X", 1);
            RegCloseKey(key);
        }

        EXPECT_EQ(ReadFile(victim), precious);
        struct stat st;
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

TEST_F(RegistryTest, ASettingsFolderThatIsNotTheUsersAloneIsRefusedWithAMessage)
{
    // A new folder is made for the user alone.
    HKEY key = CreateUserKey(kKey);
    ASSERT_TRUE(SetDword(key, "Kept", 7));
    RegCloseKey(key);
    const std::filesystem::path settings = UserHive().parent_path();
    struct stat st;
    ASSERT_EQ(stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(stat(UserHive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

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
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.owner && geteuid() != 0) {
            std::printf("skipped \"%s\": only the administrator can give a folder to another user\n", c.name);
            continue;
        }
        // A copy of the good folder, made unsafe, in a hive this process never read.
        const std::filesystem::path hive = UseCopyOfFiles("case-" + std::to_string(++n), settings);
        ASSERT_EQ(chmod(hive.parent_path().c_str(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(chown(hive.parent_path().c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        }
        const std::string before = ReadFile(hive);

        EXPECT_EQ(GetDword(kKey, "Kept"), -1) << "nothing is read from such a folder";
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadFile(hive), before);
        const std::string message = RecoveryMessage(HKEY_CURRENT_USER);
        EXPECT_NE(message.find(hive.parent_path().string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
}
