// The command line as the program reads it, and as a second start hands it
// over through the hand-off file.
#include "AppTestSupport.h"

#include "app/CommandLine.h"
#include "app/SecondStart.h"

#include "kernel.h"
#include "kernel_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Supplies the arguments from a list, without a program name in front, and has them in place
// before Parse calls ParseCommandLine.
class ParsingApp : public CWinApp {
public:
    explicit ParsingApp(const std::vector<const char*>& arguments)
    {
        for (const char* argument : arguments)
            m_arguments.Add(argument);
    }
};

// Each call builds a new app and a new line, so no switch carries over from one case to the next.
LumarchiveCommandLineInfo Parse(const std::vector<const char*>& arguments)
{
    ParsingApp app(arguments);
    LumarchiveCommandLineInfo line;
    app.ParseCommandLine(line);
    return line;
}

// Flattens a parsed line into one string, so a single comparison also catches a switch that should
// not be set. Switches appear in the order of the array here, not in the order given. A set switch
// without a value still shows, as "s=".
std::string Describe(const LumarchiveCommandLineInfo& line)
{
    std::string text = "file=" + std::string(line.m_strFileName);
    const std::pair<const char*, const LumarchiveCommandLineInfo::Switch*> switches[] = {
        { "s", &line.m_s }, { "c", &line.m_c }, { "filelist", &line.m_fileList },
        { "AutoPlay", &line.m_autoPlay }, { "regist", &line.m_regist },
    };
    for (const auto& [name, entry] : switches) {
        if (entry->flag)
            text += std::string(" ") + name + "=" + static_cast<LPCSTR>(entry->value);
    }
    return text + (line.HasArguments() ? " (arguments)" : "");
}

TEST(CommandLine, TableOfStarts)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* expected;
    };
    // The table fixes several rules: the last plain argument wins as file name, switches ignore
    // case and may begin with '-' or '/', and yet a path such as "/tmp/list.txt" is still taken as
    // a value. A switch without a value does not count as an argument. In "-c -s one two three",
    // "one" goes to s, which comes before c in the fixed order, "two" goes to c, and "three" is
    // left for the file name.
    const Case cases[] = {
        { {}, "file=" },
        { { "a.jpg", "b.jpg" }, "file=b.jpg (arguments)" },
        { { "-s" }, "file= s=" },
        { { "-s", "ACQUISITION" }, "file= s=ACQUISITION (arguments)" },
        { { "/S", "acquisition" }, "file= s=acquisition (arguments)" },
        { { "-c", "album" }, "file= c=album (arguments)" },
        { { "-filelist", "/tmp/list.txt" }, "file= filelist=/tmp/list.txt (arguments)" },
        { { "-AUTOPLAY", "/media/card" }, "file= AutoPlay=/media/card (arguments)" },
        { { "-regist", "/photos/summer" }, "file= regist=/photos/summer (arguments)" },
        // A plain argument fills the first switch (in the fixed order) still without a value.
        { { "-regist", "-s", "first", "second" }, "file= s=first regist=second (arguments)" },
        { { "-c", "-s", "one", "two", "three" }, "file=three s=one c=two (arguments)" },
        // Other switches, the class library's own included, are ignored.
        { { "-p", "photo.jpg" }, "file=photo.jpg (arguments)" },
        { { "-unknown", "-filelist" }, "file= filelist=" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(Parse(c.arguments)), c.expected);
    EXPECT_EQ(Parse({ "-s", "ACQUISITION" }).m_nShellCommand, CCommandLineInfo::FileNew)
        << "the start always makes a new document";
}

// A line whose every text is `length` characters long.
LumarchiveCommandLineInfo LineOfLength(size_t length)
{
    LumarchiveCommandLineInfo line;
    line.m_strFileName = CString(std::string(length, 'f'));
    char letter = 'a';
    for (LumarchiveCommandLineInfo::Switch* entry :
         { &line.m_s, &line.m_c, &line.m_fileList, &line.m_autoPlay, &line.m_regist }) {
        entry->flag = TRUE;
        // The switches get the letters a to e and the file name has f, so two fields swapped on
        // the way would be noticed. At length 0 only the flags are left to compare.
        entry->value = CString(std::string(length, letter++));
    }
    return line;
}

// Gives the tests a hand-off path that depends on the process id: process 0x1234 gets thread id
// 0x70001234. ReadHandOff takes the id and not the path, so whatever a test writes to Path() must
// belong to the same ThreadId().
class HandOff : public ::testing::Test {
protected:
    // A thread id of this test's own, so that no other hand-off file is touched.
    DWORD ThreadId() const { return 0x70000000u + static_cast<DWORD>(getpid() % 0x1000000); }
    std::string Path() const { return std::string(second_start::HandOffPath(ThreadId())); }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test reads it.
    void WriteBytes(const std::string& bytes) const { std::ofstream(Path(), std::ios::binary) << bytes; }
};

TEST_F(HandOff, RoundTripsEveryFieldAtTheLengthEncodingsBoundaries)
{
    // 254 is the last length stored in one byte and 255 the first that needs two more; 65533 and
    // 65534 sit on either side of the step to four bytes. 65534 is also accepted as the longest
    // text: the damaged-file test has 65535 refused.
    for (size_t length : { size_t { 0 }, size_t { 1 }, size_t { 254 }, size_t { 255 }, size_t { 65533 },
                           size_t { 65534 } }) {
        const LumarchiveCommandLineInfo sent = LineOfLength(length);
        ASSERT_TRUE(second_start::WriteHandOff(sent, Path().c_str())) << length;
        LumarchiveCommandLineInfo received;
        ASSERT_TRUE(second_start::ReadHandOff(ThreadId(), received)) << length;
        EXPECT_TRUE(received.SameArguments(sent)) << length;
        EXPECT_FALSE(std::filesystem::exists(Path())) << "the first instance deletes the file it read";
    }
}

TEST_F(HandOff, TheFileHoldsTheElevenFieldsInTheirOrder)
{
    LumarchiveCommandLineInfo line;
    line.m_strFileName = "x";
    line.m_fileList = { TRUE, "l" };
    line.m_s = { TRUE, "" };
    line.m_regist = { TRUE, "r" };
    ASSERT_TRUE(second_start::WriteHandOff(line, Path().c_str()));
    std::ifstream file(Path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file name is a length byte and its text. Each switch follows as a four-byte flag, lowest
    // byte first, then its value: filelist, s, two unset ones, regist, 29 bytes in all. The
    // explicit sizes keep the zero bytes. The sample letters are not hex digits; an 'a' after \x01
    // would be read as part of the escape.
    const std::string expected = std::string("\x01x", 2) + std::string("\x01\0\0\0\x01l", 6)
        + std::string("\x01\0\0\0\0", 5) + std::string("\0\0\0\0\0", 5) + std::string("\0\0\0\0\0", 5)
        + std::string("\x01\0\0\0\x01r", 6);
    EXPECT_EQ(bytes, expected);
    // Nothing has consumed the file through ReadHandOff here, so the test removes it itself.
    std::filesystem::remove(Path());
}

TEST_F(HandOff, ADamagedOrForeignFileIsRefusedWhole)
{
    // FF leads to a two-byte length, and FF FF there to a four-byte one, 0x0000FFFF = 65535. The
    // whole text follows, so only its length can be the reason for refusal.
    const std::string field65535 = std::string("\xFF\xFF\xFF", 3) + std::string("\xFF\xFF\0\0", 4)
        + std::string(65535, 'x');
    struct Case {
        const char* what;
        std::string bytes;
    };
    // FF 60 EA announces 0xEA60 = 60000 characters with five present. The fourth case has a
    // complete file name "x" before it breaks off, so it would reveal a reader that stores fields
    // as it goes.
    const Case cases[] = {
        { "a text longer than a field may be", field65535 },
        { "a text longer than the file", std::string("\xFF\x60\xEA", 3) + "short" },
        { "a length of four thousand million", std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) },
        { "the file ends inside the switches", std::string("\x01x\x01\0\0\0", 6) },
        { "an empty file", std::string() },
    };
    for (const Case& c : cases) {
        WriteBytes(c.bytes);
        LumarchiveCommandLineInfo received;
        received.m_strFileName = "kept";
        EXPECT_FALSE(second_start::ReadHandOff(ThreadId(), received)) << c.what;
        EXPECT_STREQ(received.m_strFileName, "kept") << c.what << ": nothing of it is taken";
        // A refused file is deleted too; the "no file" check after the loop relies on that.
        EXPECT_FALSE(std::filesystem::exists(Path())) << c.what;
    }
    LumarchiveCommandLineInfo none;
    EXPECT_FALSE(second_start::ReadHandOff(ThreadId(), none)) << "no file";
}

TEST_F(HandOff, AFileOfAnotherUserIsNotRead)
{
    // Root can open a file whoever owns it, so the refusal below has to come from a check of the
    // owner, not from failed access.
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(second_start::WriteHandOff(LineOfLength(3), Path().c_str()));
    ASSERT_EQ(chown(Path().c_str(), 65534, 65534), 0);
    LumarchiveCommandLineInfo received;
    EXPECT_FALSE(second_start::ReadHandOff(ThreadId(), received));
    EXPECT_FALSE(received.HasArguments());
}

TEST_F(HandOff, WritingReplacesALinkInsteadOfWritingThroughIt)
{
    const std::string target = apptest::NewFolder("target") + "/victim";
    std::ofstream(target) << "precious";
    std::filesystem::create_symlink(target, Path());
    ASSERT_TRUE(second_start::WriteHandOff(LineOfLength(2), Path().c_str()));
    std::ifstream victim(target);
    std::string content;
    std::getline(victim, content);
    EXPECT_EQ(content, "precious");
    // The path must now be a file of its own; the unchanged target alone would not show that the
    // link was replaced.
    EXPECT_FALSE(std::filesystem::is_symlink(Path()));
    std::filesystem::remove(Path());
}

} // namespace
