/*
 * Checks file calls in the Windows style against real files in a temporary folder: how files are
 * opened, read, shared, moved, deleted, timed and protected. Open shortens CreateFile to the
 * arguments the tests vary, and many checks pair a call's result with GetLastError, read before
 * another file call can replace it. Many steps also look at the file by another way, such as
 * TempFolder, stat or a stream, so that a handle's own view is not the only witness. One test
 * forks a child to hold a file open, and some steps run only as root, since they give a file to
 * another user.
 */
#include "kernel.h"

#include "TempFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Failure gives INVALID_HANDLE_VALUE, not null. Share 0 denies others reading and writing while
// the handle is open.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    return CreateFile(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

// Reads from the start, whatever the position was, and leaves the position at the end of what it
// read. One ReadFile of 256 bytes is made, so a longer file would come back cut.
std::string ReadAll(HANDLE h)
{
    std::string text(256, '\0');
    DWORD n = 0;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
    text.resize(n);
    return text;
}

} // namespace

TEST(KernelFiles, CreationDispositionsOnMissingAndExistingFiles)
{
    TempFolder dir;
    // Each row makes one call on a file that holds "old" or does not exist. A null contentsAfter
    // means the file must still be missing afterwards.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error; // last error after the call
        const char* contentsAfter;
    } cases[] = {
        { CREATE_NEW, false, true, ERROR_SUCCESS, "" },
        { CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old" },
        { CREATE_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "" },
        { OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr },
        { OPEN_EXISTING, true, true, ERROR_SUCCESS, "old" },
        { OPEN_ALWAYS, false, true, ERROR_SUCCESS, "" },
        { OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old" },
        { TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr },
        { TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, "" },
    };
    int i = 0;
    for (const auto& c : cases) {
        std::string name = "f" + std::to_string(i++);
        if (c.exists)
            dir.write(name, "old");
        // A value that no row expects: a call that succeeded without setting the last error would
        // leave 12345 and fail the check against ERROR_SUCCESS.
        SetLastError(12345);
        HANDLE h = Open(dir / name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
        EXPECT_EQ(GetLastError(), c.error) << name;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (c.contentsAfter)
            EXPECT_EQ(dir.read(name), c.contentsAfter) << name;
        else
            EXPECT_FALSE(dir.exists(name)) << name;
    }
    SetLastError(0);
    // Here a folder on the way is missing, not just the file, and the error is a different one
    // from the table's ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(Open(dir / "no/such/folder.txt", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(KernelFiles, ReadWriteSeekAndTruncate)
{
    TempFolder dir;
    HANDLE h = Open(dir / "data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // Starts nonzero so that the 0 checked below must have been written by the call.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);

    // 11 - 5 = 6, the start of "world"; the read then asks for 16 bytes and gets the 5 that are
    // left.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // at the end: success, nothing read
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

    // SetEndOfFile cuts at the current position, so the seek has to come first.
    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(ReadAll(h), "hello");

    // Past 4 GB through the high part, without writing the data in between.
    LONG highPart = 1;
    EXPECT_EQ(SetFilePointer(h, 16, &highPart, FILE_BEGIN), 16u);
    EXPECT_EQ(highPart, 1);
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 0x100000010LL);

    OVERLAPPED at {};
    // Bytes 1 to 3 of "hello"; this also shows that the growth left the first bytes alone.
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(h, buf, 3, &n, &at));
    EXPECT_EQ(std::string(buf, n), "ell");
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);

    h = Open(dir / "data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);
}

// Reads and writes at an OVERLAPPED offset share their loop with the plain ones:
// the offset, the count in the structure and the end of the file must still differ.
TEST(KernelFiles, OverlappedCallsUseTheirOffsetAndReportTheEnd)
{
    TempFolder dir;
    HANDLE h = Open(dir / "data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "abcdefgh", 8, &n, nullptr));

    OVERLAPPED at {};
    // Offset 2 replaces "cd" in "abcdefgh". InternalHigh takes the number of bytes moved, the same
    // as n.
    at.Offset = 2;
    ASSERT_TRUE(WriteFile(h, "XY", 2, &n, &at));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(at.InternalHigh, 2u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 8u); // the file position stays
    EXPECT_EQ(ReadAll(h), "abXYefgh");

    char buf[16] = {};
    // Clears the count of the write before, which was 2 as well and would hide a read that never
    // set it.
    at = {};
    at.Offset = 6;
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, &at)); // a short read up to the end
    EXPECT_EQ(std::string(buf, n), "gh");
    EXPECT_EQ(at.InternalHigh, 2u);

    at = {};
    at.Offset = 8;
    // A stale count, to show that the failing read resets it to 0.
    at.InternalHigh = 99;
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &n, &at)); // at the end: an error, unlike the plain read
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(at.InternalHigh, 0u);
    CloseHandle(h);
}

TEST(KernelFiles, ShareModesBetweenOurHandles)
{
    TempFolder dir;
    dir.write("shared.txt", "contents");
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Two opens agree only if each one's access is within what the other shares, so the check runs
    // both ways. With W, SR then R, SR the first allows reading, but the second does not share the
    // writing that the first already has, and it is refused.
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } cases[] = {
        { R, SR, R, SR, true },     // readers sharing reading
        { R, 0, R, SRW, false },    // the first denies everything
        { R, SW, R, SRW, false },   // the first shares writing only
        { R, SR, W, SRW, false },   // a writer where only reading is shared
        { R, SRW, W, SRW, true },
        { RW, SRW, R, SR, false },  // the second would deny writing to a writer
        { W, SR, R, SR, false },    // the second must share writing with the writer
        { W, SR, R, SRW, true },
        { 0, 0, RW, 0, true },      // an open for attributes only conflicts with nothing
    };
    for (const auto& c : cases) {
        HANDLE first = Open(dir / "shared.txt", c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        SetLastError(0);
        HANDLE second = Open(dir / "shared.txt", c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
            << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        if (second == INVALID_HANDLE_VALUE)
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        else
            CloseHandle(second);
        CloseHandle(first);
    }
    // A refused CREATE_ALWAYS leaves the contents alone; closing frees the file again.
    HANDLE holder = Open(dir / "shared.txt", R, 0, OPEN_EXISTING);
    // The share check has to come before the truncation, or a refused open would already have
    // emptied the file.
    EXPECT_EQ(Open(dir / "shared.txt", W, SRW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(dir.read("shared.txt"), "contents");
    EXPECT_FALSE(DeleteFile((dir / "shared.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(holder);
    HANDLE again = Open(dir / "shared.txt", W, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(KernelFiles, DeleteOnCloseRemovesTheFileWithTheLastHandle)
{
    TempFolder dir;
    std::string path = dir / "scratch.tmp";
    HANDLE h = Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The reader shares writing because h writes, and deleting because h was opened to delete on
    // close; h in turn shares the reading that this open asks for.
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(dir.exists("scratch.tmp")) << "another handle is still open";
    CloseHandle(reader);
    EXPECT_FALSE(dir.exists("scratch.tmp"));

    // A file put in its place meanwhile is not removed.
    h = Open(path, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Goes past the handle: the name is removed directly while h is open, and dir.write then makes
    // a different file under it. Closing h must notice that the name no longer stands for its own
    // file.
    std::remove(path.c_str());
    dir.write("scratch.tmp", "replacement");
    CloseHandle(h);
    EXPECT_EQ(dir.read("scratch.tmp"), "replacement");
}

TEST(KernelFiles, FileTimesRoundTripThroughHandleAndPath)
{
    TempFolder dir;
    std::string path = dir / "photo.jpg";
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FILETIME counts steps of 100 ns, low half first. Neither value is a whole number of seconds,
    // so times stored rounded to seconds would fail the exact comparisons below.
    FILETIME creation { 0x12345670, 0x01C9ABCD }; // 2009
    FILETIME lastWrite { 0x89ABCDE0, 0x01D0F00D }; // 2015
    ASSERT_TRUE(SetFileTime(h, &creation, nullptr, &lastWrite));
    FILETIME c, a, w;
    ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(CompareFileTime(&c, &creation), 0);
    EXPECT_EQ(CompareFileTime(&w, &lastWrite), 0);

    // Setting only the last-write time leaves the creation time as it was.
    FILETIME later { 0, 0x01D50000 };
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &later));
    CloseHandle(h);

    WIN32_FILE_ATTRIBUTE_DATA data;
    // Asked by path with the handle closed, so the creation time has to outlast the handle that
    // set it.
    ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&data.ftCreationTime, &creation), 0);
    EXPECT_EQ(CompareFileTime(&data.ftLastWriteTime, &later), 0);

    // A file whose creation time was never set reports one no later than its last write.
    dir.write("plain.jpg", "x");
    ASSERT_TRUE(GetFileAttributesEx((dir / "plain.jpg").c_str(), GetFileExInfoStandard, &data));
    EXPECT_LE(CompareFileTime(&data.ftCreationTime, &data.ftLastWriteTime), 0);
    // A nonzero high half rules out a zero time, which would pass the comparison above.
    EXPECT_NE(data.ftCreationTime.dwHighDateTime, 0u);
}

TEST(KernelFiles, AttributesOfFilesAndFolders)
{
    TempFolder dir;
    dir.write("a.txt", "abc");
    std::string file = dir / "a.txt";
    DWORD attributes = GetFileAttributes(file.c_str());
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributes(dir.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY);

    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(GetFileAttributes(file.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Open(file, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // On POSIX, removing a file depends on the folder's permissions, not the file's own, so the
    // read-only refusal needs a check of its own.
    EXPECT_FALSE(DeleteFile(file.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(SetFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributes(file.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFile(file.c_str()));

    EXPECT_EQ(GetFileAttributes((dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributes((dir / "missing/deeper").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A folder opens only with backup semantics.
    EXPECT_EQ(Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    HANDLE folder = Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(folder, &info));
    EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    DWORD serial = 0;
    ASSERT_TRUE(GetVolumeInformation(dir.path().c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(info.dwVolumeSerialNumber, serial);
    CloseHandle(folder);
    // OPEN_ALWAYS finds the folder already there and opens it; CREATE_ALWAYS below would have to
    // empty or replace it, and is refused.
    folder = Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);
    EXPECT_EQ(Open(dir.path(), GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);
}

TEST(KernelFiles, ShareModesHoldBetweenProcesses)
{
    TempFolder dir;
    dir.write("held.jpg", "photo");
    std::string path = dir / "held.jpg";
    // The child reports on ready and waits on release, so the parent's first opens happen while
    // the child holds the file.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child holds the file for reading and denies writing until told to stop.
        HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        char byte = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        // _exit skips destructors, so the child does not run the one of dir, which the parent
        // still uses.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    SetLastError(0);
    // This open shares reading and writing, so the refusal can only come from the child's not
    // sharing writing.
    EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "reading is shared";
    CloseHandle(reader);

    (void)!write(release[1], "x", 1);
    int status = 0;
    // The child ends without CloseHandle, so its exit alone must free the file; waiting makes sure
    // that has happened before the next open.
    waitpid(child, &status, 0);
    HANDLE writer = Open(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "the holder is gone";
    CloseHandle(writer);
    for (int fd : { ready[0], ready[1], release[0], release[1] })
        close(fd);
}

TEST(KernelFiles, MoveAcrossVolumesCopiesWhenAllowed)
{
    // /dev/shm is a RAM filesystem, so a different volume from the test's folder on most machines.
    TempFolder dir;
    struct stat shm {}, here {};
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev
        || access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second volume to move to";
    std::string target = "/dev/shm/lumkernel-move-" + std::to_string(getpid());
    dir.write("card.jpg", "pixels");
    FILETIME creation { 0x33333330, 0x01C70000 };
    HANDLE h = Open(dir / "card.jpg", GENERIC_WRITE, 0, OPEN_EXISTING);
    SetFileTime(h, &creation, nullptr, nullptr);
    CloseHandle(h);

    SetLastError(0);
    // Without MOVEFILE_COPY_ALLOWED the move is refused and the source has to stay, as the next
    // call moves it.
    EXPECT_FALSE(MoveFileEx((dir / "card.jpg").c_str(), target.c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    ASSERT_TRUE(MoveFileEx((dir / "card.jpg").c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(dir.exists("card.jpg"));
    std::ifstream in(target);
    std::string contents((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(contents, "pixels");
    // The target lies outside dir, so the test removes it itself.
    std::remove(target.c_str());
}

TEST(KernelFiles, OwnershipByTheUserTheProgramRunsAs)
{
    TempFolder folder;
    const std::string path = folder / "mine";
    HANDLE mine = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(mine, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(lum::IsFileOwnedByCurrentUser(mine));
    EXPECT_FALSE(lum::IsFileOwnedByCurrentUser(nullptr));
    EXPECT_FALSE(lum::IsFileOwnedByCurrentUser(INVALID_HANDLE_VALUE));
    if (geteuid() == 0) {
        // Another user's file (root can make one).
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        // The handle was opened before the owner changed, so ownership has to be looked up at the
        // time of the call, not remembered from the open.
        EXPECT_FALSE(lum::IsFileOwnedByCurrentUser(mine));
    }
    CloseHandle(mine);
}

TEST(KernelFiles, NoFollowOpensAndPrivateFilesNeverGoThroughALink)
{
    TempFolder dir;
    dir.write("victim", "precious");
    // Set explicitly so that the umask plays no part; the same 0644 is checked after the refusals
    // to show that the mode was not changed through the link.
    chmod((dir / "victim").c_str(), 0644);
    symlink((dir / "victim").c_str(), (dir / "link").c_str());

    // These dispositions accept a name that exists, so a followed link would reach the file behind
    // it, and two of them would empty it.
    for (DWORD disposition : { CREATE_ALWAYS, OPEN_ALWAYS, OPEN_EXISTING, TRUNCATE_EXISTING }) {
        SCOPED_TRACE(disposition);
        HANDLE h = Open(dir / "link", GENERIC_READ | GENERIC_WRITE, 0, disposition, FILE_FLAG_OPEN_REPARSE_POINT);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANT_RESOLVE_FILENAME));
    }
    HANDLE plain = Open(dir / "plain", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    EXPECT_NE(plain, INVALID_HANDLE_VALUE) << "a name without a link opens as ever";
    CloseHandle(plain);

    // The link itself occupies the name, so making a new file there fails whatever the link points
    // to.
    EXPECT_EQ(lum::CreatePrivateFile((dir / "link").c_str(), 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(dir.read("victim"), "precious");
    struct stat st;
    ASSERT_EQ(stat((dir / "victim").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    HANDLE own = lum::CreatePrivateFile((dir / "own").c_str(), FILE_SHARE_READ);
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(own, "mine", 4, &written, nullptr));
    CloseHandle(own);
    ASSERT_EQ(stat((dir / "own").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(lum::CreatePrivateFile((dir / "own").c_str(), 0), INVALID_HANDLE_VALUE) << "only ever a new file";
}

TEST(KernelFiles, PrivateFoldersAreMadeForTheUserAloneAndOthersAreNamedForWhatIsWrong)
{
    TempFolder dir;
    const std::string deep = dir / "a/b/c";
    ASSERT_TRUE(lum::CreatePrivateFolder(deep.c_str()));
    // CreatePrivateFolder makes the missing parents as well, and gives each the owner-only mode.
    for (const std::string& folder : { dir / "a", dir / "a/b", deep }) {
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    // Null means that nothing is wrong; otherwise the text names the problem.
    EXPECT_EQ(lum::PrivateFolderProblem(deep.c_str()), nullptr);

    dir.write("file", "x");
    chmod((dir / "a/b").c_str(), 0755);
    EXPECT_EQ(lum::PrivateFolderProblem((dir / "a/b").c_str()), nullptr) << "others may read, not write";
    chmod((dir / "a/b").c_str(), 0775);
    EXPECT_STREQ(lum::PrivateFolderProblem((dir / "a/b").c_str()), "other users may write to it");
    // 0775 fails by the group's write bit and 0703 by the others' write bit; either one is enough.
    chmod((dir / "a/b").c_str(), 0703);
    EXPECT_STREQ(lum::PrivateFolderProblem((dir / "a/b").c_str()), "other users may write to it");
    EXPECT_STREQ(lum::PrivateFolderProblem((dir / "file").c_str()), "it is not a folder");
    EXPECT_STREQ(lum::PrivateFolderProblem((dir / "none").c_str()), "it does not exist or cannot be reached");
    EXPECT_FALSE(lum::CreatePrivateFolder((dir / "file/sub").c_str()));
    if (geteuid() == 0) {
        // A group of -1 leaves the group as it is. The mode is still 0700, so the owner is the
        // only thing wrong.
        ASSERT_EQ(chown(deep.c_str(), 4242, static_cast<gid_t>(-1)), 0);
        EXPECT_STREQ(lum::PrivateFolderProblem(deep.c_str()), "it belongs to another user");
    }
}
