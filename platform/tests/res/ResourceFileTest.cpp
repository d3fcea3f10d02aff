// Resource modules: loading the resource file through LoadLibrary, finding
// resources by number and by name, strings, and refusing damaged files.
#include "kernel.h"
#include "user.h"
#include "res/ResourceFile.h"

#include "../../../platform/tests/res/fixtures/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests resource modules from loading to lookup by type, name and language, string loading and the
// refusal of damaged files. The fixture holds one module for a test and resets the resource source
// afterwards; SpeakingLanguage does the same for the user's language, since both settings outlive
// a single call. Bytes goes through find, load, lock and size to give a resource's content for
// comparison. The damage tests read the good file with ReadAll, alter fields at fixed offsets and
// load the altered copy from a temporary folder.
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = LoadLibrary(LUM_TEST_RES_FILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        // The source is reset before the module is freed, because one test makes this very module
        // the source and it must not outlast its handle.
        lum::SetResourceSource(nullptr);
        FreeLibrary(module);
    }
    std::string Bytes(LPCSTR type, LPCSTR name)
    {
        HRSRC found = FindResource(module, name, type);
        // The marker text makes a missing resource fail a comparison readably instead of passing
        // on a null handle.
        if (!found)
            return "<missing>";
        auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        // The length comes from the resource, so zero bytes inside the data are kept.
        return std::string(data, SizeofResource(module, found));
    }
    HMODULE module { nullptr };
};

} // namespace

TEST_F(ResourceFileTest, FindsResourcesByNumberAndByNameWithoutRegardToCase)
{
    // The literal is split because a, b and c are hex digits and would be drawn into the \x04
    // escape. The explicit length of 10 keeps the final zero: six bytes, three letters and the
    // zero.
    EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_INLINE)), std::string("\x01\x02\x05\x06\x03\x04" "abc\0", 10));
    EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_FILE)), std::string("\0\1\2\3\4\5\6", 7));
    // A name of "#" and decimal digits means the number itself.
    EXPECT_EQ(Bytes(RT_RCDATA, "#801"), Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_FILE)));
    EXPECT_EQ(Bytes(RT_RCDATA, "named"), Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_FILE)));
    EXPECT_NE(FindResource(module, "cap_close_btn.BMP", RT_BITMAP), nullptr);
    // A bitmap resource is the file without its file header.
    EXPECT_EQ(Bytes(RT_BITMAP, MAKEINTRESOURCE(IDB_TINY)).size(), 70u - 14u);

    // Cleared first, so that the code read below must come from the failing call.
    SetLastError(0);
    // The number exists, but under another type; type and name must match together.
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(IDR_INLINE), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResource(module, "nothing", RT_RCDATA), nullptr);
    // A resource handle of another module is refused.
    HMODULE program = LoadLibrary("LumarchiveRes.dll");
    ASSERT_NE(program, nullptr);
    HRSRC mine = FindResource(module, MAKEINTRESOURCE(IDR_FILE), RT_RCDATA);
    EXPECT_EQ(LoadResource(program, mine), nullptr);
    EXPECT_EQ(SizeofResource(program, mine), 0u);
    FreeLibrary(program);
}

// Each name of a type once, whatever its languages, numbers and texts alike;
// the walk stops when the callback says so.
TEST_F(ResourceFileTest, EnumeratingNamesListsEachNameOfATypeOnce)
{
    struct Walk {
        std::vector<std::string> names;
        // The default is never reached, so the walk goes through all names unless a test sets a
        // lower limit.
        size_t stopAfter { SIZE_MAX };
    };
    // The lambda captures nothing, so it can serve as a plain callback; its state travels through
    // the last parameter.
    auto collect = [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) -> BOOL {
        auto* walk = reinterpret_cast<Walk*>(param);
        // A name may be a number stored in the pointer itself. That has to be tested before it is
        // read as text.
        walk->names.push_back(IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name);
        // The name is added before the test, so a limit of 1 records one name and then stops, as 1
        // < 1 is false.
        return walk->names.size() < walk->stopAfter;
    };
    Walk dialogs;
    ASSERT_TRUE(EnumResourceNames(module, RT_DIALOG, collect, reinterpret_cast<LONG_PTR>(&dialogs)));
    // Sorted so that the order of the walk does not matter. The order is that of the texts, not of
    // the numbers.
    std::sort(dialogs.names.begin(), dialogs.names.end());
    EXPECT_EQ(dialogs.names, (std::vector<std::string> { std::to_string(IDD_FORM), std::to_string(IDD_CUSTOM),
                                                         std::to_string(IDD_LANG), std::to_string(IDD_COMBOS) }));
    Walk data;
    ASSERT_TRUE(EnumResourceNames(module, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&data)));
    EXPECT_NE(std::find(data.names.begin(), data.names.end(), "NAMED"), data.names.end());
    EXPECT_NE(std::find(data.names.begin(), data.names.end(), std::to_string(IDR_LANG_BOTH)), data.names.end());
    // This name exists in two languages, so listing entries rather than names would count it
    // twice.
    EXPECT_EQ(std::count(data.names.begin(), data.names.end(), std::to_string(IDR_LANG_BOTH)), 1);
    Walk first;
    first.stopAfter = 1;
    // A stop asked for by the callback still counts as success, unlike a type that has no
    // resources.
    EXPECT_TRUE(EnumResourceNames(module, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&first)));
    EXPECT_EQ(first.names.size(), 1u);
    Walk none;
    EXPECT_FALSE(EnumResourceNames(module, RT_HTML, collect, reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_TRUE(none.names.empty());
}

TEST_F(ResourceFileTest, LoadStringKeepsTextsAsWrittenAndCutsOnlyWholeCharacters)
{
    char buffer[256];
    EXPECT_EQ(LoadString(module, IDS_GREETING, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "Hello, world");
    LoadString(module, IDS_LIST, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "first\nsecond\nthird");
    LoadString(module, IDS_FORMAT, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "%s has %d photos (%1.3lf%%) \"quoted\"");
    // Eight characters of three UTF-8 bytes each give 24.
    EXPECT_EQ(LoadString(module, IDS_LONG_UTF8, buffer, sizeof buffer), 24);
    EXPECT_STREQ(buffer, "日本語のテキスト");
    // 8 bytes of room: two whole characters (6 bytes), never half of the third.
    EXPECT_EQ(LoadString(module, IDS_LONG_UTF8, buffer, 8), 6);
    EXPECT_STREQ(buffer, "日本");
    const char* direct = nullptr;
    // With a size of 0 the buffer argument is the address of a pointer, which is set to the text
    // inside the resource. Nothing is copied, so the returned length is what bounds the text.
    EXPECT_EQ(LoadString(module, IDS_GREETING, reinterpret_cast<LPSTR>(&direct), 0), 12);
    EXPECT_EQ(std::string(direct, 12), "Hello, world");
    // Missing strings: one in a block that exists, one in a block that does not.
    std::strcpy(buffer, "stale");
    // The old text must be gone as well: a missing string returns 0 and leaves an empty buffer.
    EXPECT_EQ(LoadString(module, IDS_GREETING - 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(module, 9999, buffer, sizeof buffer), 0);
}

namespace {

// Finds resources in `language` while it lives.
class SpeakingLanguage {
public:
    explicit SpeakingLanguage(LANGID language) { lum::SetUILanguage(language); }
    // Sets 0 and not the language before it, so these objects are not meant to be nested.
    ~SpeakingLanguage() { lum::SetUILanguage(0); }
};

std::string Text(HMODULE module, UINT id)
{
    // A missing string gives an empty text, because LoadString then empties the buffer.
    char buffer[128];
    LoadString(module, id, buffer, sizeof buffer);
    return buffer;
}

} // namespace

TEST_F(ResourceFileTest, EachResourceAndStringComesInTheUsersLanguageElseInEnglish)
{
    struct Case {
        const char* name;
        LANGID language;
        const char* hello;
        const char* both;
        const char16_t* caption;
    };
    // The low ten bits of a language id name the language and the rest its region. 0x0809 and
    // 0x0409 both have 9 there, so British English finds the English resources, while German (7)
    // has to fall back.
    const Case cases[] = {
        { "Japanese", 0x0411, "こんにちは", "japanese", u"言語" },
        { "English", 0x0409, "Hello", "english", u"Language" },
        { "British English takes the English ones", 0x0809, "Hello", "english", u"Language" },
        { "German has none and takes English", 0x0407, "Hello", "english", u"Language" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one turn of the loop, so the language is reset before the next case.
        SpeakingLanguage speaking(c.language);
        EXPECT_EQ(GetUserDefaultUILanguage(), c.language);
        EXPECT_EQ(Text(module, IDS_LANG_HELLO), c.hello);
        // A string its block lacks comes from the English block.
        EXPECT_EQ(Text(module, IDS_LANG_ENGLISH_ONLY), "Only in English");
        EXPECT_EQ(Text(module, IDS_GREETING), "Hello, world");
        EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_LANG_BOTH)), c.both);
        // A resource in another language only is still found.
        EXPECT_EQ(Bytes(RT_RCDATA, MAKEINTRESOURCE(IDR_LANG_JAPANESE_ONLY)), "only japanese");
        // A dialog's own LANGUAGE option puts it in that language.
        const std::string dialog = Bytes(RT_DIALOG, MAKEINTRESOURCE(IDD_LANG));
        // Templates hold their texts as UTF-16, so the caption is searched for as raw bytes, two
        // for each unit. That avoids taking the template apart.
        const std::u16string caption(c.caption);
        const std::string captionBytes(reinterpret_cast<const char*>(caption.data()), caption.size() * 2);
        EXPECT_NE(dialog.find(captionBytes), std::string::npos);
    }
}

TEST_F(ResourceFileTest, FindResourceExTakesALanguageExactlyOrNeutralAsTheUsers)
{
    SpeakingLanguage speaking(0x0411);
    const LPCSTR japaneseOnly = MAKEINTRESOURCE(IDR_LANG_JAPANESE_ONLY);
    EXPECT_NE(FindResourceEx(module, RT_RCDATA, japaneseOnly, 0x0411), nullptr);
    SetLastError(0);
    // An exact language gets no fallback. The error tells this from an unknown name: the name is
    // there, the language is not.
    EXPECT_EQ(FindResourceEx(module, RT_RCDATA, japaneseOnly, 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    const LPCSTR both = MAKEINTRESOURCE(IDR_LANG_BOTH);
    // Language 0 follows the user's, Japanese here, so both calls must find the same entry.
    EXPECT_EQ(FindResourceEx(module, RT_RCDATA, both, 0), FindResource(module, both, RT_RCDATA));
    HRSRC english = FindResourceEx(module, RT_RCDATA, both, 0x0409);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(module, english))),
                          SizeofResource(module, english)),
              "english");
}

TEST(UILanguage, OnlyAJapaneseLocaleChoosesJapanese)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        LANGID expected;
    };
    // An empty value counts as unset and passes the choice on. "jam" is another language that
    // starts with the same two letters, so the code must end after "ja". A "C" locale in LC_ALL
    // settles it for English, though LANG says Japanese.
    const Case cases[] = {
        { "", "", "ja_JP.UTF-8", 0x0411 },
        { "", "", "ja", 0x0411 },
        { "", "", "ja_JP@cjknarrow", 0x0411 },
        { "", "", "en_US.UTF-8", 0x0409 },
        { "", "", "de_DE.UTF-8", 0x0409 },
        { "", "", "jam_JM.UTF-8", 0x0409 },
        { "", "", "", 0x0409 },
        { "C.UTF-8", "", "ja_JP.UTF-8", 0x0409 },        // LC_ALL first
        { "", "ja_JP.UTF-8", "en_US.UTF-8", 0x0411 },    // then LC_MESSAGES
        { "ja_JP.UTF-8", "en_US.UTF-8", "C", 0x0411 },
    };
    const char* const names[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    // The values are copied because setenv may invalidate what getenv returned. The flags keep an
    // unset variable apart from an empty one, so each can be restored as it was.
    std::string kept[3];
    bool had[3] = {};
    for (int i = 0; i < 3; ++i)
        if (const char* value = getenv(names[i]))
            had[i] = true, kept[i] = value;
    for (const Case& c : cases) {
        const char* values[] = { c.all, c.messages, c.lang };
        for (int i = 0; i < 3; ++i)
            setenv(names[i], values[i], 1);
        EXPECT_EQ(lum::UILanguageFromEnvironment(), c.expected) << c.all << " / " << c.messages << " / " << c.lang;
    }
    for (int i = 0; i < 3; ++i)
        had[i] ? setenv(names[i], kept[i].c_str(), 1) : unsetenv(names[i]);
}

TEST_F(ResourceFileTest, NullMeansTheResourceSourceWhichDefaultsToTheProgramsLibrary)
{
    char buffer[64];
    ASSERT_GT(LoadString(nullptr, 57344, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Lumarchive");
    lum::SetResourceSource(module);
    EXPECT_EQ(lum::ResourceSource(), module);
    EXPECT_EQ(LoadString(nullptr, IDS_GREETING, buffer, sizeof buffer), 12);
    // The new source replaces the program's library instead of adding to it, so the string found
    // above is now missing.
    EXPECT_EQ(LoadString(nullptr, 57344, buffer, sizeof buffer), 0);
    // The executable has no resources of its own: asked for them, the source answers.
    EXPECT_EQ(LoadString(GetModuleHandle(nullptr), IDS_GREETING, buffer, sizeof buffer), 12);
}

TEST_F(ResourceFileTest, TheSameFileLoadedTwiceIsOneModule)
{
    HMODULE again = LoadLibrary(LUM_TEST_RES_FILE);
    EXPECT_EQ(again, module);
    // Both loads share one handle, and each needs its own FreeLibrary. After this one the module
    // must still answer.
    EXPECT_TRUE(FreeLibrary(again));
    char buffer[32];
    EXPECT_GT(LoadString(module, IDS_GREETING, buffer, sizeof buffer), 0);
    // A resource file holds no code, so no name can be found in it.
    EXPECT_EQ(GetProcAddress(module, "anything"), nullptr);
}

TEST(ResourceFileDamage, DamagedFilesAreRefusedWhole)
{
    const auto good = ReadAll(LUM_TEST_RES_FILE);
    // The cases below write at offsets up to 44, so the file must be longer than that.
    ASSERT_GT(good.size(), 64u);
    // Copied bytewise, because the vector gives no promise that a field is aligned for direct
    // access.
    auto put32 = [](std::vector<unsigned char>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    struct Damage {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> apply;
    };
    // The header takes 24 bytes, with the entry count at 8. Entries of 20 bytes follow: type at 0,
    // name at 4, data offset at 12 and data size at 16. So 24 + 12 is the data offset of the first
    // entry.
    const Damage cases[] = {
        { "cut inside the header", [](auto& b) { b.resize(20); } },
        { "cut inside the data", [](auto& b) { b.resize(b.size() - 9); } },
        { "entry count past the end", [&](auto& b) { put32(b, 8, 0x10000000); } },
        { "name table past the end", [&](auto& b) { put32(b, 16, 0x7FFFFFFF); } },
        { "first data offset past the end", [&](auto& b) { put32(b, 24 + 12, 0xFFFFFF00); } },
        { "first data size past the end", [&](auto& b) { put32(b, 24 + 16, 0x7FFFFFFF); } },
        { "first name outside the name table", [&](auto& b) { put32(b, 24 + 4, 0x8FFFFFFF); } },
        { "number names above 65535", [&](auto& b) { put32(b, 24, 0x00100000); } },
    };
    const auto dir = std::filesystem::temp_directory_path() / ("lum-res-damage-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so one damage never hides another.
        auto bytes = good;
        c.apply(bytes);
        const auto path = (dir / "LumarchiveRes").string();
        {
            // The inner block closes the stream, so all bytes are in the file before it is loaded.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(path.c_str()), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT)) << c.what;
    }
    std::filesystem::remove_all(dir);
}

TEST(ResourceFileDamage, ACutTemplateHandedToAnIndirectCallIsReadOnlyWithinItsResource)
{
    auto bytes = ReadAll(LUM_TEST_RES_FILE);
    uint32_t count;
    std::memcpy(&count, &bytes[8], 4);
    // Shrink the form's dialog template and the main menu to a few bytes: the
    // file stays sound, the resources are cut.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t type, name;
        std::memcpy(&type, &bytes[24 + i * 20], 4);
        std::memcpy(&name, &bytes[24 + i * 20 + 4], 4);
        uint32_t cut = 30;
        // Type 5 is a dialog and type 4 a menu. Only the size field shrinks to 30; the rest of the
        // template still follows in the file. A reader that ran past its resource would find it
        // whole and succeed, so a refusal shows that the limit is kept.
        if ((type == 5 && name == IDD_FORM) || (type == 4 && name == IDR_MAIN))
            std::memcpy(&bytes[24 + i * 20 + 16], &cut, 4);
    }
    const auto dir = std::filesystem::temp_directory_path() / ("lum-res-cut-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "CutRes").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    HMODULE module = LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr);
    HRSRC dialog = FindResource(module, MAKEINTRESOURCE(IDD_FORM), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    // The indirect calls get a bare pointer without a size, so the limit must be found from the
    // address.
    auto* form = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(module, dialog)));
    EXPECT_EQ(CreateDialogIndirectParam(module, form, nullptr, nullptr, 0), nullptr);
    // A dialog box reports failure as -1, where creating a dialog gives a null handle.
    EXPECT_EQ(DialogBoxIndirectParam(module, form, nullptr, nullptr, 0), -1);
    EXPECT_EQ(CreateDialogParam(module, MAKEINTRESOURCE(IDD_FORM), nullptr, nullptr, 0), nullptr);
    HRSRC menu = FindResource(module, MAKEINTRESOURCE(IDR_MAIN), RT_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(LoadMenuIndirect(LockResource(LoadResource(module, menu))), nullptr);
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(IDR_MAIN)), nullptr);
    FreeLibrary(module);
    std::filesystem::remove_all(dir);
}

TEST_F(ResourceFileTest, VersionInformationIsWrittenInTheUsualLayout)
{
    const std::string v = Bytes(RT_VERSION, MAKEINTRESOURCE(1));
    // The first 40 bytes are three words, the key of 15 characters with its terminator, and
    // padding: 6 + 32 = 38, rounded up to 40. The 52 bytes of fixed information end at 92.
    ASSERT_GE(v.size(), 92u);
    // Each byte is made unsigned first, or values from 0x80 up would be extended with sign bits
    // and spoil the sum.
    auto word = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(v[at]) | (static_cast<unsigned char>(v[at + 1]) << 8)); };
    auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
    EXPECT_EQ(word(0), v.size());  // the root's length is the whole resource
    EXPECT_EQ(word(2), 52u);       // the fixed information
    EXPECT_EQ(word(4), 0u);        // binary
    std::u16string key;
    // The key ends at the first zero word.
    for (size_t at = 6; word(at); at += 2)
        key.push_back(static_cast<char16_t>(word(at)));
    EXPECT_EQ(key, u"VS_VERSION_INFO");
    EXPECT_EQ(dword(40), 0xFEEF04BDu);
    EXPECT_EQ(dword(48), 0x00010002u); // FILEVERSION 1, 2, 3, 4
    EXPECT_EQ(dword(52), 0x00030004u);
    // Ten letters of UTF-16 take 20 bytes. The length is given because the literal is full of
    // zeros.
    EXPECT_NE(v.find(std::string("L\0u\0m\0a\0r\0c\0h\0i\0v\0e\0", 20)), std::string::npos);
}

TEST(ResourceFileRead, AWholeFileComesInOneReadAndAFileThatCannotBeReadSaysWhy)
{
    const auto dir = std::filesystem::temp_directory_path() / ("lum-res-read-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Larger than any first buffer and of no round size, so that the end of
    // the last block is seen.
    std::vector<unsigned char> large(3 * 1024 * 1024 + 7);
    // The first term alone repeats every 256 bytes. The second shifts it every 4099, so a block
    // lost, doubled or misplaced shows up.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<unsigned char>(i * 131 + i / 4099);
    const std::string largePath = (dir / "large").string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(largePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
    const std::string emptyPath = (dir / "empty").string();
    std::ofstream(emptyPath, std::ios::binary).flush();
    struct Case {
        const char* what;
        std::string path;
        bool read;
        std::vector<unsigned char> bytes;
        int error;
    } cases[] = {
        { "several megabytes", largePath, true, large, 0 },
        { "empty", emptyPath, true, {}, 0 },
        { "missing", (dir / "absent").string(), false, {}, ENOENT },
        { "a folder", dir.string(), false, {}, EISDIR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with content, so the test sees that it is replaced, and emptied when the file is
        // empty or the read fails.
        std::vector<BYTE> bytes { 1, 2, 3 };
        errno = 0;
        EXPECT_EQ(lum::res::ReadWholeFile(c.path, bytes), c.read);
        // The error number is compared only after a failure, as a successful call need not leave
        // it at zero.
        if (!c.read) {
            EXPECT_EQ(errno, c.error);
        }
        // Compared as a plain truth value, so a mismatch prints the size and not the content.
        EXPECT_TRUE(bytes == c.bytes) << bytes.size() << " bytes";
    }
    std::filesystem::remove_all(dir);
}
