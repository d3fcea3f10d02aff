// The drop blocks read by another program: one of our programs copies items
// (CF_HDROP and "Shell IDList Array" from the writers), a second program on
// the same private X server reads them back through the shell layer.
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreList.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"
#include "XServer.h"
#include "afxfile.h"
#include "kernel.h"
#include "shell.h"
#include "user.h"
#include "user_clipboard.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Hands the children the folder that the parent test puts into LUM_CHILD_DIR. An unset variable
// gives an empty string, and the marker paths would then start at the root ("/ready"), which is
// why CopiesTwoPhotos asserts on it first.
std::string ChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

// Handles this program's messages (and so the display's) until the file exists.
bool PumpUntilFile(const std::string& path, DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    while (std::ifstream(path).fail()) {
        if (GetTickCount() > end)
            return false;
        lum::user::PumpUntilIdle();
        // The arrival of the file raises no message, so the wait is cut to 10 ms and the file is
        // looked for again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The least item the two writers can work on: a path and a type. No thumbnail is made, so the
// photos named here need not exist on disk.
struct PathItem : WrapCore {
    explicit PathItem(const std::string& path) : WrapCore(path.c_str(), nullptr, nullptr) { }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override { return FALSE; }
};

// Runs either writer into memory, as both share one signature. Detach takes the block away from
// the CSharedFile, so it outlives the local and can be handed to SetClipboardData.
HGLOBAL Rendered(BOOL (*write)(const WrapCoreList&, CFile&), const WrapCoreList& items)
{
    CSharedFile file;
    write(items, file);
    return file.Detach();
}

// ---- The children, run only by the test below on its X server ----

TEST(DISABLED_DropBlocksChild, CopiesTwoPhotos)
{
    const std::string dir = ChildDir();
    ASSERT_FALSE(dir.empty());
    rendertest::StartDisplayOnce();
    WrapCoreList items;
    items.Add(new PathItem(dir + "/first photo.jpg"));
    items.Add(new PathItem(dir + "/second.jpg"));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_HDROP, Rendered(&WriteItemsAsHDrop, items)), nullptr);
    ASSERT_NE(SetClipboardData(RegisterClipboardFormat(CFSTR_SHELLIDLIST), Rendered(&WriteItemsAsShellIdList, items)), nullptr);
    ASSERT_TRUE(CloseClipboard());
    // Written only after CloseClipboard, because the parent starts the reader as soon as this file
    // exists. The program then stays alive and pumps messages until "done", since an X selection
    // is delivered by the program that owns it.
    RenderTestDir::Write(dir + "/ready", "");
    EXPECT_TRUE(PumpUntilFile(dir + "/done", 20000));
}

TEST(DISABLED_DropBlocksChild, ReadsThemAsAnotherProgram)
{
    const std::string dir = ChildDir();
    rendertest::StartDisplayOnce();
    lum::user::PumpUntilIdle();
    ASSERT_TRUE(OpenClipboard(nullptr));
    std::string answer;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        const UINT count = DragQueryFile(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            char name[MAX_PATH] = {};
            DragQueryFile(static_cast<HDROP>(drop), i, name, sizeof name);
            answer += std::string("drop ") + name + "\n";
        }
    }
    if (HANDLE ids = GetClipboardData(RegisterClipboardFormat(CFSTR_SHELLIDLIST))) {
        const auto* block = static_cast<const BYTE*>(GlobalLock(ids));
        const auto* ida = reinterpret_cast<const CIDA*>(block);
        // The offsets in a CIDA count from the start of the block. Entry 0 is the parent folder
        // and the items follow, so for two photos cidl is 2, the table has three entries, and the
        // loop below runs from 1 to cidl inclusive.
        const auto* parent = reinterpret_cast<LPCITEMIDLIST>(block + ida->aoffset[0]);
        for (UINT i = 1; i <= ida->cidl; ++i) {
            // An item's list is relative to the parent; only the combined list can be turned into
            // a path. It is a new allocation, so each turn frees it.
            LPITEMIDLIST full = ILCombine(parent, reinterpret_cast<LPCITEMIDLIST>(block + ida->aoffset[i]));
            char path[MAX_PATH] = {};
            answer += std::string("id ") + (SHGetPathFromIDList(full, path) ? path : "?") + "\n";
            ILFree(full);
        }
        GlobalUnlock(ids);
    }
    CloseClipboard();
    RenderTestDir::Write(dir + "/read", answer);
}

} // namespace

TEST(DropBlocksProcess, PhotosCopiedHereAreReadByAnotherProgramAsFilesAndItemIdLists)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second program to read the blocks";
    RenderTestDir dir;
    const std::vector<std::string> env { "LUM_CHILD_DIR=" + dir.path() };
    const pid_t writer = oletest::StartChildTest(server.Display(), "DISABLED_DropBlocksChild.CopiesTwoPhotos", env);
    ASSERT_TRUE(oletest::WaitForFile(dir / "ready", 20000));
    const pid_t reader = oletest::StartChildTest(server.Display(), "DISABLED_DropBlocksChild.ReadsThemAsAnotherProgram", env);
    EXPECT_TRUE(oletest::WaitChild(reader, 20000));
    // Releases the writer, and only after the reader has ended, as the reader needs it running.
    RenderTestDir::Write(dir / "done", "");
    EXPECT_TRUE(oletest::WaitChild(writer, 20000));
    const std::string first = dir / "first photo.jpg", second = dir / "second.jpg";
    EXPECT_EQ(RenderTestDir::Read(dir / "read"), "drop " + first + "\ndrop " + second + "\nid " + first + "\nid " + second + "\n");
}
