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

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder the test makes into a mounted volume of its own, as the desktop
// would mount a card.
class TestVolume {
public:
    TestVolume(const std::string& root, const char* label) : m_root(root)
    {
        fs::create_directories(m_root);
        lum::kernel::SetTestMounts({ lum::kernel::RemovableTestMount(m_root, label) });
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

// Another program removes a folder the tree shows and makes one beside it: a
// click on the one gone chooses nothing (the list would show a folder that
// is not there), and the folder is read again without it, with the new one.
TEST_F(ShellFolderTree, AFolderRemovedElsewhereIsNotChosenAndLeavesTheTreeWhenClicked)
{
    MakeFolder("a");
    MakeFolder("b");
    HTREEITEM a = m_tree.FindPath((m_folder / "a").c_str());
    HTREEITEM b = m_tree.FindPath((m_folder / "b").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    HTREEITEM parent = m_tree.GetParentItem(b);
    m_tree.EnsureVisible(b);
    lum::user::PumpUntilIdle();
    ClickItem(a);
    ASSERT_EQ(Reports(), std::vector<std::string>({ m_folder / "a" }));

    std::filesystem::remove(m_folder / "b");
    MakeFolder("made meanwhile");
    ClickItem(b);
    browsertest::Settle(700);
    EXPECT_EQ(Reports().size(), 1u) << "a folder that is gone is not chosen";
    EXPECT_EQ(ChildNamed(parent, "b"), nullptr) << "it left the tree";
    EXPECT_NE(ChildNamed(parent, "made meanwhile"), nullptr);
    EXPECT_EQ(m_tree.GetItemPath(m_tree.GetSelectedItem()), m_folder / "a") << "the folder chosen stays";
    EXPECT_EQ(Reports().size(), 1u);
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

// `source` mounted on `point` (a bind mount, as a second disk or a folder of
// one is mounted) in a mount namespace of this thread's own; why not, else.
std::string PrivateMount(const std::string& source, const std::string& point)
{
    static const bool ownNamespace
        = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace)
        return std::string("a mount namespace of its own: ") + std::strerror(errno);
    if (mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("a bind mount: ") + std::strerror(errno);
    return {};
}

// The superuser's right to read any folder set aside for this thread while
// the object lives, so that a folder's permissions deny its listing as they
// do to any user.
class NoReadOverride {
public:
    NoReadOverride()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (syscall(SYS_capget, &header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = { m_saved[0], m_saved[1] };
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_lowered = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~NoReadOverride()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        if (m_lowered)
            syscall(SYS_capset, &header, m_saved);
    }
    NoReadOverride(const NoReadOverride&) = delete;
    NoReadOverride& operator=(const NoReadOverride&) = delete;

private:
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered { false };
};

// A mounted folder is shown openable before it is read (a volume is not
// touched until the user opens it). Opened, one that holds no folder (an
// empty disk) or whose listing is denied shows no "+" any more.
TEST_F(ShellFolderTree, AMountedFolderWithNothingToOpenLosesItsPlusOnceOpened)
{
    const std::string disks = MakeFolder("disks");
    const struct {
        const char* name;
        bool denied;
    } cases[] = { { "empty", false }, { "denied", true } };
    std::vector<std::string> points;
    for (const auto& c : cases) {
        const std::string source = MakeFolder(std::string("source-") + c.name);
        fs::create_directory(source + "/inner"); // a folder only those who may list it see
        if (!c.denied)
            fs::remove(source + "/inner");
        const std::string point = MakeFolder(std::string("disks/") + c.name);
        const std::string why = PrivateMount(source, point);
        if (!why.empty()) {
            GTEST_SKIP() << "SKIPPED LOUDLY: no mounted folder to open: " << why;
        }
        points.push_back(point);
        if (c.denied) {
            ASSERT_EQ(::chmod(source.c_str(), 0311), 0);
        }
    }
    NoReadOverride asAnyUser;
    HTREEITEM parent = m_tree.FindPath(disks.c_str());
    ASSERT_NE(parent, nullptr);
    m_tree.Expand(parent, TVE_EXPAND);
    m_tree.SetFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTREEITEM item = ChildNamed(parent, c.name);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(m_tree.ItemHasChildren(item)) << "not read before it is opened";
        // Opened as the user opens it: chosen, then Right.
        m_tree.SelectItem(item);
        lum::user::PumpUntilIdle();
        lum::user::InjectKey(VK_RIGHT, true);
        lum::user::InjectKey(VK_RIGHT, false);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(m_tree.GetChildItem(item), nullptr);
        EXPECT_FALSE(m_tree.ItemHasChildren(item)) << "nothing to open: no \"+\"";
        browsertest::SaveShot(m_frame.m_hWnd, std::string("shell-tree-opened-") + c.name);
    }
    for (const std::string& point : points)
        umount2(point.c_str(), MNT_DETACH);
}

// Files dragged from another program onto a folder: moved on the same
// volume, copied with Ctrl, and the other program is told which was done (a
// source told of a copy keeps its list as it was, one told of a move lets go).
TEST_F(ShellFolderTree, FilesDroppedFromAnotherProgramAreMovedOrWithCtrlCopiedAndToldSo)
{
    const std::string into = MakeFolder("into");
    TempDir elsewhere { "shelltree-drag-source" };
    browsertest::OtherProgramsWindow origin;
    for (const WPARAM keys : { WPARAM { 0 }, WPARAM { MK_CONTROL } }) {
        SCOPED_TRACE(keys ? "Ctrl copies" : "the same volume moves");
        const std::string name = std::string(keys ? "copied" : "moved") + ".jpg";
        const std::string source = elsewhere / name;
        ASSERT_TRUE(browsertest::WriteJpeg(source, 160, 120, 200));
        HTREEITEM item = m_tree.FindPath(into.c_str());
        ASSERT_NE(item, nullptr);
        m_tree.EnsureVisible(item);
        lum::user::PumpUntilIdle();
        CRect rect;
        ASSERT_TRUE(m_tree.GetItemRect(item, &rect, TRUE));
        const POINT over = browsertest::ToScreen(m_tree.m_hWnd, { rect.left + 4, (rect.top + rect.bottom) / 2 });

        const DROPEFFECT done = origin.DragFiles({ source }, over, keys);
        EXPECT_TRUE(fs::exists(into + "/" + name));
        EXPECT_EQ(fs::exists(source), keys != 0);
        EXPECT_EQ(done, keys ? DROPEFFECT_COPY : DROPEFFECT_MOVE) << "the other program is told what was done";
    }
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
