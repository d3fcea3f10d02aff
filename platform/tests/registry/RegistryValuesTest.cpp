/*
 * Stores registry values of several types, among them unterminated strings and empty data, and
 * checks that they come back byte for byte with their type and size. The first test takes the
 * table kCases through setting, reading back by the same key, flushing, and reading again from a
 * copy of the hive file, where enumeration must also follow the table's order. The flush has to
 * come before the copy, because only the hive file is copied. The second test works on a single
 * value and pins down the sizes and error codes of querying, enumerating, overwriting and
 * deleting.
 */
#include "RegistryTestSupport.h"

#include <cstring>
#include <vector>

namespace {

struct ValueCase {
    const char* name;
    DWORD type;
    std::string bytes;
};

// Takes ints because 0xff in braces would be a narrowing error where char is signed. Zero bytes
// are kept, since the string grows by push_back and not from a C string.
std::string Bytes(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out.push_back(static_cast<char>(b));
    return out;
}

// The order counts: the first test sets the values in this order and later expects index i of the
// enumeration to be entry i. Lengths are given where the data has inner zeros, as in
// "one\0two\0\0" with 4 + 4 + 1 = 9 bytes.
const ValueCase kCases[] = {
    { "Text", REG_SZ, std::string("C:/Pictures/\xe5\x86\x99\xe7\x9c\x9f", 18) + '\0' },
    { "Unterminated", REG_SZ, "no zero" },
    { "Inner zero", REG_SZ, std::string("a\0b\0", 4) },
    { "Not UTF-8", REG_SZ, std::string("\xff\xfe", 2) + '\0' },
    { "Expand", REG_EXPAND_SZ, std::string("%HOME%/x") + '\0' },
    { "Number", REG_DWORD, Bytes({ 0x78, 0x56, 0x34, 0x12 }) },
    { "Max", REG_DWORD, Bytes({ 0xff, 0xff, 0xff, 0xff }) },
    { "Short number", REG_DWORD, Bytes({ 1, 2, 3 }) },
    { "Binary", REG_BINARY, Bytes({ 0, 1, 0, 0xff, 0, 0 }) },
    { "Empty binary", REG_BINARY, "" },
    { "Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 9) },
    { "Empty multi", REG_MULTI_SZ, std::string("\0", 1) },
    { "Multi with empty entry", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6) },
    { "Other type", 42, "xyz" },
    { "Quote \" back\\slash\ttab", REG_SZ, std::string("line\nbreak \"q\" \\ \x01 \x7f") + '\0' },
    { "", REG_SZ, std::string("default value") + '\0' },
    { "\xe5\x90\x8d\xe5\x89\x8d", REG_DWORD, Bytes({ 7, 0, 0, 0 }) },
};

void ExpectValues(HKEY key)
{
    for (const ValueCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DWORD type = 0;
        // Eight spare bytes make the query report the real size instead of echoing the buffer's:
        // for "Number" it goes in as 12 and must come back as 4, for "Empty binary" from 8 to 0.
        std::vector<BYTE> data(c.bytes.size() + 8, 0xcc);
        DWORD size = static_cast<DWORD>(data.size());
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.bytes.size());
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data.data()), size), c.bytes);
    }
}

} // namespace

TEST_F(RegistryTest, EveryValueRoundTripsExactlyThroughTheHiveFile)
{
    HKEY key = CreateUserKey("Software\\Velk Corporation\\Values");
    for (const ValueCase& c : kCases)
        ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                                static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS)
            << c.name;
    ExpectValues(key);
    // Flushing folds the journal of recent changes into the hive file.
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Values still waiting in the journal would be missing from the copy below, which takes
    // registry.json alone.
    EXPECT_FALSE(std::filesystem::exists(UserHive().string() + ".journal"));

    // A copy of the file is a hive this process has never parsed.
    const std::filesystem::path copy = m_root / "copy";
    std::filesystem::create_directories(copy / "config" / "lumarchive");
    std::filesystem::copy_file(UserHive(), copy / "config" / "lumarchive" / "registry.json");
    UseFolder(copy);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Velk Corporation\\Values", 0, KEY_READ, &key), ERROR_SUCCESS);
    ExpectValues(key);

    // Values enumerate in the order they were first set, with their types.
    for (DWORD i = 0; i < std::size(kCases); ++i) {
        char name[64];
        // Set again on each pass, because the call replaces the buffer's capacity with the length
        // of the name it found.
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        ASSERT_EQ(RegEnumValue(key, i, name, &nameLength, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_STREQ(name, kCases[i].name);
        EXPECT_EQ(nameLength, std::strlen(kCases[i].name));
        EXPECT_EQ(type, kCases[i].type);
    }
    char name[64];
    DWORD nameLength = sizeof name;
    EXPECT_EQ(RegEnumValue(key, std::size(kCases), name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueriesReportSizesAndMissingValues)
{
    HKEY key = CreateUserKey("Software\\Sizes");
    const char text[] = "twelve chars";
    // Stores 13 bytes, the 12 characters and their zero. The value is set as "Path" but also used
    // as "path" and "PATH", so names must match without regard to case.
    ASSERT_EQ(RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the query succeeds and only reports type and size.
    EXPECT_EQ(RegQueryValueEx(key, "path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    BYTE small[4] = {};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text) << "the size needed";

    EXPECT_EQ(RegQueryValueEx(key, "Absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);

    // The enumeration's name buffer counts characters with the terminator.
    char name[4];
    DWORD nameLength = sizeof name;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // "Path" needs 4 characters and a terminator, so 4 is too small and 5 just fits; the length
    // handed back is 4, without the terminator.
    nameLength = 5;
    char exact[5];
    EXPECT_EQ(RegEnumValue(key, 0, exact, &nameLength, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(nameLength, 4u);
    EXPECT_EQ(size, sizeof text);

    // Overwriting keeps one value; deleting it leaves none.
    const DWORD number = 5;
    ASSERT_EQ(RegSetValueEx(key, "PATH", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    DWORD read = 0;
    size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
    EXPECT_EQ(read, number);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(RegDeleteValue(key, "path"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "path"), ERROR_FILE_NOT_FOUND);
    // An empty enumeration also shows that writing "PATH" left no second entry beside "Path".
    EXPECT_EQ(RegEnumValue(key, 0, exact, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}
