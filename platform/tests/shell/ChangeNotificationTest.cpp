/*
 * Exercises the folder change notifications against real files: a watch is opened on a temporary
 * folder, the disk is changed with ordinary file calls, and a bounded wait tells whether the
 * handle signalled. Changed carries most checks, pairing each successful wait with the re-arming
 * that the next wait depends on. Where the watched folder itself goes away, the tests wait
 * directly, because the result of the re-arming is then what they check. Expected silence is
 * tested with short timeouts of 50 or 100 ms, expected signals with up to two seconds.
 */
#include "kernel.h"

#include "../kernel/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

constexpr DWORD kBrowserFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE
    | FILE_NOTIFY_CHANGE_LAST_WRITE;

// True when the change arrives within the time, and re-arms for the next one.
bool Changed(HANDLE change, DWORD ms = 2000)
{
    // The re-arming result is dropped here, so a caller that needs it must wait and re-arm itself.
    const bool signalled = WaitForSingleObject(change, ms) == WAIT_OBJECT_0;
    if (signalled)
        FindNextChangeNotification(change);
    return signalled;
}

TEST(ChangeNotificationTest, AWatcherSeesAFileCreatedRenamedAndDeletedAndTheFolderRemoved)
{
    TempFolder dir;
    const std::string folder = dir / "watched";
    fs::create_directories(folder);
    HANDLE change = FindFirstChangeNotification(folder.c_str(), FALSE, kBrowserFilter);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    // The folder was made before the watch began, so a fresh handle starts unsignalled.
    EXPECT_FALSE(Changed(change, 50));

    dir.write("watched/a.jpg", "photo");
    EXPECT_TRUE(Changed(change));
    // The close after the write may still be on its way: let it settle.
    while (Changed(change, 100)) { }
    EXPECT_EQ(rename((folder + "/a.jpg").c_str(), (folder + "/b.jpg").c_str()), 0);
    EXPECT_TRUE(Changed(change));
    // A rename touches an old and a new name, yet must leave no second signal behind after the
    // re-arming.
    EXPECT_FALSE(Changed(change, 100));
    EXPECT_EQ(unlink((folder + "/b.jpg").c_str()), 0);
    EXPECT_TRUE(Changed(change));
    EXPECT_FALSE(Changed(change, 100));

    EXPECT_EQ(rmdir(folder.c_str()), 0);
    // The loss of the folder is itself a signal; only the re-arming after it fails, with the error
    // checked below.
    EXPECT_EQ(WaitForSingleObject(change, 2000), WAIT_OBJECT_0);
    EXPECT_FALSE(FindNextChangeNotification(change));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The failed re-arming leaves the handle unsignalled but still open, so it times out here and
    // must still be closed.
    EXPECT_EQ(WaitForSingleObject(change, 50), WAIT_TIMEOUT);
    EXPECT_TRUE(FindCloseChangeNotification(change));
}

// A folder above the watched one renamed takes the watched folder's path
// away: that signals as the folder gone. What changes beside the folders
// above does not signal.
TEST(ChangeNotificationTest, AFolderAboveRenamedSignalsTheFolderGone)
{
    TempFolder dir;
    const std::string folder = dir / "trip/day/photos";
    fs::create_directories(folder);
    HANDLE change = FindFirstChangeNotification(folder.c_str(), FALSE, kBrowserFilter);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    // Both changes lie outside photos: one beside trip, the other beside day.
    fs::create_directories(dir / "other");
    dir.write("trip/notes.txt", "beside");
    EXPECT_FALSE(Changed(change, 100)) << "nothing changed in the folder or its path";

    fs::rename(dir / "trip", dir / "trip 2004");
    EXPECT_EQ(WaitForSingleObject(change, 2000), WAIT_OBJECT_0);
    EXPECT_FALSE(FindNextChangeNotification(change));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FindCloseChangeNotification(change));
}

TEST(ChangeNotificationTest, OnlyChangesOfTheFilterAndWithinTheWatchedDepthSignal)
{
    TempFolder dir;
    fs::create_directories(dir / "sub/deeper");
    // Three watches on one folder: the first two differ only in depth, the first and third only in
    // filter.
    HANDLE names = FindFirstChangeNotification(dir.path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE tree = FindFirstChangeNotification(dir.path().c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
    HANDLE attributes = FindFirstChangeNotification(dir.path().c_str(), FALSE, FILE_NOTIFY_CHANGE_ATTRIBUTES);
    ASSERT_NE(names, INVALID_HANDLE_VALUE);
    ASSERT_NE(tree, INVALID_HANDLE_VALUE);
    ASSERT_NE(attributes, INVALID_HANDLE_VALUE);

    fs::create_directories(dir / "new folder");
    EXPECT_FALSE(Changed(names, 100)) << "a folder is not a file name";
    dir.write("sub/deeper/p.jpg", "x");
    EXPECT_TRUE(Changed(tree));
    EXPECT_FALSE(Changed(names, 100)) << "deeper than the folder itself";

    // A folder made after the watch began is watched too.
    fs::create_directories(dir / "new folder/inner");
    // Drains whatever the new folders caused, so that the next signal can only come from q.jpg.
    while (Changed(tree, 100)) { }
    dir.write("new folder/inner/q.jpg", "x");
    EXPECT_TRUE(Changed(tree));

    dir.write("r.jpg", "x");
    EXPECT_TRUE(Changed(names));
    // Writing r.jpg may have signalled this watch too; emptying it first ties the next signal to
    // chmod alone.
    while (Changed(attributes, 100)) { }
    EXPECT_EQ(chmod((dir / "r.jpg").c_str(), 0444), 0);
    EXPECT_TRUE(Changed(attributes));
    EXPECT_FALSE(Changed(names, 100));

    // One wait for an event and the notification: the notification's index answers.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The event is never set and names was silent just before, so only index 1 can end the wait.
    dir.write("s.jpg", "x");
    HANDLE both[] = { event, names };
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 2000), WAIT_OBJECT_0 + 1);
    CloseHandle(event);

    for (HANDLE h : { names, tree, attributes })
        FindCloseChangeNotification(h);
}

TEST(ChangeNotificationTest, AFolderThatCannotBeWatchedIsRefused)
{
    TempFolder dir;
    // Cleared so that a nonzero error afterwards must come from the refused call.
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotification((dir / "missing").c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetLastError(), 0u);
    dir.write("file.jpg", "x");
    EXPECT_EQ(FindFirstChangeNotification((dir / "file.jpg").c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME), INVALID_HANDLE_VALUE);
    // The folder exists, so the empty filter alone is the reason for refusal.
    EXPECT_EQ(FindFirstChangeNotification(dir.path().c_str(), FALSE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(FindNextChangeNotification(reinterpret_cast<HANDLE>(12345)));
}

} // namespace
