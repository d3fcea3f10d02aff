/*
 * Checks how two movers step a rectangle towards its target, the numeric codes of two view kinds,
 * and the white canvas image shared by the whole process. The mover tests rely on Step changing
 * the current rectangle in place and answering 0 once nothing is left to move.
 */
#include "browser/PhotoListView.h"

#include "duzo_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The left edges a mover passes through from `from` to `to`, until it stops.
std::vector<LONG> LeftEdges(MoveStrategy& mover, LONG from, LONG to)
{
    RECT current { from, 0, from + 10, 10 };
    const RECT target { to, 0, to + 10, 10 };
    std::vector<LONG> edges;
    // The guard ends the loop after 100 steps if a mover never answers 0.
    for (int guard = 0; guard < 100 && mover.Step(target, current); ++guard)
        edges.push_back(current.left);
    return edges;
}

TEST(MoveStrategyTest, NormGlidesAQuarterOfTheWayAndAtLeastAPixel)
{
    MoveStrategyNorm norm;
    EXPECT_EQ(norm.Tag(), MakeFourCC("NORM"));
    // From 0 the distance 10 gives a step of 10 / 4 = 2, then 8 / 4 = 2, then 6 / 4 = 1. Below 4
    // the quotient is 0, so the one-pixel minimum takes over.
    EXPECT_EQ(LeftEdges(norm, 0, 10), (std::vector<LONG> { 2, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ(LeftEdges(norm, 10, 0), (std::vector<LONG> { 8, 6, 5, 4, 3, 2, 1, 0 }));
    EXPECT_TRUE(LeftEdges(norm, 7, 7).empty());
}

TEST(MoveStrategyTest, NormMovesEveryEdgeByItsOwnStepAndAnswersTheirSum)
{
    MoveStrategyNorm norm;
    RECT current { 0, 100, 40, 60 };
    const RECT target { 100, 0, 41, 60 };
    // Left and top each cover a quarter of 100, right moves its minimum of 1, and bottom is
    // already there.
    EXPECT_EQ(norm.Step(target, current), 25 + 25 + 1);
    EXPECT_EQ(current.left, 25);
    EXPECT_EQ(current.top, 75);
    EXPECT_EQ(current.right, 41);
    EXPECT_EQ(current.bottom, 60);
}

TEST(MoveStrategyTest, NoneJumpsOnceAndThenStays)
{
    MoveStrategyNone none;
    EXPECT_EQ(none.Tag(), MakeFourCC("NONE"));
    RECT current { 0, 0, 10, 10 };
    const RECT target { 300, 40, 310, 50 };
    EXPECT_EQ(none.Step(target, current), 1);
    EXPECT_EQ(current.left, 300);
    EXPECT_EQ(current.bottom, 50);
    EXPECT_EQ(none.Step(target, current), 0);
}

TEST(PhotoListViewTest, KindsSpellTheirCodesFirstCharacterFirst)
{
    // The first character sits in the lowest byte: B is 0x42.
    EXPECT_EQ(PhotoListView::kThumbnailListKind, 0x204F5242u); // "BRO "
    EXPECT_EQ(PhotoListView::kCalendarViewKind, 0x204C4143u);  // "CAL "
}

TEST(PhotoListViewTest, TheWhiteCanvasKeepsItsFirstSizeAndIsWhitenedAgain)
{
    // The first preparation of the process sets the size (a list of an
    // earlier test may have made it already).
    PrepareWhiteCanvasImage(64, 32);
    TImage& canvas = GetWhiteCanvasImage();
    ASSERT_TRUE(canvas.IsValid());
    EXPECT_EQ(canvas.GetBitCount(), 24);
    const LONG width = canvas.GetWidth();
    const LONG height = canvas.GetHeight();
    canvas.GetBits()[5] = 0;
    // A larger request must leave the size alone yet still restore the byte darkened above.
    PrepareWhiteCanvasImage(width + 100, height + 100);
    EXPECT_EQ(canvas.GetWidth(), width);
    EXPECT_EQ(canvas.GetHeight(), height);
    EXPECT_EQ(canvas.GetBits()[5], 0xFF);
}

} // namespace
