/*
 * Checks how MappedFile reads, writes and grows a file through one cursor that Seek, Read and
 * Write share. The first test is a single chain: each step starts from the size and cursor the
 * step before left behind. The second opens files read only, where a missing file is not created
 * and a write is refused.
 */
#include "render/MappedFile.h"

#include "RenderTestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(MappedFile, AnEmptyFileIsUnmappedUntilAWriteGrowsIt)
{
    RenderTestDir dir;
    const std::string path = dir / "map";
    MappedFile file;
    EXPECT_FALSE(file.Open(path.c_str(), "rw")) << "created, but empty files cannot be mapped";
    EXPECT_TRUE(RenderTestDir::Exists(path));
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Seek(0), -1);
    char buffer[16] = "untouched";
    EXPECT_EQ(file.Read(4, buffer), 0);

    // The false result of Open did not close the file: this write still works and brings the
    // mapping about.
    EXPECT_EQ(file.Write(6, "abcdef"), 6);
    EXPECT_TRUE(file.IsMapped()) << "mapped again after growing";
    EXPECT_EQ(file.GetSize(), 6);
    EXPECT_EQ(file.Write(3, "ghi"), 3) << "the cursor followed the first write";
    EXPECT_EQ(RenderTestDir::Read(path), "abcdefghi");

    // Inside the file a write goes into the view and reaches the file.
    ASSERT_EQ(file.Seek(2), 2);
    EXPECT_EQ(file.Write(2, "XY"), 2);
    EXPECT_EQ(file.GetViewSize(), 9);
    EXPECT_EQ(RenderTestDir::Read(path), "abXYefghi");

    // Reads stop at the end of the file.
    ASSERT_EQ(file.Seek(7), 7);
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(file.Read(8, buffer), 2);
    // Two bytes remain from offset 7 of 9. The third keeps its '#', so Read neither pads nor
    // terminates the buffer.
    EXPECT_EQ(std::string(buffer, 3), "hi#");
    EXPECT_EQ(file.Read(8, buffer), 0);
    ASSERT_EQ(file.Seek(100), 100);
    EXPECT_EQ(file.Read(8, buffer), 0);
    EXPECT_EQ(file.Write(1, "!"), 1) << "a write past the end fills the gap";
    // One byte written at offset 100 makes 101 bytes, with offsets 9 to 99 as the gap.
    EXPECT_EQ(RenderTestDir::Size(path), 101);

    file.Close();
    EXPECT_EQ(file.GetSize(), -1);
    EXPECT_EQ(file.Write(1, "x"), -1) << "nothing open";
}

TEST(MappedFile, ReadOnlyFilesMustExistAndRefuseWrites)
{
    RenderTestDir dir;
    MappedFile file;
    EXPECT_FALSE(file.Open((dir / "missing").c_str(), "r"));
    EXPECT_FALSE(RenderTestDir::Exists(dir / "missing"));

    RenderTestDir::Write(dir / "data", "0123456789");
    ASSERT_TRUE(file.Open((dir / "data").c_str(), "r"));
    EXPECT_EQ(file.GetSize(), 10);
    RenderTestDir::Write(dir / "data", "0123456789abc");
    EXPECT_EQ(file.GetSize(), 10) << "the size is read once until Close";
    file.Seek(0);
    EXPECT_EQ(file.Write(2, "zz"), -1);
    char buffer[4] {};
    EXPECT_EQ(file.Read(3, buffer), 3);
    EXPECT_STREQ(buffer, "012");
}
