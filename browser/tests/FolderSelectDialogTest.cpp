// The folder picker, driven through the input harness on the real shell
// namespace: which folders it accepts in each mode, its preview, and the
// folder it remembers.
#include "browser/UIFolderSelectDialog.h"

#include "BrowserTestSupport.h"
#include "DialogSteps.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "uikit/tests/DialogLayoutCheck.h"
#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include "duzo_shell.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace dialogsteps;

// Tests the folder picker by running it modally through RunSteps, whose timer starts a step only
// while the dialog is the active window. A step only queues its click, so what the click did is
// checked in the step after it. Each test gets a temporary folder with two folders in it: "empty",
// which holds no images, and "photos", which holds one JPEG.
class FolderSelectDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder / "empty");
        fs::create_directories(m_folder / "photos");
        ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "photos/one.jpg", 120, 90, 200));
    }
    // A step that clicks the folder's item.
    Step ClickFolder(const std::string& path)
    {
        // The path is captured by value because the step runs later, from the timer, when the
        // argument may be gone. A failed ASSERT leaves only this step: the following steps still
        // run, and RunSteps ends a dialog left open with -2.
        return [path](CDialog& d) {
            CTreeCtrl* tree = static_cast<UIFolderSelectDialog&>(d).GetTree();
            HTREEITEM item = RevealFolder(*tree, path);
            ASSERT_NE(item, nullptr) << path;
            ClickTreeItem(*tree, item);
        };
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "folderpick" };
};

TEST_F(FolderSelectDialog, AnyFolderModeHasNoPreviewAndTakesEveryDirectory)
{
    UIFolderSelectDialog dialog(nullptr, UIFolderSelectDialog::kAnyFolder | UIFolderSelectDialog::kNoPreview);
    const INT_PTR result = RunSteps(dialog, {
        [&](CDialog& d) {
            EXPECT_EQ(static_cast<UIFolderSelectDialog&>(d).GetPreview(), nullptr);
            EXPECT_FALSE(IsEnabled(d, IDOK)) << "nothing chosen yet";
            CTreeCtrl* tree = static_cast<UIFolderSelectDialog&>(d).GetTree();
            // The computer has no path: never a choice.
            for (HTREEITEM child = tree->GetChildItem(tree->GetRootItem()); child; child = tree->GetNextSiblingItem(child)) {
                // The item data is the tree's own TShellFolder, which RevealFolder reads in the
                // same way.
                auto* folder = reinterpret_cast<TShellFolder*>(tree->GetItemData(child));
                if (folder && folder->GetFolderType(0) == TShellFolder::kComputerFolder)
                    ClickTreeItem(*tree, child);
            }
        },
        [&](CDialog& d) {
            EXPECT_FALSE(IsEnabled(d, IDOK)) << "the computer";
            // ClickFolder only builds a step, so it is called at once with the dialog. The
            // selection changes after this step returns.
            ClickFolder(m_folder / "empty")(d);
        },
        [&](CDialog& d) {
            EXPECT_TRUE(IsEnabled(d, IDOK)) << "a folder without images";
            browsertest::SaveShot(d.m_hWnd, "folder-select-any");
            ClickControl(d, IDOK);
        },
    });
    // A run that hit the time limit returns -2, and the selected folder would then mean nothing.
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetSelectedFolder(), m_folder / "empty");
}

TEST_F(FolderSelectDialog, ImageModeTakesOnlyFoldersWithImagesAndRemembersTheLastOneAfterCancel)
{
    {
        // With no flags set the dialog has a preview and wants images in the folder. The block
        // destroys this dialog before the second one is made, so the second can know the folder
        // only from what was stored.
        UIFolderSelectDialog dialog(nullptr, 0);
        const INT_PTR result = RunSteps(dialog, {
            ClickFolder(m_folder / "empty"),
            [&](CDialog& d) {
                EXPECT_FALSE(IsEnabled(d, IDOK)) << "no images";
                ClickFolder(m_folder / "photos")(d);
            },
            [&](CDialog& d) {
                EXPECT_TRUE(IsEnabled(d, IDOK));
                FolderPreviewWnd* preview = static_cast<UIFolderSelectDialog&>(d).GetPreview();
                ASSERT_NE(preview, nullptr);
                // One cell for one.jpg, the only file in "photos".
                EXPECT_EQ(preview->GetCells().size(), 1u);
            },
            [&](CDialog& d) {
                // This is the last step, so the timer has no other step to start while this one
                // waits.
                browsertest::Settle(300); // the thumbnail
                browsertest::SaveShot(d.m_hWnd, "folder-select-images");
                EXPECT_EQ(dialogcheck::Problems(d.m_hWnd), "");
                ClickControl(d, IDCANCEL);
            },
        });
        EXPECT_EQ(result, IDCANCEL);
    }
    std::vector<BYTE> stored;
    EXPECT_TRUE(RegKey(RegKey::UserProgramVersion, nullptr).GetBinary(UIFolderSelectDialog::kSelectedValue, stored));
    UIFolderSelectDialog again(nullptr, 0);
    // Nothing is clicked before these checks, so the selection can come only from the remembered
    // folder.
    const INT_PTR result = RunSteps(again, { [&](CDialog& d) {
        CTreeCtrl* tree = static_cast<UIFolderSelectDialog&>(d).GetTree();
        HTREEITEM selected = tree->GetSelectedItem();
        ASSERT_NE(selected, nullptr) << "the folder of last time";
        std::string path;
        reinterpret_cast<TShellFolder*>(tree->GetItemData(selected))->GetPath(path);
        EXPECT_EQ(path, m_folder / "photos");
        EXPECT_TRUE(IsEnabled(d, IDOK));
        ClickControl(d, IDOK);
    } });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(again.GetSelectedFolder(), m_folder / "photos");
}

// A folder that another program removed after it was chosen is refused with
// a word to the user, who chooses again.
TEST_F(FolderSelectDialog, AFolderGoneSinceItWasChosenIsRefused)
{
    fs::create_directories(m_folder / "going");
    UIFolderSelectDialog dialog(nullptr, UIFolderSelectDialog::kAnyFolder | UIFolderSelectDialog::kNoPreview);
    modalsteps::MessageBoxWatch boxes(&dialog);
    // Seen() is shared by the tests of the process and may already hold messages, so only the
    // growth from here on counts.
    const size_t seenBefore = modalsteps::MessageBoxWatch::Seen().size();
    const INT_PTR result = RunSteps(dialog, {
        ClickFolder(m_folder / "going"),
        [&](CDialog& d) {
            ASSERT_TRUE(IsEnabled(d, IDOK));
            // The folder goes after its selection enabled OK and before the click is handled, so
            // the dialog can find out only when it accepts. fs::remove deletes a directory only
            // when it is empty, as this one is.
            fs::remove(m_folder / "going");
            ClickControl(d, IDOK);
        },
        [&](CDialog& d) {
            EXPECT_FALSE(IsEnabled(d, IDOK)) << "still open, nothing to take";
            ClickFolder(m_folder / "empty")(d);
        },
        [&](CDialog& d) { ClickControl(d, IDOK); },
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetSelectedFolder(), m_folder / "empty");
    const std::vector<std::string>& seen = modalsteps::MessageBoxWatch::Seen();
    // Checked before back(), which needs at least one message.
    ASSERT_EQ(seen.size(), seenBefore + 1);
    EXPECT_NE(seen.back().find("going"), std::string::npos) << seen.back();
}

// The remembered folder comes from the settings file: an ID list whose item
// sizes lead past its end (here to 32 and to 65535 bytes in a list of 4) is
// not read at all, and the dialog opens with nothing chosen.
TEST_F(FolderSelectDialog, ARememberedFolderWhoseListRunsPastItsEndIsIgnored)
{
    // Each item starts with its size in two bytes, low byte first, and the size counts those two
    // bytes. The third list gives a size of 1, less than the size field itself, and the fourth is
    // a single byte, too short to hold a size.
    const std::vector<std::vector<BYTE>> damaged = { { 0x20, 0x00, 0x00, 0x00 }, { 0xFF, 0xFF, 0x00, 0x00 },
                                                     { 0x01, 0x00, 0x00, 0x00 }, { 0x00 } };
    for (const std::vector<BYTE>& bytes : damaged) {
        const RegKey program(RegKey::UserProgramVersion, nullptr);
        ASSERT_TRUE(program.SetBinary(UIFolderSelectDialog::kSelectedValue, bytes.data(), static_cast<DWORD>(bytes.size())));
        // In this mode a folder without images would enable OK too, so a disabled OK means that
        // nothing is chosen.
        UIFolderSelectDialog dialog(nullptr, UIFolderSelectDialog::kAnyFolder | UIFolderSelectDialog::kNoPreview);
        const INT_PTR result = RunSteps(dialog, { [&](CDialog& d) {
            CTreeCtrl* tree = static_cast<UIFolderSelectDialog&>(d).GetTree();
            HTREEITEM selected = tree->GetSelectedItem();
            // The root item may be selected by the tree itself and does not count as a remembered
            // folder. The message tells the damaged lists apart by length and first byte.
            EXPECT_TRUE(selected == nullptr || selected == tree->GetRootItem()) << bytes.size() << " " << int(bytes[0]);
            EXPECT_FALSE(IsEnabled(d, IDOK));
            ClickControl(d, IDCANCEL);
        } });
        EXPECT_EQ(result, IDCANCEL);
    }
}

} // namespace
