/*
 * Runs the path functions that touch the disk, both PathUtil's members and the free functions,
 * against real files in a temporary folder that each test makes for itself. What a call returns is
 * compared with what std::filesystem finds afterwards, and for refused folders with the last error
 * too. Steps within a test build on each other: the numbered folders, the trashed files and the
 * changed permissions of one step are the starting point of the next, so they cannot be reordered
 * freely.
 */
#include "env/PathFunctions.h"
#include "env/PathUtil.h"

#include "TempDir.h"
#include "kernel_handles.h"
#include "winerror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(PathUtilFiles, ExistsAndCreateDirectories)
{
    TempDir dir;
    PathUtil util;
    EXPECT_FALSE(util.Exists(nullptr));
    EXPECT_FALSE(util.Exists(""));
    EXPECT_TRUE(util.Exists("/"));
    EXPECT_TRUE(util.Exists((dir.path() + "/").c_str()));

    const std::string deep = dir / "写真 2024/旅行/京都/";
    EXPECT_TRUE(util.CreateDirectories(deep.c_str()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateDirectories(deep.c_str())) << "an existing chain is fine";

    TempDir::Write(dir / "file", "x");
    EXPECT_FALSE(util.CreateDirectories((dir / "file/sub").c_str())) << "a file stands in the way";
    EXPECT_FALSE(fs::exists(dir / "file/sub"));
    EXPECT_TRUE(util.Exists((dir / "file").c_str()));
    EXPECT_FALSE(util.Exists((dir / "none").c_str()));

    // The level that failed names its own cause, for the user's message,
    // never a generic failure nor the cause of a level that was fine.
    struct Refusal {
        // The path asked for, the last error its refusal must leave, and whether the refusal rests
        // on permissions alone, which root is not bound by.
        std::string path;
        DWORD error;
        bool unlessRoot;
    };
    fs::create_directory(dir / "locked");
    // Read and execute without write: the folder can be listed and passed through, but nothing can
    // be made in it.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // A file in the way gives the same error whether it stands in the middle of the path or at its
    // end, although an existing folder at the end counts as success. The name of 300 bytes is over
    // the usual Linux limit of 255, and "ok" before it is still made, which is checked after the
    // loop.
    const Refusal refusals[] = {
        { dir / "file/sub/deeper", ERROR_ALREADY_EXISTS, false },
        { dir / "file", ERROR_ALREADY_EXISTS, false },
        { dir / ("ok/" + std::string(300, 'n') + "/x"), ERROR_FILENAME_EXCED_RANGE, false },
        { dir / "locked/sub/deeper", ERROR_ACCESS_DENIED, true },
    };
    for (const Refusal& refusal : refusals) {
        if (refusal.unlessRoot && ::geteuid() == 0)
            continue; // the folder's permissions do not hold back the superuser
        // Seeds an error that no row expects, so a refusal that left the last error alone would
        // show up.
        SetLastError(ERROR_GEN_FAILURE);
        EXPECT_FALSE(CreateDirectories(refusal.path.c_str())) << refusal.path;
        EXPECT_EQ(GetLastError(), refusal.error) << refusal.path;
    }
    EXPECT_TRUE(fs::is_directory(dir / "ok")) << "the levels before the one refused are made";
    // Write permission comes back first, or making "locked/sub" would be refused again for a user
    // other than root.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    // Seeded again to show that success also sets the last error, to ERROR_SUCCESS, instead of
    // leaving an old failure behind.
    SetLastError(ERROR_GEN_FAILURE);
    EXPECT_TRUE(CreateDirectories((dir / "locked/sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(PathUtilFiles, UniqueFolderTakesTheFirstFreeNumber)
{
    TempDir dir;
    PathUtil util;
    char path[MAX_PATH];
    // The plain name is tried first, then "(1)", "(2)" and so on. The first call makes "New", the
    // second finds it taken and makes "New(1)", and a final slash on the parent changes nothing.
    ASSERT_TRUE(util.CreateUniqueFolder(dir.path().c_str(), "New", path));
    EXPECT_EQ(std::string(path), dir / "New");
    ASSERT_TRUE(util.CreateUniqueFolder((dir.path() + "/").c_str(), "New", path));
    EXPECT_EQ(std::string(path), dir / "New(1)");
    TempDir::Write(dir / "New(2)", "a file also takes the name");
    ASSERT_TRUE(util.CreateUniqueFolder(dir.path().c_str(), "New", path));
    EXPECT_EQ(std::string(path), dir / "New(3)");
    EXPECT_FALSE(util.CreateUniqueFolder(nullptr, "New", path));
    EXPECT_FALSE(util.CreateUniqueFolder((dir / "missing").c_str(), "New", path));

    // Together with the four names below this takes "Full" and "Full(1)" to "Full(9999)", which is
    // 10000 names. The search must then give up and not go on to "Full(10000)".
    for (int n = 4; n <= 9999; ++n)
        fs::create_directory(dir / ("Full(" + std::to_string(n) + ")"));
    for (const char* taken : { "Full", "Full(1)", "Full(2)", "Full(3)" })
        fs::create_directory(dir / taken);
    EXPECT_FALSE(util.CreateUniqueFolder(dir.path().c_str(), "Full", path)) << "all 10000 names taken";
}

TEST(PathUtilFiles, VolumesAndRoots)
{
    TempDir dir;
    PathUtil util;
    // The second path does not exist, yet it must still be placed on a volume, as a target is
    // before it is written.
    EXPECT_TRUE(util.IsSameVolume(dir.path().c_str(), (dir / "not-yet").c_str()));
    EXPECT_TRUE(IsSameDrive(dir.path().c_str(), (dir / "x").c_str()));
    // Equal strings are not enough: a relative path has no drive part, so there is nothing to
    // compare.
    EXPECT_FALSE(IsSameDrive("relative", "relative"));
    // On Linux /proc is a file system of its own, so it differs from the one the temporary folder
    // is on.
    EXPECT_FALSE(util.IsSameVolume(dir.path().c_str(), "/proc/self"));
    EXPECT_TRUE(util.IsVolumeReady(dir.path().c_str()));
    EXPECT_TRUE(IsDriveRootPath("/"));
    EXPECT_FALSE(IsDriveRootPath(dir.path().c_str()));
    EXPECT_FALSE(IsDriveRootPath("relative/"));
    const std::string drive = GetDrivePart(dir.path().c_str());
    EXPECT_EQ(dir.path().compare(0, drive.size(), drive), 0) << "the drive is a prefix of the path";
    // The drive part comes without a final slash, so the next byte of the path must be one. This
    // also holds when the part is empty, since the path itself starts with a slash.
    EXPECT_EQ(dir.path()[drive.size()], '/');
    EXPECT_EQ(GetDrivePart("relative/a"), "");
    EXPECT_FALSE(util.IsRemovableOrCdRom(dir.path().c_str())) << "the test folder is on a fixed disk";
    EXPECT_EQ(util.GetDriveMediaType(0), 0);
    EXPECT_EQ(util.GetDriveMediaType(100000), 0);

    TempDir::Write(dir / "a.jpg", "x");
    fs::create_symlink(dir / "a.jpg", dir / "link.jpg");
    // Both names lead to one file, so the comparison looks through the link; the next line does
    // the same for two spellings of one folder. A missing file matches nothing.
    EXPECT_TRUE(IsSameShortPath((dir / "a.jpg").c_str(), (dir / "link.jpg").c_str()));
    EXPECT_TRUE(IsSameShortPath((dir.path() + "/").c_str(), (dir / ".").c_str()));
    EXPECT_FALSE(IsSameShortPath((dir / "a.jpg").c_str(), (dir / "missing").c_str()));
}

TEST(PathUtilFiles, DeleteRemovesOrMovesToTheTrashWithItsRecord)
{
    TempDir dir;
    // Has to be set before the first delete to the trash, so that the files land in the test's own
    // folder and not in the user's trash.
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    PathUtil util;
    const std::string folder = dir / "album 1";
    fs::create_directories(folder + "/sub");
    TempDir::Write(folder + "/sub/p.jpg", "x");
    // The second argument chooses between removing for good (FALSE) and moving to the trash
    // (TRUE).
    EXPECT_TRUE(util.DeletePath(folder.c_str(), FALSE, TRUE));
    EXPECT_FALSE(fs::exists(folder)) << "a plain delete removes the folder with its contents";

    // Two files of one name deleted one after the other keep apart in the trash.
    TempDir::Write(dir / "写真 1.jpg", "photo");
    ASSERT_TRUE(util.DeletePath((dir / "写真 1.jpg").c_str(), TRUE, TRUE));
    TempDir::Write(dir / "写真 1.jpg", "again");
    ASSERT_TRUE(util.DeletePaths({ dir / "写真 1.jpg" }, TRUE, TRUE));
    EXPECT_FALSE(fs::exists(dir / "写真 1.jpg"));

    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_EQ(TempDir::Read(trash + "/files/写真 1.jpg"), "photo");
    // The second file of the name gets its number before the extension, so "写真 1.jpg" becomes "写真
    // 1.2.jpg" and keeps its type.
    EXPECT_EQ(TempDir::Read(trash + "/files/写真 1.2.jpg"), "again");
    const std::string info = TempDir::Read(trash + "/info/写真 1.jpg.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The two characters are three UTF-8 bytes each and the space becomes %20, while "1.jpg" stays
    // readable. The newline in the search text shows that the path ends there.
    EXPECT_NE(info.find("%E5%86%99%E7%9C%9F%201.jpg\n"), std::string::npos) << "the path is percent-encoded: " << info;
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos);

    EXPECT_FALSE(util.DeletePath((dir / "missing").c_str(), TRUE, TRUE));
    EXPECT_FALSE(util.DeletePath((dir / "missing").c_str(), FALSE, TRUE));
    EXPECT_FALSE(util.DeletePath("/", FALSE, TRUE)) << "never the root";
}
