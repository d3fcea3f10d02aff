/*
 * Checks integer screen geometry built on a sine table indexed in tenths of a degree: point
 * rotation, turned rectangles, hit tests, aspect-ratio fitting and point-plus-angle arithmetic.
 * Expected values are worked by hand for screen coordinates, where y grows downward. Corner lists
 * start at the unturned rectangle's top left and go through top right, bottom right and bottom
 * left, and SamePoints compares them in that order. For the quick hit test, a separate
 * separating-axis test supplies the expected answer. The tests share no data, but one changes the
 * floating-point rounding mode and has to put it back.
 */
#include "env/RatioFit.h"
#include "env/PointAngle.h"
#include "env/RotatedRect.h"
#include "env/Rotation.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

namespace {

::testing::AssertionResult SamePoints(const POINT* got, const std::vector<POINT>& want)
{
    // The length of want decides how many points are read, so got must hold at least that many;
    // points beyond it are not compared.
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i].x != want[i].x || got[i].y != want[i].y)
            return ::testing::AssertionFailure() << "point " << i << " is (" << got[i].x << ", " << got[i].y
                                                 << "), expected (" << want[i].x << ", " << want[i].y << ")";
    return ::testing::AssertionSuccess();
}

}

TEST(SineTable, HoldsTenthsOfADegreeAndWrapsNegativeAngles)
{
    EXPECT_EQ(SineTable[0], 0.0);
    EXPECT_DOUBLE_EQ(SineTable[900], 1.0);
    EXPECT_NEAR(SineTable[300], 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(TableSine(-900), -1.0);
    // -7200 + 900 is -630 degrees; two full turns added give 90 degrees, whose sine is 1.
    EXPECT_DOUBLE_EQ(TableSine(-7200 + 900), 1.0);
    EXPECT_DOUBLE_EQ(TableCosine(0), 1.0);
    EXPECT_DOUBLE_EQ(TableCosine(-1800), -1.0);
    // 630 and 270 degrees are the same direction. The two lookups are compared with each other
    // because a cosine computed near zero can miss 0.0 by more than this relative comparison
    // allows.
    EXPECT_DOUBLE_EQ(TableCosine(2700 + 3600), TableCosine(2700));
    // Below the documented range the lookup still answers the true sine.
    EXPECT_DOUBLE_EQ(TableSine(-7200 - 900), -1.0);
}

// With dx and dy measured from the centre, the expected points follow x = cx + dx * cos + dy * sin
// and y = cy - dx * sin + dy * cos. For (15, 5) about (5, 5) at 90 degrees, dx = 10 and dy = 0
// give (5, 5 - 10) = (5, -5).
TEST(RotatePoint, TurnsCounterClockwiseOnScreenAndRoundsToNearest)
{
    struct Case { POINT p; int cx, cy, angle; POINT want; };
    const Case cases[] = {
        { { 10, 0 }, 0, 0, 900, { 0, -10 } },
        { { 10, 0 }, 0, 0, 1800, { -10, 0 } },
        { { 10, 0 }, 0, 0, -900, { 0, 10 } },
        { { 10, 0 }, 0, 0, 0, { 10, 0 } },
        { { 3, 0 }, 0, 0, 450, { 2, -2 } },
        { { 15, 5 }, 5, 5, 900, { 5, -5 } },
        { { 7, 3 }, 7, 3, 1234, { 7, 3 } }, // the centre stays put
    };
    for (const Case& c : cases) {
        POINT p = c.p;
        RotatePoint(&p, c.cx, c.cy, c.angle);
        EXPECT_TRUE(SamePoints(&p, { c.want })) << "angle " << c.angle;
        // Both functions turn the point in place, so the array form needs its own fresh copy.
        POINT q = c.p;
        RotatePoints(&q, 1, c.cx, c.cy, c.angle);
        EXPECT_TRUE(SamePoints(&q, { c.want })) << "RotatePoints, angle " << c.angle;
    }
}

TEST(RotatePoint, FollowsTheCurrentRoundingMode)
{
    // 3 * cos 45 = 2.12, 3 * sin 45 = 2.12; 5 * cos 30 = 4.33 and 5 * sin 30 = 2.5.
    POINT nearest { 5, 0 };
    RotatePoint(&nearest, 0, 0, 300);
    EXPECT_TRUE(SamePoints(&nearest, { { 4, -2 } })) << "-2.5 rounds to the even -2";

    // The rounding mode belongs to the thread and outlives the test, so it is saved here and put
    // back before the results are checked. Left changed, it would make later tests truncate where
    // they expect rounding to nearest.
    const int saved = std::fegetround();
    ASSERT_EQ(std::fesetround(FE_TOWARDZERO), 0);
    POINT p { 7, 0 }; // 7 * cos 45 = 4.95
    RotatePoint(&p, 0, 0, 450);
    POINT corners[4];
    GetRotatedRectCorners(RECT { 0, 0, 4, 4 }, 450, corners);
    std::fesetround(saved);
    EXPECT_TRUE(SamePoints(&p, { { 4, -4 } }));
    // The doubled half-diagonal 4 * sqrt 2 = 5.66 truncates to 5: (4 + 5) / 2 = 4, not (4 + 6) / 2.
    EXPECT_EQ(corners[2].x, 4);
    // The same call in the restored mode: 5.66 rounds to 6, and (4 + 6) / 2 = 5.
    GetRotatedRectCorners(RECT { 0, 0, 4, 4 }, 450, corners);
    EXPECT_EQ(corners[2].x, 5);

    POINT q { 7, 0 };
    RotatePoint(&q, 0, 0, 450);
    EXPECT_TRUE(SamePoints(&q, { { 5, -5 } })) << "back to nearest once the mode is restored";
}

TEST(RotatedRectCorners, PlainTurnedAndHalfPixelCentres)
{
    POINT corners[4];
    GetRotatedRectCorners(RECT { 0, 0, 3, 3 }, 0, corners);
    EXPECT_TRUE(SamePoints(corners, { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } }));
    // The centre of this square is (1.5, 1.5), so cutting it to whole pixels would shift the
    // result. In doubled coordinates it is (3, 3): corner (0, 0) lies at (-3, -3) from it, turns
    // to (3, 3), and (3 + 3) / 2 = 3.
    GetRotatedRectCorners(RECT { 0, 0, 3, 3 }, 1800, corners);
    EXPECT_TRUE(SamePoints(corners, { { 3, 3 }, { 0, 3 }, { 0, 0 }, { 3, 0 } }));
    GetRotatedRectCorners(RECT { 0, 0, 4, 2 }, 900, corners);
    EXPECT_TRUE(SamePoints(corners, { { 1, 3 }, { 1, -1 }, { 3, -1 }, { 3, 3 } }));

    // Here the pivot is passed in instead of being taken from the rectangle: about (0, 0) the
    // corner (4, 2) becomes (2, -4).
    GetRectCorners(RECT { 0, 0, 4, 2 }, 0, 0, 900, corners);
    EXPECT_TRUE(SamePoints(corners, { { 0, 0 }, { 0, -4 }, { 2, -4 }, { 2, 0 } }));
    GetRectCorners(RECT { 1, 2, 4, 6 }, 100, 100, 0, corners);
    EXPECT_TRUE(SamePoints(corners, { { 1, 2 }, { 4, 2 }, { 4, 6 }, { 1, 6 } }));

    RECT box;
    // right and bottom are the largest corner coordinates themselves, with no extra pixel added.
    GetBoundingRect(corners, 4, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 6);
}

TEST(RotatedRect, SettersKeepWhatTheyPromise)
{
    RotatedRect r;
    // left = 10 - 5 / 2 = 8 in integer division and right = 8 + 5 = 13, so the odd pixel falls to
    // the right of the centre and below it.
    r.Set(10, 10, 5, 5, 0);
    EXPECT_EQ(r.bounds.left, 8);
    EXPECT_EQ(r.bounds.top, 8);
    EXPECT_EQ(r.bounds.right, 13);
    EXPECT_EQ(r.bounds.bottom, 13);
    EXPECT_TRUE(SamePoints(r.corners, { { 8, 8 }, { 13, 8 }, { 13, 13 }, { 8, 13 } }));

    // bounds stays the unturned rectangle; turning shows only in angle and corners.
    r.SetAngle(900);
    EXPECT_EQ(r.angle, 900);
    EXPECT_EQ(r.bounds.left, 8);
    POINT want[4];
    GetRotatedRectCorners(r.bounds, 900, want);
    EXPECT_TRUE(SamePoints(r.corners, { want[0], want[1], want[2], want[3] }));

    r.SetCenter(100, 50); // keeps 5 x 5 and the angle
    EXPECT_EQ(r.bounds.left, 98);
    EXPECT_EQ(r.bounds.top, 48);
    EXPECT_EQ(r.bounds.right - r.bounds.left, 5);
    EXPECT_EQ(r.angle, 900);

    r.SetSize(SIZE { 20, 10 }); // centre taken as (98 + 103) / 2 = 100
    EXPECT_EQ(r.bounds.left, 90);
    EXPECT_EQ(r.bounds.right, 110);
    EXPECT_EQ(r.bounds.top, 45);
    // Each of these setters resizes one axis about the current centre and leaves the other alone:
    // (90 + 110) / 2 - 4 / 2 = 98 for the width, then (45 + 55) / 2 - 2 / 2 = 49 for the height.
    r.SetWidth(4);
    EXPECT_EQ(r.bounds.left, 98);
    EXPECT_EQ(r.bounds.bottom - r.bounds.top, 10);
    r.SetHeight(2);
    EXPECT_EQ(r.bounds.top, 49);
    EXPECT_EQ(r.bounds.right - r.bounds.left, 4);

    RotatedRect fromRect(RECT { 0, 0, 3, 3 }, 1800);
    EXPECT_TRUE(SamePoints(fromRect.corners, { { 3, 3 }, { 0, 3 }, { 0, 0 }, { 3, 0 } }));
    RotatedRect fromCentre(POINT { 10, 10 }, 5, 5, 0);
    EXPECT_EQ(fromCentre.bounds.left, 8);
    RotatedRect empty;
    EXPECT_EQ(empty.angle, 0);
    EXPECT_EQ(empty.corners[2].x, 0);
}

TEST(RotatedRectIntersects, RightAnglesUseTheBoundingBox)
{
    // Turned about (50, 25), the rectangle spans x 25 to 75 and y -25 to 75 and fills its bounding
    // box, so a one-pixel probe in the box's corner must hit. A probe that starts at box.right
    // only touches it and must not.
    const RotatedRect r(RECT { 0, 0, 100, 50 }, 900);
    RECT box;
    GetBoundingRect(r.corners, 4, &box);
    EXPECT_TRUE(r.IntersectsRect(RECT { box.left, box.top, box.left + 1, box.top + 1 }));
    EXPECT_FALSE(r.IntersectsRect(RECT { box.right, box.top, box.right + 10, box.bottom }));
}

TEST(RotatedRectIntersects, EmptyCornerOfATurnedSquareIsMissed)
{
    // The square becomes a diamond with tips about 70 from (50, 50), so the corners of its
    // bounding box, near (-20, -20) and (120, 120), are empty. A check of the box alone would
    // report both probes there as hits.
    const RotatedRect r(RECT { 0, 0, 100, 100 }, 450);
    RECT box;
    GetBoundingRect(r.corners, 4, &box);
    EXPECT_FALSE(r.IntersectsRect(RECT { box.left, box.top, box.left + 5, box.top + 5 }));
    EXPECT_FALSE(r.IntersectsRect(RECT { box.right - 5, box.bottom - 5, box.right, box.bottom }));
    EXPECT_TRUE(r.IntersectsRect(RECT { 45, 45, 55, 55 })) << "inside";
    EXPECT_TRUE(r.IntersectsRect(RECT { -100, 40, 200, 60 })) << "a band across it, no corner inside";
}

namespace {

// Separating-axis test of the corner quadrilateral against an axis-aligned
// rectangle: the exact answer, which the quick test may only err above.
bool Overlaps(const POINT c[4], const RECT& r)
{
    const double rx[4] = { double(r.left), double(r.right), double(r.right), double(r.left) };
    const double ry[4] = { double(r.top), double(r.top), double(r.bottom), double(r.bottom) };
    // Projects both shapes onto the axis and looks for a gap between the two intervals. The axis
    // need not have unit length, since both projections are scaled alike.
    auto separated = [&](double ax, double ay) {
        double pmin = 1e300, pmax = -1e300, qmin = 1e300, qmax = -1e300;
        for (int i = 0; i < 4; ++i) {
            const double p = c[i].x * ax + c[i].y * ay;
            const double q = rx[i] * ax + ry[i] * ay;
            pmin = std::min(pmin, p), pmax = std::max(pmax, p), qmin = std::min(qmin, q), qmax = std::max(qmax, q);
        }
        return pmax <= qmin || qmax <= pmin; // touching is not overlapping
    };
    // These axes are the normals of the upright rectangle's sides; the loop below tries the
    // normals of the quadrilateral's own edges.
    if (separated(1, 0) || separated(0, 1))
        return false;
    for (int i = 0; i < 4; ++i) {
        const POINT a = c[i], b = c[(i + 1) % 4];
        // An edge whose ends coincide has to be skipped: its normal is (0, 0), every projection
        // would be 0, and 0 <= 0 would count as a gap and deny a real overlap.
        if ((a.x != b.x || a.y != b.y) && separated(-(b.y - a.y), b.x - a.x))
            return false;
    }
    return true;
}

}

TEST(RotatedRectIntersects, NeverMissesAnOverlapAtAnyAngleSmallOnesIncluded)
{
    // Angles of a tenth of a degree leave the long edges exactly horizontal after
    // rounding; the side test must still find the rectangles that overlap.
    const int angles[] = { 1, 2, -1, 5, 899, 901, 1799, 1801, 3599, 123, 450, 2345, -3000 };
    for (int angle : angles) {
        const RotatedRect r(RECT { 0, 0, 200, 40 }, angle);
        for (int x = -40; x <= 240; x += 20)
            for (int y = -60; y <= 100; y += 10) {
                const RECT probe { x, y, x + 15, y + 7 };
                // The check runs one way only: a probe that overlaps must be reported, while a
                // near miss reported as a hit is tolerated.
                if (Overlaps(r.corners, probe)) {
                    EXPECT_TRUE(r.IntersectsRect(probe)) << "angle " << angle << " at " << x << "," << y;
                }
            }
        // Turning leaves the centre (100, 20) in place, so this probe overlaps at every angle.
        EXPECT_TRUE(r.IntersectsRect(RECT { 95, 15, 105, 25 })) << "centre, angle " << angle;
        EXPECT_FALSE(r.IntersectsRect(RECT { 500, 500, 510, 510 })) << "far away, angle " << angle;
    }
    // At a tenth of a degree the top edge runs only from (0, 1) to (1000, -1), so a probe ending
    // at y = -12 lies clear above all of it.
    const RotatedRect thin(RECT { 0, 0, 1000, 10 }, 1);
    EXPECT_FALSE(thin.IntersectsRect(RECT { 0, -20, 30, -12 })) << "just above the left end";
}

TEST(RotatedQuadrant, NumbersTheFourQuarters)
{
    // With y growing downward, 1 is lower right, 2 lower left, 3 upper right and 4 upper left. The
    // point is turned by the angle before its quarter is chosen.
    EXPECT_EQ(GetRotatedQuadrant(POINT { 5, 5 }, POINT { 0, 0 }, 0), 1);
    EXPECT_EQ(GetRotatedQuadrant(POINT { -5, 5 }, POINT { 0, 0 }, 0), 2);
    EXPECT_EQ(GetRotatedQuadrant(POINT { 5, -5 }, POINT { 0, 0 }, 0), 3);
    EXPECT_EQ(GetRotatedQuadrant(POINT { -5, -5 }, POINT { 0, 0 }, 0), 4);
    EXPECT_EQ(GetRotatedQuadrant(POINT { 5, 5 }, POINT { 0, 0 }, 900), 3) << "(5, 5) turns to (5, -5)";
}

TEST(AspectFit, FitAndFillSizes)
{
    struct Case { int w, h, W, H; BOOL fitOk; int fitW, fitH; int fillW, fillH; };
    // For 4000 x 3000 and 160 x 160, fitting keeps the width and gives a height of 160 * 3 / 4 =
    // 120; filling keeps the height and gives a width of 160 * 4 / 3 = 213.3, rounded to 213.
    const Case cases[] = {
        { 4000, 3000, 160, 160, TRUE, 160, 120, 213, 160 },
        { 1, 1000, 100, 100, TRUE, 1, 100, 100, 100000 },
        { 3000, 4000, 160, 160, TRUE, 120, 160, 160, 213 },
        { 200, 100, 100, 50, TRUE, 100, 50, 100, 50 }, // equal ratios: both take height = H
        { 100, 0, 100, 100, FALSE, 0, 0, 0, 0 },
        { 100, 100, 100, 0, FALSE, 0, 0, 0, 0 },
        { 5, 2, 1, 1, TRUE, 1, 1, 2, 1 },  // 1 / 2.5 = 0.4 raised to 1; 2.5 rounds to the even 2
        { 0, 10, 50, 50, TRUE, 1, 50, 50, 2147483647 }, // no width: the infinite side is pinned
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a refused size still writes zeros to both outputs.
        int w = -1, h = -1;
        EXPECT_EQ(FitSize(c.w, c.h, c.W, c.H, &w, &h), c.fitOk) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(w, c.fitW) << "fit " << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(h, c.fitH) << "fit " << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        w = h = -1;
        EXPECT_EQ(FillSize(c.w, c.h, c.W, c.H, &w, &h), c.fitOk);
        EXPECT_EQ(w, c.fillW) << "fill " << c.w << "x" << c.h << " over " << c.W << "x" << c.H;
        EXPECT_EQ(h, c.fillH) << "fill " << c.w << "x" << c.h << " over " << c.W << "x" << c.H;
    }
}

TEST(AspectFit, DeflateKeepsTheRectanglesOwnProportionsCentred)
{
    // m holds four margin widths, not a rectangle. In the first case they leave 180 x 80, the 2:1
    // shape fits as 160 x 80, and left = 10 + (180 - 160) / 2 = 20.
    struct Case { RECT r, m, want; };
    const Case cases[] = {
        { { 0, 0, 200, 100 }, { 10, 10, 10, 10 }, { 20, 10, 180, 90 } },  // 160 x 80 in 180 x 80
        { { 0, 0, 100, 200 }, { 10, 10, 10, 10 }, { 10, 20, 90, 180 } },  // 80 x 160 in 80 x 180
        { { 0, 0, 100, 100 }, { 0, 0, 0, 0 }, { 0, 0, 100, 100 } },
        { { 0, 0, 100, 100 }, { 20, 0, 0, 0 }, { 20, 10, 100, 90 } },      // 80 x 80 in 80 x 100
        { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },                 // no proportions at all
    };
    for (const Case& c : cases) {
        RECT out {};
        DeflateRectKeepAspect(c.r, c.m, &out);
        EXPECT_EQ(out.left, c.want.left);
        EXPECT_EQ(out.top, c.want.top);
        EXPECT_EQ(out.right, c.want.right);
        EXPECT_EQ(out.bottom, c.want.bottom) << c.r.right << "x" << c.r.bottom;
    }
}

TEST(PointAngle, ComposesOffsetsInTurnedFrames)
{
    const PointAngle base(100, 100, 900);
    const PointAngle offset(10, 0, 450);
    // Addition turns the right operand's position by the left operand's angle, then adds the
    // angles: 900 + 450 = 1350.
    const PointAngle sum = base + offset; // (10, 0) turned by 90 degrees is (0, -10)
    EXPECT_EQ(sum.x, 100);
    EXPECT_EQ(sum.y, 90);
    EXPECT_EQ(sum.angle, 1350);

    // 3000 + 900 = 3900 passes a full turn and wraps to 300.
    const PointAngle wrapped = PointAngle(0, 0, 3000) + PointAngle(0, 0, 900);
    EXPECT_EQ(wrapped.angle, 300);

    // Subtraction turns the right operand's position by that operand's own angle, not by the left
    // one's. The angle 100 - 900 = -800 wraps to 2800.
    const PointAngle diff = PointAngle(50, 50, 100) - PointAngle(10, 0, 900); // (10, 0) by 90 is (0, -10)
    EXPECT_EQ(diff.x, 50);
    EXPECT_EQ(diff.y, 60);
    EXPECT_EQ(diff.angle, 2800);

    PointAngle p(1, 2, 0);
    p += PointAngle(3, 4, 0);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 6);
    p -= PointAngle(4, 6, 0);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    const PointAngle turned(p, 450);
    EXPECT_EQ(turned.angle, 450);
    EXPECT_EQ(turned.x, 0);
}
