/*
 * Runs the Win32 file, folder and path calls on real files in temporary folders and checks the
 * result on disk as well as the error code. The tests build on their own earlier steps, such as a
 * file that is refused as a target and then replaced, so their order matters. Timestamps set
 * beforehand show what a move or a copy carries along. Path results are checked for text and
 * length, including what a buffer that is too small returns.
 */
#include "kernel.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

TEST(KernelPaths, MoveFileRefusesOrReplacesAnExistingTarget)
{
    TempFolder dir;
    dir.write("a", "A");
    dir.write("b", "B");
    SetLastError(0);
    EXPECT_FALSE(MoveFile((dir / "a").c_str(), (dir / "b").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(dir.read("b"), "B");

    // A fixed time unlike that of the newly written files. It is stamped on a alone, so finding it
    // on b after the move shows that it came from the source.
    FILETIME creation { 0x11111110, 0x01C00000 };
    HANDLE h = CreateFile((dir / "a").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_TRUE(SetFileTime(h, &creation, nullptr, nullptr));
    // Closed before the move, since the handle was opened with no sharing.
    CloseHandle(h);
    ASSERT_TRUE(MoveFileEx((dir / "a").c_str(), (dir / "b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(dir.exists("a"));
    EXPECT_EQ(dir.read("b"), "A");
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesEx((dir / "b").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &creation), 0) << "a move keeps the creation time";

    EXPECT_TRUE(MoveFile((dir / "b").c_str(), (dir / "c").c_str()));
    EXPECT_FALSE(MoveFile((dir / "missing").c_str(), (dir / "d").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(KernelPaths, CopyFileHonoursFailIfExistsAndKeepsTheLastWriteTime)
{
    TempFolder dir;
    dir.write("src", "source");
    dir.write("dst", "old");
    FILETIME lastWrite { 0x22222220, 0x01C80000 };
    HANDLE h = CreateFile((dir / "src").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Set after the contents are written, because writing would renew the time.
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &lastWrite));
    CloseHandle(h);

    EXPECT_FALSE(CopyFile((dir / "src").c_str(), (dir / "dst").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(dir.read("dst"), "old");
    ASSERT_TRUE(CopyFile((dir / "src").c_str(), (dir / "dst").c_str(), FALSE));
    EXPECT_EQ(dir.read("dst"), "source");
    ASSERT_TRUE(CopyFile((dir / "src").c_str(), (dir / "new").c_str(), TRUE));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesEx((dir / "new").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &lastWrite), 0);
    EXPECT_FALSE(CopyFile((dir / "missing").c_str(), (dir / "x").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Replacing is allowed here, so the existing target is no reason to refuse. Opening the target
    // with truncation before noticing that both names are one file would lose the source.
    EXPECT_FALSE(CopyFile((dir / "src").c_str(), (dir / "src").c_str(), FALSE));
    EXPECT_EQ(dir.read("src"), "source") << "copying a file onto itself must not empty it";
}

TEST(KernelPaths, CopyFileCopiesLargeFilesWholeAndPseudoFilesThatSayNoSize)
{
    TempFolder dir;
    // 3 MiB plus 17 bytes, so the copy ends in a short tail and not on a block boundary.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // i * 31 alone repeats every 256 bytes, so swapped blocks would look alike. Adding i / 4096
    // shifts each block: byte 0 is 0, but byte 4096 is 1.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 + i / 4096);
    dir.write("big", big);
    ASSERT_TRUE(CopyFile((dir / "big").c_str(), (dir / "big-copy").c_str(), TRUE));
    EXPECT_EQ(dir.read("big-copy"), big);

    // The kernel says size 0 for its own files: they are read to their end.
    ASSERT_TRUE(CopyFile("/proc/self/status", (dir / "status").c_str(), TRUE));
    EXPECT_NE(dir.read("status").find("Name:"), std::string::npos);
}

TEST(KernelPaths, FoldersAreCreatedAndRemovedWithWindowsErrors)
{
    TempFolder dir;
    std::string sub = dir / "sub";
    ASSERT_TRUE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The parent x does not exist. Only the last folder of a path is created, so this fails and
    // does not build the chain.
    EXPECT_FALSE(CreateDirectory((dir / "x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    dir.write("sub/file", "1");
    EXPECT_FALSE(RemoveDirectory(sub.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // A folder is refused even by name alone. The file inside must be deleted first for the
    // folder's removal below to succeed.
    EXPECT_FALSE(DeleteFile(sub.c_str()));
    EXPECT_TRUE(DeleteFile((dir / "sub/file").c_str()));
    EXPECT_TRUE(RemoveDirectory(sub.c_str()));
}

TEST(KernelPaths, FullPathsAreLexical)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    // In the root folder the path already ends in a slash, and another would make the expected
    // text "//x.jpg".
    if (here != "/")
        here += "/";
    // Dot parts and repeated slashes are resolved in the text alone, since the folders need not
    // exist. Going above the root stays at "/", and a path that ends in ".." keeps a slash, as in
    // "/a/b/.." to "/a/".
    struct Case {
        std::string in, out;
    } cases[] = {
        { "/a/b/../c/./d", "/a/c/d" }, { "//a///b", "/a/b" }, { "/a/b/", "/a/b/" }, { "/..", "/" },
        { "x.jpg", here + "x.jpg" }, { "/a/b/..", "/a/" },
    };
    for (const auto& c : cases) {
        char buffer[MAX_PATH];
        LPSTR file = nullptr;
        DWORD n = GetFullPathName(c.in.c_str(), MAX_PATH, buffer, &file);
        EXPECT_EQ(std::string(buffer), c.out) << c.in;
        EXPECT_EQ(n, c.out.size());
    }
    char small[4];
    // "/abcdef" has 7 characters, so 8 are needed with the zero. On success the return leaves the
    // zero out, as the loop above checks.
    EXPECT_EQ(GetFullPathName("/abcdef", sizeof small, small, nullptr), 8u) << "size needed, zero included";
    char buffer[MAX_PATH];
    LPSTR file = nullptr;
    GetFullPathName("/photos/2024/img.jpg", MAX_PATH, buffer, &file);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "img.jpg");
}

TEST(KernelPaths, TempPathIsPrivateAndCreatedOnDemand)
{
    TempFolder home;
    const char* oldCache = getenv("XDG_CACHE_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards oldCache serves
    // only to tell whether the variable was set.
    std::string saved = oldCache ? oldCache : "";
    // Points the cache into this test's own folder. The cache subfolder does not exist yet, so the
    // call must create the whole chain.
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);

    char buffer[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, buffer);
    std::string temp(buffer, n);
    EXPECT_EQ(temp, home / "cache/lumarchive/temp/");
    struct stat st {};
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Loosened permissions are tightened again.
    chmod(temp.c_str(), 0777);
    EXPECT_EQ(GetTempPath(MAX_PATH, buffer), n);
    stat(temp.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    char tiny[4];
    EXPECT_EQ(GetTempPath(sizeof tiny, tiny), n + 1);

    // GetTempFileName creates distinct empty files.
    char first[MAX_PATH], second[MAX_PATH];
    // Only three characters of the prefix are used, so "FW4abc" gives names that begin with "FW4".
    // Number 0 asks for a free number and makes the file, which keeps the second call from
    // returning the same name.
    UINT a = GetTempFileName(temp.c_str(), "FW4abc", 0, first);
    UINT b = GetTempFileName(temp.c_str(), "FW4abc", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::string(first).rfind(temp + "FW4", 0), 0u);
    EXPECT_TRUE(std::string(first).ends_with(".TMP"));
    EXPECT_EQ(stat(first, &st), 0);
    char named[MAX_PATH];
    // A number other than 0 is used as given and written in hex, so 0xBEEF with "fw" gives
    // "fwBEEF.TMP".
    EXPECT_EQ(GetTempFileName(temp.c_str(), "fw", 0xBEEF, named), 0xBEEFu);
    EXPECT_EQ(std::string(named), temp + "fwBEEF.TMP");
    EXPECT_EQ(GetTempFileName((home / "missing").c_str(), "fw", 0, named), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));

    // An unset variable is removed again and not left empty, so later tests find the environment
    // as it was.
    if (oldCache)
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CACHE_HOME");
}
