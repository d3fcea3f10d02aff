// The browser's folder tree on the real shell namespace: finding folders,
// what it reports when the selection moves or a folder is clicked, volumes
// mounted meanwhile, and what a drop of files does.
#include "browser/UIShellFolderCtrl.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"
#include "kernel/MountTable.h"
#include "uikit/tests/UiTest.h"

#include "kernel_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A folder the test makes into a mounted volume of its own, as the desktop
// would mount a card.
class TestVolume {
public:
    TestVolume(const std::string& root, const char* label) : m_root(root)
    {
        fs::create_directories(m_root);
        lum::kernel::TestMount card;
        card.entry.mountPoint = m_root;
        card.entry.fsType = "vfat";
        card.entry.source = "/dev/sdz1";
        card.label = label;
        card.driveType = DRIVE_REMOVABLE;
        lum::kernel::SetTestMounts({ card });
    }
    ~TestVolume() { lum::kernel::SetTestMounts({}); }
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

private:
    std::string m_root;
};

class ShellFolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(360, 520));
        ASSERT_TRUE(m_tree.CreateTree(&m_frame, CRect(0, 0, 360, 520)));
        m_tree.Populate();
        lum::user::PumpUntilIdle();
    }
    std::string MakeFolder(const std::string& relative)
    {
        const std::string path = m_folder / relative;
        fs::create_directories(path);
        return path;
    }
    // Clicks an item's label.
    void ClickItem(HTREEITEM item)
    {
        CRect rect;
        ASSERT_TRUE(m_tree.GetItemRect(item, &rect, TRUE));
        browsertest::Click(m_tree.m_hWnd, { rect.left + 4, (rect.top + rect.bottom) / 2 });
    }
    std::vector<std::string> Reports() const
    {
        std::vector<std::string> paths;
        for (const auto& entry : m_frame.Entries())
            paths.push_back(entry.text);
        return paths;
    }
    HTREEITEM ChildNamed(HTREEITEM parent, const std::string& name)
    {
        for (HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child))
            if (std::string(static_cast<LPCSTR>(m_tree.GetItemText(child))) == name)
                return child;
        return nullptr;
    }

    uitest::PrivateRegistry m_registry;
    TempDir m_folder { "shelltree" };
    browsertest::RecordingFrame m_frame { WM_SHELL_FOLDER_CHOSEN, WM_SHELL_FOLDER_CHOSEN, true };
    UIShellFolderCtrl m_tree;
};

TEST_F(ShellFolderTree, FindPathExpandsTheChainAndIgnoresAFinalSlash)
{
    const std::string photos = MakeFolder("Photos/2004");
    HTREEITEM item = m_tree.FindPath((photos + "/").c_str());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(m_tree.GetItemPath(item), photos);
    for (HTREEITEM up = m_tree.GetParentItem(item); up; up = m_tree.GetParentItem(up))
        EXPECT_TRUE(m_tree.GetItemState(up, TVIS_EXPANDED) & TVIS_EXPANDED) << m_tree.GetItemPath(up);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr) << "finding does not select";
    EXPECT_EQ(m_tree.FindItemByPath(photos.c_str()), item);
    EXPECT_EQ(m_tree.FindPath((m_folder / "missing").c_str()), nullptr);
    EXPECT_TRUE(m_frame.Entries().empty()) << "finding reports nothing";
    // Expanding twice lists the children once.
    HTREEITEM parent = m_tree.GetParentItem(item);
    m_tree.Expand(parent, TVE_COLLAPSE);
    m_tree.Expand(parent, TVE_EXPAND);
    int children = 0;
    for (HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child))
        ++children;
    EXPECT_EQ(children, 1);
}

TEST_F(ShellFolderTree, AClickReportsAtOnceAndKeysOnlyWhereTheSelectionRests)
{
    MakeFolder("a");
    MakeFolder("b");
    MakeFolder("c");
    HTREEITEM a = m_tree.FindPath((m_folder / "a").c_str());
    ASSERT_NE(a, nullptr);
    m_tree.EnsureVisible(m_tree.FindPath((m_folder / "c").c_str()));
    lum::user::PumpUntilIdle();
    ClickItem(a);
    ASSERT_EQ(Reports(), std::vector<std::string>({ m_folder / "a" })) << "a click reports at once";
    browsertest::SaveShot(m_frame.m_hWnd, "shell-tree-clicked");

    // Two quick moves down: only the folder the selection rests on is told.
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    lum::user::PumpUntilIdle();
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Reports().size(), 1u) << "nothing before the selection rested";
    ASSERT_TRUE(browsertest::PumpUntil([&] { return Reports().size() == 2; }, 3000));
    EXPECT_EQ(Reports()[1], m_folder / "c");
    browsertest::Settle(700);
    EXPECT_EQ(Reports().size(), 2u);

    // The same folder clicked again is reported again; one reached by keys is not.
    lum::user::InjectKey(VK_UP, true);
    lum::user::InjectKey(VK_UP, false);
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    browsertest::Settle(800);
    EXPECT_EQ(Reports().size(), 2u) << "the selection came back to the folder reported last";
}

TEST_F(ShellFolderTree, AVolumeMountedMeanwhileAppearsUnderTheComputer)
{
    HTREEITEM top = m_tree.GetRootItem();
    HTREEITEM computer = ChildNamed(top, "Computer");
    ASSERT_NE(computer, nullptr);
    m_tree.Expand(computer, TVE_EXPAND);
    EXPECT_EQ(ChildNamed(computer, "HOLIDAYCARD"), nullptr);
    const std::string root = m_folder / "card";
    TestVolume card(root, "HOLIDAYCARD");
    // Closing and opening the computer again (Left, Right) reads its volumes anew.
    m_tree.SetFocus();
    m_tree.SelectItem(computer);
    for (UINT key : { VK_LEFT, VK_RIGHT }) {
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        lum::user::PumpUntilIdle();
    }
    EXPECT_NE(ChildNamed(computer, "HOLIDAYCARD"), nullptr);
    HTREEITEM volume = m_tree.FindPath(root.c_str());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(m_tree.GetParentItem(volume), computer);
    EXPECT_EQ(m_tree.GetItemPath(volume), root);
    m_tree.EnsureVisible(volume);
    lum::user::PumpUntilIdle();
    browsertest::SaveShot(m_frame.m_hWnd, "shell-tree-volume");
}

TEST(ShellFolderDropRules, SameVolumeMovesOtherVolumeCopiesAndKeysDecide)
{
    TempDir place { "shelldrop" };
    fs::create_directories(place / "from/sub");
    fs::create_directories(place / "to");
    fs::create_directories(place / "card/DCIM");
    TestVolume card(place / "card", "CARD");
    const std::vector<std::string> files = { place / "from/a.jpg", place / "from/b.jpg" };
    const std::vector<std::string> folder = { place / "from" };
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string target;
        DWORD keys;
        bool descriptor;
        DROPEFFECT effect;
    } cases[] = {
        { "same volume", files, place / "to", 0, false, DROPEFFECT_MOVE },
        { "other volume", files, place / "card/DCIM", 0, false, DROPEFFECT_COPY },
        { "Control copies", files, place / "to", MK_CONTROL, false, DROPEFFECT_COPY },
        { "Shift moves", files, place / "card/DCIM", MK_SHIFT, false, DROPEFFECT_MOVE },
        { "Control wins over Shift", files, place / "card/DCIM", MK_SHIFT | MK_CONTROL, false, DROPEFFECT_COPY },
        { "own folder", files, place / "from", 0, false, DROPEFFECT_NONE },
        { "own folder with Control", files, place / "from", MK_CONTROL, false, DROPEFFECT_NONE },
        { "a folder into itself", folder, place / "from", 0, false, DROPEFFECT_NONE },
        { "a folder below itself", folder, place / "from/sub", MK_SHIFT, false, DROPEFFECT_NONE },
        { "described files are copied", files, place / "to", 0, true, DROPEFFECT_COPY },
        { "a folder that is gone", files, place / "gone", 0, false, DROPEFFECT_NONE },
        { "nothing dropped", {}, place / "to", 0, false, DROPEFFECT_NONE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UIShellFolderCtrl::DropEffectFor(c.files, c.target, c.keys, c.descriptor), c.effect);
    }
}

TEST(ShellFolderDropRules, MappedNamesStayInsideTheTargetFolder)
{
    EXPECT_EQ(UIShellFolderCtrl::MappedTargets({ "Copy of a.jpg", "/etc/passwd" }, "/t"),
              std::vector<std::string>({ "/t/Copy of a.jpg", "/t/passwd" }));
    EXPECT_TRUE(UIShellFolderCtrl::MappedTargets({ "ok.jpg", ".." }, "/t").empty());
    EXPECT_EQ(UIShellFolderCtrl::MappedTargets({ "../../x" }, "/t/"), std::vector<std::string>({ "/t/x" }));
}

} // namespace
