/*
 * Exercises the library's strings, locks, streams, temporary files and platform answers, mostly at
 * their edges: null, short reads, refused seeks and foreign paths. The tests share no objects, and
 * those that touch the disk work inside a Folder of their own. The temporary file test also points
 * LUM_TEMP_DIR into its folder before asking for names and unsets it at the end, as the variable
 * belongs to the whole process.
 */
#include "TestPictures.h"

#include <atomic>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

using namespace duzotest;

TEST(SystemTest, StringConvertsAssignsAndAppends)
{
    TString s = "abc";
    s += "def";
    s += 'g';
    // Only the first two characters are taken, so the total is 6 + 1 + 2 = 9.
    s.Append("hijk", 2);
    EXPECT_STREQ(s, "abcdefghi");
    EXPECT_EQ(s.GetLength(), 9);
    s = nullptr;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(TString("x") == "x");
}

TEST(SystemTest, CriticalSectionIsReentrantForItsOwnerOnly)
{
    TCriticalSection lock;
    TAutoLock outer(lock);
    {
        TAutoLock inner(&lock); // the owner takes it again without blocking
        std::atomic<int> other { -1 };
        // The attempt needs a second thread, since the owner would succeed; join makes the result
        // ready before it is compared.
        std::thread([&] { other = lock.TryLock(); }).join();
        EXPECT_EQ(other, FALSE);
    }
    std::atomic<int> other { -1 };
    std::thread([&] { other = lock.TryLock(); }).join();
    EXPECT_EQ(other, FALSE); // still held once by the outer lock
    TAutoLock none(static_cast<TSyncObject*>(nullptr));
}

TEST(SystemTest, StreamsReadWriteAndSeek)
{
    TStreamMemory memory;
    EXPECT_EQ(memory.Write("FWC1", 4), 4);
    EXPECT_EQ(memory.Write("\0\0\0\0", 4), 4);
    EXPECT_EQ(memory.SeekFromBegin(4), 4);
    DWORD offset = 8;
    // Overwrites bytes 4 to 7 in place, so the length stays 8 instead of growing to 12.
    memory.Write(&offset, 4);
    EXPECT_EQ(memory.GetLength(), 8);
    EXPECT_EQ(memory.GetBuffer()[4], 8);
    char buffer[16] {};
    memory.SeekFromBegin(0);
    EXPECT_EQ(memory.Read(buffer, 16), 8);
    EXPECT_STREQ(std::string(buffer, 4).c_str(), "FWC1");
    EXPECT_LT(memory.Seek(-1, 0), 0);

    Folder dir;
    std::string path = dir.File("stream.bin");
    TStreamFile file;
    ASSERT_TRUE(file.Open(path.c_str(), TStreamFile::kWrite));
    EXPECT_EQ(file.Write("hello", 5), 5);
    file.Close();
    ASSERT_TRUE(file.Open(path.c_str(), TStreamFile::kRead));
    EXPECT_EQ(file.GetLength(), 5);
    // Origin 2 counts from the end: 5 - 2 = 3, which leaves two bytes for the read of ten.
    EXPECT_EQ(file.Seek(-2, 2), 3);
    EXPECT_EQ(file.Read(buffer, 10), 2);
    EXPECT_LT(file.Write("x", 1), 0); // opened for reading
    // The failed open must also drop the file opened before, or the next read would return 0 at
    // its end instead of an error.
    EXPECT_FALSE(file.Open(dir.File("missing/x").c_str(), TStreamFile::kWrite));
    EXPECT_LT(file.Read(buffer, 1), 0);
}

TEST(SystemTest, TempFilesLiveInAPrivateFolder)
{
    Folder dir;
    setenv("LUM_TEMP_DIR", dir.File("temp").c_str(), 1);
    TString a, b;
    ASSERT_TRUE(TTempFile::GetTempFileNameA("png", a));
    ASSERT_TRUE(TTempFile::GetTempFileNameA(".png", b));
    EXPECT_NE(std::string(a), std::string(b));
    EXPECT_EQ(std::string(a).substr(std::string(a).size() - 4), ".png");
    struct stat st {};
    ASSERT_EQ(stat(dir.File("temp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(TTempFile::IsTempFile(a));
    // This path begins with the temporary folder but climbs out of it, so comparing prefixes alone
    // would accept it.
    EXPECT_FALSE(TTempFile::IsTempFile((dir.File("temp") + "/../x.png").c_str()));
    WriteFile(dir.File("outside.png"), { 1 });
    EXPECT_FALSE(TTempFile::DeleteTempFile(dir.File("outside.png").c_str()));
    EXPECT_EQ(stat(dir.File("outside.png").c_str(), &st), 0);
    EXPECT_TRUE(TTempFile::DeleteTempFile(a));
    EXPECT_NE(stat(a, &st), 0);
    // Eight bytes cannot hold the folder's path, so the call has to refuse.
    char small[8];
    EXPECT_FALSE(TTempFile::GetTempFileNameA("jpg", small, sizeof small));
    unsetenv("LUM_TEMP_DIR");
}

TEST(SystemTest, OSInfoAnswersTheNTFamily)
{
    EXPECT_EQ(TOSInfo::Instance().GetPlatformId(), 4);
    EXPECT_TRUE(TOSInfo::Instance().IsNT());
    EXPECT_GE(TOSInfo::Instance().GetMajorVersion(), 5);
}
