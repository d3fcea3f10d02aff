// The item base: fitting and drawing, the second image's choice by size,
// notices to the owner and the listeners, registration checks, the size and
// date texts.
#include "render/DataCacheManager.h"
#include "render/PhotoDateText.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel_locale.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

using rendertest::Listener;
using rendertest::ScriptedItem;

namespace {

// Makes a 24-bit picture of one colour, so that a single pixel tells which picture was drawn. A
// pixel is three bytes in the order blue, green, red, which is why the parameters come in that
// order and x is multiplied by 3.
std::shared_ptr<const TImage> Plain(LONG width, LONG height, BYTE blue, BYTE green, BYTE red)
{
    auto picture = std::make_shared<TImage>();
    picture->Create(width, height, 24);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            picture->GetLine(y)[x * 3] = blue;
            picture->GetLine(y)[x * 3 + 1] = green;
            picture->GetLine(y)[x * 3 + 2] = red;
        }
    }
    return picture;
}

// An item whose pictures the test sets.
class PictureItem : public ScriptedItem {
public:
    using ScriptedItem::ScriptedItem;
    using WrapCore::SetSecondImage;
    using WrapCore::SetThumbnail;
};

// The order of the members matters, as they are destroyed from last to first: the held items are
// let go first, then the manager they are registered with, then the folder its cache lies in.
class Item : public ::testing::Test {
protected:
    RenderTestDir m_dir;
    DataCacheManager m_manager { (m_dir / "cache").c_str() };
    WrapCoreList m_held;

    // Registers the new item with the manager and also holds it in m_held, so the returned pointer
    // stays good until the fixture ends, even after a test drops the item from the manager.
    // Without an owner the item has no owner window to send notices to.
    template <class T = PictureItem> T* Make(const std::string& name, HWND owner = nullptr)
    {
        auto* item = new T(name, &m_manager, owner);
        m_manager.AddItem(item);
        m_held.Add(item);
        return item;
    }
};

// The side that limits the picture fills the cell, and the other is scaled and cut to a whole
// number. 72 x 48 in a 100 x 100 cell gets the height 48 * 100 / 72 = 66, which leaves 34 rows, so
// it runs from 17 to 83. 54 x 72 gets the width 75, and half of the remaining 25 is cut to 12.
TEST(ItemFit, APictureFillsTheCellsHeightOrWidthAndIsCentred)
{
    struct Case {
        const char* name;
        LONG w, h;
        RECT cell;
        RECT expected;
    } cases[] = {
        { "wide thumbnail in a square", 72, 48, { 0, 0, 100, 100 }, { 0, 17, 100, 83 } },
        { "tall thumbnail in a square", 54, 72, { 0, 0, 100, 100 }, { 12, 0, 87, 100 } },
        { "moved cell", 72, 54, { 10, 20, 82, 92 }, { 10, 29, 82, 83 } },
        { "exact fit", 72, 54, { 0, 0, 72, 54 }, { 0, 0, 72, 54 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT fit {};
        ASSERT_TRUE(FitIntoCell(c.w, c.h, c.cell, &fit));
        EXPECT_EQ(fit.left, c.expected.left);
        EXPECT_EQ(fit.top, c.expected.top);
        EXPECT_EQ(fit.right, c.expected.right);
        EXPECT_EQ(fit.bottom, c.expected.bottom);
    }
    RECT fit {};
    // A picture without a width has no proportions to keep, so the fit is refused.
    EXPECT_FALSE(FitIntoCell(0, 10, RECT { 0, 0, 10, 10 }, &fit));
}

// The thumbnail is 72 x 54, and half again is 108 x 81. A cell of 107 x 80 is just below both
// limits; reaching either one, 108 wide or 81 high, is enough to switch to the second image.
TEST_F(Item, DrawingIntoAnImageUsesTheThumbnailForCellsUpToHalfAgainItsSize)
{
    PictureItem* item = Make("item");
    item->SetThumbnail(Plain(72, 54, 0, 0, 255));    // red
    item->SetSecondImage(Plain(144, 108, 255, 0, 0)); // blue
    struct Case {
        const char* name;
        LONG width, height;
        COLORREF centre;
    } cases[] = {
        { "107 x 80 takes the thumbnail", 107, 80, RGB(255, 0, 0) },
        { "108 x 80 takes the second image", 108, 80, RGB(0, 0, 255) },
        { "107 x 81 takes the second image", 107, 81, RGB(0, 0, 255) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImage target;
        ASSERT_TRUE(target.Create(200, 200, 24));
        RECT out {};
        ASSERT_TRUE(item->DrawIntoImage(&target, RECT { 10, 20, 10 + c.width, 20 + c.height }, &out));
        // Looks at the middle of the rectangle that was really drawn, not of the cell, since the
        // fitted picture may be smaller than the cell.
        const BYTE* pixel = target.GetLine((out.top + out.bottom) / 2) + (out.left + out.right) / 2 * 3;
        EXPECT_EQ(RGB(pixel[2], pixel[1], pixel[0]), c.centre);
        EXPECT_EQ(target.GetLine(out.top - 1 >= 0 ? out.top - 1 : 0)[5 * 3], 0) << "nothing drawn outside the cell";
    }
    EXPECT_FALSE(item->DrawIntoImage(nullptr, RECT { 0, 0, 10, 10 }, nullptr));
}

TEST_F(Item, DrawingIntoADeviceContextStretchesTheFittedPicture)
{
    PictureItem* item = Make("item");
    // The first draw, without a picture, asks the worker for a thumbnail; the
    // worker must make none, or its square picture could replace the one the
    // test sets before the fit is measured.
    item->Fail();
    RECT out { 1, 1, 1, 1 };
    TImage target;
    ASSERT_TRUE(target.Create(120, 120, 24));
    HDC dc = target.GetDC();
    // Without a thumbnail there is nothing to draw: the call fails and hands back an empty
    // rectangle.
    EXPECT_FALSE(item->DrawIntoDC(dc, RECT { 0, 0, 100, 100 }, &out));
    EXPECT_TRUE(IsRectEmpty(&out));
    item->SetThumbnail(Plain(72, 48, 0, 255, 0));
    ASSERT_TRUE(item->DrawIntoDC(dc, RECT { 0, 0, 100, 100 }, &out));
    // The device context is given back before the pixels are read directly from the image.
    target.ReleaseDC();
    EXPECT_EQ(out.top, 17);
    EXPECT_EQ(out.bottom, 83);
    // Row 50 lies inside the drawn rows 17 to 82 and row 10, checked next, above them. The + 1
    // picks the green byte, the one colour the thumbnail has.
    EXPECT_EQ(target.GetLine(50)[50 * 3 + 1], 255);
    EXPECT_EQ(target.GetLine(10)[50 * 3 + 1], 0) << "the cell above the picture is left alone";
    RECT fit {};
    // CalcFitRect must agree with what the draw reported, so a caller can learn the place of the
    // picture without drawing.
    EXPECT_TRUE(item->CalcFitRect(RECT { 0, 0, 100, 100 }, &fit));
    EXPECT_EQ(fit.top, 17);
}

TEST_F(Item, NoticesGoToTheOwnerThenToEachListenerWithTheUserValue)
{
    Listener listener;
    HWND second = listener.AddWindow();
    HWND third = listener.AddWindow();
    ScriptedItem* item = Make<ScriptedItem>("item", listener.Window());
    EXPECT_TRUE(item->AddListener(second));
    EXPECT_TRUE(item->AddListener(third));
    // A window that already listens is refused, so it is not told twice; the exact count of three
    // notices below depends on that.
    EXPECT_FALSE(item->AddListener(second));
    // A window that was not added cannot be removed, and the call says so.
    EXPECT_FALSE(item->RemoveListener(reinterpret_cast<HWND>(0x7777)));
    item->SetUserValue(4321);

    // Even with no device context to draw into, the call asks the worker for the missing
    // thumbnail, which is all this test needs from it.
    item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    // The notices are window messages, so this thread has to pump its queue for them to be heard.
    ASSERT_TRUE(listener.PumpUntil([&] { return listener.Heard().size() == 3; }));
    const auto& heard = listener.Heard();
    EXPECT_EQ(heard[0].window, listener.Window());
    EXPECT_EQ(heard[1].window, second);
    EXPECT_EQ(heard[2].window, third);
    for (const auto& notice : heard) {
        EXPECT_EQ(notice.message, WM_THUMBNAIL_READY);
        EXPECT_EQ(notice.id, item->GetId());
        EXPECT_EQ(notice.value, 4321);
    }
    EXPECT_TRUE(item->RemoveListener(second));
}

TEST_F(Item, AFailedSourceIsToldOnceAndNotAskedAgainUntilReset)
{
    Listener listener;
    ScriptedItem* item = Make<ScriptedItem>("item", listener.Window());
    // Set before the first draw, because that draw may put the worker to work at once.
    item->Fail();
    item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    ASSERT_TRUE(listener.WaitFor(WM_THUMBNAIL_FAILED, item->GetId()));
    // The item still has no picture, so this draw would ask again if the failed attempt were not
    // remembered.
    item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    // A notice that should not come gives nothing to wait for, so the test lets some time pass
    // before it counts.
    listener.Settle(100);
    EXPECT_EQ(listener.Heard().size(), 1u);
    EXPECT_TRUE(item->IsTried());
}

TEST_F(Item, AnItemDroppedBeforeItsCommandRanIsToldNothingNew)
{
    Listener listener;
    ScriptedItem* made = Make<ScriptedItem>("made", listener.Window());
    ScriptedItem* failed = Make<ScriptedItem>("failed", listener.Window());
    failed->Fail();
    {
        // Holds the worker until the end of this block. Otherwise it could finish an item and send
        // its notice before DropItem is reached, and the test would depend on timing.
        RenderThreadSuspender hold(&m_manager);
        made->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
        failed->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
        m_manager.DropItem(made->GetId());
        m_manager.DropItem(failed->GetId());
    }
    // Both conditions are needed: the queue is already empty while the last command is still
    // running.
    ASSERT_TRUE(listener.PumpUntil([&] { return !m_manager.GetScheduler().HasQueued() && !m_manager.IsBusy(); }));
    listener.Settle(100);
    // The dropped item can still be asked, because m_held keeps it.
    EXPECT_TRUE(made->HasThumbnail()) << "the command ran";
    EXPECT_TRUE(listener.Heard().empty());
}

// SetCellSize returns FALSE when the size is new and an image has to be asked for, and TRUE when
// that size was already asked. Three calls with two different sizes therefore leave two commands,
// which stay countable in the queue while the worker is held.
TEST_F(Item, ASecondImageIsAskedOncePerCellSize)
{
    PictureItem* item = Make("item");
    RenderThreadSuspender hold(&m_manager);
    EXPECT_FALSE(item->SetCellSize(200, 150));
    EXPECT_TRUE(item->SetCellSize(200, 150));
    EXPECT_FALSE(item->SetCellSize(300, 150));
    EXPECT_EQ(m_manager.GetScheduler().GetMainQueue().size(), 2u);
}

TEST_F(Item, ResetDropsThePicturesAndTheDate)
{
    PictureItem* item = Make("item");
    item->SetThumbnail(Plain(10, 10, 1, 2, 3));
    item->SetSecondImage(Plain(20, 20, 1, 2, 3));
    // The high half is not zero, so the zero found after the reset shows that the date was
    // cleared.
    const FILETIME date { 0x89ABCDEF, 0x01C34E5A };
    item->SetPhotoDate(date);
    item->BuildDateText();
    EXPECT_EQ(item->GetDateText(), MakePhotoDateText(date));
    // Rules out that the comparison above matched two empty texts.
    EXPECT_FALSE(item->GetDateText().empty());
    item->ResetThumbnail();
    EXPECT_FALSE(item->HasThumbnail());
    EXPECT_FALSE(item->GetSecondImage());
    EXPECT_TRUE(item->GetDateText().empty());
    EXPECT_EQ(item->GetStoredPhotoDate().dwHighDateTime, 0u);
    // The header belongs to the thumbnail, so callers must expect null once the picture is gone.
    EXPECT_EQ(item->GetBitmapInfoHeader(), nullptr);
}

TEST(ItemTexts, SizesAreWholeKilobytesRoundedUpAndGrouped)
{
    char separator[8] = "";
    // The expected texts are built with the user's own thousands separator, so the test holds
    // under different regional settings.
    GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator);
    struct Case {
        ULONGLONG size;
        std::string text;
    } cases[] = {
        { 0, "0 KB" },
        { 1, "1 KB" },
        { 1024, "1 KB" },
        { 1025, "2 KB" },
        { 1500000, std::string("1") + separator + "465 KB" },
        { 5ULL << 30, std::string("5") + separator + "242" + separator + "880 KB" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MakeSizeText(c.size), c.text);
    }
}

} // namespace
