#include "kernel.h"
#include "shell.h"

#include "../kernel/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A double-zero-terminated list of names.
std::string List(std::initializer_list<std::string> names)
{
    std::string list;
    for (const std::string& name : names)
        list += name + '\0';
    return list + '\0';
}

class FileOperationTest : public ::testing::Test {
protected:
    // `from` and `to` are lists made by List (an empty `to` passes none).
    int Run(UINT function, const std::string& from, const std::string& to, WORD flags)
    {
        m_op = SHFILEOPSTRUCT {};
        m_op.wFunc = function;
        m_op.pFrom = from.c_str();
        m_op.pTo = to.empty() ? nullptr : to.c_str();
        m_op.fFlags = flags;
        return SHFileOperation(&m_op);
    }

    TempFolder m_dir;
    SHFILEOPSTRUCT m_op {};
};

TEST_F(FileOperationTest, DeletingWithUndoMovesToTheTrashWithItsRecord)
{
    m_dir.write("Summer 2004.jpg", "photo");
    ASSERT_EQ(Run(FO_DELETE, List({ m_dir / "Summer 2004.jpg" }), "", FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT), 0);
    EXPECT_FALSE(m_op.fAnyOperationsAborted);
    EXPECT_FALSE(m_dir.exists("Summer 2004.jpg"));
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::ifstream file(trash + "/files/Summer 2004.jpg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "photo");
    std::ifstream info(trash + "/info/Summer 2004.jpg.trashinfo");
    const std::string record(std::istreambuf_iterator<char>(info), {});
    std::string encoded = m_dir.path();
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + encoded + "/Summer%202004.jpg\nDeletionDate=", 0), 0u) << record;

    // Without undo the item is gone; a missing one is reported.
    fs::create_directories(m_dir / "album/sub");
    m_dir.write("album/sub/a.jpg", "x");
    EXPECT_EQ(Run(FO_DELETE, List({ m_dir / "album", m_dir / "missing.jpg" }), "", FOF_NOCONFIRMATION), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(m_op.fAnyOperationsAborted);
    EXPECT_FALSE(m_dir.exists("album"));
    EXPECT_NE(Run(FO_DELETE, List({ "/" }), "", FOF_NOCONFIRMATION), 0);
}

TEST_F(FileOperationTest, CopyOntoAnExistingNameGetsANewNameAndReportsTheMapping)
{
    fs::create_directories(m_dir / "target");
    m_dir.write("a.jpg", "new");
    m_dir.write("target/a.jpg", "old");
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "a.jpg" }), List({ m_dir / "target" }), FOF_RENAMEONCOLLISION | FOF_WANTMAPPINGHANDLE | FOF_SILENT), 0);
    EXPECT_EQ(m_dir.read("target/a.jpg"), "old");
    EXPECT_EQ(m_dir.read("target/a (2).jpg"), "new");
    ASSERT_NE(m_op.hNameMappings, nullptr);
    const auto* mappings = static_cast<const SHNAMEMAPPINGHANDLE*>(m_op.hNameMappings);
    ASSERT_EQ(mappings->uNumberOfMappings, 1u);
    EXPECT_EQ(std::string(mappings->lpSHNameMapping[0].pszOldPath), m_dir / "target/a.jpg");
    EXPECT_EQ(std::string(mappings->lpSHNameMapping[0].pszNewPath), m_dir / "target/a (2).jpg");
    EXPECT_EQ(mappings->lpSHNameMapping[0].cchNewPath, int((m_dir / "target/a (2).jpg").size()));
    SHFreeNameMappings(m_op.hNameMappings);

    // A copy onto itself in its own folder gets the next free name.
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "a.jpg" }), List({ m_dir.path() }), FOF_RENAMEONCOLLISION), 0);
    EXPECT_EQ(m_dir.read("a (2).jpg"), "new");
}

TEST_F(FileOperationTest, AConflictIsNeverOverwrittenUnlessTheCallerSaysSo)
{
    m_dir.write("a.jpg", "new");
    m_dir.write("b.jpg", "b");
    fs::create_directories(m_dir / "target");
    m_dir.write("target/a.jpg", "old");
    EXPECT_EQ(Run(FO_COPY, List({ m_dir / "a.jpg", m_dir / "b.jpg" }), List({ m_dir / "target" }), FOF_SILENT), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(m_op.fAnyOperationsAborted);
    EXPECT_EQ(m_dir.read("target/a.jpg"), "old");
    EXPECT_EQ(m_dir.read("target/b.jpg"), "b") << "the other items are still done";

    EXPECT_EQ(Run(FO_MOVE, List({ m_dir / "a.jpg" }), List({ m_dir / "target" }), FOF_NOCONFIRMATION), 0);
    EXPECT_EQ(m_dir.read("target/a.jpg"), "new");
    EXPECT_FALSE(m_dir.exists("a.jpg"));

    EXPECT_EQ(Run(FO_RENAME, List({ m_dir / "target/a.jpg" }), List({ m_dir / "target/b.jpg" }), FOF_NOCONFIRMATION), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_dir.read("target/b.jpg"), "b");
}

TEST_F(FileOperationTest, TheListingNamesWhatTheOperationThenDoes)
{
    fs::create_directories(m_dir / "target");
    fs::create_directories(m_dir / "other");
    m_dir.write("a.jpg", "a");
    m_dir.write("other/a.jpg", "a2");
    m_dir.write("b.jpg", "b");
    m_dir.write("target/a.jpg", "old");
    m_dir.write("target/b.jpg", "old");
    using Items = std::vector<std::pair<std::string, std::string>>;
    auto listed = [](const SHFILEOPSTRUCT& op) {
        Items items;
        lum::ListShellFileItems(&op, [](const char* from, const char* to, void* context) {
            static_cast<Items*>(context)->emplace_back(from, to ? to : "");
        }, &items);
        return items;
    };
    // Two sources of one name into a folder that has it: each its own free name.
    const std::string from = List({ m_dir / "a.jpg", m_dir / "other/a.jpg" });
    const std::string into = List({ m_dir / "target" });
    SHFILEOPSTRUCT copy { nullptr, FO_COPY, from.c_str(), into.c_str(), FOF_RENAMEONCOLLISION, FALSE, nullptr, nullptr };
    const Items items = listed(copy);
    EXPECT_EQ(items, (Items { { m_dir / "a.jpg", m_dir / "target/a (2).jpg" }, { m_dir / "other/a.jpg", m_dir / "target/a (3).jpg" } }));
    EXPECT_FALSE(m_dir.exists("target/a (2).jpg")) << "listing does nothing";
    ASSERT_EQ(SHFileOperation(&copy), 0);
    EXPECT_EQ(m_dir.read("target/a (2).jpg"), "a");
    EXPECT_EQ(m_dir.read("target/a (3).jpg"), "a2");

    // A conflict the operation refuses is not listed; a deletion names no target.
    const std::string both = List({ m_dir / "a.jpg", m_dir / "b.jpg" });
    SHFILEOPSTRUCT move { nullptr, FO_MOVE, both.c_str(), into.c_str(), 0, FALSE, nullptr, nullptr };
    EXPECT_TRUE(listed(move).empty());
    const std::string gone = List({ m_dir / "b.jpg" });
    SHFILEOPSTRUCT remove { nullptr, FO_DELETE, gone.c_str(), nullptr, FOF_NOCONFIRMATION, FALSE, nullptr, nullptr };
    EXPECT_EQ(listed(remove), (Items { { m_dir / "b.jpg", "" } }));
}

TEST_F(FileOperationTest, CopiesMovesAndRenamesFilesAndFolders)
{
    fs::create_directories(m_dir / "album/sub");
    m_dir.write("album/sub/p.jpg", "p");
    m_dir.write("album/q.jpg", "q");

    // A folder is copied whole; several destinations with FOF_MULTIDESTFILES.
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "album" }), List({ m_dir / "copy" }), FOF_NOCONFIRMMKDIR), 0);
    EXPECT_EQ(m_dir.read("copy/sub/p.jpg"), "p");
    ASSERT_EQ(Run(FO_COPY, List({ m_dir / "album/q.jpg", m_dir / "album/sub/p.jpg" }), List({ m_dir / "x/one.jpg", m_dir / "two.jpg" }),
                  FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR),
              0);
    EXPECT_EQ(m_dir.read("x/one.jpg"), "q");
    EXPECT_EQ(m_dir.read("two.jpg"), "p");

    // Wildcards, files only; a folder made for several items.
    ASSERT_EQ(Run(FO_MOVE, List({ m_dir / "album/*" }), List({ m_dir / "moved" }), FOF_FILESONLY | FOF_NOCONFIRMMKDIR), 0);
    EXPECT_EQ(m_dir.read("moved/q.jpg"), "q");
    EXPECT_FALSE(m_dir.exists("moved/sub"));
    EXPECT_TRUE(m_dir.exists("album/sub/p.jpg"));

    // A bare new name stays in the item's folder.
    ASSERT_EQ(Run(FO_RENAME, List({ m_dir / "album/sub" }), List({ "renamed" }), 0), 0);
    EXPECT_EQ(m_dir.read("album/renamed/p.jpg"), "p");

    // Never into itself.
    EXPECT_EQ(Run(FO_COPY, List({ m_dir / "album" }), List({ m_dir / "album/renamed" }), 0), DE_DESTSUBTREE);
    EXPECT_EQ(Run(FO_MOVE, List({ m_dir / "nothing.jpg" }), List({ m_dir / "x" }), 0), ERROR_FILE_NOT_FOUND);
}

TEST(ShellTextTest, ByteSizesKeepThreeDigitsAndTimeSpansTheirSignificantDigits)
{
    const struct {
        LONGLONG size;
        const char* text;
    } sizes[] = {
        { 0, "0 bytes" }, { 532, "532 bytes" }, { 999, "999 bytes" }, { 1000, "0.97 KB" }, { 1536, "1.50 KB" },
        { 1487, "1.45 KB" }, { 12700, "12.4 KB" }, { 126000, "123 KB" }, { 5LL * 1024 * 1024 + 1, "5.00 MB" },
        { 3LL << 40, "3.00 TB" },
    };
    char buffer[32];
    for (const auto& c : sizes)
        EXPECT_STREQ(StrFormatByteSize64(c.size, buffer, sizeof buffer), c.text) << c.size;
    EXPECT_STREQ(StrFormatByteSize64(1536, buffer, 4), "1.5");

    const struct {
        DWORD ms;
        int digits;
        const char* text;
    } spans[] = {
        { 34000, 3, " 34 sec" }, { 34000, 2, " 34 sec" }, { 34000, 1, " 30 sec" }, { 74000, 3, " 1 min 14 sec" },
        { 74000, 2, " 1 min 10 sec" }, { 74000, 1, " 1 min" }, { 3723000, 5, " 1 hr 2 min 3 sec" }, { 0, 3, " 0 sec" },
    };
    for (const auto& c : spans) {
        EXPECT_EQ(StrFromTimeInterval(buffer, sizeof buffer, c.ms, c.digits), int(strlen(c.text)));
        EXPECT_STREQ(buffer, c.text) << c.ms << " " << c.digits;
    }
}

TEST(FolderLocationsTest, FoldersFollowTheDesktopsUserFolders)
{
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_PICTURES_DIR"));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_DOCUMENTS_DIR"));
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, std::getenv("XDG_DATA_HOME"));

    const std::string desktop = std::string(std::getenv("HOME")) + "/Desktop";
    std::error_code ec;
    fs::remove_all(desktop, ec);
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_DESKTOP, nullptr, 0, path), S_FALSE);
    EXPECT_EQ(path, desktop);
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
    EXPECT_TRUE(fs::is_directory(desktop));

    for (int virtualFolder : { CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_COMMON_PICTURES })
        EXPECT_EQ(SHGetFolderPath(nullptr, virtualFolder, nullptr, 0, path), E_FAIL) << virtualFolder;
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, path), S_OK);
}

} // namespace
