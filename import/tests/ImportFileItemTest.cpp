/*
 * Checks how one picture is copied and when its source may be deleted, on real files in temporary
 * folders. CopyTo picks a free name in the destination and copies there; DeleteSource then depends
 * on that copy still matching the source. The last test covers the list of paths kept with a base
 * path.
 */
#include "import/ImportFileItem.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportFileItemTest, ATakenNameGetsTheNextFreeNumber)
{
    ImportTempDir dir;
    std::string source = dir / "card/a.jpg";
    ImportTempDir::Write(source, "new");
    ImportTempDir::Write(dir / "dest/a.jpg", "old");
    ImportTempDir::Write(dir / "dest/a_1.jpg", "old 1");

    ImportFileItem item(source);
    ASSERT_TRUE(item.CopyTo((dir / "dest").c_str()));
    EXPECT_EQ(item.GetTarget(), dir / "dest/a_2.jpg");
    EXPECT_TRUE(item.IsCopied());
    EXPECT_EQ(ImportTempDir::Read(dir / "dest/a_2.jpg"), "new");
    EXPECT_EQ(ImportTempDir::Read(dir / "dest/a.jpg"), "old");

    // Only the name is worked out here: the source README is never written, and the slash ending
    // the destination is not doubled in the target.
    ImportFileItem bare(dir / "card/README");
    ImportTempDir::Write(dir / "dest/README", "x");
    ASSERT_TRUE(bare.MakeUniqueTarget((dir / "dest/").c_str()));
    EXPECT_EQ(bare.GetTarget(), dir / "dest/README_1") << "no extension: name_n";

    ImportFileItem folderClash(dir / "card/b.jpg");
    fs::create_directories(dir / "dest/b.jpg");
    ASSERT_TRUE(folderClash.MakeUniqueTarget((dir / "dest").c_str()));
    EXPECT_EQ(folderClash.GetTarget(), dir / "dest/b_1.jpg") << "a folder takes the name too";
}

TEST(ImportFileItemTest, AllTenThousandNamesTakenFailsTheFile)
{
    ImportTempDir dir;
    ImportTempDir::Write(dir / "card/c.jpg", "c");
    fs::create_directories(dir / "dest");
    // With c.jpg itself and c_1 to c_9999 taken, 1 + 9999 = 10000 names are used up; the item then
    // fails with an empty target and overwrites nothing.
    ImportTempDir::Write(dir / "dest/c.jpg", "");
    for (int n = 1; n <= 9999; ++n)
        std::ofstream(dir / ("dest/c_" + std::to_string(n) + ".jpg"));
    ImportFileItem item(dir / "card/c.jpg");
    EXPECT_FALSE(item.CopyTo((dir / "dest").c_str()));
    EXPECT_FALSE(item.IsCopied());
    EXPECT_EQ(item.GetTarget(), "");
}

TEST(ImportFileItemTest, OnlyACopiedFileHasItsSourceDeleted)
{
    ImportTempDir dir;
    ImportTempDir::Write(dir / "card/d.jpg", "d");
    ImportFileItem item(dir / "card/d.jpg");
    EXPECT_FALSE(item.DeleteSource()) << "not copied";
    EXPECT_TRUE(fs::exists(dir / "card/d.jpg"));

    ImportFileItem missing(dir / "card/none.jpg");
    EXPECT_FALSE(missing.CopyTo((dir / "dest").c_str())) << "no destination folder, no source";
    EXPECT_FALSE(missing.IsCopied());

    fs::create_directories(dir / "dest");
    ASSERT_TRUE(item.CopyTo((dir / "dest").c_str()));
    // A copy that no longer matches its source keeps the source.
    ImportTempDir::Write(item.GetTarget(), "");
    EXPECT_FALSE(item.DeleteSource());
    EXPECT_TRUE(fs::exists(dir / "card/d.jpg"));
    // Restoring the content makes the same item deletable again, so the match is checked at the
    // call and not remembered from the copy.
    ImportTempDir::Write(item.GetTarget(), "d");
    EXPECT_TRUE(item.DeleteSource());
    EXPECT_FALSE(fs::exists(dir / "card/d.jpg"));
}

TEST(FilePathListTest, ClearingForgetsTheBaseAndThePaths)
{
    FilePathList list;
    // A base path not yet set and one cleared both read as null, not as an empty text.
    EXPECT_EQ(list.GetBasePath(), nullptr);
    list.SetBasePath("/media/card");
    list.Add("/media/card/DCIM/100CANON/IMG_0001.JPG");
    EXPECT_STREQ(list.GetBasePath(), "/media/card");
    EXPECT_EQ(list.GetCount(), 1u);
    list.Clear();
    EXPECT_EQ(list.GetBasePath(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
}

} // namespace
