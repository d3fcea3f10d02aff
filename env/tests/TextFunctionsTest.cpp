/*
 * Checks text helpers against literal strings, then folder probing, copied file access, memory
 * limits and the display of system errors. The escaping test runs a name forward and back again,
 * which holds the two directions to one another. The folder test works on real files in a TempDir
 * and judges by what is on the disk afterwards. For the error display, a CWinApp subclass acts as
 * the application and records the message box instead of showing it.
 */
#include "env/MemoryStatus.h"
#include "env/TextFunctions.h"

#include "afxwin.h"
#include "kernel_system.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

TEST(TextFunctions, SplitAndJoin)
{
    struct Case { const char* text; std::vector<std::string> pieces; };
    // A separator ends a piece, and what follows the last one counts only if it is not empty: "a|"
    // gives one piece, "||" gives two empty ones and "" gives none.
    const Case cases[] = {
        { "a|b||c", { "a", "b", "", "c" } },
        { "a|", { "a" } },
        { "|a", { "", "a" } },
        { "", {} },
        { "写真|旅行", { "写真", "旅行" } },
        { "||", { "", "" } },
    };
    for (const Case& c : cases) {
        // The vector starts with an entry because SplitString appends to its output; if it cleared
        // the vector first, "kept" would be missing from the result.
        std::vector<std::string> pieces { "kept" };
        SplitString(c.text, '|', pieces);
        std::vector<std::string> want { "kept" };
        want.insert(want.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, want) << c.text;
    }
    EXPECT_EQ(JoinStrings({ "a", "", "c" }, ';'), "a;;c");
    EXPECT_EQ(JoinStrings({}, ';'), "");
    EXPECT_EQ(JoinStrings({ "one" }, ';'), "one");
}

// A list of names in a message: the first few a line each, then how many more.
TEST(TextFunctions, NameLinesNamesTheFirstFewAndCountsTheRest)
{
    EXPECT_EQ(NameLines({}, 2, "and %d more"), "");
    EXPECT_EQ(NameLines({ "a.jpg", "b.jpg" }, 2, "and %d more"), "a.jpg\nb.jpg");
    EXPECT_EQ(NameLines({ "a.jpg", "b.jpg", "c.jpg", "d.jpg" }, 2, "and %d more"), "a.jpg\nb.jpg\nand 2 more");
    EXPECT_EQ(NameLines({ "100%d.jpg", "b.jpg" }, 1, "and %d more"), "100%d.jpg\nand 1 more") << "a name is no format";
}

TEST(TextFunctions, EscapingRoundTripsEveryText)
{
    // The underscore introduces an escape pair, so it must itself be doubled: ':' becomes "_i" and
    // '_' becomes "__". A name that really contains "_i" is thus kept apart from an escaped colon.
    EXPECT_EQ(EscapeFileName("a:b_c"), "a_ib__c");
    EXPECT_EQ(UnescapeFileName("a_ib__c"), "a:b_c");
    EXPECT_EQ(UnescapeFileName("_x"), "_x") << "an underscore before no partner stays";
    EXPECT_EQ(UnescapeFileName("a_"), "a_");
    const std::string all = "_\"*,/:;<>\\|? 写真.jpg";
    const std::string escaped = EscapeFileName(all.c_str());
    EXPECT_EQ(escaped, "___`_+_'_%_i_j_{_}_&_I_! 写真.jpg");
    EXPECT_EQ(escaped.find_first_of("\\/:*?\"<>|"), std::string::npos) << "a valid file name";
    EXPECT_EQ(UnescapeFileName(escaped.c_str()), all);
}

TEST(TextFunctions, LineBreaksAndKana)
{
    EXPECT_EQ(RemoveLineBreaks("a\tb\r\nc"), "abc");
    EXPECT_EQ(RemoveLineBreaks(nullptr), "");
    EXPECT_EQ(ToFullWidthKana("ｶﾞｲﾄﾞ｡ﾊﾟﾝ ok"), "カ゛イト゛。ハ゜ン ok") << "marks stay separate characters";
    EXPECT_EQ(ToFullWidthKana("｡｢｣､･ｦｧｰﾝﾞﾟ"), "。「」、・ヲァーン゛゜");
    EXPECT_EQ(ToFullWidthKana("ＡＢ ｸﾞ"), "ＡＢ ク゛") << "full-width letters are left alone";
}

TEST(TextFunctions, FolderWritabilityAndOwnerAccess)
{
    TempDir dir;
    // Starts non-zero so that the check below shows a successful call setting it to 0.
    DWORD error = 1234;
    EXPECT_TRUE(CanWriteToFolder(dir.path().c_str(), &error));
    EXPECT_EQ(error, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the probe is deleted again";
    TempDir::Write(dir / "$$$$$$$$.FWS", "user file");
    EXPECT_TRUE(CanWriteToFolder((dir.path() + "/").c_str(), nullptr));
    EXPECT_EQ(TempDir::Read(dir / "$$$$$$$$.FWS"), "user file") << "an existing file is never touched";
    EXPECT_FALSE(CanWriteToFolder((dir / "missing").c_str(), &error));
    EXPECT_NE(error, 0u);

    TempDir::Write(dir / "src", "s");
    TempDir::Write(dir / "dst", "d");
    // With no permission bits left on dst, the owner's read bit found below can only come from the
    // call.
    chmod((dir / "dst").c_str(), 0);
    EXPECT_TRUE(CopyFileAccess((dir / "src").c_str(), (dir / "dst").c_str()));
    struct stat st {};
    stat((dir / "dst").c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IRUSR);
    EXPECT_FALSE(CopyFileAccess((dir / "missing").c_str(), (dir / "dst").c_str()));
}

TEST(MemoryStatus, ThresholdsAndSnapshot)
{
    MEMORYSTATUS status {};
    // This is exactly 128 MiB. The limit is inclusive, so one byte more no longer counts as small;
    // the page file limit of 320 MiB below works the same way.
    status.dwTotalPhys = 134217728;
    EXPECT_TRUE(MemoryStatus::IsSmallPhysicalMemory(status));
    status.dwTotalPhys = 134217729;
    EXPECT_FALSE(MemoryStatus::IsSmallPhysicalMemory(status));
    status.dwTotalPageFile = 335544320;
    EXPECT_TRUE(MemoryStatus::IsSmallPageFile(status));
    status.dwTotalPageFile = 335544321;
    EXPECT_FALSE(MemoryStatus::IsSmallPageFile(status));
    EXPECT_GT(MemoryStatus::Instance()->GetTotalPhys(), 0u);
    EXPECT_EQ(MemoryStatus::Instance(), MemoryStatus::Instance());
}

namespace {

// An application whose message box records what it was asked to show.
class RecordingApp : public CWinApp {
public:
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        shown.emplace_back(prompt, type);
        return IDOK;
    }
    std::vector<std::pair<std::string, UINT>> shown;
};

} // namespace

TEST(TextFunctions, ASystemErrorIsShownInTheApplicationsMessageBoxAsAWarning)
{
    // It is passed to nothing: constructing a CWinApp makes it the current application, so it has
    // to exist before ShowSystemErrorMessage is called.
    RecordingApp app;
    char expected[512];
    // The expected text is asked of the system for the same code, so the test does not depend on
    // its wording.
    ASSERT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_DISK_FULL, 0,
                            expected, sizeof expected, nullptr),
              0u);
    EXPECT_EQ(ShowSystemErrorMessage(ERROR_DISK_FULL), IDOK);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].first, expected);
    EXPECT_EQ(app.shown[0].second, static_cast<UINT>(MB_ICONWARNING | MB_OK));

    EXPECT_EQ(ShowSystemErrorMessage(0), 0) << "no error";
    EXPECT_EQ(ShowSystemErrorMessage(0x2ABCDEF), 0) << "a code the system has no text for";
    EXPECT_EQ(app.shown.size(), 1u) << "neither shows anything";
}
