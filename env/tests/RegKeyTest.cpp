/*
 * Checks RegKey, which turns a kind number and an optional subkey into a registry root and path,
 * and reads, writes and lists the values there. The fixture points both hives into a temporary
 * folder before a test body runs, so no test sees keys of the real user or of another test.
 * Whether a key has come into being is checked through the registry functions themselves, not
 * through RegKey, because some of its reads create keys. In the layout test the order counts:
 * storing a current version changes the paths of keys built later.
 */
#include "env/RegKey.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Asked for by the test that needs it: the title comes from the resource
// library, which a test that never names the program need not load.
std::string ProgramKeyPath() { return std::string(RegKey::kProductKey) + "\\" + RegKey::AppTitle(); }

// Opens the key without creating it. Asking through RegKey would spoil the answer, as a per-user
// read there makes the key it looks for.
bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Each test gets hives of its own: ctest runs the tests of this file in
// parallel processes.
class RegKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables must be set before the test body touches the registry. The folder is a
        // member of the fixture, so it exists before this runs and outlives the test body.
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("LUM_MACHINE_REGISTRY", (m_dir / "machine.json").c_str(), 1);
    }
    TempDir m_dir;
};

}

TEST_F(RegKeyTest, KindsNameTheLayoutWithAndWithoutAVersion)
{
    struct Case { int kind; const char* subkey; HKEY root; std::string path; };
    const std::string product = RegKey::kProductKey;
    const std::string program = ProgramKeyPath();
    // The argument is the version part, empty or "\2.0". Kinds 1, 3 and 13 take it, and in kind 3
    // it stands before the subkey: program, "\2.0", then "\Settings\Browser". The "2.0" of kind 10
    // is merely the subkey passed in, so it is there in both passes.
    auto table = [&](const std::string& v) {
        return std::vector<Case> {
            { 1, nullptr, HKEY_LOCAL_MACHINE, program + v },
            { 2, nullptr, HKEY_LOCAL_MACHINE, program },
            { 3, "Settings\\Browser", HKEY_CURRENT_USER, program + v + "\\Settings\\Browser" },
            { 4, "", HKEY_CURRENT_USER, program },
            { 5, nullptr, HKEY_LOCAL_MACHINE, RegKey::kMakerKey },
            { 6, "x", HKEY_CURRENT_USER, std::string(RegKey::kMakerKey) + "\\x" },
            { 7, "Software\\Velk Corporation\\Help", HKEY_LOCAL_MACHINE, "Software\\Velk Corporation\\Help" },
            { 8, "Software\\Other", HKEY_CURRENT_USER, "Software\\Other" },
            { 9, nullptr, HKEY_LOCAL_MACHINE, RegKey::kSuiteKey },
            { 10, "2.0", HKEY_CURRENT_USER, std::string(RegKey::kSuiteKey) + "\\2.0" },
            { 11, nullptr, HKEY_LOCAL_MACHINE, product },
            { 12, nullptr, HKEY_CURRENT_USER, product },
            { 13, nullptr, HKEY_LOCAL_MACHINE, product + "\\Lumarchive" + v },
        };
    };
    // This pass must run before a current version is stored, as it expects paths without one.
    for (const Case& c : table("")) {
        const RegKey key(c.kind, c.subkey);
        EXPECT_EQ(key.GetRoot(), c.root) << "kind " << c.kind;
        EXPECT_EQ(key.GetPath(), c.path) << "kind " << c.kind;
        EXPECT_FALSE(key.HasVersionSuffix());
    }
    // Kind 2 is the machine's program key without a version, so the value can be found before the
    // version is known. The keys of the loop below are built after this write and pick it up.
    ASSERT_TRUE(RegKey(2, nullptr).SetString("CurrentVersion", "2.0"));
    for (const Case& c : table("\\2.0")) {
        const RegKey key(c.kind, c.subkey);
        EXPECT_EQ(key.GetPath(), c.path) << "kind " << c.kind;
        char* path = nullptr;
        // This overload hands out a copy that the caller must free, unlike the one returning a
        // string.
        ASSERT_TRUE(key.GetPath(&path));
        EXPECT_EQ(c.path, path);
        std::free(path);
    }
    // The kinds run from 1 to 13; these are the values just outside and a negative one. Such a key
    // has no root, and both writing and asking for its path fail without a crash.
    for (int bad : { 0, 14, -1 }) {
        const RegKey key(bad, "x");
        EXPECT_EQ(key.GetRoot(), nullptr);
        EXPECT_FALSE(key.SetDWORD("v", 1)) << "kind " << bad;
        char* path = nullptr;
        EXPECT_FALSE(key.GetPath(&path));
    }
}

TEST_F(RegKeyTest, MissingValuesLeaveDefaultsAndOnlyUserReadsCreateKeys)
{
    const RegKey user(3, "Settings\\Fresh");
    // Any value but the usual zero will do: it shows that a failed read leaves the caller's
    // default alone.
    DWORD number = 77;
    EXPECT_FALSE(user.GetDWORD("Missing", &number));
    EXPECT_EQ(number, 77u);
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, user.GetPath())) << "a per-user read creates the key";

    // Starts as a pointer that is not null, to prove that a failed read sets it to null, so a
    // caller may free it regardless. The string and vector overloads below do the opposite and
    // keep what they were given.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_FALSE(user.GetString("Missing", &text));
    EXPECT_EQ(text, nullptr);
    std::string fallback = "default";
    EXPECT_FALSE(user.GetString("Missing", fallback));
    EXPECT_EQ(fallback, "default");
    std::vector<BYTE> blob { 1, 2 };
    EXPECT_FALSE(user.GetBinary("Missing", blob));
    EXPECT_EQ(blob.size(), 2u);

    const RegKey machine(1, "Fonts");
    EXPECT_FALSE(machine.GetDWORD("Missing", &number));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, machine.GetPath())) << "a machine read creates nothing";
    std::vector<std::string> names;
    // The kind is a per-user one, so a value read would have created the key; listing must fail
    // and leave it missing.
    EXPECT_FALSE(RegKey(3, "Settings\\Nowhere").EnumSubKeys(names)) << "enumerations never create";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, RegKey(3, "Settings\\Nowhere").GetPath()));

    const RegKey created(3, "Settings\\Created");
    // The call reports failure because there is no text to store, yet the key is made on the way.
    EXPECT_FALSE(created.SetString("Name", nullptr));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, created.GetPath())) << "a null text still creates the key";
}

TEST_F(RegKeyTest, ValuesRoundTripAndEnumerateByType)
{
    const RegKey key(10, "2.0\\ColorMRU");
    EXPECT_TRUE(key.SetString("Path", "/home/u/写真"));
    EXPECT_TRUE(key.SetDWORD("MRU0", 0x00ABCDEF));
    EXPECT_TRUE(key.SetDWORD("MRU1", 5));
    // Holds zero bytes in the middle, so a block handled as text would come back too short.
    const BYTE bytes[] = { 0, 1, 0, 255 };
    EXPECT_TRUE(key.SetBinary("Blob", bytes, sizeof bytes));
    const char raw[] = { 'a', 'b', 'c' }; // no terminator
    EXPECT_TRUE(key.SetStringBytes("Raw", sizeof raw, raw));
    // A length of zero is refused and must not disturb the value stored just before, which is read
    // back as "abc" below.
    EXPECT_FALSE(key.SetStringBytes("Raw", 0, raw));
    EXPECT_TRUE(RegKey(10, "2.0\\ColorMRU\\Child").SetDWORD("x", 1));

    char* text = nullptr;
    ASSERT_TRUE(key.GetString("Path", &text));
    EXPECT_STREQ(text, "/home/u/写真");
    std::free(text);
    ASSERT_TRUE(key.GetString("Raw", &text));
    EXPECT_STREQ(text, "abc") << "kept terminated though stored without one";
    std::free(text);

    char small[4];
    // The text needs 14 bytes and a terminator. The buffer ends up empty and does not hold the
    // first three bytes, which would look like a valid path.
    EXPECT_FALSE(key.GetStringBuf("Path", sizeof small, small)) << "too small";
    EXPECT_STREQ(small, "");
    char buffer[64];
    EXPECT_TRUE(key.GetStringBuf("Raw", sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "abc");
    // A buffer of size zero has no room even for the terminator, so the call fails although the
    // value exists.
    EXPECT_FALSE(key.GetStringBuf("Raw", 0, buffer));

    DWORD number = 0;
    EXPECT_TRUE(key.GetDWORD("MRU0", &number));
    EXPECT_EQ(number, 0x00ABCDEFu);
    EXPECT_FALSE(key.GetDWORD("MRU0", nullptr));
    void* block = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(key.GetBinary("Blob", &block, &size));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(static_cast<BYTE*>(block)[3], 255);
    std::free(block);

    std::vector<std::string> dwords, strings, subkeys;
    // Listing goes by type: the key also holds two texts and a binary block, and none of them may
    // appear among the numbers.
    EXPECT_TRUE(key.EnumDWORDValues(dwords));
    EXPECT_EQ(dwords, (std::vector<std::string> { "MRU0", "MRU1" }));
    EXPECT_TRUE(key.EnumStringValues(strings));
    EXPECT_EQ(strings, (std::vector<std::string> { "Path", "Raw" }));
    std::vector<char*> copies;
    // Each name in this overload is a separate allocation that the caller frees.
    EXPECT_TRUE(key.EnumSubKeys(copies));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_STREQ(copies[0], "Child");
    for (char* c : copies)
        std::free(c);

    EXPECT_FALSE(key.DeleteSubKey("Missing"));
    EXPECT_TRUE(key.DeleteSubKey("child")) << "key names ignore case";
    // Listing succeeds with no names, because the key itself is still there; it fails only for a
    // missing key, as the test above shows.
    EXPECT_TRUE(key.EnumSubKeys(subkeys));
    EXPECT_TRUE(subkeys.empty());
    EXPECT_TRUE(key.DeleteValue("MRU1"));
    EXPECT_FALSE(key.GetDWORD("MRU1", &number));
}
