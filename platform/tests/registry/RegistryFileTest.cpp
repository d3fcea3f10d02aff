/*
 * Tests how the registry's hive files survive damage, a newer format, a folder that cannot be
 * written and two processes writing at once. The damage tests write the hive file directly, then
 * go through the registry calls and compare the result codes, the recovery message and the files
 * left on disk. The order of calls matters there: the first call that meets a bad hive reports it,
 * and later calls see an empty one. The concurrency test starts this executable again for its
 * writers and releases them through a shared pipe.
 */
#include "RegistryTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <set>

namespace {

constexpr int kValuesPerWriter = 1000;
const char* const kSharedKey = "Software\\Velk Corporation\\Shared";

} // namespace

TEST_F(RegistryTest, ADamagedHiveIsSetAsideAndTheProgramGoesOnWithAnEmptyOne)
{
    // A good hive to damage in several ways.
    HKEY key = CreateUserKey("Software\\Kept");
    const char text[] = "a value that must not be lost silently";
    ASSERT_EQ(RegSetValueEx(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string good = ReadFile(UserHive());

    struct Damage {
        const char* what;
        std::string bytes;
    };
    // The cases fail at different depths: cut or missing text, valid JSON of another format, and
    // the right format with a DWORD of -1, which an unsigned 32-bit value cannot hold. The garbage
    // has an explicit length of 10 because its first byte is a NUL, which would otherwise end the
    // string at once.
    const Damage damages[] = {
        { "truncated", good.substr(0, good.size() / 2) },
        { "empty", "" },
        { "not a hive", "{\"format\": \"something else\", \"version\": 1, \"root\": {}}" },
        { "bad value", "{\"format\": \"lumarchive-registry\", \"version\": 1, \"root\": {\"values\": "
                       "[{\"name\": \"x\", \"type\": \"REG_DWORD\", \"dword\": -1}]}}" },
        { "garbage", std::string("\0\x01\x02 binary", 10) },
    };
    int setAside = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        WriteFile(UserHive(), damage.bytes);
        // Raised before the name is built, so the first damage is expected in .damaged-1 and the
        // fifth in .damaged-5. Earlier copies must not be overwritten.
        ++setAside;
        const std::filesystem::path aside = UserHive().string() + ".damaged-" + std::to_string(setAside);

        // The call that meets the damage says so; the file is kept, moved aside.
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &opened), ERROR_REGISTRY_RECOVERED);
        EXPECT_EQ(opened, nullptr);
        // The damaged file has been moved, not copied; no hive exists again until a value is
        // written below.
        EXPECT_FALSE(std::filesystem::exists(UserHive()));
        EXPECT_EQ(ReadFile(aside), damage.bytes);
        const std::string message = RecoveryMessage(HKEY_CURRENT_USER);
        EXPECT_NE(message.find(UserHive().string()), std::string::npos) << message;
        EXPECT_NE(message.find(aside.string()), std::string::npos) << message;

        // Afterwards the hive is empty and usable.
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
        key = CreateUserKey("Software\\New");
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueEx(key, "One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_TRUE(std::filesystem::exists(UserHive()));
    }
    // Messages are kept per root key, so damage to the user's hive must not appear under the
    // machine's.
    EXPECT_EQ(RecoveryMessage(HKEY_LOCAL_MACHINE), "");
}

// A later version of the program may write a later format: this one reads it
// as empty and says so, but neither moves it aside nor writes over it, so
// that the user who goes back to the newer program finds the settings there.
TEST_F(RegistryTest, AHiveOfANewerVersionIsLeftInPlaceAndNeverWritten)
{
    HKEY key = CreateUserKey("Software\\Kept");
    const DWORD seven = 7;
    ASSERT_EQ(RegSetValueEx(key, "Seven", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string newer = ReadFile(UserHive());
    const size_t version = newer.find("\"version\": 1");
    ASSERT_NE(version, std::string::npos);
    // Replaces exactly the 12 characters that were searched for, so the rest of the file remains a
    // well-formed hive and only the version can cause the refusal.
    newer.replace(version, 12, "\"version\": 2");
    WriteFile(UserHive(), newer);
    // Starts without a journal, so one found at the end could only come from the refused write.
    std::filesystem::remove(UserHive().string() + ".journal");

    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &opened), ERROR_REGISTRY_RECOVERED);
    EXPECT_NE(RecoveryMessage(HKEY_CURRENT_USER).find("newer version"), std::string::npos);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);

    HKEY created = nullptr;
    // Creating a key must fail here, because accepting it would promise a change that is never
    // saved.
    EXPECT_NE(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    if (created)
        RegCloseKey(created);
    EXPECT_EQ(ReadFile(UserHive()), newer);
    EXPECT_FALSE(std::filesystem::exists(UserHive().string() + ".damaged-1"));
    EXPECT_FALSE(std::filesystem::exists(UserHive().string() + ".journal"));
}

TEST_F(RegistryTest, ADamagedMachineHiveThatCannotBeMovedIsLeftAloneAndReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    WriteFile(MachineHive(), "{\"format\": \"lumarchive-registry\", \"version\": 1, \"ro");
    // Renaming a file needs write permission on its folder, not on the file, so taking it from the
    // folder blocks the move. Root bypasses such permissions, hence the skip above.
    chmod(MachineHive().parent_path().c_str(), 0555);

    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_REGISTRY_RECOVERED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND)
        << "reported once, then read as empty";
    EXPECT_NE(RecoveryMessage(HKEY_LOCAL_MACHINE).find("could not be moved"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(MachineHive()));
}

// Run as a child process: writes its share of values one open-set-close at a
// time, as the program's settings code does.
TEST_F(RegistryTest, ConcurrentWriterChild)
{
    // In an ordinary run there is no role, so this test skips itself instead of writing values.
    const char* role = ChildRole();
    if (!role)
        GTEST_SKIP() << "runs only as the child of the concurrent-writers test";
    // Both writers start together: each waits for its standard input to close.
    char byte;
    // The read blocks until every write end of the pipe is closed and then answers 0, which is the
    // starting signal.
    while (read(0, &byte, 1) > 0) { }
    for (int i = 0; i < kValuesPerWriter; ++i) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSharedKey, 0, nullptr, 0, 0x1F, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The role keeps the writers' names apart, and the number repeats the value: A-17 holds
        // 17, which lets the parent check each pair.
        const std::string name = std::string(role) + "-" + std::to_string(i);
        const DWORD value = static_cast<DWORD>(i);
        ASSERT_EQ(RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // This process has the hive parsed before the writers change it.
    HKEY key = CreateUserKey(kSharedKey);
    RegCloseKey(key);

    int gate[2];
    // If a child inherited the write end, its own copy would keep the pipe open and its read would
    // never end.
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0); // only the children's standard input stays open in them
    std::vector<pid_t> children;
    for (const char* role : { "A", "B" }) {
        children.push_back(SpawnChild("ConcurrentWriterChild", role, gate[0]));
        ASSERT_GT(children.back(), 0);
    }
    close(gate[0]);
    // Closing the last write end releases both writers, so it must come after both have been
    // spawned.
    close(gate[1]);
    for (pid_t pid : children)
        EXPECT_TRUE(Succeeded(pid)) << "a writer failed";

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSharedKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::set<std::string> seen;
    for (DWORD i = 0;; ++i) {
        char name[32];
        // Set anew on each pass because RegEnumValue replaces it with the length of the name it
        // found, which would be too small a buffer size for a longer name next time.
        DWORD length = sizeof name;
        DWORD value = 0;
        DWORD size = 4;
        const LONG status = RegEnumValue(key, i, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        // Dropping the two characters of the role prefix leaves the number, so B-42 must hold 42.
        EXPECT_EQ(std::to_string(value), std::string(name).substr(2));
        seen.insert(name);
    }
    RegCloseKey(key);
    // A set counts each name once, so only 2000 different names pass; an update overwritten by the
    // other writer would leave fewer.
    EXPECT_EQ(seen.size(), 2u * kValuesPerWriter);
    // No temporary file may remain once both writers have finished.
    EXPECT_FALSE(std::filesystem::exists(UserHive().string() + ".tmp"));
}
