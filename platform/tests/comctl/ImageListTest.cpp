/*
 * Checks image lists through the pixels they paint: pictures go in as bitmaps or icons, are drawn
 * onto a canvas of known colour, and single pixels are read back. Canvas serves both ends, as the
 * source picture and as the drawing target, and MakeList builds the three-image list that several
 * tests start from. A masked corner pixel in the pictures tells see-through drawing apart from
 * opaque drawing. The last test follows a drag image instead, reading the window's rectangle
 * between begin, enter, move, leave and end.
 */
#include "ComctlTestSupport.h"
#include "comctl/ControlSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace comctltest;

namespace {

// A 32-bit top-down DIB section with a memory DC, whose pixels a test reads and writes.
struct Canvas {
    HDC dc { nullptr };
    HBITMAP bitmap { nullptr };
    // Points into the memory of the DIB section, so it is valid only while the bitmap exists.
    uint32_t* bits { nullptr };
    int width { 0 };
    // The object the DC held at first; it has to go back in before the bitmap or the DC is
    // deleted.
    HGDIOBJ old { nullptr };

    Canvas(int w, int h, uint32_t fill)
        : width(w)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // The negative height makes row 0 the top row, which lets At use y * width + x without
        // flipping.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* raw = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
        bits = static_cast<uint32_t*>(raw);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Detaches the bitmap so it can be handed to an image list.
    HBITMAP Release()
    {
        // A bitmap can't be used freely while a DC has it selected, so it is taken out first. The
        // bitmap member stays set and the destructor still deletes it: the returned handle lasts
        // only as long as the Canvas, which is enough for calls that copy the picture.
        SelectObject(dc, old);
        old = nullptr;
        return bitmap;
    }
    // Drops the top byte, so comparisons see only 0xRRGGBB and ignore whatever drawing left in the
    // alpha byte.
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// A strip of three 4 x 4 images: red, green, blue, each with a magenta top-left pixel.
HIMAGELIST MakeList(UINT flags = ILC_COLOR24 | ILC_MASK)
{
    Canvas strip(12, 4, 0);
    const uint32_t colors[] = { 0xFF0000, 0x00FF00, 0x0000FF };
    // x / 4 picks the image and x % 4 the column inside it: x = 8, y = 0 is the magenta corner of
    // image 2, and x = 9 is its first blue pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            strip.bits[y * 12 + x] = (x % 4 == 0 && y == 0) ? kMagenta : colors[x / 4];
    HIMAGELIST list = ImageList_Create(4, 4, flags, 3, 1);
    HBITMAP bitmap = strip.Release();
    // The result is the index of the first image added, 0 in an empty list. The list copies the
    // pixels, so the strip may go away when the function returns.
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, RGB(255, 0, 255)), 0);
    return list;
}

TEST(ImageList, StripsAreCutAndDrawnWithTheirMask)
{
    HIMAGELIST list = MakeList();
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);

    struct Case { COLORREF background; UINT style; uint32_t corner; const char* what; };
    const Case cases[] = {
        { CLR_NONE, ILD_NORMAL, kWhite, "no background: the masked pixel shows what was there" },
        { RGB(255, 255, 0), ILD_NORMAL, 0xFFFF00, "a background colour fills the masked pixel" },
        { RGB(255, 255, 0), ILD_TRANSPARENT, kWhite, "ILD_TRANSPARENT ignores the background" },
    };
    for (const auto& c : cases) {
        // Each case gets a fresh white canvas, since a pixel left by the case before could hide a
        // missing draw.
        Canvas canvas(8, 8, kWhite);
        ImageList_SetBkColor(list, c.background);
        // Drawn at (2, 2), the 4 x 4 image covers 2 to 5 both ways: (2, 2) is the masked corner,
        // (3, 3) lies inside and (6, 6) just outside.
        ASSERT_TRUE(ImageList_Draw(list, 1, canvas.dc, 2, 2, c.style));
        EXPECT_EQ(canvas.At(2, 2), c.corner) << c.what;
        EXPECT_EQ(canvas.At(3, 3), 0x00FF00u) << c.what;
        EXPECT_EQ(canvas.At(6, 6), kWhite) << "nothing outside the image";
    }

    // Selected images are tinted towards the highlight colour.
    Canvas selected(4, 4, kWhite);
    ImageList_Draw(list, 1, selected.dc, 0, 0, ILD_SELECTED);
    EXPECT_NE(selected.At(1, 1), 0x00FF00u);
    Canvas masked(4, 4, kWhite);
    ImageList_Draw(list, 2, masked.dc, 0, 0, ILD_MASK);
    EXPECT_EQ(masked.At(1, 1), 0u) << "the mask is black where the image shows";
    EXPECT_EQ(masked.At(0, 0), kWhite);
    ImageList_Destroy(list);
}

TEST(ImageList, MaskBitmapsAlphaAndEditing)
{
    // A separate monochrome mask: set bits are see-through.
    Canvas image(4, 4, 0x0000FF);
    // Mask rows are padded to 16 bits, so four pixels take two bytes a row. The highest bit is the
    // leftmost pixel, hence 0x80 for the corner.
    BYTE maskRows[4 * 2] = { 0x80, 0, 0, 0, 0, 0, 0, 0 }; // only the top-left pixel set
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskRows);
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_Add(list, image.Release(), mask), 0);
    Canvas out(4, 4, kWhite);
    ImageList_Draw(list, 0, out.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(out.At(0, 0), kWhite);
    EXPECT_EQ(out.At(1, 0), 0x0000FFu);

    // A 32-bit picture with alpha blends by it.
    Canvas half(4, 4, 0x80000080); // premultiplied-looking half blue... read as straight alpha 128
    // Replaces the fill with alpha 0x80 (128) over full blue, the value the blend below is worked
    // out from.
    for (int i = 0; i < 16; ++i)
        half.bits[i] = 0x800000FF;
    HIMAGELIST alpha = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    EXPECT_EQ(ImageList_Add(alpha, half.Release(), nullptr), 0);
    Canvas blended(4, 4, kWhite);
    ImageList_Draw(alpha, 0, blended.dc, 0, 0, ILD_NORMAL);
    // With alpha 128 of 255 over white, blue stays 128 + 127 = 255, while green keeps only the
    // white's share, 255 * 127 / 255 = 127. The tolerances leave room for rounding.
    uint32_t p = blended.At(1, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 255, 2);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 127, 3) << "half white over blue";

    // Replace, remove and the handle checks.
    HIMAGELIST three = MakeList();
    Canvas gray(4, 4, 0x808080);
    // Image 0 had a see-through corner. With no mask given the new picture is opaque there, so
    // gray at (0, 0) shows that the old mask went too.
    EXPECT_TRUE(ImageList_Replace(three, 0, gray.Release(), nullptr));
    Canvas replaced(4, 4, kWhite);
    ImageList_Draw(three, 0, replaced.dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(replaced.At(0, 0), 0x808080u);
    EXPECT_EQ(ImageList_GetImageCount(three), 3);
    EXPECT_TRUE(ImageList_Remove(three, 1));
    EXPECT_EQ(ImageList_GetImageCount(three), 2);
    EXPECT_FALSE(ImageList_Remove(three, 5));
    // Index 2 was valid until the removal left two images, so this checks the bound against the
    // current count.
    EXPECT_FALSE(ImageList_Draw(three, 2, replaced.dc, 0, 0, ILD_NORMAL));
    EXPECT_TRUE(ImageList_RemoveAll(three));
    EXPECT_EQ(ImageList_GetImageCount(three), 0);
    for (HIMAGELIST l : { list, alpha, three })
        EXPECT_TRUE(ImageList_Destroy(l));
    // The handle is used after its destruction on purpose: the calls have to recognise it as dead
    // and answer FALSE or 0.
    EXPECT_FALSE(ImageList_Destroy(list)) << "a destroyed list is no longer a list";
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    DeleteObject(mask);
}

TEST(ImageList, IconsBecomeImages)
{
    Canvas color(4, 4, 0x00FF00);
    BYTE andRows[4 * 2] = { 0x80, 0, 0, 0, 0, 0, 0, 0 };
    HBITMAP andMask = CreateBitmap(4, 4, 1, 1, andRows);
    ICONINFO info;
    info.hbmColor = color.Release();
    info.hbmMask = andMask;
    // The icon gets its own copies of both bitmaps, so the Canvas and the test still own and
    // delete theirs.
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_AddIcon(list, icon), 0);
    Canvas out(4, 4, kWhite);
    ImageList_Draw(list, 0, out.dc, 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(out.At(0, 0), kWhite);
    EXPECT_EQ(out.At(2, 2), 0x00FF00u);
    ImageList_Destroy(list);
    DestroyIcon(icon);
    DeleteObject(andMask);
}

TEST(ImageList, DragImageFollowsTheMoves)
{
    Parent parent;
    HIMAGELIST list = MakeList();
    // The hot spot (1, 1) is the point of the image held under the pointer, so the window's corner
    // sits one pixel up and left of each drag position.
    ASSERT_TRUE(ImageList_BeginDrag(list, 0, 1, 1));
    ASSERT_TRUE(ImageList_DragEnter(parent.hwnd(), 20, 30));
    HWND drag = lum::comctl::DragImageWindow();
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(IsWindowVisible(drag));
    RECT frame, at;
    GetWindowRect(parent.hwnd(), &frame);
    GetWindowRect(drag, &at);
    // Drag positions count from the corner of the whole window, not of its client area: 20 - 1 =
    // 19 across and 30 - 1 = 29 down from the frame.
    EXPECT_EQ(at.left, frame.left + 19);
    EXPECT_EQ(at.top, frame.top + 29);
    ImageList_DragMove(50, 60);
    GetWindowRect(drag, &at);
    EXPECT_EQ(at.left, frame.left + 49);
    ImageList_DragLeave(parent.hwnd());
    // Leaving only hides the drag window; it is EndDrag that destroys it, as the next check shows.
    EXPECT_FALSE(IsWindowVisible(drag));
    ImageList_EndDrag();
    EXPECT_FALSE(IsWindow(drag));
    EXPECT_FALSE(ImageList_DragMove(1, 1)) << "no drag in progress";
    ImageList_Destroy(list);
}

} // namespace
