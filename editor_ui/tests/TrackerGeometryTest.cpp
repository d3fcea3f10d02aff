// The geometry under the drawing window's tools: snapping to the grid, the
// tracker's hit zones, cursor mapping, and the page correction of a move.
#include "editor_ui/ObjectTracker.h"
#include "editor_ui/PageLayout.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"

#include "TestGlyphs.h"

#include "user.h"

#include <gtest/gtest.h>

namespace {

using namespace lum::editor;

TEST(Snap, RoundsHalfUpTowardZeroOnThePitch)
{
    const struct {
        int32_t in, out;
    } cases[] = { { -250, 0 }, { 250, 500 }, { 749, 500 }, { 750, 1000 }, { 0, 0 }, { -251, 0 }, { -750, -500 } };
    for (const auto& c : cases)
        EXPECT_EQ(PageView::SnapValue(c.in, 500), c.out) << c.in;
}

TEST(Snap, ARectangleMovesByItsNearerEdgeWithoutChangingSize)
{
    PageView page;
    page.gridPitch = 500;
    // Left 480 is 20 from the grid, right 1180 is 180 away: the left edge wins.
    const RECT snapped = page.SnapRect(RECT { 480, 1010, 1180, 1390 });
    const RECT expected { 500, 1000, 1200, 1380 };
    EXPECT_TRUE(::EqualRect(&snapped, &expected));
    // Equal distances take the right and bottom edges'.
    const RECT equal = page.SnapRect(RECT { 100, 100, 900, 900 });
    EXPECT_EQ(equal.right - equal.left, 800);
    EXPECT_EQ(equal.right, 1000);
}

TEST(TrackFrameHits, MoveInsideThreeEighthsRotateBeyondHandlesAtTheEdges)
{
    TrackFrame frame;
    frame.visible = true;
    frame.rect = RotatedRect(5000, 5000, 4000, 2000, 0); // left 3000, top 4000
    const SIZE tolerance { 300, 300 };
    const struct {
        POINT p;
        int32_t code;
        const char* what;
    } cases[] = {
        { { 5000, 5000 }, kHandleMove, "centre" },
        { { 6400, 5000 }, kHandleMove, "1400 from the centre, within 1500" },
        { { 6600, 5000 }, kHandleRotate, "1600 from the centre, inside the frame" },
        { { 3000, 4000 }, kHandleTopLeft, "top-left corner" },
        { { 7000, 6000 }, kHandleBottomRight, "bottom-right corner" },
        { { 5000, 4000 }, kHandleTop, "middle of the top edge" },
        { { 3000, 5000 }, kHandleLeft, "middle of the left edge" },
        { { 6000, 3900 }, kHandleMove, "just outside, within half a handle" },
        { { 6000, 3700 }, kHandleNone, "outside" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame.HitTest(c.p, tolerance), c.code) << c.what;

    // A turned frame is tested in its own orientation.
    frame.rect = RotatedRect(5000, 5000, 4000, 2000, 900);
    const int32_t turned = frame.HitTest(POINT { 5000, 3000 }, tolerance);
    EXPECT_TRUE(turned == kHandleLeft || turned == kHandleRight) << turned;
    frame.visible = false;
    EXPECT_EQ(frame.HitTest(POINT { 5000, 5000 }, tolerance), kHandleNone);
}

TEST(TrackFrameHits, CursorsFollowTheTurn)
{
    EXPECT_EQ(TrackFrame::MapHandle(kHandleTop, 0), kHandleTop);
    EXPECT_EQ(TrackFrame::MapHandle(kHandleTopLeft, 0), kHandleTopLeft);
    // A quarter turn counter-clockwise shows the top handle on the left.
    const int32_t turned = TrackFrame::MapHandle(kHandleTop, 900);
    EXPECT_TRUE(turned == kHandleLeft || turned == kHandleRight) << turned;
    EXPECT_EQ(TrackFrame::MapHandle(kHandleRotate, 450), kHandleRotate);
}

TEST(OutsidePage, FlagsTellTheSidesAFrameLiesWhollyBeyondAndTheOffsetItsNearestPoint)
{
    const struct {
        const char* name;
        RotatedRect frame;
        int32_t flags;
        POINT offset;
    } cases[] = {
        { "on the page", RotatedRect(5000, 4000, 1000, 1000, 0), 0, { 0, 0 } },
        { "across the left edge", RotatedRect(0, 4000, 1000, 1000, 0), 0, { 0, 0 } },
        { "left", RotatedRect(-1000, 4000, 1000, 1000, 0), kHandleLeft, { -500, 0 } },
        { "right", RotatedRect(11000, 4000, 1000, 1000, 0), kHandleRight, { 500, 0 } },
        { "above", RotatedRect(5000, -700, 1000, 1000, 0), kHandleTop, { 0, -200 } },
        { "below and right", RotatedRect(12000, 9000, 1000, 1000, 0), kHandleBottom | kHandleRight, { 1500, 500 } },
        // Turned by 45 degrees, its nearest corner points at the page.
        { "a turned frame", RotatedRect(-2000, 4000, 1000, 1000, 450), kHandleLeft, { -1293, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OutsideFlags(c.frame, 10000, 8000), c.flags);
        const POINT offset = OutsideOffset(c.frame, 10000, 8000);
        EXPECT_NEAR(offset.x, c.offset.x, 1);
        EXPECT_NEAR(offset.y, c.offset.y, 1);
    }
}

TEST(KeepOnPageCorrection, PullsBackAndCancelsBothSides)
{
    GlyphComposite layer;
    Glyph* small = layer.AddChild(test::MakeLeaf("small", 1000, 1000, 400, 400));
    const GlyphList one { small };
    // A move that stays on the page is left alone.
    int32_t dx = 3000, dy = 200;
    KeepOnPage(one, &dx, &dy, 10000, 8000);
    EXPECT_EQ(dx, 3000);
    EXPECT_EQ(dy, 200);
    // Wholly off the right edge: back to 5 percent (500) inside it.
    dx = 20000;
    dy = 0;
    KeepOnPage(one, &dx, &dy, 10000, 8000);
    EXPECT_EQ(1000 - 200 + dx, 10000 - 500);
    // Off the top: 5 percent of the height (400) below it.
    dx = 0;
    dy = -5000;
    KeepOnPage(one, &dx, &dy, 10000, 8000);
    EXPECT_EQ(1000 + 200 + dy, 400);

    // Glyphs beyond both sides: that direction of the move is cancelled.
    GlyphComposite wide;
    Glyph* left = wide.AddChild(test::MakeLeaf("left", -3000, 1000, 400, 400));
    Glyph* right = wide.AddChild(test::MakeLeaf("right", 13000, 1000, 400, 400));
    dx = 300;
    dy = 0;
    KeepOnPage(GlyphList { left, right }, &dx, &dy, 10000, 8000);
    EXPECT_EQ(dx, 0);
}

} // namespace
