// The edit controller on a real drawing window: zoom steps, the clipboard's
// paste offsets, the selection after undo and redo, and the order and copy rules.
#include "EditorUiTestSupport.h"

#include "editor_ui/ObjectTracker.h"

#include "editor/GlyphList.h"

namespace {

using namespace edtest;

// Checks the zoom steps by table without a window, then drives the edit controller on a real
// drawing window, by direct calls and by WM_COMMAND messages. The window tests put shapes on the
// decoration layer through AddShape, act on the selection, and read the outcome from the layer's
// children, the selected list and the tracker. Controller, selection and document are singletons,
// so what one call leaves selected is the input of the next. Child 0 is the topmost glyph, and 100
// page units make a millimetre.
TEST(ZoomSteps, FollowTheTable)
{
    // Both ends hold still: a step out from 25 stays at 25, and a step in from 400 stays at 400.
    const struct {
        int32_t from, in, out;
    } cases[] = {
        { 25, 50, 25 }, { 75, 100, 50 }, { 100, 150, 75 }, { 150, 200, 100 },
        { 200, 300, 150 }, { 300, 400, 200 }, { 400, 400, 300 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditController::NextZoomIn(c.from), c.in) << c.from;
        EXPECT_EQ(EditController::NextZoomOut(c.from), c.out) << c.from;
    }
}

// Adds nothing to DrawWindowTest but a suite name; SetUp opens the document and window anew for
// each test, at zoom 100.
class EditControllerOnWindow : public DrawWindowTest { };

TEST_F(EditControllerOnWindow, ZoomInFromTheWindowsButtonsChangesThePageSize)
{
    PageLayout& layout = m_draw->GetLayout();
    ASSERT_TRUE(layout.SetZoom(75));
    EXPECT_EQ(layout.GetZoom(), 75);
    ::SendMessage(Draw(), WM_COMMAND, kCmdZoomIn, 0);
    EXPECT_EQ(layout.GetZoom(), 100);
    EXPECT_EQ(Page()->GetViewWidth(), 840) << "28000 page units at 0.03 pixels each";
    ASSERT_TRUE(layout.SetZoom(150));
    ::SendMessage(Draw(), WM_COMMAND, kCmdZoomIn, 0);
    EXPECT_EQ(layout.GetZoom(), 200);
    ASSERT_TRUE(layout.SetZoom(400));
    // The command is still sent after this refusal, so its handler must leave the zoom alone at
    // the upper end too.
    EXPECT_FALSE(EditController::Instance().CanZoomIn());
    ::SendMessage(Draw(), WM_COMMAND, kCmdZoomIn, 0);
    EXPECT_EQ(layout.GetZoom(), 400);
}

TEST_F(EditControllerOnWindow, PastesLandTwoThenFourMillimetresAwayAndACopyStartsAgain)
{
    Glyph* shape = AddShape(5000, 6000, 3000, 2000);
    ASSERT_NE(shape, nullptr);
    EditController& controller = EditController::Instance();
    // Copy fails on an empty selection, and nothing is selected explicitly here: the insertion
    // inside AddShape has to leave the new shape selected.
    ASSERT_TRUE(controller.Copy());
    ASSERT_TRUE(controller.CanPaste());
    ASSERT_TRUE(controller.Paste(Layer()));
    ASSERT_TRUE(controller.Paste(Layer()));
    // Child 2 is now the original, child 1 the first paste and child 0 the second. From 5000, 6000
    // they lie 200 and then 400 units away on both axes.
    ASSERT_EQ(Layer()->GetChildCount(), 3u);
    // Each paste lands on top.
    EXPECT_EQ(Layer()->GetChild(1)->GetInt(tag::PX), 5200);
    EXPECT_EQ(Layer()->GetChild(1)->GetInt(tag::PY), 6200);
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PX), 5400);
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PY), 6400);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), Layer()->GetChild(0));

    // The last paste is selected at this point. Without selecting the original again, the copy
    // would start from 5400 instead of 5000.
    SelectedGlyph::Instance().Select(shape);
    ASSERT_TRUE(controller.Copy());
    ASSERT_TRUE(controller.Paste(Layer()));
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PX), 5200) << "a copy restarts the offsets";

    // One undo takes one paste back.
    ASSERT_TRUE(controller.Undo());
    // The second paste is on top again, and the count falls from four to three.
    EXPECT_EQ(Layer()->GetChild(0)->GetInt(tag::PX), 5400);
    EXPECT_EQ(Layer()->GetChildCount(), 3u);
}

TEST_F(EditControllerOnWindow, APasteNearTheEdgeIsPulledBackOnThePage)
{
    const int32_t width = DecorCore::Instance().GetPageWidth();
    // AddShape takes the centre, so the right edge starts at width - 100, still on the page.
    Glyph* shape = AddShape(width - 300, 6000, 400, 400);
    ASSERT_NE(shape, nullptr);
    EditController& controller = EditController::Instance();
    ASSERT_TRUE(controller.Copy());
    // The left edges come to width - 300, width - 100 and, before correction, width + 100, so the
    // third paste is the first one wholly outside.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(controller.Paste(Layer()));
    // The third lands 600 to the right, wholly off the page: it is pulled
    // back 5 percent inside the edge, and one undo removes it.
    Glyph* last = Layer()->GetChild(0);
    EXPECT_LT(last->GetInt(tag::PX) + last->GetInt(tag::PW) / 2, width);
    // Only x is corrected: y keeps the full third offset, 6000 + 600.
    EXPECT_EQ(last->GetInt(tag::PY), 6600);
    ASSERT_TRUE(controller.Undo());
    EXPECT_EQ(Layer()->GetChildCount(), 3u);
    RotatedRect frame;
    // The undo has taken this glyph out of the layer, so it must outlive its removal and keep its
    // corrected place. At the uncorrected one the frame would miss the page.
    ASSERT_TRUE(SelectionFrame(GlyphList { last }, &frame));
    EXPECT_TRUE(frame.IntersectsRect(RECT { 0, 0, width, DecorCore::Instance().GetPageHeight() }));
}

TEST_F(EditControllerOnWindow, UndoOfADeleteSelectsTheGlyphsAgainAndRedoClearsTheSelection)
{
    Glyph* a = AddShape(4000, 4000, 2000, 2000);
    Glyph* b = AddShape(9000, 4000, 2000, 2000);
    ASSERT_TRUE(a && b);
    SelectedGlyph::Instance().SelectList(GlyphList { a, b });
    EditController& controller = EditController::Instance();
    ASSERT_TRUE(controller.DeleteSelection());
    EXPECT_EQ(Layer()->GetChildCount(), 0u);
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    ::SendMessage(Draw(), WM_COMMAND, 0xE12B, 0); // the window's undo
    EXPECT_EQ(Layer()->GetChildCount(), 2u);
    // Comparing with the old pointers also shows that the undo puts back the same glyph objects,
    // not copies.
    EXPECT_EQ(SelectedGlyph::Instance().GetList(), (GlyphList { a, b }));
    EXPECT_TRUE(m_draw->GetTracker().GetFrame().visible);
    ASSERT_TRUE(controller.Redo());
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().IsEmpty());
    EXPECT_EQ(Layer()->GetChildCount(), 0u);
}

TEST_F(EditControllerOnWindow, OrderAndCopyRules)
{
    // An insertion lands at child 0, so the shape added first ends up at the bottom.
    Glyph* bottom = AddShape(4000, 4000, 2000, 2000);
    Glyph* top = AddShape(9000, 4000, 2000, 2000);
    EditController& controller = EditController::Instance();
    SelectedGlyph::Instance().Select(top);
    EXPECT_FALSE(controller.CanBringForward()) << "already child 0";
    EXPECT_TRUE(controller.CanSendBackward());
    SelectedGlyph::Instance().Select(bottom);
    EXPECT_TRUE(controller.CanBringForward());
    EXPECT_FALSE(controller.CanSendBackward()) << "already the last child";
    EXPECT_TRUE(CanCopySelection());
    bottom->SetBool(tag::PhotoObject, true);
    EXPECT_FALSE(CanCopySelection());
    EXPECT_FALSE(controller.CanCut());
    // Cleared so that the next refusal can come from the template field alone.
    bottom->SetBool(tag::PhotoObject, false);
    // Even the value 0 bars copying: it is enough that the field is set.
    bottom->SetInt(tag::TemplateField, 0);
    EXPECT_FALSE(CanCopySelection()) << "a layout-template glyph is never copied";
    SelectedGlyph::Instance().Clear();
    EXPECT_FALSE(controller.Copy());
    EXPECT_FALSE(controller.DeleteSelection());
}

TEST_F(EditControllerOnWindow, AGroupIsSelectedWithItsMembersAndRedoneWithThem)
{
    Glyph* a = AddShape(4000, 4000, 2000, 2000);
    Glyph* b = AddShape(9000, 4000, 2000, 2000);
    SelectedGlyph::Instance().SelectList(GlyphList { a, b });
    EditController& controller = EditController::Instance();
    ASSERT_TRUE(controller.HasMultipleSelection());
    ASSERT_TRUE(controller.MakeGroup());
    Glyph* group = a->GetParent();
    ASSERT_EQ(group->GetType(), tag::Group);
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetFirst(), group);
    // The group comes first, followed by its two members.
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 3u);
    EXPECT_EQ(m_draw->GetTracker().GetFrame().forcedMask, kHandleAllResize) << "a group resizes in proportion";
    ASSERT_TRUE(controller.Undo());
    ASSERT_TRUE(controller.Redo());
    EXPECT_EQ(SelectedGlyph::Instance().GetList().GetCount(), 3u);
    // Asks for a container rather than for the earlier pointer, which leaves open whether redo
    // brings back the same group object.
    EXPECT_TRUE(SelectedGlyph::Instance().GetList().GetFirst()->IsContainer());
}

// Ungroup, undo, redo: the group is off the page again, and the selection
// the redo restores holds only what is on the page. A delete of it and its
// undo then give back the two glyphs once each, with no group among them.
TEST_F(EditControllerOnWindow, ARedoneUngroupSelectsOnlyWhatIsOnThePage)
{
    Glyph* a = AddShape(4000, 4000, 2000, 2000);
    Glyph* b = AddShape(9000, 4000, 2000, 2000);
    SelectedGlyph::Instance().SelectList(GlyphList { a, b });
    EditController& controller = EditController::Instance();
    ASSERT_TRUE(controller.MakeGroup());
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    Glyph* group = Layer()->GetChild(0);
    // Names the group and its members together, the same three that MakeGroup leaves selected, so
    // the redo has a group in the list to drop.
    SelectedGlyph::Instance().SelectList(GlyphList { group, a, b });
    ASSERT_TRUE(controller.BreakGroup());
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    ASSERT_TRUE(controller.Undo());
    ASSERT_EQ(Layer()->GetChildCount(), 1u);
    ASSERT_TRUE(controller.Redo());
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    // A reference to the live list, not a snapshot: it has to be read before the delete below
    // changes the selection.
    const GlyphList& selected = SelectedGlyph::Instance().GetList();
    EXPECT_FALSE(selected.Contains(group)) << "the broken group is no longer on the page";
    EXPECT_TRUE(selected.Contains(a) && selected.Contains(b));

    ASSERT_TRUE(controller.DeleteSelection());
    EXPECT_EQ(Layer()->GetChildCount(), 0u);
    ASSERT_TRUE(controller.Undo());
    ASSERT_EQ(Layer()->GetChildCount(), 2u);
    // The group serves only as an address to compare here and is not read.
    for (size_t i = 0; i < Layer()->GetChildCount(); ++i)
        EXPECT_NE(Layer()->GetChild(i), group);
}

} // namespace
