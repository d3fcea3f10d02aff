// The temporaries a killed write leaves beside photos: which names are the
// program's, and their removal at a start.
#include "env/Leftovers.h"
#include "env/ReplaceFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Leftovers, OnlyTheProgramsOwnTemporaryNamesAreLeftovers)
{
    const char* const ours[] = {
        "IMG_0001.JPG.lumtmp-a8Zq0c",
        "IMG_0001.JPG.lumcopy-000000",
        ".lumtmp-abcdef",
        "$00001a2f00$.JPG",
        "$deadbeef1234$.tif",
        ".~4711-Holiday.jpg",
        ".Holiday.saving0.jpg",
        ".IMG 7.saving12.JPEG",
        "PIC00001.jpg.lumscan",
    };
    for (const char* name : ours)
        EXPECT_TRUE(lum::IsLeftoverTemporaryName(name)) << name;
    const char* const theirs[] = {
        "IMG_0001.JPG",
        "IMG_0001.JPG.lumtmp-abc",      // five random characters
        "IMG_0001.JPG.lumtmp-abcdefg",  // seven
        "IMG_0001.JPG.lumtmp-abc-de",
        "notes.lumtmp",
        "$money$.jpg",
        "$0000zz1f00$.JPG",
        "$00001a2f$.JPG",
        ".~lock.letter.odt#",
        ".~-x.jpg",
        "Holiday.saving0.jpg",          // not hidden
        ".Holiday.saving.jpg",
        ".Holiday.saving0.backup.jpg",
        ".lumscan",
        "",
    };
    for (const char* name : theirs)
        EXPECT_FALSE(lum::IsLeftoverTemporaryName(name)) << name;
}

TEST(Leftovers, TheSweepRemovesLeftoversDownToItsDepthAndNothingElse)
{
    TempDir dir;
    const std::string root = dir / "Pictures";
    fs::create_directories(root + "/2024-05-01/deeper");
    fs::create_directories(dir / "elsewhere");
    const std::string photo = root + "/2024-05-01/IMG_0001.JPG";
    TempDir::Write(photo, "photo");
    const std::string gone[] = { root + "/a.jpg.lumtmp-Qw3rty", root + "/2024-05-01/IMG_0001.JPG.lumcopy-x1y2z3",
                                 root + "/2024-05-01/$00c0ffee01$.JPG" };
    for (const std::string& path : gone)
        TempDir::Write(path, "half a photo");
    const std::string tooDeep = root + "/2024-05-01/deeper/b.jpg.lumtmp-Qw3rty";
    TempDir::Write(tooDeep, "x");
    // Neither a link named like a temporary nor what it points to is touched,
    // and a linked folder is not entered.
    const std::string outside = dir / "elsewhere/c.jpg.lumtmp-Qw3rty";
    TempDir::Write(outside, "someone else's");
    fs::create_symlink(outside, root + "/d.jpg.lumtmp-Qw3rty");
    fs::create_symlink(dir / "elsewhere", root + "/linked");
    // A temporary another writer holds is its work in progress.
    lum::ReplacementFile held(root + "/e.jpg");
    ASSERT_TRUE(held.IsOpen());

    EXPECT_EQ(lum::RemoveLeftoverTemporaries({ root, dir / "missing" }, 1), 3);
    for (const std::string& path : gone)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(photo));
    EXPECT_TRUE(fs::exists(tooDeep));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(root + "/d.jpg.lumtmp-Qw3rty"));
    EXPECT_TRUE(fs::exists(held.Path()));

    // A folder named twice, or through a link, is swept once.
    TempDir::Write(root + "/f.jpg.lumtmp-Qw3rty", "x");
    fs::create_symlink(root, dir / "PicturesLink");
    EXPECT_EQ(lum::RemoveLeftoverTemporaries({ dir / "PicturesLink", root }, 0), 1);
}

// A folder shared by several users (a group's photos, registered by each):
// a file of another user named like a leftover is theirs, whether their own
// program's or a photo of that name, and one user's start leaves it.
TEST(Leftovers, AnotherUsersFileNamedLikeALeftoverStays)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    TempDir dir;
    const std::string theirs = dir / "$00c0ffee01$.JPG";
    const std::string mine = dir / "a.jpg.lumtmp-Qw3rty";
    TempDir::Write(theirs, "another user's photo");
    TempDir::Write(mine, "half a photo");
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(lum::RemoveLeftoverTemporaries({ dir.path() }, 0), 1);
    EXPECT_EQ(TempDir::Read(theirs), "another user's photo");
    EXPECT_FALSE(fs::exists(mine));
}

} // namespace
