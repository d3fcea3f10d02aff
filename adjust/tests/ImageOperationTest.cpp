/*
 * Exercises the edit steps for a photo (turn, trim, filter) and the list that keeps them in order.
 * A step is handed a heap image with SetImage, changes it in Do and gives it back through
 * TakeImage, after which the test owns and deletes it. The list tests push steps, then read the
 * trim rectangle and net rotation that follow from them, or replay the steps on an image. Results
 * are checked against hand-worked numbers or a copy made before the step ran.
 */
#include "AdjustTestSupport.h"

#include "adjust/ImageFilter.h"
#include "adjust/ImageOperation.h"
#include "adjust/ImageOperationList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>

using namespace lum::adjust;
using namespace lum::adjust::test;

// Found by argument lookup from the assertions: RECT lives in the global namespace.
static bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// GoogleTest prints a RECT through this when a comparison fails; without it the message would show
// only the raw bytes.
static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

TEST(ImageOperationRotate, TurnsAreHeldAsZeroToThree)
{
    // The remainder operator keeps the sign in C++ (-1 % 4 is -1), so negative counts need lifting
    // into 0..3. The extremes guard against overflow on the way: INT32_MIN is a multiple of 4, and
    // INT32_MAX is 4 * 536870911 + 3.
    const std::pair<int32_t, int32_t> cases[] = { { -1, 3 }, { 5, 1 }, { -8, 0 }, { 7, 3 }, { 0, 0 },
                                                  { INT32_MIN, 0 }, { INT32_MAX, 3 } };
    for (const auto& [given, held] : cases)
        EXPECT_EQ(ImageOperationRotate(given).GetTurns(), held) << given;
}

TEST(ImageOperationList, MapRectFollowsTheRotatedPixels)
{
    // A 40 x 30 picture, white inside (5, 6, 15, 20): after each turn the white
    // pixels lie exactly inside the mapped rectangle.
    const RECT area { 5, 6, 15, 20 };
    for (int32_t turns = 0; turns < 4; ++turns) {
        TImage* image = new TImage(SolidImage(40, 30, 0, 0, 0));
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                SetPixel(*image, x, y, 255, 255, 255);
        ImageOperationRotate rotate(turns);
        rotate.SetImage(image);
        ASSERT_TRUE(rotate.Do());
        std::unique_ptr<TImage> turned(rotate.TakeImage());
        // MapRect takes the size and rectangle as they were before the turn, hence 40 x 30 even
        // when the turned picture is 30 x 40.
        const RECT mapped = ImageOperationList::MapRect(40, 30, area, turns);
        for (LONG y = 0; y < turned->GetHeight(); ++y)
            for (LONG x = 0; x < turned->GetWidth(); ++x) {
                const bool inside = x >= mapped.left && x < mapped.right && y >= mapped.top && y < mapped.bottom;
                // The equality works both ways: a white pixel outside the mapped rectangle fails
                // just as a black one inside it does.
                ASSERT_EQ(PixelAt(*turned, x, y)[0] == 255, inside) << turns << " turns at " << x << "," << y;
            }
    }
}

TEST(ImageOperationList, TrimRectIsGivenInTheTurnedPhoto)
{
    // Takes raw pointers because the elements of an initializer_list are const, so unique_ptrs
    // could not be moved out of it. The list owns each step once it is pushed.
    const auto list = [](std::initializer_list<ImageOperation*> operations) {
        auto result = std::make_unique<ImageOperationList>();
        result->SetImageSize(400, 300);
        for (ImageOperation* operation : operations)
            result->Push(std::unique_ptr<ImageOperation>(operation));
        return result;
    };
    // The expected RECT stands in parentheses because the macro would otherwise split its
    // arguments at the commas between the braces.
    EXPECT_EQ(list({})->GetTrimRect(), (RECT { 0, 0, 400, 300 }));
    EXPECT_EQ(list({ new ImageOperationRotate(1) })->GetTrimRect(), (RECT { 0, 0, 300, 400 }));
    // One turn brings the right edge to the top. In a photo 400 wide, the old top and bottom (20,
    // 220) become left and right, while top is 400 - 110 = 290 and bottom is 400 - 10 = 390.
    EXPECT_EQ(list({ new ImageOperationTrim(10, 20, 110, 220), new ImageOperationRotate(1) })->GetTrimRect(),
              (RECT { 20, 290, 220, 390 }));
    // A half turn keeps the sides: half then quarter is three quarters.
    EXPECT_EQ(list({ new ImageOperationTrim(10, 20, 110, 220), new ImageOperationRotate(2),
                     new ImageOperationRotate(1) })
                  ->GetTrimRect(),
              (RECT { 80, 10, 280, 110 }));
    // A later trim replaces the earlier one; filters change nothing.
    EXPECT_EQ(list({ new ImageOperationTrim(1, 2, 3, 4), new ImageOperationFilter(0, "ZZZZ;"),
                     new ImageOperationTrim(5, 6, 7, 8) })
                  ->GetTrimRect(),
              (RECT { 5, 6, 7, 8 }));
}

TEST(ImageOperationList, RotationAndRotateOnly)
{
    ImageOperationList list;
    EXPECT_TRUE(list.IsRotateOnly());
    EXPECT_EQ(list.GetRotation(), 0);
    list.Push(std::make_unique<ImageOperationRotate>(3));
    list.Push(std::make_unique<ImageOperationRotate>(3));
    // Turns add up modulo four: 3 + 3 = 6 leaves 2, and the 2 pushed next makes 8, which leaves 0.
    EXPECT_EQ(list.GetRotation(), 2);
    list.Push(std::make_unique<ImageOperationRotate>(2));
    EXPECT_EQ(list.GetRotation(), 0);
    // Judged by the kinds of step held, not by their net effect: turns that cancel out still count
    // as rotation only.
    EXPECT_TRUE(list.IsRotateOnly());
    list.Push(std::make_unique<ImageOperationTrim>(0, 0, 1, 1));
    EXPECT_FALSE(list.IsRotateOnly());
}

TEST(ImageOperationTrim, KeepsTheAreaAndTheFileName)
{
    TImage* image = new TImage(NoiseImage(20, 10, 1));
    image->SetFileName("/photos/a.jpg");
    // Copied before the step receives the image, since Do may replace or change what the pointer
    // refers to.
    const TImage original = *image;
    ImageOperationTrim trim(4, 2, 9, 8);
    trim.SetImage(image);
    ASSERT_TRUE(trim.Do());
    std::unique_ptr<TImage> result(trim.TakeImage());
    ASSERT_EQ(result->GetWidth(), 5);
    ASSERT_EQ(result->GetHeight(), 6);
    EXPECT_STREQ(result->GetFileName(), "/photos/a.jpg");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(std::memcmp(PixelAt(*result, x, y), PixelAt(original, x + 4, y + 2), 3), 0);

    // An area reaching past the picture comes out black there.
    ImageOperationTrim past(15, -2, 25, 3);
    // The area is 10 x 5 and starts two rows above the picture, so result (0, 2) is source (15,
    // 0). Result (9, 4) would be source (24, 2), right of the last column 19, and (0, 0) lies
    // above the top.
    past.SetImage(new TImage(original));
    ASSERT_TRUE(past.Do());
    std::unique_ptr<TImage> edge(past.TakeImage());
    EXPECT_EQ(std::memcmp(PixelAt(*edge, 0, 2), PixelAt(original, 15, 0), 3), 0);
    EXPECT_EQ(PixelAt(*edge, 9, 4)[1], 0);
    EXPECT_EQ(PixelAt(*edge, 0, 0)[1], 0);
}

TEST(ImageOperationTrim, PackedPixelPicturesKeepTheirPixels)
{
    TImage* image = new TImage;
    ASSERT_TRUE(image->Create(13, 3, 1));
    // Every third pixel of row 1 set.
    for (int x = 0; x < 13; x += 3)
        image->GetLine(1)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    // The left edge of 2 is not on a byte boundary, so the bits have to be shifted and whole bytes
    // cannot simply be copied.
    ImageOperationTrim trim(2, 1, 12, 2);
    trim.SetImage(image);
    ASSERT_TRUE(trim.Do());
    std::unique_ptr<TImage> result(trim.TakeImage());
    ASSERT_EQ(result->GetBitCount(), 1);
    // Pixels are packed with the leftmost in the highest bit. Result x comes from source x + 2, so
    // the set pixels 3, 6 and 9 must appear at 1, 4 and 7.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ((result->GetLine(0)[x / 8] >> (7 - x % 8)) & 1, (x + 2) % 3 == 0 ? 1 : 0) << x;
}

TEST(ImageOperations, RefuseWhatTheyCannotDoAndLeaveTheImage)
{
    const TImage original = NoiseImage(8, 6, 2);
    std::unique_ptr<ImageOperation> failing[] = {
        std::make_unique<ImageOperationTrim>(5, 5, 5, 9),  // empty
        std::make_unique<ImageOperationTrim>(6, 2, 2, 4),  // inverted
        std::make_unique<ImageOperationTrim>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX),
        std::make_unique<ImageOperationFilter>(FilterCodeOf("ZZZZ"), "ZZZZ;"), // not loaded
        std::make_unique<ImageOperationFilter>(FilterCodeOf("YBAL"), "YBAL BRIGHTNESS500;"),
    };
    for (auto& operation : failing) {
        EXPECT_FALSE(operation->Do()); // nothing held
        operation->SetImage(new TImage(original));
        EXPECT_FALSE(operation->Do());
        // A failed Do must leave nothing to undo; the held image still has to come back with its
        // pixels unchanged.
        EXPECT_FALSE(operation->Undo());
        std::unique_ptr<TImage> after(operation->TakeImage());
        EXPECT_TRUE(SamePixels(*after, original));
    }
}

TEST(ImageOperationFilter, RunsTheProgramsFilterAtFullScale)
{
    TImage* grey = new TImage(SolidImage(6, 4, 128, 128, 128));
    grey->SetFileName("/photos/grey.jpg");
    ImageOperationFilter filter(FilterCodeOf("YBAL"), "YBAL BRIGHTNESS20 CONTRAST0;");
    EXPECT_EQ(filter.GetKind(), ImageOperation::KindFilter);
    filter.SetImage(grey);
    ASSERT_TRUE(filter.Do());
    std::unique_ptr<TImage> result(filter.TakeImage());
    // Only the direction is checked, so this does not depend on the strength of the brightness
    // curve.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GT(PixelAt(*result, 5, 3)[channel], 128);
    EXPECT_STREQ(result->GetFileName(), "/photos/grey.jpg");
}

TEST(ImageOperationList, ApplyExceptTrimReplaysAllButTrimsAndKeepsNoImage)
{
    ImageOperationList list;
    list.SetImageSize(6, 4);
    list.Push(std::make_unique<ImageOperationRotate>(1));
    list.Push(std::make_unique<ImageOperationTrim>(0, 0, 2, 2));
    list.Push(std::make_unique<ImageOperationFilter>(FilterCodeOf("ZZZZ"), "ZZZZ;")); // fails, walk goes on
    list.Push(std::make_unique<ImageOperationFilter>(FilterCodeOf("YBAL"), "YBAL BRIGHTNESS20 CONTRAST0;"));

    std::unique_ptr<TImage> result(list.ApplyExceptTrim(new TImage(SolidImage(6, 4, 100, 100, 100))));
    // The quarter turn makes 6 x 4 into 4 x 6; had the trim been replayed too, the result would be
    // 2 x 2. The brighter corner below shows that the filter after the failing one still ran.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetWidth(), 4);
    EXPECT_EQ(result->GetHeight(), 6);
    EXPECT_GT(PixelAt(*result, 3, 5)[1], 100);
    // The result belongs to the caller, so a step still pointing at an image after the replay
    // could later use or delete it a second time.
    for (size_t i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(static_cast<ImageOperation*>(list.GetCommand(i))->GetImage(), nullptr);
}

} // namespace
