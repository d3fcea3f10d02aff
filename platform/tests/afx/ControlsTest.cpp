/*
 * Checks the control wrapper classes against live controls. The fixture creates a visible parent
 * window, the tests create child controls in it, and values set through a wrapper are read back
 * through the same wrapper or through the parent. Setters and getters are checked right after the
 * call, but painting needs the message queue to be pumped first.
 */
#include <gtest/gtest.h>

#include "afxcmn.h"
#include "afxctrl.h"
#include "user/Harness.h"

namespace {

// The draw request for an owner-drawn button goes to its parent, so a count above zero shows that
// it was passed back to this override.
class OwnerDrawButton : public CButton {
public:
    int m_draws { 0 };
    UINT m_lastId { 0 };
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++m_draws;
        m_lastId = item->CtlID;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no control is created under a missing
        // parent.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                      nullptr));
    }
    CWnd m_parent;
};

} // namespace

TEST_F(ControlsTest, OwnerDrawButtonsDrawThemselves)
{
    OwnerDrawButton button;
    ASSERT_TRUE(button.Create("Draw", WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 90, 40), &m_parent, 7));
    // Invalidate only marks the area; DrawItem runs when the pump delivers the paint. Creation can
    // cause a paint too, hence at least one draw and not exactly one.
    button.Invalidate();
    lum::user::PumpUntilIdle();
    EXPECT_GE(button.m_draws, 1);
    EXPECT_EQ(button.m_lastId, 7u);

    CButton check;
    ASSERT_TRUE(check.Create("Check", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 50, 90, 70), &m_parent, 8));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_parent.IsDlgButtonChecked(8), static_cast<UINT>(BST_CHECKED));
}

TEST_F(ControlsTest, EditWrapper)
{
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE, CRect(10, 10, 200, 80), &m_parent, 9));
    edit.SetWindowText("first\r\nsecond");
    EXPECT_EQ(edit.GetLineCount(), 2);
    char line[32] {};
    // Line indices start at 0. The control does not promise a terminating null, so the string is
    // built from the returned length.
    const int length = edit.GetLine(1, line, sizeof line);
    EXPECT_EQ(std::string(line, static_cast<size_t>(length)), "second");
    // Selects the five characters of "first", which ReplaceSel below then swaps for "1st".
    edit.SetSel(0, 5);
    int start = -1;
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    edit.ReplaceSel("1st");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "1st\r\nsecond");
}

TEST_F(ControlsTest, CommonControlWrappers)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, CRect(10, 10, 200, 40), &m_parent, 10));
    slider.SetRange(0, 50);
    slider.SetPos(70); // clamped by the control
    EXPECT_EQ(slider.GetRangeMax(), 50);
    EXPECT_EQ(slider.GetPos(), 50);

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_VISIBLE, CRect(10, 50, 200, 70), &m_parent, 11));
    progress.SetRange32(0, 200);
    progress.SetPos(120);
    int low = -1;
    int high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(progress.GetPos(), 120);

    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASLINES, CRect(10, 80, 200, 250), &m_parent, 12));
    HTREEITEM root = tree.InsertItem("Photos");
    HTREEITEM child = tree.InsertItem("2004", root);
    tree.SetItemData(child, 2004);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), child);
    EXPECT_EQ(tree.GetParentItem(child), root);
    EXPECT_TRUE(tree.ItemHasChildren(root) || tree.GetChildItem(root) != nullptr);
    EXPECT_STREQ(tree.GetItemText(child), "2004");
    EXPECT_EQ(tree.GetItemData(child), 2004u);
    EXPECT_TRUE(tree.SetItemText(child, "May 2004"));
    EXPECT_STREQ(tree.GetItemText(child), "May 2004");
    EXPECT_EQ(tree.GetCount(), 2u);

    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 2, 2));
    CBitmap strip;
    // At 32 by 16 pixels the strip holds two 16-pixel images, so Add returns 0, the index of the
    // first, and the count becomes 2.
    ASSERT_TRUE(strip.CreateBitmap(32, 16, 1, 32, nullptr));
    // The typed null picks the overload taking a mask bitmap over the one taking a mask colour.
    EXPECT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    tree.SetImageList(&images, TVSIL_NORMAL);
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL)->m_hImageList, images.m_hImageList);
    // The image list is declared after the tree and so destroyed first; detaching it keeps the
    // tree from holding a dead handle.
    tree.SetImageList(nullptr, TVSIL_NORMAL);
}
