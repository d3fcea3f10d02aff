// The tree control's state images: splitting strips, transparent colours, the
// image list's entries, the default button strip, and an item drawn with them.
#include "uikit/UITreeImageList.h"
#include "uikit/UITreeItem.h"

#include "afxgdi.h"
#include "duzo_image.h"
#include "gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Red and blue are both 0xFF here, so the value reads the same whichever end of the COLORREF holds
// red.
constexpr COLORREF kMagenta = 0xFF00FF;
// The four bands of the test strip, top to bottom.
constexpr COLORREF kBands[4] = { RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0) };

// A 16 x 64 strip of four coloured 16 x 16 images; the top-left 4 x 4 pixels
// of every image are magenta.
TImage MakeStrip()
{
    TImage strip;
    // EXPECT rather than ASSERT, because the fatal gtest macros need a function that returns void
    // and this one returns the strip.
    EXPECT_TRUE(strip.Create(16, 64, DUZO_PF_24BIT));
    for (int y = 0; y < 64; ++y) {
        BYTE* row = strip.GetLine(y);
        for (int x = 0; x < 16; ++x) {
            // y / 16 picks the band and y % 16 the row inside that image. Row 35 is row 3 of image
            // 2, so its first four pixels are magenta and the other twelve are kBands[2].
            const COLORREF c = (x < 4 && y % 16 < 4) ? kMagenta : kBands[y / 16];
            // Bytes of a 24-bit pixel are stored blue, green, red. SetPixelAt reads them back in
            // the same order.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    return strip;
}

// Pixel (x, y from the top) of state image `state` of a set.
COLORREF SetPixelAt(const UITreeImageSet& set, int state, int x, int y)
{
    // Rows are padded to a multiple of four bytes. A 16 pixel row is 48 bytes and needs no
    // padding, but the 9 pixel rows of the default button take 27 bytes and are stored as 28.
    const int stride = (set.Width() * 3 + 3) & ~3;
    // The set's rows are stored bottom-up, so y is flipped: for a 16 pixel high image, y = 0 is
    // stored row 15, at byte offset 15 * 48 = 720. Neither state nor the coordinates are range
    // checked.
    const BYTE* p = set.states[state] + static_cast<size_t>(set.Height() - 1 - y) * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// A 24-bit off-screen canvas to draw on and read back.
class TreeCanvas {
public:
    TreeCanvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // top-down
        info.bmiHeader.biPlanes = 1;
        // At 32 bits per pixel a row is exactly width * 4 bytes with no padding, which is what At
        // relies on for its offset.
        info.bmiHeader.biBitCount = 32;
        m_dc.Attach(::CreateCompatibleDC(nullptr));
        // The section hands back a direct pointer to its pixels in m_bits, so At can read what GDI
        // drew without copying the bitmap.
        m_bitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
        m_old = ::SelectObject(m_dc, m_bitmap);
    }
    // The old bitmap goes back into the DC first, since GDI does not delete a bitmap that is still
    // selected. m_dc is destroyed only after this body has run, so it can still be used here.
    ~TreeCanvas()
    {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
    }
    CDC* DC() { return &m_dc; }
    void Fill(COLORREF c)
    {
        RECT all = { 0, 0, m_width, m_height };
        m_dc.FillSolidRect(&all, c);
    }
    COLORREF At(int x, int y) const
    {
        // Rows run top-down, so no flip is needed, unlike in SetPixelAt. The coordinates must lie
        // inside the canvas. On a 40 pixel wide canvas, (20, 20) is at byte (20 * 40 + 20) * 4 =
        // 3280.
        const BYTE* p = m_bits + (static_cast<size_t>(y) * m_width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }
    // Pixels of the rectangle that differ from `c`.
    int CountOtherThan(const RECT& r, COLORREF c) const
    {
        // Right and bottom are exclusive, as usual for a RECT, so CRect(0, 0, 20, 20) covers 400
        // pixels. Each comparison adds 0 or 1.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += At(x, y) != c;
        return n;
    }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    HBITMAP m_bitmap { nullptr };
    HGDIOBJ m_old { nullptr };
    // Points into the memory of m_bitmap and is valid only as long as that bitmap exists; it is
    // not freed separately.
    BYTE* m_bits { nullptr };
};

// Owns a uniquely named directory for one test and removes it with its contents at the end of the
// scope.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string and
        // holds the real directory name only after the call succeeds.
        std::string pattern = (std::filesystem::temp_directory_path() / "uitree-test.XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempDir()
    {
        // The overload with an error code reports failure through it instead of throwing, which
        // matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string WriteBmp(const TempDir& dir, const char* name, TImage& picture)
{
    const std::string path = dir.File(name);
    TImageBMP writer;
    EXPECT_GE(picture.SetImage(&writer, path.c_str()), 0);
    return path;
}

} // namespace

TEST(UITreeImages, SplitsAStripIntoFourStatesFromTheTop)
{
    TImage strip = MakeStrip();
    UITreeImageSet set;
    UITreeImageSet mask;
    // A COLORREF of -1 is 0xFFFFFFFF, which no RGB value can equal; it stands for "no transparent
    // colour" and leaves the mask empty.
    ASSERT_TRUE(SplitStateImages(strip, &set, 4, static_cast<COLORREF>(-1), &mask));
    EXPECT_EQ(set.Width(), 16);
    EXPECT_EQ(set.Height(), 16);
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(SetPixelAt(set, state, 10, 10), kBands[state]);
        EXPECT_EQ(SetPixelAt(set, state, 0, 0), kMagenta); // no transparent colour: kept
    }
    EXPECT_FALSE(mask.HasPixels());
}

TEST(UITreeImages, TransparentColourBecomesBlackWithABlackMask)
{
    TImage strip = MakeStrip();
    UITreeImageSet set;
    UITreeImageSet mask;
    ASSERT_TRUE(SplitStateImages(strip, &set, 4, kMagenta, &mask));
    ASSERT_TRUE(mask.HasPixels());
    EXPECT_EQ(mask.Height(), 16);
    // Pixel (1, 1) lies in the magenta corner and (8, 8) outside it. The set and its mask must
    // agree: black in both where transparent, the stored colour with a white mask elsewhere.
    EXPECT_EQ(SetPixelAt(set, 2, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(SetPixelAt(mask, 2, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(SetPixelAt(set, 2, 8, 8), kBands[2]);
    EXPECT_EQ(SetPixelAt(mask, 2, 8, 8), RGB(255, 255, 255));
}

TEST(UITreeImages, DrawingWithAMaskShowsTheBackgroundThroughTransparentPixels)
{
    TImage strip = MakeStrip();
    UITreeImageSet set;
    UITreeImageSet mask;
    ASSERT_TRUE(SplitStateImages(strip, &set, 4, kMagenta, &mask));
    TreeCanvas canvas(40, 40);
    constexpr COLORREF kBk = RGB(10, 20, 30);
    canvas.Fill(kBk);
    // Stretched to twice the size: the 4 x 4 corner becomes 8 x 8.
    DrawStateImage(canvas.DC()->GetSafeHdc(), CRect(4, 4, 36, 36), set, &mask, 1);
    // The scale is 32 / 16 = 2 from origin 4. Canvas pixel 5 comes from image pixel 0, and 11 from
    // image pixel 3, the last transparent one; 20 comes from pixel 8, which is opaque.
    EXPECT_EQ(canvas.At(5, 5), kBk);
    EXPECT_EQ(canvas.At(11, 11), kBk);
    EXPECT_EQ(canvas.At(20, 20), kBands[1]);
    EXPECT_EQ(canvas.At(2, 2), kBk); // outside the image

    // Without the mask the transparent pixels are drawn as stored (black).
    canvas.Fill(kBk);
    DrawStateImage(canvas.DC()->GetSafeHdc(), CRect(4, 4, 36, 36), set, nullptr, 1);
    EXPECT_EQ(canvas.At(5, 5), RGB(0, 0, 0));
}

TEST(UITreeImages, ImageListEntriesFromFiles)
{
    // Declared first so that it is destroyed last, after everything that uses the files in it.
    TempDir dir;
    TImage strip = MakeStrip();
    const std::string normal = WriteBmp(dir, "normal.bmp", strip);
    const std::string expanded = WriteBmp(dir, "expanded.bmp", strip);
    const CRect imageRect(0, 2, 16, 18);
    const CRect textRect(20, 0, 120, 20);

    UITreeImageList list;
    // The same file for both states is read once: one buffer for both.
    const std::string sameCopy = normal; // a different pointer with the same text
    // Add returns the index of the new entry, so the expected values below count up from 0 and
    // depend on the order of the calls.
    ASSERT_EQ(list.Add(normal.c_str(), sameCopy.c_str(), imageRect, textRect, DT_LEFT, kMagenta), 0);
    const UITreeImageEntry* entry = list.Get(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->collapsed.pixels, entry->expanded.pixels);
    EXPECT_TRUE(entry->Mask(true) != nullptr);
    EXPECT_EQ(entry->textRect, textRect);

    // Two files: two buffers; an expanded file alone serves both states.
    ASSERT_EQ(list.Add(normal.c_str(), expanded.c_str(), imageRect, textRect, 0, static_cast<COLORREF>(-1)), 1);
    EXPECT_NE(list.Get(1)->collapsed.pixels, list.Get(1)->expanded.pixels);
    EXPECT_EQ(list.Get(1)->Mask(false), nullptr);
    ASSERT_EQ(list.Add(nullptr, expanded.c_str(), imageRect, textRect, 0, static_cast<COLORREF>(-1)), 2);
    EXPECT_EQ(list.Get(2)->collapsed.pixels, list.Get(2)->expanded.pixels);
    EXPECT_TRUE(list.Get(2)->collapsed.HasPixels());

    // No files: an entry that carries only its rectangles.
    ASSERT_EQ(list.Add(nullptr, nullptr, imageRect, textRect, 0, static_cast<COLORREF>(-1)), 3);
    EXPECT_FALSE(list.Get(3)->collapsed.HasPixels());

    // A file that does not read adds nothing.
    const std::string missing = dir.File("missing.bmp");
    EXPECT_EQ(list.Add(missing.c_str(), nullptr, imageRect, textRect, 0, static_cast<COLORREF>(-1)), -1);
    // Here the first file reads and only the second fails; the call must still leave no
    // half-filled entry behind, which the count of 4 confirms.
    EXPECT_EQ(list.Add(normal.c_str(), missing.c_str(), imageRect, textRect, 0, static_cast<COLORREF>(-1)), -1);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.Get(4), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
}

TEST(UITreeImages, ReplacingAnEntrysImages)
{
    UITreeImageList list;
    ASSERT_EQ(list.Add(nullptr, nullptr, CRect(0, 0, 16, 16), CRect(20, 0, 80, 16), 0, static_cast<COLORREF>(-1)), 0);
    TImage strip = MakeStrip();
    // Set works only on an existing index. With one entry in the list, index 1 is refused rather
    // than appended.
    EXPECT_FALSE(list.Set(1, &strip, nullptr, static_cast<COLORREF>(-1)));
    EXPECT_FALSE(list.Set(-1, &strip, nullptr, static_cast<COLORREF>(-1)));

    ASSERT_TRUE(list.Set(0, &strip, &strip, kMagenta));
    // This pointer is kept across the Set calls that follow, so the later checks rely on Set
    // changing the entry in place.
    const UITreeImageEntry* entry = list.Get(0);
    EXPECT_EQ(entry->collapsed.pixels, entry->expanded.pixels); // the same picture counts once
    EXPECT_TRUE(entry->collapsedMask.HasPixels());

    // A picture that does not split leaves the entry without images.
    TImage empty;
    // The entry still holds images and a mask from the successful Set above; otherwise the checks
    // that they are gone would prove nothing.
    EXPECT_FALSE(list.Set(0, &empty, nullptr, kMagenta));
    EXPECT_FALSE(entry->collapsed.HasPixels());
    EXPECT_FALSE(entry->expanded.HasPixels());
    EXPECT_FALSE(entry->collapsedMask.HasPixels());

    // Two null pictures are a valid request for no images and succeed, whereas a picture that
    // cannot be split returns false.
    EXPECT_TRUE(list.Set(0, nullptr, nullptr, kMagenta));
    EXPECT_FALSE(entry->collapsed.HasPixels());
}

TEST(UITreeImages, DefaultButtonStripShowsPlusWhenCollapsedAndMinusWhenExpanded)
{
    UITreeImageSet set;
    MakeDefaultButtonImage(&set);
    ASSERT_EQ(set.Width(), 9);
    ASSERT_EQ(set.Height(), 9);
    for (int state = 0; state < 4; ++state) {
        SCOPED_TRACE(state);
        // States 0 and 2 show the plus and 1 and 3 the minus. Both have the horizontal bar on row
        // 4; only the plus has black at the ends of the vertical bar, (4, 2) and (4, 6).
        const bool plus = state == 0 || state == 2;
        EXPECT_EQ(SetPixelAt(set, state, 0, 0), 0x808080u);
        EXPECT_EQ(SetPixelAt(set, state, 8, 8), 0x808080u);
        EXPECT_EQ(SetPixelAt(set, state, 1, 1), 0xFFFFFFu);
        EXPECT_EQ(SetPixelAt(set, state, 2, 4), 0u);
        EXPECT_EQ(SetPixelAt(set, state, 6, 4), 0u);
        // The bar starts at x = 2, leaving one white pixel between it and the grey frame.
        EXPECT_EQ(SetPixelAt(set, state, 1, 4), 0xFFFFFFu);
        EXPECT_EQ(SetPixelAt(set, state, 4, 2), plus ? 0u : 0xFFFFFFu);
        EXPECT_EQ(SetPixelAt(set, state, 4, 6), plus ? 0u : 0xFFFFFFu);
    }
}

TEST(UITreeImages, ItemDrawsItsStateImageAndItsStateBackground)
{
    TImage strip = MakeStrip();
    UITreeImageList list;
    ASSERT_EQ(list.Add(nullptr, nullptr, CRect(2, 2, 18, 18), CRect(22, 0, 100, 20), 0, kMagenta), 0);
    ASSERT_TRUE(list.Set(0, &strip, nullptr, kMagenta));
    ASSERT_EQ(list.Add(nullptr, nullptr, CRect(2, 2, 18, 18), CRect(22, 0, 100, 20), 0, kMagenta), 1);

    TreeCanvas canvas(120, 60);
    constexpr COLORREF kControlBk = RGB(240, 240, 240);
    canvas.Fill(RGB(1, 2, 3));
    UITreeItem item;
    item.SetImageList(&list);
    item.SetImageIndex(0);
    item.SetItemRect(CRect(0, 20, 120, 40));
    item.SetSelectedBkColor(RGB(0, 90, 0));

    // Normal state at an indentation of 10, scrolled up by 10.
    item.Draw(canvas.DC(), kControlBk, CPoint(0, 10), 10);
    EXPECT_EQ(canvas.At(12 + 8, 10 + 10), kBands[0]); // image at (2 + 10, 2) in the row
    EXPECT_EQ(canvas.At(12 + 1, 10 + 3), kControlBk);  // transparent corner
    EXPECT_EQ(canvas.At(1, 11), kControlBk);
    EXPECT_EQ(canvas.At(1, 9), RGB(1, 2, 3));           // above the row

    item.SetSelected(TRUE);
    // Selection changes two things at once: the image comes from the last band of the strip, and
    // the colour seen through its corner is the selected background instead of the control's.
    item.Draw(canvas.DC(), kControlBk, CPoint(0, 10), 10);
    EXPECT_EQ(canvas.At(12 + 8, 10 + 10), kBands[3]);
    EXPECT_EQ(canvas.At(12 + 1, 10 + 3), RGB(0, 90, 0));

    // An entry without images draws the text only.
    canvas.Fill(RGB(1, 2, 3));
    UITreeItem plain;
    plain.SetImageList(&list);
    plain.SetImageIndex(1);
    plain.SetText("Holiday");
    plain.SetItemRect(CRect(0, 0, 120, 20));
    // Without a DC the text cannot be measured, so the entry's whole text rectangle, x from 22 to
    // 100, is used.
    plain.SetTextRect(plain.MeasureTextRect(nullptr));
    ::SetTextColor(canvas.DC()->GetSafeHdc(), RGB(0, 0, 0));
    plain.Draw(canvas.DC(), kControlBk, CPoint(0, 0), 0);
    EXPECT_EQ(canvas.CountOtherThan(CRect(0, 0, 20, 20), kControlBk), 0);
    // Only a lower bound is checked, because the exact number of text pixels depends on the font.
    EXPECT_GT(canvas.CountOtherThan(CRect(22, 0, 100, 20), kControlBk), 10);
}

TEST(UITreeImages, MeasuredTextFitsOnlyPlainTextBesideTheImage)
{
    UITreeImageList list;
    // The three entries differ only in what decides the fitting: plain text starting at 20, right
    // of the image's edge at 16; the same rectangle but centred; and text starting at 10, which
    // overlaps the image.
    list.Add(nullptr, nullptr, CRect(0, 0, 16, 16), CRect(20, 0, 200, 16), 0, static_cast<COLORREF>(-1));
    list.Add(nullptr, nullptr, CRect(0, 0, 16, 16), CRect(20, 0, 200, 16), DT_CENTER, static_cast<COLORREF>(-1));
    list.Add(nullptr, nullptr, CRect(0, 0, 16, 16), CRect(10, 0, 200, 16), 0, static_cast<COLORREF>(-1));
    // Only lends its DC for measuring; nothing is drawn, so its size does not matter.
    TreeCanvas canvas(10, 10);
    UITreeItem item;
    item.SetText("iiii");
    item.SetImageList(&list);
    item.SetItemRect(CRect(5, 40, 300, 60));

    item.SetImageIndex(0);
    CRect fitted = item.MeasureTextRect(canvas.DC());
    EXPECT_EQ(fitted.left, 20);
    EXPECT_GT(fitted.right, 20);
    EXPECT_LT(fitted.right, 200);
    EXPECT_EQ(item.MeasureTextRect(nullptr).right, 200);
    // The bounds join the image and the fitted text and are then moved by the item's origin (5,
    // 40). The bottom is 40 + 16 = 56, from the entry's rectangles, not the row's own 60.
    EXPECT_EQ(item.GetBoundsRect(canvas.DC()), CRect(5, 40, fitted.right + 5, 56));

    item.SetImageIndex(1); // centred
    EXPECT_EQ(item.MeasureTextRect(canvas.DC()).right, 200);
    item.SetImageIndex(2); // over the image
    EXPECT_EQ(item.MeasureTextRect(canvas.DC()).right, 200);
    // With index -1 there is no entry to take a text rectangle from, so the result is empty even
    // though the item has text.
    item.SetImageIndex(-1);
    EXPECT_TRUE(item.MeasureTextRect(canvas.DC()).IsRectEmpty());
}
