/*
 * Checks integer scaling against a table of worked results, and the rectangle helpers on small
 * rectangles whose right and bottom edges lie outside them. The output rectangle is reused from
 * step to step, so each check must follow its own call.
 */
#include "kernel.h"
#include "user_rect.h"

#include <gtest/gtest.h>

TEST(MulDiv, RoundsHalfAwayFromZeroAndRejectsOverflow)
{
    struct Case { int a, b, c, expected; };
    // 5*2/4 is 2.5 and gives 3, while 10*-3/7 is about -4.29 and gives -4. A zero divisor or an
    // oversized result gives -1, which -1*1/2 also yields as a true answer.
    const Case cases[] = {
        { 3, 29700, 891, 100 }, { 1, 1, 2, 1 }, { -1, 1, 2, -1 }, { 5, 2, 4, 3 }, { -5, 2, 4, -3 },
        { 7, 1, 0, -1 }, { 0x7fffffff, 2, 1, -1 }, { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff },
        { 10, -3, 7, -4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(RectHelpers, IntersectUnionSubtract)
{
    RECT a { 0, 0, 10, 10 }, b { 5, 5, 20, 20 }, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    RECT expected { 5, 5, 10, 10 };
    EXPECT_TRUE(EqualRect(&r, &expected));
    RECT apart { 10, 0, 20, 10 };
    EXPECT_FALSE(IntersectRect(&r, &a, &apart)) << "touching edges do not overlap";
    EXPECT_TRUE(IsRectEmpty(&r));

    RECT empty {};
    EXPECT_TRUE(UnionRect(&r, &empty, &b));
    EXPECT_EQ(r.left, 5);
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.right, 20);

    // The band spans the full width of a, so cutting it leaves one rectangle, rows 4 to 10.
    RECT topBand { -1, -1, 11, 4 };
    EXPECT_TRUE(SubtractRect(&r, &a, &topBand));
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.bottom, 10);
    RECT middle { 3, 3, 6, 6 };
    EXPECT_TRUE(SubtractRect(&r, &a, &middle));
    EXPECT_TRUE(EqualRect(&r, &a)) << "a hole leaves the rectangle whole";

    EXPECT_TRUE(PtInRect(&a, POINT { 0, 0 }));
    EXPECT_FALSE(PtInRect(&a, POINT { 10, 5 }));
}
