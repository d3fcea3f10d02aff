// The popup-menu manager: trees made from menu handles with one look, the
// operations over every item of a tree, and the release of trees.
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/FlatPopupMenu.h"

#include "MenuTestUtil.h"
#include "UiTest.h"

#include "env/AppEnv.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// File: Open (1), separator, Recent > { Open (1), id 0 "Zero" }, Close (2); Edit-like second level.
class FlatPopupMenuManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = CreatePopupMenu();
        recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, 1, "Open again");
        AppendMenu(recent, MF_STRING, 0, "Zero");
        AppendMenu(menu, MF_STRING, 1, "&Open");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenu(menu, MF_STRING, 2, "&Close");
        manager = FlatPopupMenuManager::Instance();
        manager->SetIconWidth(16);
        manager->SetIconHeight(15);
    }
    void TearDown() override { DestroyMenu(menu); }
    HMENU menu { nullptr };
    HMENU recent { nullptr };
    FlatPopupMenuManager* manager { nullptr };
};

} // namespace

TEST_F(FlatPopupMenuManagerTest, TreesGetTheManagersLookAndAnIconCellOfAtLeastTheAskedSize)
{
    // Before colours are set the icon band is black.
    FlatPopupMenu* plain = manager->CreateFromMenu(menu, 32);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetColors().iconBand, RGB(0, 0, 0));
    EXPECT_EQ(plain->GetIconCellSize().cx, 32);
    EXPECT_EQ(plain->GetIconCellSize().cy, 32);
    ASSERT_TRUE(plain->GetSubmenu(2));
    EXPECT_EQ(plain->GetSubmenu(2)->GetIconCellSize().cx, 32);
    EXPECT_EQ(plain->GetSubmenu(2)->GetSourceMenu(), recent);
    EXPECT_TRUE(manager->DestroyPopup(plain));
    EXPECT_FALSE(manager->DestroyPopup(plain));

    const COLORREF text[4] = { RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0) };
    const COLORREF back[4] = { RGB(0, 1, 0), RGB(0, 2, 0), RGB(0, 3, 0), RGB(0, 4, 0) };
    manager->SetColors(text, back, RGB(0, 0, 5), RGB(0, 0, 6), RGB(0, 0, 7));
    manager->SetIconWidth(20);
    manager->SetIconHeight(22);
    FlatPopupMenu* themed = manager->CreateFromMenu(menu, 16);
    for (FlatPopupMenu* popup : { themed, themed->GetSubmenu(2) }) {
        const FlatPopupMenu::Colors& c = popup->GetColors();
        EXPECT_EQ(c.text, text[0]);
        EXPECT_EQ(c.highlightedText, text[1]);
        EXPECT_EQ(c.disabledText, text[3]);
        EXPECT_EQ(c.background, back[0]);
        EXPECT_EQ(c.highlight, back[1]);
        EXPECT_EQ(c.frame, RGB(0, 0, 5));
        EXPECT_EQ(c.iconBand, RGB(0, 0, 6));
        EXPECT_EQ(c.spare, RGB(0, 0, 7));
        EXPECT_EQ(popup->GetIconCellSize().cx, 20);
        EXPECT_EQ(popup->GetIconCellSize().cy, 22);
    }
    manager->DestroyPopup(themed);

    // A popup of its own is the caller's: the manager does not know it.
    FlatPopupMenu* own = manager->CreatePopup();
    EXPECT_EQ(own->GetIconCellSize().cx, 20);
    EXPECT_EQ(own->GetColors().iconBand, RGB(0, 0, 6));
    EXPECT_FALSE(manager->DestroyPopup(own));
    delete own;
}

TEST_F(FlatPopupMenuManagerTest, ItemOperationsWalkTheTreeDepthFirst)
{
    FlatPopupMenu* root = manager->CreateFromMenu(menu, 16);
    FlatPopupMenu* sub = root->GetSubmenu(2);

    manager->EnableMenuItem(root, 1, FALSE);
    EXPECT_EQ(root->GetItemFlags(0), FlatPopupMenu::kDisabled);
    EXPECT_EQ(sub->GetItemFlags(0), FlatPopupMenu::kDisabled);
    manager->EnableMenuItem(root, 1, TRUE);
    EXPECT_EQ(root->GetItemFlags(0), 0u);
    EXPECT_EQ(sub->GetItemFlags(0), 0u);

    // Id 0: separators and items without a command, never the item that opens a submenu.
    manager->EnableMenuItem(root, 0, FALSE);
    EXPECT_EQ(root->GetItemFlags(1), FlatPopupMenu::kSeparator | FlatPopupMenu::kDisabled);
    EXPECT_EQ(root->GetItemFlags(2), 0u);
    EXPECT_EQ(sub->GetItemFlags(1), FlatPopupMenu::kDisabled);

    EXPECT_EQ(manager->GetMenuItemText(root, 1), CString("&Open"));
    EXPECT_TRUE(manager->SetMenuItemText(root, 1, "&Load"));
    EXPECT_STREQ(root->GetItemLabel(0), "&Load");
    EXPECT_STREQ(sub->GetItemLabel(0), "Open again");
    EXPECT_EQ(manager->GetMenuItemText(root, 77), CString());
    EXPECT_FALSE(manager->SetMenuItemText(root, 77, "x"));
    manager->EnableMenuItem(root, 77, FALSE); // changes nothing
    EXPECT_EQ(root->GetItemFlags(3), 0u);
    manager->DestroyPopup(root);
}

TEST_F(FlatPopupMenuManagerTest, AMenuResourceThatDoesNotLoadGivesNoPopup)
{
    EXPECT_EQ(manager->LoadMenu(65000u, 16), nullptr);
    EXPECT_EQ(manager->LoadMenu("NoSuchMenu", 16), nullptr);
}

// Menus and the icon keys of commands come from a resource module of the
// test's own.
class MenuResourceTest : public FlatPopupMenuManagerTest {
protected:
    void SetUp() override
    {
        FlatPopupMenuManagerTest::SetUp();
        ASSERT_TRUE(resources.Loaded());
    }
    menutest::TestResources resources;
};

TEST_F(MenuResourceTest, TheFirstSubmenuOfAResourceBecomesARegisteredTreeThatKeepsIt)
{
    FlatPopupMenu* file = manager->LoadMenu(7001u, 16);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->GetItemCount(), 2);
    EXPECT_STREQ(file->GetItemLabel(0), "&Open");
    EXPECT_EQ(file->GetItemId(1), 12u);
    const HMENU source = file->GetSourceMenu();
    ASSERT_TRUE(IsMenu(source));
    EXPECT_EQ(GetMenuItemCount(source), 2);
    EXPECT_TRUE(manager->DestroyPopup(file));
    EXPECT_FALSE(IsMenu(source)); // the detached submenu goes with its tree

    // A first item that opens no submenu gives an empty popup, which shows nothing.
    FlatPopupMenu* plain = manager->LoadMenu(7002u, 16);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetItemCount(), 0);
    EXPECT_EQ(plain->Track(10, 10, nullptr, TRUE, FALSE, FALSE, FALSE), 0u);
    EXPECT_TRUE(manager->DestroyPopup(plain));
}

TEST_F(MenuResourceTest, AnItemsIconIsTheFileNamedByItsCommandsStringAndWidensTheCell)
{
    const std::string folderPath = AppEnv::Instance()->GetUIDataPath();
    CreateDirectory(folderPath.c_str(), nullptr);
    const std::string iconPath = folderPath + "/Menu_" + resources.IconKey() + "_16.bmp";
    TImage strip;
    ASSERT_TRUE(strip.Create(20, 60, DUZO_PF_24BIT)); // three states of 20 x 20
    TImageBMP writer;
    ASSERT_GE(strip.SetImage(&writer, iconPath.c_str()), 0);

    FlatPopupMenu* popup = manager->CreatePopup();
    popup->AppendItem(0, "&Zoom", 12, 16); // no string: no icon
    EXPECT_EQ(popup->GetIconCellSize().cx, 16);
    popup->AppendItem(0, "&Open", 11, 16);
    EXPECT_EQ(popup->GetIconCellSize().cx, 20);
    EXPECT_EQ(popup->GetIconCellSize().cy, 20);
    delete popup;
    DeleteFile(iconPath.c_str());
}
