/*
 * Runs the trim dialog on files in a temporary folder and checks the crop on its canvas and the
 * rectangle it hands back. A dialog test prepares a file and an operation list, may save an aspect
 * index, and then opens the dialog with a script that drags on the canvas and closes it;
 * GetTrimRect is mostly read after that. Three pixel systems meet here: client points,
 * display-image pixels and photo pixels. ClientOf leads from display to client, while
 * GetDisplayCrop and GetCropRect report the crop in display and photo pixels. FitCanvas makes
 * client and display pixels coincide, so that exact rectangles can be expected.
 */
#include "AdjustDialogTestUtil.h"
#include "AdjustTestSupport.h"

#include "adjust/ImageOperation.h"
#include "adjust/ImageOperationList.h"
#include "adjust/TrimDlg.h"
#include "env/RatioFit.h"
#include "env/RegKey.h"
#include "resources/adjust_trim_ids.h"
#include "uikit/SkinImage.h"

#include "duzo_preview.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <vector>

// Rectangles in failure messages as their four sides.
void PrintTo(const CRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

// Aspect list entries of the resource, by index.
constexpr int kFreeEntry = 0;
// The crop takes the proportions of the photo itself, after its turns.
constexpr int kPhotoAspectEntry = 1;
// The entry names 3:4, but the dialog's orientation decides which of the two is the width.
constexpr int kThreeFourEntry = 4;

class TrimDialog : public ::testing::Test {
protected:
    // Runs before the test body, so the folder is in place before SaveAspectIndex writes a setting
    // or a dialog is built.
    void SetUp() override { setenv("XDG_CONFIG_HOME", (m_home.Path() / "config").c_str(), 1); }

    std::string WritePhoto(int width, int height, uint8_t blue = 90, uint8_t green = 120, uint8_t red = 150)
    {
        // The counter gives a second photo of the same test a name of its own.
        const std::string path = (m_home.Path() / ("photo" + std::to_string(++m_files) + ".bmp")).string();
        TImage image = SolidImage(width, height, blue, green, red);
        TImageBMP writer;
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_GE(image.SetImage(&writer, path.c_str(), 1), 0);
        return path;
    }
    // The test keeps ownership and the dialog gets a bare pointer, so the list is declared before
    // the dialog and outlives it.
    std::unique_ptr<ImageOperationList> List(int width, int height)
    {
        auto list = std::make_unique<ImageOperationList>();
        list->SetImageSize(width, height);
        return list;
    }
    static void SaveAspectIndex(DWORD index)
    {
        // The same key and value that the dialog saves on OK. A test calls this before it opens
        // the dialog.
        RegKey(RegKey::UserProgramVersion, "Settings\\Trimming").SetDWORD("AspectList", index);
    }
    static void ChooseAspect(TrimDlg& dialog, int index)
    {
        // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE
        // that a user's choice would cause is sent by hand.
        HWND combo = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_TRIM_ASPECT);
        ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        ::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_TRIM_ASPECT, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(combo));
    }
    static bool OkEnabled(TrimDlg& dialog) { return ::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), IDOK)); }
    // The click is merely queued and the dialog's loop closes it later, so a script does this
    // last.
    static void ClickOk(TrimDlg& dialog) { QueueClick(::GetDlgItem(dialog.GetSafeHwnd(), IDOK)); }
    static void ClickCancel(TrimDlg& dialog) { QueueClick(::GetDlgItem(dialog.GetSafeHwnd(), IDCANCEL)); }

    // The client point of display-image pixel (x, y).
    static POINT ClientOf(const CropCanvas& canvas, double x, double y)
    {
        // With a picture 400 wide shown 300 wide, x = 101 falls on 75.75 and becomes 76, which
        // maps back to 101.3 and so to pixel 101; 75 would map back to 100.
        const CRect& shown = canvas.GetDisplayRect();
        const CSize size = canvas.GetDisplaySize();
        // Rounded up, so that the canvas maps the point back to the same pixel.
        return POINT { shown.left + static_cast<int>(std::ceil(x * shown.Width() / size.cx)),
                       shown.top + static_cast<int>(std::ceil(y * shown.Height() / size.cy)) };
    }
    // Makes the canvas exactly as large as its picture: one screen pixel per
    // picture pixel.
    static void FitCanvas(CropCanvas& canvas)
    {
        const CSize size = canvas.GetDisplaySize();
        canvas.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The canvas handles its new size before the display rectangle is compared.
        lum::user::PumpUntilIdle();
        ASSERT_EQ(canvas.GetDisplayRect(), CRect(0, 0, size.cx, size.cy));
    }
    // A press at `from`, two moves and a release at `to` (client points).
    static void Drag(CropCanvas& canvas, POINT from, POINT to)
    {
        HWND hwnd = canvas.GetSafeHwnd();
        // Takes the point by value, so the caller's client points stay as they are and can be
        // converted again.
        auto screen = [&](POINT p) {
            ::ClientToScreen(hwnd, &p);
            return p;
        };
        lum::user::InjectMouse(WM_MOUSEMOVE, screen(from));
        lum::user::InjectMouse(WM_LBUTTONDOWN, screen(from), MK_LBUTTON);
        // The press is handled before the pointer moves on, so the drag is under way even when its
        // end lies outside the canvas.
        lum::user::PumpUntilIdle();
        const POINT middle { (from.x + to.x) / 2, (from.y + to.y) / 2 };
        lum::user::InjectMouse(WM_MOUSEMOVE, screen(middle), MK_LBUTTON);
        lum::user::InjectMouse(WM_MOUSEMOVE, screen(to), MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, screen(to));
        lum::user::PumpUntilIdle();
    }
    static POINT CropCorner(const CropCanvas& canvas, bool right, bool bottom)
    {
        // Two pixels inside the corner: still on its handle, and inside the
        // window when the crop reaches the picture's edge.
        const CRect& crop = canvas.GetDisplayCrop();
        // The right and bottom sides are exclusive: a crop reaching 400 on a canvas 400 wide has
        // its side at client x 400, one past the last pixel, and two less gives 398.
        const POINT p = ClientOf(canvas, right ? crop.right : crop.left, bottom ? crop.bottom : crop.top);
        return POINT { p.x + (right ? -2 : 2), p.y + (bottom ? -2 : 2) };
    }

    TempFolder m_home;
    int m_files { 0 };
};

TEST(TrimAspectList, PairsOfNameAndValueBecomeEntries)
{
    // Lines are read in pairs, a name and then its value. The last name has no value and is
    // dropped, which leaves three entries.
    const auto entries = TrimDlg::ParseAspectList("Free\n0:0\nOwn\n-1:-1\nThree by four\n3:4\nDangling");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Free");
    EXPECT_EQ(entries[0].data, 0);
    EXPECT_EQ(entries[1].data, -1);
    EXPECT_EQ(entries[2].name, "Three by four");
    // The first number goes into the upper 16 bits and the second into the lower: 3:4 becomes 3 *
    // 65536 + 4 = 196612. By the same rule 0:0 is 0, and -1:-1 comes out as -1.
    EXPECT_EQ(entries[2].data, (3 << 16) | 4);
    EXPECT_TRUE(TrimDlg::ParseAspectList("").empty());
    EXPECT_TRUE(TrimDlg::ParseAspectList(nullptr).empty());
}

TEST_F(TrimDialog, AFreeCornerDragIsHandedBackInPhotoPixelsOnOk)
{
    const std::string path = WritePhoto(1600, 1200);
    auto list = List(1600, 1200);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    CRect seen;
    bool okAtStart = true;
    const INT_PTR result = RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        const CSize display = canvas.GetDisplaySize();
        // A photo is shown within half the screen, but the limit does not fall below 640 x 480. On
        // a screen of 1920 x 1080 it is 960 x 540, so this photo is reduced; within the limit it
        // keeps its size, and w and h stay as they are.
        const int limitWidth = std::max(640, ::GetSystemMetrics(SM_CXSCREEN) / 2);
        const int limitHeight = std::max(480, ::GetSystemMetrics(SM_CYSCREEN) / 2);
        int w = 1600;
        int h = 1200;
        if (w > limitWidth || h > limitHeight)
            FitSize(1600, 1200, limitWidth, limitHeight, &w, &h);
        EXPECT_EQ(display, CSize(w, h));
        EXPECT_EQ(canvas.GetPhotoSize(), CSize(1600, 1200));
        // Read while the dialog is open, since its buttons are gone after RunModal.
        okAtStart = OkEnabled(dialog);
        EXPECT_EQ(canvas.GetCropRect(), CRect(0, 0, 1600, 1200));
        // The bottom-right corner to the middle of the picture.
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, display.cx / 2.0, display.cy / 2.0));
        seen = canvas.GetCropRect();
        // One display pixel stands for several photo pixels, and the slack is three display
        // pixels. For a display 720 wide, 1600 / 720 is 2 in whole numbers, so the side may be off
        // by 6.
        EXPECT_NEAR(seen.right, 800, 1600 / display.cx * 3);
        EXPECT_NEAR(seen.bottom, 600, 1200 / display.cy * 3);
        EXPECT_EQ(seen.TopLeft(), CPoint(0, 0));
        EXPECT_TRUE(OkEnabled(dialog));
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(okAtStart) << "nothing to trim before the crop changes";
    EXPECT_EQ(dialog.GetTrimRect(), seen);
    // Starts at a value other than the expected 0, so that a failed read cannot pass for a saved
    // index.
    DWORD saved = 99;
    EXPECT_TRUE(RegKey(RegKey::UserProgramVersion, "Settings\\Trimming").GetDWORD("AspectList", &saved));
    EXPECT_EQ(saved, 0u);
}

TEST_F(TrimDialog, FreeDragsStopAtThePictureEdgesAndAtTheSmallestSize)
{
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    // The trim in the list becomes the crop on opening.
    list->Push(std::make_unique<ImageOperationTrim>(100, 80, 300, 220));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        FitCanvas(canvas);
        // The photo lies within the smallest limit of 640 x 480, so it is not reduced on a screen
        // of whatever size. Photo, display and client pixels are the same from here on.
        ASSERT_EQ(canvas.GetDisplaySize(), CSize(400, 300));
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(100, 80, 300, 220));
        // The top-left corner far beyond the picture's top-left.
        const CRect& shown = canvas.GetDisplayRect();
        Drag(canvas, CropCorner(canvas, false, false), POINT { shown.left - 40, shown.top - 40 });
        // The dragged corner stops at the picture's edge, while the opposite corner stays at (300,
        // 220).
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(0, 0, 300, 220));
        // The right edge dragged past the left edge leaves 16 pixels.
        const CRect crop = canvas.GetDisplayCrop();
        // Both ends of the drag have the same y, so it is the x of the right side alone that
        // changes. The left side stays at 0, and the smallest width puts the right one at 16.
        Drag(canvas, ClientOf(canvas, crop.right, crop.CenterPoint().y), POINT { shown.left - 20, ClientOf(canvas, 0, crop.CenterPoint().y).y });
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(0, 0, 16, 220));
        // The bottom edge dragged up to almost nothing keeps 16 pixels too.
        Drag(canvas, ClientOf(canvas, 8, 219), ClientOf(canvas, 8, 2));
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(0, 0, 16, 16));
        ClickCancel(dialog);
    });
    EXPECT_EQ(dialog.GetTrimRect(), CRect(100, 80, 300, 220)) << "Cancel hands back the trim on entry";
}

TEST_F(TrimDialog, APhotoSmallerThanTheSmallestCropKeepsTheCropOnIt)
{
    // Both sides are shorter than the 16 pixels a crop otherwise keeps, so that minimum cannot
    // hold here. What must still hold is a crop that is not empty and does not leave the picture.
    const std::string path = WritePhoto(10, 7);
    auto list = List(10, 7);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    std::vector<CRect> crops;
    CRect handedBack;
    const INT_PTR result = RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        EXPECT_EQ(canvas.GetDisplaySize(), CSize(10, 7));
        // Free: the top-left corner to the middle of the picture.
        Drag(canvas, CropCorner(canvas, false, false), ClientOf(canvas, 5, 4));
        crops.push_back(canvas.GetDisplayCrop());
        // Locked to three by four: the bottom-right corner to near the top-left.
        ChooseAspect(dialog, kThreeFourEntry);
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 2, 2));
        crops.push_back(canvas.GetDisplayCrop());
        handedBack = canvas.GetCropRect();
        // The test does not fix whether the crop ends up different from the whole photo. Clicking
        // a disabled OK would leave the dialog open, so the script takes the button that works.
        if (OkEnabled(dialog))
            ClickOk(dialog);
        else
            ClickCancel(dialog);
    });
    ASSERT_EQ(crops.size(), 2u);
    for (const CRect& crop : crops) {
        EXPECT_TRUE(crop.left >= 0 && crop.top >= 0 && crop.right <= 10 && crop.bottom <= 7) << ::testing::PrintToString(crop);
        EXPECT_TRUE(crop.Width() > 0 && crop.Height() > 0) << ::testing::PrintToString(crop);
    }
    EXPECT_TRUE(handedBack.left >= 0 && handedBack.top >= 0 && handedBack.right <= 10 && handedBack.bottom <= 7)
        << ::testing::PrintToString(handedBack) << " would trim the photo into a larger picture";
    // The crop is handed back on OK; after Cancel there is nothing to compare.
    if (result == IDOK) {
        EXPECT_EQ(dialog.GetTrimRect(), handedBack);
    }
}

TEST_F(TrimDialog, MovingTheCropKeepsItsSizeAndStaysInside)
{
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    list->Push(std::make_unique<ImageOperationTrim>(100, 100, 200, 180));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        FitCanvas(canvas);
        EXPECT_FALSE(OkEnabled(dialog)) << "the existing trim is kept until the crop changes";
        EXPECT_EQ(canvas.HitTest(ClientOf(canvas, 150, 140)), CropCanvas::HitMove);
        // The hit values are bits, so a corner is its two sides combined, while the middle of a
        // side gives a single bit.
        EXPECT_EQ(canvas.HitTest(ClientOf(canvas, 100, 100)), CropCanvas::HitLeft | CropCanvas::HitTop);
        EXPECT_EQ(canvas.HitTest(ClientOf(canvas, 200, 140)), CropCanvas::HitRight);
        EXPECT_EQ(canvas.HitTest(ClientOf(canvas, 150, 180)), CropCanvas::HitBottom);
        EXPECT_EQ(canvas.HitTest(ClientOf(canvas, 20, 20)), CropCanvas::HitNone);
        const CRect& shown = canvas.GetDisplayRect();
        Drag(canvas, ClientOf(canvas, 150, 140), ClientOf(canvas, 170, 130));
        // A move shifts the crop by the pointer's own distance: 20 right and 10 up turn (100, 100)
        // into (120, 90), and the size stays 100 x 80.
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(120, 90, 220, 170));
        Drag(canvas, ClientOf(canvas, 170, 130), POINT { shown.right + 200, shown.bottom + 200 });
        // Stopped at the picture's corner without shrinking: 400 - 100 = 300 on the left and 300 -
        // 80 = 220 at the top.
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(300, 220, 400, 300));
        EXPECT_TRUE(OkEnabled(dialog));
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetTrimRect(), CRect(300, 220, 400, 300));
}

TEST_F(TrimDialog, AnAspectEntryLocksTheCropInEitherOrientation)
{
    // Saved before the dialog opens, so the aspect is applied on opening rather than by a choice
    // in the list.
    SaveAspectIndex(kThreeFourEntry);
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        FitCanvas(canvas);
        // 3:4 in landscape: 4 wide for 3 high, the whole picture here.
        EXPECT_EQ(dialog.GetOrientation(), TrimDlg::Landscape);
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(0, 0, 400, 300));
        EXPECT_TRUE(dialog.PortraitButton().IsEnabled());
        for (UINT cursor : { 160u, 161u, 162u, 164u, 165u })
            EXPECT_NE(::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(cursor)), nullptr) << cursor;
        // Portrait through its button: 3 wide for 4 high, centred.
        ::SendMessage(dialog.GetSafeHwnd(), WM_COMMAND, 0, reinterpret_cast<LPARAM>(dialog.PortraitButton().GetSafeHwnd()));
        EXPECT_EQ(dialog.GetOrientation(), TrimDlg::Portrait);
        // The full height of 300 allows 300 * 3 / 4 = 225 columns. Centring leaves (400 - 225) / 2
        // = 87.5 on the left, taken as 88, and 88 + 225 = 313.
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(88, 0, 313, 300));
        EXPECT_TRUE(dialog.PortraitButton().IsOn());
        EXPECT_FALSE(dialog.LandscapeButton().IsOn());
        // Without a user-interface folder the strips come from the resources:
        // the on face of the portrait button.
        lum::user::PumpUntilIdle();
        EXPECT_EQ(lum::user::GrabWindowPixels(dialog.PortraitButton().GetSafeHwnd()).ColorAt(3, 3), RGB(196, 210, 240));
        // A corner dragged far out: the whole crop scales, the aspect holds,
        // and the picture's edges stop it.
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 160, 200));
        CRect crop = canvas.GetDisplayCrop();
        EXPECT_EQ(crop.TopLeft(), CPoint(88, 0));
        // Whole pixels cannot hold 3:4 exactly at each size, hence the tolerance.
        EXPECT_NEAR(crop.Width() * 4.0 / crop.Height(), 3.0, 0.1);
        const CRect& shown = canvas.GetDisplayRect();
        Drag(canvas, CropCorner(canvas, true, true), POINT { shown.right + 300, shown.bottom + 300 });
        crop = canvas.GetDisplayCrop();
        // With the top-left corner held at (88, 0), the height runs out first: 300 rows need 225
        // columns, which end at 313, well before 400.
        EXPECT_EQ(crop.bottom, 300);
        EXPECT_LE(crop.right, 400);
        EXPECT_NEAR(crop.Width() * 4.0 / crop.Height(), 3.0, 0.1);
        // The smallest crop keeps the aspect too.
        Drag(canvas, CropCorner(canvas, true, true), CropCorner(canvas, false, false));
        crop = canvas.GetDisplayCrop();
        EXPECT_GE(std::min(crop.Width(), crop.Height()), 16);
        // In portrait the width is the shorter side, so the minimum of 16 applies to it and the
        // height comes to about 21. The upper bound leaves room for rounding.
        EXPECT_LE(crop.Width(), 22);
        // Back to free: the orientation buttons go off.
        ChooseAspect(dialog, kFreeEntry);
        EXPECT_FALSE(dialog.PortraitButton().IsEnabled());
        // Choosing the free entry starts over with the whole picture instead of keeping the small
        // crop.
        EXPECT_EQ(canvas.GetDisplayCrop(), CRect(0, 0, 400, 300));
        ClickCancel(dialog);
    });
}

// The wheel turned over the picture while the aspect list has the focus (as
// it has when the dialog opens) changes neither the aspect nor the crop just
// dragged; over the list itself it still picks the next entry.
TEST_F(TrimDialog, TheWheelOverThePictureLeavesTheAspectAndTheCrop)
{
    SaveAspectIndex(kFreeEntry);
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        FitCanvas(canvas);
        HWND combo = ::GetDlgItem(dialog.GetSafeHwnd(), IDC_TRIM_ASPECT);
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 200, 150));
        const CRect dragged = canvas.GetDisplayCrop();
        // The dragged corner goes to the pointer itself: pressed at x 398 and released at 200, it
        // lies at 200 and not at 202. The crop now differs from the whole picture, so a change of
        // aspect would show in it.
        ASSERT_EQ(dragged, CRect(0, 0, 200, 150));
        ::SetFocus(combo);
        POINT over = ClientOf(canvas, 100, 75);
        ::ClientToScreen(canvas.GetSafeHwnd(), &over);
        // Three notches down would move the list three entries on if it took them while it has the
        // focus.
        for (int notch = 0; notch < 3; ++notch)
            lum::user::InjectWheel(over, -WHEEL_DELTA);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), kFreeEntry) << "the aspect stays";
        EXPECT_EQ(canvas.GetDisplayCrop(), dragged) << "the crop stays";
        EXPECT_TRUE(OkEnabled(dialog));
        CRect shownList {};
        ::GetWindowRect(combo, &shownList);
        // The same turn of the wheel with the pointer over the list: the pointer's place makes the
        // difference, not the focus.
        lum::user::InjectWheel(shownList.CenterPoint(), -WHEEL_DELTA);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(::SendMessage(combo, CB_GETCURSEL, 0, 0), kFreeEntry + 1) << "the list under the pointer turns";
        ClickCancel(dialog);
    });
}

TEST_F(TrimDialog, ThePhotosOwnAspectAndATurnedPhotoWithoutATrim)
{
    SaveAspectIndex(kPhotoAspectEntry);
    const std::string path = WritePhoto(300, 200);
    auto list = List(300, 200);
    // The turn swaps the sides, so 300 x 200 becomes 200 x 300, and the dialog works in the pixels
    // of the turned photo.
    list->Push(std::make_unique<ImageOperationRotate>(1));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        FitCanvas(canvas);
        EXPECT_EQ(canvas.GetPhotoSize(), CSize(200, 300));
        EXPECT_EQ(canvas.GetDisplaySize(), CSize(200, 300));
        EXPECT_EQ(dialog.GetOrientation(), TrimDlg::Portrait);
        // Not taken for a trim: the whole turned photo is no trim at all.
        EXPECT_EQ(dialog.GetTrimRect(), CRect(0, 0, 200, 300));
        EXPECT_EQ(canvas.GetCropRect(), CRect(0, 0, 200, 300));
        // The photo's own aspect cuts nothing off the whole photo, so unlike with 3:4 there is
        // nothing to hand back yet.
        EXPECT_FALSE(OkEnabled(dialog));
        // The photo's own aspect holds through a drag.
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 100, 250));
        const CRect crop = canvas.GetDisplayCrop();
        // The turned photo is 2 wide for 3 high, so three widths make about two heights.
        EXPECT_NEAR(crop.Width() * 3.0 / crop.Height(), 2.0, 0.1);
        ClickCancel(dialog);
    });
}

TEST_F(TrimDialog, ATurnedPhotoWithoutATrimTakesTheSavedAspectAtOnce)
{
    SaveAspectIndex(kThreeFourEntry);
    const std::string path = WritePhoto(300, 200);
    auto list = List(300, 200);
    list->Push(std::make_unique<ImageOperationRotate>(3));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    CRect crop;
    const INT_PTR result = RunModal(dialog, [&] {
        // Copied inside the script, while the dialog and its canvas are open.
        crop = dialog.GetCanvas()->GetCropRect();
        // The aspect cut the whole turned photo down: that is a trim to hand back.
        if (OkEnabled(dialog))
            ClickOk(dialog);
        else
            ClickCancel(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(crop.Width(), 200);
    // In portrait the full width of 200 needs 200 * 4 / 3 = 266.7 rows, less than the 300 there
    // are. The crop therefore differs from the whole photo, and OK is enabled without a drag.
    EXPECT_NEAR(crop.Height(), 267, 1);
    EXPECT_EQ(dialog.GetTrimRect(), crop);
}

TEST_F(TrimDialog, ResizingStretchesTheCanvasAndMovesTheButtons)
{
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        // Places are taken in the dialog's client coordinates, so its position on the screen does
        // not enter the comparison.
        auto placeOf = [&](UINT id) {
            CRect rect;
            ::GetWindowRect(::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)), &rect);
            dialog.ScreenToClient(&rect);
            return rect;
        };
        const CRect canvas = placeOf(IDC_TRIM_CANVAS);
        const CRect ok = placeOf(IDOK);
        const CRect combo = placeOf(IDC_TRIM_ASPECT);
        CRect window;
        dialog.GetWindowRect(&window);
        dialog.SetWindowPos(nullptr, 0, 0, window.Width() + 100, window.Height() + 60, SWP_NOMOVE | SWP_NOZORDER);
        lum::user::PumpUntilIdle();
        // The three controls follow the dialog in different ways: the canvas keeps its top-left
        // corner and stretches, OK moves with the bottom-right corner, and the aspect list moves
        // down with the bottom side.
        EXPECT_EQ(placeOf(IDC_TRIM_CANVAS), CRect(canvas.left, canvas.top, canvas.right + 100, canvas.bottom + 60));
        EXPECT_EQ(placeOf(IDOK), CRect(ok.left + 100, ok.top + 60, ok.right + 100, ok.bottom + 60));
        EXPECT_EQ(placeOf(IDC_TRIM_ASPECT), CRect(combo.left, combo.top + 60, combo.right, combo.bottom + 60));
        ClickCancel(dialog);
    });
}

TEST_F(TrimDialog, AnUnreadableFileStillGivesAWorkingCanvas)
{
    const std::string path = (m_home.Path() / "broken.jpg").string();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a picture", file);
    std::fclose(file);
    // The list knows no size either, so nothing tells the dialog how large the photo is.
    auto list = List(0, 0);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        // Without a size from the file or the list the canvas falls back on a picture of 64 x 64.
        // Being square, it counts as landscape.
        EXPECT_EQ(canvas.GetDisplaySize(), CSize(64, 64));
        EXPECT_EQ(dialog.GetOrientation(), TrimDlg::Landscape);
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 32, 32));
        EXPECT_EQ(canvas.GetCropRect(), CRect(0, 0, 32, 32));
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetTrimRect(), CRect(0, 0, 32, 32));
}

TEST_F(TrimDialog, AJpegWhoseDataIsCutShortKeepsItsSizeAndShowsWhatItHolds)
{
    // The header is read at once and the data decoded meanwhile: a photo cut
    // off in its data keeps the crop in the header's pixels and shows its
    // decoded top over the grey of the part that is missing.
    TImage photo = SolidImage(800, 600, 200, 200, 200);
    const std::string whole = (m_home.Path() / "whole.jpg").string();
    TImageJPEG writer(90);
    ASSERT_GE(photo.SetImage(&writer, whole.c_str(), 1), 0);
    const std::string path = (m_home.Path() / "cut.jpg").string();
    // With an error_code the file functions report a failure instead of throwing, and the
    // assertions turn it into a failed test.
    std::error_code error;
    std::filesystem::copy_file(whole, path, error);
    ASSERT_FALSE(error);
    // A third of the bytes still holds the header and the beginning of the picture data.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3, error);
    ASSERT_FALSE(error);
    auto list = List(800, 600);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        EXPECT_EQ(canvas.GetFileSize(), CSize(800, 600));
        EXPECT_EQ(canvas.GetCropRect(), CRect(0, 0, 800, 600));
        FitCanvas(canvas);
        const auto pixels = lum::user::GrabWindowPixels(canvas.GetSafeHwnd());
        const CSize size = canvas.GetDisplaySize();
        // The probes lie at a tenth and at nine tenths of the height, far from where the data
        // breaks off. The crop covers the whole picture, so neither is darkened.
        const POINT top = ClientOf(canvas, size.cx / 2.0, size.cy / 10.0);
        const POINT bottom = ClientOf(canvas, size.cx / 2.0, size.cy * 9 / 10.0);
        const COLORREF held = pixels.ColorAt(top.x, top.y);
        EXPECT_NEAR(GetRValue(held), 200, 6);
        EXPECT_NEAR(GetGValue(held), 200, 6);
        // Compared exactly, as this grey is filled in and not decoded; the decoded part above
        // needs a tolerance for the losses of JPEG.
        EXPECT_EQ(pixels.ColorAt(bottom.x, bottom.y), RGB(128, 128, 128));
        ClickCancel(dialog);
    });
}

TEST_F(TrimDialog, OpenedAgainTheDialogStartsFromTheListsTrim)
{
    const std::string path = WritePhoto(400, 300);
    auto list = List(400, 300);
    list->Push(std::make_unique<ImageOperationTrim>(100, 50, 300, 250));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    // The same dialog object is run twice, so a crop left over from the first run would show in
    // the second.
    for (int round = 0; round < 2; ++round) {
        RunModal(dialog, [&] {
            CropCanvas& canvas = *dialog.GetCanvas();
            EXPECT_EQ(canvas.GetCropRect(), CRect(100, 50, 300, 250)) << "round " << round;
            FitCanvas(canvas);
            // The first round drags the crop's corner; the second must not see it.
            Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, 350, 280));
            // Makes sure that the drag really changed the crop; the second round would prove
            // nothing otherwise.
            EXPECT_NE(canvas.GetCropRect(), CRect(100, 50, 300, 250));
            ClickCancel(dialog);
        });
    }
}

TEST_F(TrimDialog, ALargeJpegIsShownReducedWhileItsCropStaysInPhotoPixels)
{
    // Left half blue, right half orange: the canvas must show the photo, not
    // a corner of it, though the file is decoded at a fraction of its size.
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    TImage photo = SolidImage(kWidth, kHeight, 200, 80, 20);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* line = photo.GetLine(y);
        // Three bytes a pixel in the order blue, green, red, written from column 2000 to the end
        // of the line.
        for (int x = kWidth / 2; x < kWidth; ++x) {
            line[3 * x] = 20;
            line[3 * x + 1] = 140;
            line[3 * x + 2] = 240;
        }
    }
    const std::string path = (m_home.Path() / "large.jpg").string();
    TImageJPEG writer(90);
    ASSERT_GE(photo.SetImage(&writer, path.c_str(), 1), 0);
    auto list = List(kWidth, kHeight);
    list->Push(std::make_unique<ImageOperationTrim>(1000, 750, 3000, 2250));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        EXPECT_EQ(canvas.GetPhotoSize(), CSize(kWidth, kHeight));
        const int limitWidth = std::max(640, ::GetSystemMetrics(SM_CXSCREEN) / 2);
        const int limitHeight = std::max(480, ::GetSystemMetrics(SM_CYSCREEN) / 2);
        int w = 0;
        int h = 0;
        FitSize(kWidth, kHeight, limitWidth, limitHeight, &w, &h);
        EXPECT_EQ(canvas.GetDisplaySize(), CSize(w, h));
        // Opened on its trim, in the photo's pixels within one display pixel.
        const CRect crop = canvas.GetCropRect();
        // The width of one display pixel in photo pixels, plus one for the part lost in the
        // division: for a display 720 wide, 4000 / 720 + 1 = 6.
        const int slack = kWidth / w + 1;
        EXPECT_NEAR(crop.left, 1000, slack);
        EXPECT_NEAR(crop.top, 750, slack);
        EXPECT_NEAR(crop.right, 3000, slack);
        EXPECT_NEAR(crop.bottom, 2250, slack);
        FitCanvas(canvas);
        const auto pixels = lum::user::GrabWindowPixels(canvas.GetSafeHwnd());
        // The probes lie a tenth of the width to either side of the colour boundary. The trim
        // spans 0.25 to 0.75 of both sides, so they are also inside the crop and keep the photo's
        // colours.
        const POINT left = ClientOf(canvas, w * 0.4, h / 2.0);
        const POINT right = ClientOf(canvas, w * 0.6, h / 2.0);
        const COLORREF blue = pixels.ColorAt(left.x, left.y);
        const COLORREF orange = pixels.ColorAt(right.x, right.y);
        EXPECT_NEAR(GetBValue(blue), 200, 8);
        EXPECT_NEAR(GetRValue(blue), 20, 8);
        EXPECT_NEAR(GetBValue(orange), 20, 8);
        EXPECT_NEAR(GetRValue(orange), 240, 8);
        ClickCancel(dialog);
    });
}

TEST_F(TrimDialog, TheCanvasDarkensOutsideTheCropAndDrawsRedHandles)
{
    const std::string path = WritePhoto(400, 300, 100, 100, 100);
    auto list = List(400, 300);
    list->Push(std::make_unique<ImageOperationTrim>(100, 100, 300, 200));
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        lum::user::PumpUntilIdle();
        const auto pixels = lum::user::GrabWindowPixels(canvas.GetSafeHwnd());
        const POINT outside = ClientOf(canvas, 30, 30);
        const POINT inside = ClientOf(canvas, 150, 130);
        const POINT corner = CropCorner(canvas, false, false);
        // Equals three parts of the photo and one part of pure red: 100 * 3 / 4 = 75 in each
        // channel, and 255 / 4 = 63 more in red makes 138.
        EXPECT_EQ(pixels.ColorAt(outside.x, outside.y), RGB(138, 75, 75));
        EXPECT_EQ(pixels.ColorAt(inside.x, inside.y), RGB(100, 100, 100));
        EXPECT_EQ(pixels.ColorAt(corner.x, corner.y), RGB(255, 0, 0));
        const CRect& shown = canvas.GetDisplayRect();
        // The canvas need not have the picture's proportions, so a margin is left at the sides or
        // above and below. Without one there is no background to check. A COLORREF holds blue in
        // its upper byte, so this is red 181, green 181, blue 189.
        if (shown.left > 0) {
            EXPECT_EQ(pixels.ColorAt(0, shown.top), COLORREF(0xBDB5B5));
        } else if (shown.top > 0) {
            EXPECT_EQ(pixels.ColorAt(shown.left, 0), COLORREF(0xBDB5B5));
        }
        ClickCancel(dialog);
    });
}

} // namespace

TEST_F(TrimDialog, AJpegWhoseFrameHeaderLiesPastItsFirstBytesKeepsItsSizeAndPicture)
{
    // The canvas takes the photo's size from the file's first bytes; three
    // full application segments ahead of the frame header push it past them,
    // and the size must then come from the whole file.
    TImage photo = SolidImage(400, 300, 30, 160, 220);
    const std::string plain = (m_home.Path() / "plain.jpg").string();
    TImageJPEG writer(90);
    ASSERT_GE(photo.SetImage(&writer, plain.c_str(), 1), 0);
    std::ifstream in(plain, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 2u);
    std::vector<char> padding;
    for (int segment = 0; segment < 3; ++segment) {
        // The length that follows the marker counts its own two bytes, so 65533 bytes of filling
        // complete it. With the marker a segment takes 65537 bytes, and the three take 196611.
        const char header[] = { char(0xFF), char(0xE9), char(0xFF), char(0xFF) }; // APP9, 65535 bytes
        padding.insert(padding.end(), header, header + 4);
        padding.insert(padding.end(), 65533, 'x');
    }
    // A JPEG has to begin with its two-byte start marker, so the segments go in right behind it.
    bytes.insert(bytes.begin() + 2, padding.begin(), padding.end());
    const std::string path = (m_home.Path() / "padded.jpg").string();
    // The temporary stream is closed at the end of the statement, so the file is complete when its
    // size is read below.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Guards the premise: if the padding did not outgrow the first bytes that are read, the test
    // would pass without trying the whole file.
    ASSERT_GT(std::filesystem::file_size(path), kEmbeddedPreviewBytes);

    auto list = List(400, 300);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        EXPECT_EQ(canvas.GetFileSize(), CSize(400, 300));
        EXPECT_EQ(canvas.GetCropRect(), CRect(0, 0, 400, 300));
        FitCanvas(canvas);
        const auto pixels = lum::user::GrabWindowPixels(canvas.GetSafeHwnd());
        const POINT inside = ClientOf(canvas, 160, 110); // off the crop's guide lines
        const COLORREF shown = pixels.ColorAt(inside.x, inside.y);
        EXPECT_NEAR(GetBValue(shown), 30, 8);
        EXPECT_NEAR(GetGValue(shown), 160, 8);
        EXPECT_NEAR(GetRValue(shown), 220, 8);
        ClickCancel(dialog);
    });
}

// Enter with the aspect list holding the focus (as it has from the start)
// acts as OK once the crop has changed, as in every dialog; the list kept it
// for itself.
TEST_F(TrimDialog, EnterActsAsOkOnceTheCropChanged)
{
    const std::string path = WritePhoto(1600, 1200);
    auto list = List(1600, 1200);
    TrimDlg dialog(path.c_str(), list.get(), nullptr);
    CRect seen;
    const INT_PTR result = RunModal(dialog, [&] {
        CropCanvas& canvas = *dialog.GetCanvas();
        const CSize display = canvas.GetDisplaySize();
        // The crop has to change first, because OK is disabled until it does.
        Drag(canvas, CropCorner(canvas, true, true), ClientOf(canvas, display.cx / 2.0, display.cy / 2.0));
        seen = canvas.GetCropRect();
        ::SetFocus(::GetDlgItem(dialog.GetSafeHwnd(), IDC_TRIM_ASPECT));
        // Handled by the dialog's own loop, as typed.
        lum::user::InjectKey(VK_RETURN, true);
        // No button is clicked in this script, so the key alone has to end the dialog with IDOK.
        lum::user::InjectKey(VK_RETURN, false);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetTrimRect(), seen);
}
