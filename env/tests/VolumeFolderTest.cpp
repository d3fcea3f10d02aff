/*
 * Checks volume identifiers and folder helpers against real files in temporary folders. The first
 * test asks the system for the serial number of the folder's volume and expects the same number,
 * and its text form, from the helpers. The second uses a plain folder as a volume root and
 * rewrites its identifier files step by step, so the order of the steps matters. The last one
 * builds a small tree with known sizes and queries it, then tries the functions that split paths.
 */
#include "env/FolderFunctions.h"
#include "env/PathUtil.h"
#include "env/VolumeId.h"
#include "kernel_files.h"

#include "TempDir.h"
#include "test_fifo_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace fs = std::filesystem;

TEST(VolumeId, RealFilesystemAnswersItsSerial)
{
    TempDir dir;
    char id[kVolumeIdSize] = "untouched";
    char mount[MAX_PATH];
    ASSERT_TRUE(GetVolumePathName(dir.path().c_str(), mount, sizeof mount));
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformation(mount, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    if (serial == 0)
        GTEST_SKIP() << "the test folder's filesystem has no serial number";
    EXPECT_EQ(GetVolumeId(dir.path().c_str(), id), serial);
    char want[16];
    // The halves are padded with blanks, not zeros: a serial of 0x0012ABCD gives "  12-ABCD". The
    // pattern below therefore allows a blank where a digit could stand.
    std::snprintf(want, sizeof want, "%4X-%4X", serial >> 16, serial & 0xFFFF);
    EXPECT_STREQ(id, want);
    EXPECT_TRUE(std::regex_match(id, std::regex("[ 0-9A-F]{4}-[ 0-9A-F]{4}")));

    char key[kVolumeIdSize];
    // No photo.jpg was created, so the key must be found from a path whose last part does not
    // exist.
    EXPECT_TRUE(PathUtil().GetVolumeKey((dir / "photo.jpg").c_str(), key));
    EXPECT_STREQ(key, id);
    EXPECT_TRUE(PathUtil().EnsureVolumeId(dir.path().c_str()));

    char untouched[kVolumeIdSize] = "untouched";
    EXPECT_EQ(GetVolumeId("relative/path", untouched), 0u) << "a path on no volume has no identifier";
    EXPECT_STREQ(untouched, "untouched");
}

TEST(VolumeId, IdentifierFilesInAVolumeRoot)
{
    TempDir root; // stands for the root of a volume without a serial number
    char id[kVolumeIdSize] = "untouched";
    EXPECT_FALSE(ReadVolumeIdFile(root.path().c_str(), id)) << "no identifier file";
    EXPECT_STREQ(id, "untouched");

    fs::create_directories(root / "Framewright");
    TempDir::Write(root / "Framewright/identifier", "{OLD-ID}\r\n");
    ASSERT_TRUE(ReadVolumeIdFile(root.path().c_str(), id));
    EXPECT_STREQ(id, "{OLD-ID}\n") << "read in text mode";

    // The explicit length of 12 keeps the zero byte after the 11 visible characters, which the
    // constructor without a length would drop. The older identifier file is still there, so this
    // also shows which of the two wins.
    TempDir::Write(root / "fwvolid", std::string("{AAAA-BBBB}\0", 12));
    ASSERT_TRUE(ReadVolumeIdFile((root.path() + "/").c_str(), id));
    EXPECT_STREQ(id, "{AAAA-BBBB}") << "fwvolid comes first";

    TempDir::Write(root / "fwvolid", std::string(300, 'x'));
    // The buffer needs room for 261 characters: the 260 that are read and the terminating zero.
    ASSERT_TRUE(ReadVolumeIdFile(root.path().c_str(), id));
    EXPECT_EQ(std::string(id), std::string(260, 'x')) << "at most 260 bytes";

    // Both files are emptied, since otherwise the other one could supply an identifier.
    TempDir::Write(root / "fwvolid", "");
    TempDir::Write(root / "Framewright/identifier", "");
    EXPECT_FALSE(ReadVolumeIdFile(root.path().c_str(), id)) << "an empty file is no identifier";

    // A FIFO planted under the name held the read (and the card's listing) for ever.
    fs::remove(root / "fwvolid");
    ASSERT_TRUE(lum::test::MakeFifo(root / "fwvolid"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing. The watch is
    // set up before the read so that it can tell whether the call waited.
    lum::test::FifoWatch watch({ root / "fwvolid" });
    EXPECT_FALSE(ReadVolumeIdFile(root.path().c_str(), id)) << "a FIFO is no identifier file";
    EXPECT_FALSE(watch.Waited());
}

TEST(FolderFunctions, SizesEmptinessAndNameParts)
{
    TempDir dir;
    EXPECT_EQ(GetFolderSize((dir.path() + "/").c_str()), 0);
    EXPECT_TRUE(IsFolderEmpty((dir.path() + "/").c_str()));
    TempDir::Write(dir / "a", std::string(100, 'a'));
    TempDir::Write(dir / "b", std::string(200, 'b'));
    fs::create_directories(dir / "sub");
    TempDir::Write(dir / "sub/c", std::string(50, 'c'));
    // The link points back to the folder that contains it; following it would count the same files
    // again, and the total would no longer be 100 + 200 + 50 = 350.
    fs::create_directory_symlink(dir.path(), dir / "sub/loop"); // never followed
    EXPECT_EQ(GetFolderSize((dir.path() + "/").c_str()), 350);
    EXPECT_FALSE(IsFolderEmpty(dir.path().c_str()));
    // A file or a missing folder answers -1, which keeps failure apart from the 0 of an empty
    // folder.
    EXPECT_EQ(GetFolderSize((dir / "a").c_str()), -1);
    EXPECT_EQ(GetFolderSize((dir / "missing/").c_str()), -1);

    // A sparse 3 GiB file: totals beyond 2 GiB are answered whole.
    {
        FILE* f = std::fopen((dir / "sub/big").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The file is lengthened without writing data. Its 3221225472 bytes exceed the largest
        // signed 32-bit value, 2147483647, so a total held in 32 bits would come out wrong.
        fs::resize_file(dir / "sub/big", 3LL << 30);
        std::fclose(f);
    }
    EXPECT_EQ(GetFolderSize(dir.path().c_str()), (3LL << 30) + 350);

    EXPECT_TRUE(IsExistingFile((dir / "a").c_str()));
    EXPECT_TRUE(IsExistingFile((dir / "a/").c_str())) << "one final '/' is ignored";
    EXPECT_FALSE(IsExistingFile((dir / "sub").c_str()));
    EXPECT_FALSE(IsExistingFile(""));
    EXPECT_TRUE(IsExistingDirectory((dir / "sub/").c_str()));
    EXPECT_FALSE(IsExistingDirectory((dir / "a").c_str()));
    EXPECT_TRUE(DirectoryExists((dir / "sub").c_str()));
    EXPECT_FALSE(DirectoryExists((dir / "a").c_str()));

    char buffer[MAX_PATH];
    // The parent keeps its final '/', so folder and name can be joined again without adding one.
    EXPECT_TRUE(GetParentFolder(buffer, "/p/写真/a.jpg"));
    EXPECT_STREQ(buffer, "/p/写真/");
    EXPECT_TRUE(GetFileNamePart(buffer, "/p/写真/a.jpg"));
    EXPECT_STREQ(buffer, "a.jpg");
    EXPECT_TRUE(GetFileNamePart(buffer, "plain"));
    EXPECT_STREQ(buffer, "plain");

    fs::create_directory(dir / "gone");
    EXPECT_TRUE(RemoveFolder((dir / "gone").c_str()));
    EXPECT_FALSE(RemoveFolder((dir / "sub").c_str())) << "not empty";

    const TaggedString tagged(7, "seven");
    EXPECT_EQ(tagged.GetTag(), 7);
    EXPECT_STREQ(tagged.GetText(), "seven");
}
