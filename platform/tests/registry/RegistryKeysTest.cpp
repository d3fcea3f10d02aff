/*
 * Checks what the registry calls promise about keys: how names are matched and kept, how deep keys
 * may nest, how they are listed and deleted, and which rights a handle carries. The tests talk to
 * the hives only through those calls and the fixture's helpers, and each starts with empty hives.
 * Where a test asks what survives a restart, it changes keys, flushes, and then calls
 * UseCopyOfFiles, so that later reads come from the copied files and not from the hive already in
 * memory. The flush has to come before the copy.
 */
#include "RegistryTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Asks for index 0, 1, 2 and so on until a call fails. Every failure ends the list, so a handle
// without the right to enumerate gives an empty list, just as a key without subkeys does.
std::vector<std::string> SubKeys(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[520];
        // The call replaces length with the length of the name, without its closing zero, so it
        // must be set back to the buffer's size for each index.
        DWORD length = sizeof name;
        if (RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return names;
}

} // namespace

TEST_F(RegistryTest, KeyAndValueNamesIgnoreCaseButKeepTheirSpelling)
{
    char keyClass[] = "Application Global Data";
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Velk Corporation\\\xc3\x89t\xc3\xa9", 0, keyClass, 0,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    const DWORD one = 1;
    // The c is written as \x63 because a hex escape takes in every hex digit that follows: \xa9c
    // would be read as one oversized number. The C in the query below is \x43 for the same reason.
    ASSERT_EQ(RegSetValueEx(key, "Sp\xc3\xa9\x63ial", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    // ASCII and non-ASCII letters in other cases name the same key and value.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\VELK CORPORATION\\\xc3\xa9T\xc3\x89\\", 0, keyClass, 0,
                             KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // This shows that the other spelling found the first key and made no second one. The path also
    // ended in a backslash, which is accepted, while a leading or doubled one is refused.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    DWORD read = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "SP\xc3\x89\x43IAL", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(read, one);
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\velk corporation", 0, KEY_READ, &parent), ERROR_SUCCESS);
    EXPECT_EQ(SubKeys(parent), std::vector<std::string> { "\xc3\x89t\xc3\xa9" }) << "the name as first created";
    char name[16];
    DWORD nameLength = sizeof name;
    char cls[64];
    DWORD classLength = sizeof cls;
    ASSERT_EQ(RegEnumKeyEx(parent, 0, name, &nameLength, nullptr, cls, &classLength, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(cls, keyClass);
    RegCloseKey(parent);
}

// A program may hand any bytes as a key's name or class: a hive file written
// with one that is not UTF-8 still reads, with the same bytes, where it was
// taken for damage and set aside with every setting in it.
TEST_F(RegistryTest, KeyNamesAndClassesThatAreNotUtf8SurviveTheHiveFile)
{
    // In UTF-8, \xe9 must be followed by continuation bytes, which a space is not, and \xff and
    // \xfe never occur.
    char keyClass[] = "Caf\xe9 \xff\xfe class";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Caf\xe9", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    ASSERT_TRUE(SetDword(key, "Kept", 7));
    // Without the flush the change could still stand in the journal, and the copy would then test
    // the journal instead of the hive file.
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);

    UseCopyOfFiles("copy");
    EXPECT_EQ(GetDword("Software\\Caf\xe9", "Kept"), 7);
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &parent), ERROR_SUCCESS);
    char name[16];
    DWORD nameLength = sizeof name;
    char cls[64];
    DWORD classLength = sizeof cls;
    // Index 0 is enough, as this test makes a single key under Software.
    ASSERT_EQ(RegEnumKeyEx(parent, 0, name, &nameLength, nullptr, cls, &classLength, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Caf\xe9");
    EXPECT_STREQ(cls, keyClass);
    RegCloseKey(parent);
    EXPECT_EQ(RecoveryMessage(HKEY_CURRENT_USER), "");
}

// The hive file nests two levels a key and its reader stops at 1,024: a key
// 600 levels deep made the whole file unreadable at the next start, every
// setting set aside. Keys that deep are refused; 500 levels still read back.
TEST_F(RegistryTest, KeysTooDeepForTheHiveFileAreRefused)
{
    // This key lies outside the deep path, so reading it back later shows that the rest of the
    // hive survived too.
    HKEY key = CreateUserKey("Software\\Kept");
    ASSERT_TRUE(SetDword(key, "Value", 7));
    RegCloseKey(key);
    // Deep counts as the first level, so the loop starts at 1: path(3) gives Deep\k\k.
    auto path = [](int levels) {
        std::string text = "Deep";
        for (int i = 1; i < levels; ++i)
            text += "\\k";
        return text;
    };
    HKEY deep = nullptr;
    // At two levels a key, 600 keys would nest 1,200 deep, past the limit of 1,024. The 500 keys
    // below take 1,000 and leave a little for what encloses them.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path(600).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep,
                             nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(deep, nullptr);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path(500).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deep,
                             nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegFlushKey(deep), ERROR_SUCCESS);
    RegCloseKey(deep);

    UseCopyOfFiles("copy");
    EXPECT_EQ(GetDword("Software\\Kept", "Value"), 7);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path(500).c_str(), 0, KEY_READ, &deep), ERROR_SUCCESS);
    RegCloseKey(deep);
    EXPECT_EQ(RecoveryMessage(HKEY_CURRENT_USER), "");
}

TEST_F(RegistryTest, KeysEnumerateInNameOrderAndDeleteOnlyWhenEmpty)
{
    for (const char* path : { "Root\\beta", "Root\\Alpha\\Inner", "Root\\gamma", "Root\\A very long subkey name" })
        RegCloseKey(CreateUserKey(path));
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root", 0, KEY_READ, &root), ERROR_SUCCESS);
    // The keys were made in another order, beta first. A space sorts before l, which puts the long
    // name ahead of Alpha.
    EXPECT_EQ(SubKeys(root), (std::vector<std::string> { "A very long subkey name", "Alpha", "beta", "gamma" }));

    // The first name has 23 characters, so eight bytes cannot hold it, and the call must fail
    // rather than cut it short.
    char shortName[8];
    DWORD length = sizeof shortName;
    EXPECT_EQ(RegEnumKeyEx(root, 0, shortName, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = sizeof shortName;
    // Four subkeys have the indices 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(RegEnumKeyEx(root, 4, shortName, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    // This handle stays open while its key is deleted, for the checks further down.
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root\\Alpha\\Inner", 0, KEY_ALL_ACCESS, &inner), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(root, "alpha"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    // A path below the handle deletes just its last key. Alpha is then empty and can go in the
    // next call.
    EXPECT_EQ(RegDeleteKey(root, "Alpha\\INNER"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(root, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(root, "Alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(root, ""), ERROR_INVALID_PARAMETER);

    // A handle to a deleted key fails until the key is made again.
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(inner, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    // A handle to a deleted key must still be closed; only the second close finds it invalid.
    EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(inner), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SubKeys(root), (std::vector<std::string> { "A very long subkey name", "beta", "gamma" }));
    RegCloseKey(root);

    // Starts as something other than null, so that the check below proves the failed open cleared
    // it.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root\\Nothing", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "\\Root", 0, KEY_READ, &missing), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Root\\\\beta", 0, KEY_READ, &missing), ERROR_BAD_PATHNAME);
}

TEST_F(RegistryTest, AccessRightsAndAReadOnlyMachineHiveAreHonoured)
{
    HKEY key = CreateUserKey("Rights");
    RegCloseKey(key);
    // Rights belong to the handle, not the key: this one may read values, but neither set them nor
    // list subkeys.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Rights", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    const DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    char name[8];
    DWORD length = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);

    // The machine hive is the program's to change while its file is writable.
    HKEY machine = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velk Corporation", 0, nullptr, 0, 0x1F, nullptr, &machine,
                             nullptr),
              ERROR_SUCCESS);
    const char version[] = "2.0";
    // The size counts the closing zero, four bytes for 2.0, so the value read back below can be
    // compared as a string.
    ASSERT_EQ(RegSetValueEx(machine, "CurrentVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version),
              ERROR_SUCCESS);
    RegCloseKey(machine);
    EXPECT_TRUE(std::filesystem::exists(MachineHive()));

    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    // The folder loses write permission as well, since a file can be replaced by renaming another
    // over it wherever its folder is writable. TearDown gives the owner's rights back so that the
    // folder can be removed.
    chmod(MachineHive().c_str(), 0444);
    chmod(MachineHive().parent_path().c_str(), 0555);
    // This same process wrote the hive a moment ago, so the refusal shows that the permissions are
    // looked at again and not remembered from the first open.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velk Corporation", 0, 0x1F, &machine), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Other", 0, nullptr, 0, 0x1F, nullptr, &machine, nullptr),
              ERROR_ACCESS_DENIED);
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velk Corporation", 0, KEY_QUERY_VALUE, &machine),
              ERROR_SUCCESS);
    char buffer[256];
    DWORD size = sizeof buffer;
    EXPECT_EQ(RegQueryValueEx(machine, "CurrentVersion", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(buffer, version);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Velk Corporation"), ERROR_ACCESS_DENIED);
    RegCloseKey(machine);
}
