/*
 * Checks the painting helpers by drawing into a small canvas or a live window and then reading
 * pixels or pixel counts back. Pictures are made on the spot: WriteBands saves bands of solid
 * colour into a temporary folder, and the strip and skin tests load them again, so a frame is
 * recognised by its colour. The canvas tests count on a new canvas being white, which lets
 * untouched pixels prove that nothing was drawn outside the intended area. Tests of the buffer and
 * of the GDI holders use inner braces, because what they check happens when an object goes out of
 * scope.
 */
#include "UiTest.h"

#include "uikit/GdiObjectSelector.h"
#include "uikit/ScopedGdiObject.h"
#include "uikit/SkinImage.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UIImageStrip.h"
#include "uikit/UIMemDC.h"
#include "uikit/UITheme.h"

#include "duzo_image.h"

#include <fstream>

namespace {

// A 24-bit BMP of `bands` horizontal bands, each `bandHeight` rows, coloured
// band by band from the top.
std::string WriteBands(const uitest::TempFolder& folder, const std::vector<COLORREF>& bands, int bandHeight,
                       int width = 6)
{
    TImageBMP image;
    EXPECT_TRUE(image.Create(width, static_cast<LONG>(bands.size()) * bandHeight, DUZO_PF_24BIT));
    for (size_t band = 0; band < bands.size(); ++band) {
        for (int row = 0; row < bandHeight; ++row) {
            BYTE* line = image.GetLine(static_cast<LONG>(band) * bandHeight + row);
            for (int x = 0; x < width; ++x) {
                // A 24-bit bitmap stores each pixel as blue, green, red, the reverse of the order
                // in the RGB macro.
                line[x * 3] = GetBValue(bands[band]);
                line[x * 3 + 1] = GetGValue(bands[band]);
                line[x * 3 + 2] = GetRValue(bands[band]);
            }
        }
    }
    // The file name is fixed, so a second call with the same folder overwrites the first strip. A
    // test that needs both must finish with the first or rename it.
    const std::string path = (folder / "strip.bmp").string();
    EXPECT_GE(image.SetImage(&image, path.c_str()), 0);
    return path;
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kPaintWhite = RGB(255, 255, 255);

TEST(UIImageStripTest, SlotsShowTheirFramesCountedFromTheTop)
{
    uitest::TempFolder folder;
    const std::string path = WriteBands(folder, { kRed, kGreen, kBlue }, 10);
    UIImageStrip strip;
    // Each entry gives the frame for one of the seven slots, counted from 1, and 0 leaves the slot
    // without a picture. Three frames share the 30 rows, which makes a frame 10 rows high.
    const int map[7] = { 1, 2, 3, 0, 0, 0, 0 };
    ASSERT_TRUE(strip.Load(path.c_str(), map));
    EXPECT_EQ(strip.GetWidth(), 6);
    EXPECT_EQ(strip.GetFrameHeight(), 10);
    // The bitmap info describes one frame rather than the whole 30-row picture. The positive
    // height marks its rows as stored bottom-up.
    EXPECT_EQ(strip.GetBitmapInfo()->bmiHeader.biHeight, 10);
    EXPECT_EQ(strip.GetBitmapInfo()->bmiHeader.biBitCount, 24);

    uitest::Canvas canvas(40, 20);
    strip.Draw(canvas.DC(), 0, 0, 0);
    strip.Draw(canvas.DC(), 10, 0, 1);
    strip.Draw(canvas.DC(), 20, 0, 2);
    for (int slot = 3; slot < 7; ++slot)
        strip.Draw(canvas.DC(), 30, 0, slot);
    EXPECT_EQ(canvas.Count(0, 0, 6, 10, kRed), 60);
    EXPECT_EQ(canvas.Count(10, 0, 6, 10, kGreen), 60);
    EXPECT_EQ(canvas.Count(20, 0, 6, 10, kBlue), 60);
    EXPECT_EQ(canvas.Count(30, 0, 10, 20, kPaintWhite), 200); // slots without a frame draw nothing
    EXPECT_EQ(canvas.Count(0, 10, 30, 10, kPaintWhite), 300); // exactly one frame high

    // A copy keeps working on its own pixels.
    UIImageStrip copy = strip;
    // The source is emptied before the copy draws. A copy that had merely borrowed the source's
    // pixels would fail here.
    strip = UIImageStrip();
    canvas.Fill(kPaintWhite);
    copy.Draw(canvas.DC(), 0, 0, 1);
    EXPECT_EQ(canvas.Count(0, 0, 6, 10, kGreen), 60);
}

TEST(UIImageStripTest, RefusesBadMapsAndFilesAndKeepsThePreviousStrip)
{
    uitest::TempFolder folder;
    const std::string path = WriteBands(folder, { kRed, kGreen }, 5);
    UIImageStrip strip;
    uitest::Canvas canvas(10, 10);
    strip.Draw(canvas.DC(), 0, 0, 0); // never loaded: nothing
    EXPECT_EQ(canvas.Count(0, 0, 10, 10, kPaintWhite), 100);

    // The two frames are swapped, so slot 0 is green. Had a later refused load replaced the strip
    // or its map, the last check of this test would no longer find green there.
    const int good[7] = { 2, 1, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(strip.Load(path.c_str(), good));

    // Ten rows could be cut into four frames, so the file's height is no reason to refuse this
    // map. The fault is in the map itself, which names frame 4 while it fills just two slots.
    const int tooHigh[7] = { 1, 4, 0, 0, 0, 0, 0 };
    const int empty[7] = {};
    const int negative[7] = { 1, -1, 0, 0, 0, 0, 0 };
    const int tooManyFrames[7] = { 1, 2, 3, 4, 5, 6, 7 }; // 7 frames in 10 rows still fit; 11 would not
    EXPECT_FALSE(strip.Load(path.c_str(), tooHigh));
    EXPECT_FALSE(strip.Load(path.c_str(), empty));
    EXPECT_FALSE(strip.Load(path.c_str(), negative));
    EXPECT_FALSE(strip.Load((folder / "missing.bmp").c_str(), good));
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load opens the file.
    std::ofstream((folder / "junk.bmp").string()) << "not a picture";
    EXPECT_FALSE(strip.Load((folder / "junk.bmp").c_str(), good));
    // This replaces strip.bmp, the file that path names as well, so it has to come after the loads
    // that expect 10 rows. Three rows divided among seven frames leave less than one row each. The
    // final draw still shows the old green frame, so the strip does not read its file again.
    const std::string tiny = WriteBands(folder, { kRed }, 3);
    EXPECT_FALSE(strip.Load(tiny.c_str(), tooManyFrames)); // fewer rows than frames

    // Still the strip of the good load: slot 0 shows frame 2 (green).
    strip.Draw(canvas.DC(), 0, 0, 0);
    EXPECT_EQ(canvas.Count(0, 0, 6, 5, kGreen), 30);
}

TEST(UIImageStripTest, ASkinStripComesFromTheResourceLibraryWhenTheFolderHasNone)
{
    // The test home has no shared user-interface folder. The caption's close
    // strip is 64 x 16: two frames of 8 rows.
    UIImageStrip strip;
    const int twoFrames[7] = { 1, 2, 0, 0, 0, 0, 0 };
    ASSERT_TRUE(strip.LoadSkin("Cap_Close_Btn.bmp", twoFrames));
    EXPECT_EQ(strip.GetWidth(), 64);
    EXPECT_EQ(strip.GetFrameHeight(), 8);
    const int empty[7] = {};
    // Each of the two refusals has a single cause: here the picture exists but the map is empty,
    // and in the next call the map is good but there is no such picture.
    EXPECT_FALSE(strip.LoadSkin("Cap_Close_Btn.bmp", empty));
    EXPECT_FALSE(strip.LoadSkin("NoSuchPicture.bmp", twoFrames));
    EXPECT_EQ(strip.GetFrameHeight(), 8) << "a refused load keeps the strip";
}

TEST(SkinImageTest, AFolderPictureThatDoesNotDecodeFallsBackToTheResourceLibrary)
{
    // The resource library's close strip is 64 pixels wide; the folder's good
    // picture is 6.
    uitest::TempFolder folder;
    const std::string dir = folder.Path().string();
    std::ofstream((folder / "Cap_Close_Btn.bmp").string()) << "not a picture";
    std::ofstream((folder / "NoSuchPicture.bmp").string()) << "not a picture";
    // WriteBands saves under its own fixed name, so the good picture gets its skin name by a
    // rename. Its width of 6 cannot be mistaken for the 64 of the resource picture, which is how
    // the width tells where a picture came from.
    std::filesystem::rename(WriteBands(folder, { kRed }, 2), folder / "Cap_Max_Btn.bmp");
    struct Case {
        const char* name;
        const char* folder;
        const char* picture;
        int width; // 0: no picture
    } cases[] = {
        { "damaged file", dir.c_str(), "Cap_Close_Btn.bmp", 64 },
        { "no folder", nullptr, "Cap_Close_Btn.bmp", 64 },
        { "empty folder name", "", "Cap_Close_Btn.bmp", 64 },
        { "folder's own picture", dir.c_str(), "Cap_Max_Btn.bmp", 6 },
        { "damaged file, no resource", dir.c_str(), "NoSuchPicture.bmp", 0 },
        { "no name", dir.c_str(), nullptr, 0 },
    };
    // The width is read only where a picture is expected; for the other cases the return value is
    // the whole check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageBMP image;
        EXPECT_EQ(LoadSkinImageFrom(image, c.folder, c.picture), c.width != 0);
        if (c.width) {
            EXPECT_EQ(image.GetWidth(), c.width);
        }
    }
}

TEST(DibHeaderSizeTest, CountsColourTableAndMasks)
{
    BITMAPINFOHEADER header {};
    // With biClrUsed at 0, an 8-bit bitmap has the full table of 256 entries of 4 bytes: 40 + 1024
    // = 1064.
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biBitCount = 8;
    EXPECT_EQ(GetDibHeaderSize(&header), 40u + 256 * 4);
    header.biClrUsed = 16;
    EXPECT_EQ(GetDibHeaderSize(&header), 40u + 16 * 4);
    // The header is reused, so biClrUsed is still 16 here and below. At 24 bits the expected size
    // is 40 all the same, so that count must not add a table.
    header.biBitCount = 24;
    EXPECT_EQ(GetDibHeaderSize(&header), 40u);
    header.biBitCount = 32;
    header.biCompression = BI_BITFIELDS;
    // Three colour masks of 4 bytes follow the header: 40 + 12 = 52. The leftover biClrUsed of 16
    // adds nothing here either.
    EXPECT_EQ(GetDibHeaderSize(&header), 52u);
}

class UIMemDCTest : public uitest::UiTest { };

TEST_F(UIMemDCTest, DrawingReachesTheTargetOnlyWhenTheBufferEnds)
{
    CClientDC client(&m_frame);
    client.FillSolidRect(CRect(0, 0, 400, 300), kPaintWhite);
    // The clip is set after the white fill so that the fill reaches the pixels around it. The
    // buffer takes its rectangle from this clip, 100 x 50 pixels starting at (50, 40).
    client.IntersectClipRect(50, 40, 150, 90);
    {
        UIMemDC memory(&client, FALSE);
        EXPECT_TRUE(memory.IsBuffered());
        EXPECT_EQ(memory.GetRect(), CRect(50, 40, 150, 90));
        memory.FillSolidRect(CRect(50, 40, 150, 90), kBlue);
        memory.FillSolidRect(CRect(60, 50, 70, 60), kRed); // the target's own coordinates
        // The target is still white while the buffer lives. The copy is made when memory is
        // destroyed at the closing brace, so the checks for red and blue must stay outside the
        // block.
        EXPECT_EQ(client.GetPixel(60, 50), kPaintWhite);
    }
    EXPECT_EQ(client.GetPixel(60, 50), kRed);
    EXPECT_EQ(client.GetPixel(50, 40), kBlue);
    EXPECT_EQ(client.GetPixel(149, 89), kBlue);
    // GetPixel gives no colour for a point outside the clip region, so the clip has to go before
    // the neighbours at x = 49 and x = 150 can be read.
    client.SelectClipRgn(nullptr);
    EXPECT_EQ(client.GetPixel(49, 40), kPaintWhite);
    EXPECT_EQ(client.GetPixel(150, 89), kPaintWhite);
}

TEST_F(UIMemDCTest, CopyBackgroundStartsFromTheTargetPixels)
{
    uitest::Canvas canvas(30, 30);
    canvas.DC()->FillSolidRect(CRect(0, 0, 30, 15), kGreen);
    {
        // With TRUE the buffer begins as a copy of the target. Rows 0 to 19 are not drawn in the
        // block, yet the whole buffer is written back at its end, so without that copy the green
        // and white rows would be lost.
        UIMemDC memory(canvas.DC(), TRUE);
        memory.FillSolidRect(CRect(0, 20, 30, 30), kRed);
    }
    EXPECT_EQ(canvas.Count(0, 0, 30, 15, kGreen), 450);
    EXPECT_EQ(canvas.Count(0, 15, 30, 5, kPaintWhite), 150);
    EXPECT_EQ(canvas.Count(0, 20, 30, 10, kRed), 300);
}

TEST(GdiObjectSelectorTest, RestoresThePreviousObjectOnceAndToleratesNothing)
{
    uitest::Canvas canvas(4, 4);
    HDC dc = canvas.Handle();
    HGDIOBJ original = GetCurrentObject(dc, OBJ_BRUSH);
    HBRUSH red = CreateSolidBrush(kRed);
    {
        GdiObjectSelector guard(dc, red);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
        {
            // This form takes the number of a stock object instead of a handle. Nested guards
            // unwind from the inside out, so red comes back first and the original brush after it.
            GdiObjectSelector stock(dc, BLACK_BRUSH);
            EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
        }
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red);
        guard.Restore();
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), original);
        // A third brush is selected by hand so that a second restore would show: if the destructor
        // acted again, it would bring back the original brush and the grey one would be gone.
        SelectObject(dc, GetStockObject(GRAY_BRUSH));
    }
    // The destructor after Restore selects nothing again.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(GRAY_BRUSH));
    // The canvas gets its own brush back. By now red is not selected in any DC here, so it can be
    // deleted.
    SelectObject(dc, original);
    DeleteObject(red);

    // The casts choose the overload that takes handles. The test passes if construction, Restore
    // and the destructor all get through null handles without a crash.
    GdiObjectSelector none(static_cast<HDC>(nullptr), static_cast<HGDIOBJ>(nullptr));
    none.Restore();
}

TEST(ScopedGdiObjectTest, DeletesWhatItHoldsOnEveryWayOut)
{
    // Plain copies of the handles outlive the block, so that GetObjectType can be asked about them
    // afterwards. It returns 0 for a handle that no longer names an object.
    HBRUSH kept = nullptr;
    HBRUSH replaced = nullptr;
    HDC dcHeld = nullptr;
    HBITMAP bitmapHeld = nullptr;
    {
        uitest::Canvas canvas(4, 4);
        ScopedGdiObject<HDC> dc(CreateCompatibleDC(canvas.Handle()));
        ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(canvas.Handle(), 4, 4));
        ASSERT_TRUE(dc && bitmap);
        dcHeld = dc;
        bitmapHeld = bitmap;
        EXPECT_EQ(GetObjectType(dcHeld), static_cast<DWORD>(OBJ_MEMDC));
        EXPECT_EQ(GetObjectType(bitmapHeld), static_cast<DWORD>(OBJ_BITMAP));
        // The selector, declared after the holders, puts the old bitmap back first.
        GdiObjectSelector selected(dc, bitmap);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmapHeld);

        ScopedGdiObject<HBRUSH> brush(CreateSolidBrush(kRed));
        replaced = brush;
        // The green brush is created before Reset runs and deletes the red one. Both exist for a
        // moment, so the new brush cannot be given the old handle value, and the check on replaced
        // is reliable.
        brush.Reset(CreateSolidBrush(kGreen));
        EXPECT_EQ(GetObjectType(replaced), 0u) << "a reset deletes the object held before";
        ScopedGdiObject<HBRUSH> moved(std::move(brush));
        // The move leaves the source empty, so just one of the two holders deletes the green
        // brush.
        EXPECT_FALSE(brush);
        // The holder is a temporary that dies at the end of this statement. Release takes the
        // brush out first, and from then on the test must delete it itself.
        kept = ScopedGdiObject<HBRUSH>(CreateSolidBrush(kPaintWhite)).Release();
        EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH)) << "a released object is the caller's";
    }
    EXPECT_EQ(GetObjectType(bitmapHeld), 0u);
    EXPECT_EQ(GetObjectType(dcHeld), 0u) << "a memory DC is deleted as a DC";
    EXPECT_TRUE(DeleteObject(kept));
    ScopedGdiObject<HPEN> none;
    none.Reset();
}

TEST(UIFramePainterTest, ButtonShadowFaceOutlineAndHotFrame)
{
    struct Case {
        int scheme;
        // The colours follow the position where they are read on a 10 x 10 button: the outline is
        // row 0 and column 0, the shadow is row 9 and column 9, and the face fills 1 to 8 in both
        // directions.
        COLORREF face, outlineCorner, outline, shadowCorner, shadow;
    };
    const Case cases[] = {
        { 0, RGB(164, 162, 152), RGB(210, 209, 204), RGB(224, 223, 219), RGB(62, 62, 58), RGB(0, 0, 0) },
        { 1, RGB(211, 212, 210), RGB(254, 255, 254), RGB(231, 232, 230), RGB(65, 65, 65), RGB(65, 65, 65) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        UIFramePainter painter(c.scheme);
        uitest::Canvas canvas(20, 20);
        painter.DrawButton(canvas.DC(), CRect(0, 0, 10, 10), FALSE, FALSE, FALSE);
        EXPECT_EQ(canvas.At(0, 0), c.outlineCorner);
        EXPECT_EQ(canvas.At(4, 0), c.outline);  // top outline
        EXPECT_EQ(canvas.At(0, 4), c.outline);  // left outline
        EXPECT_EQ(canvas.At(4, 4), c.face);
        EXPECT_EQ(canvas.At(8, 4), c.face);     // the face covers the outline's right line
        EXPECT_EQ(canvas.At(9, 4), c.shadow);   // one shadow pixel at the right
        EXPECT_EQ(canvas.At(4, 9), c.shadow);   // and at the bottom
        EXPECT_EQ(canvas.At(9, 0), c.shadowCorner);
        EXPECT_EQ(canvas.At(0, 9), c.shadowCorner);
        EXPECT_EQ(canvas.At(10, 10), kPaintWhite);

        canvas.Fill(kPaintWhite);
        // Pressed, the face covers 1 to 9 in both directions, taking the place of the shadow. The
        // accent colour is expected on its border, at (1, 1) and (9, 5), with the usual face
        // colour inside.
        painter.DrawButton(canvas.DC(), CRect(0, 0, 10, 10), FALSE, TRUE, TRUE);
        EXPECT_EQ(canvas.At(0, 0), kPaintWhite);     // pressed: no shadow, face moved down-right
        EXPECT_EQ(canvas.At(1, 1), AccentColor);
        EXPECT_EQ(canvas.At(9, 5), AccentColor);
        EXPECT_EQ(canvas.At(5, 5), c.face);
    }
    UIFramePainter painter(0);
    uitest::Canvas canvas(10, 10);
    painter.DrawPlainButton(canvas.DC(), CRect(0, 0, 10, 10), TRUE);
    EXPECT_EQ(canvas.At(4, 4), RGB(203, 247, 218));
    EXPECT_EQ(canvas.At(0, 0), RGB(214, 215, 214));
    EXPECT_EQ(canvas.At(4, 0), RGB(170, 195, 169));
    // The canvas is not cleared between these fills, so each must paint over the centre pixel left
    // by the one before.
    painter.FillBackground(canvas.DC(), CRect(0, 0, 10, 10), FALSE);
    EXPECT_EQ(canvas.At(5, 5), RGB(204, 203, 200));
    painter.FillBackground(canvas.DC(), CRect(0, 0, 10, 10), TRUE);
    EXPECT_EQ(canvas.At(5, 5), RGB(227, 247, 206));
    // The left and top edges move in by one while the right and bottom stay, so the face shrinks
    // instead of sliding out of the button. This fits the pressed button above, where (0, 0, 10,
    // 10) gives a face from 1 to 9.
    EXPECT_EQ(UIFramePainter::GetFaceRect(CRect(2, 3, 12, 13), TRUE), CRect(3, 4, 12, 13));
}

TEST(UIFramePainterTest, ArrowsPointTheirWay)
{
    const COLORREF arrow0 = RGB(246, 245, 244);
    UIFramePainter painter(0);
    uitest::Canvas canvas(40, 40);
    // A 4-pixel-wide rectangle has no room for a glyph.
    EXPECT_EQ(painter.DrawArrow(canvas.DC(), CRect(0, 0, 4, 30), UIFramePainter::Up, FALSE), 0);
    EXPECT_EQ(canvas.Count(0, 0, 40, 40, arrow0), 0);

    // Work rectangle (1, 1, 19, 19): size = 18 * 6 / 10 = 10, half 5, glyph
    // box at left 1 + 4 = 5, top 5, runs from row (column) 5 + 10 / 4 = 7.
    const CRect rect(0, 0, 21, 21);
    // The glyph has six lines, rows 7 to 12, each two pixels wider than the one before: 1, 3, 5,
    // 7, 9 and 11. The result of 6 equals that number of lines.
    EXPECT_EQ(painter.DrawArrow(canvas.DC(), rect, UIFramePainter::Up, FALSE), 6);
    EXPECT_EQ(canvas.Count(0, 0, 40, 40, arrow0), 36); // 1 + 3 + ... + 11
    EXPECT_EQ(canvas.At(10, 7), arrow0);               // the tip: row top + size / 4
    EXPECT_EQ(canvas.Count(0, 7, 40, 1, arrow0), 1);
    EXPECT_EQ(canvas.Count(0, 12, 40, 1, arrow0), 11); // the base

    // The canvas is cleared before each direction because the counts run over whole rows or
    // columns and would include the previous glyph.
    canvas.Fill(kPaintWhite);
    painter.DrawArrow(canvas.DC(), rect, UIFramePainter::Down, FALSE);
    EXPECT_EQ(canvas.Count(0, 7, 40, 1, arrow0), 11);
    EXPECT_EQ(canvas.Count(0, 12, 40, 1, arrow0), 1);

    canvas.Fill(kPaintWhite);
    painter.DrawArrow(canvas.DC(), rect, UIFramePainter::Left, FALSE);
    // For left and right the lines are columns, so the tip and the base are counted across x
    // instead of y.
    EXPECT_EQ(canvas.Count(7, 0, 1, 40, arrow0), 1);
    EXPECT_EQ(canvas.Count(12, 0, 1, 40, arrow0), 11);

    canvas.Fill(kPaintWhite);
    painter.DrawArrow(canvas.DC(), rect, UIFramePainter::Right, FALSE);
    EXPECT_EQ(canvas.Count(7, 0, 1, 40, arrow0), 11);
    EXPECT_EQ(canvas.Count(12, 0, 1, 40, arrow0), 1);

    // The second scheme draws left and right arrows as down and up ones.
    const COLORREF arrow1 = RGB(66, 66, 66);
    UIFramePainter spin(1);
    canvas.Fill(kPaintWhite);
    spin.DrawArrow(canvas.DC(), rect, UIFramePainter::Right, FALSE);
    // One pixel in row 7 and eleven in row 12 is the shape that Up gave in the first scheme.
    EXPECT_EQ(canvas.Count(0, 7, 40, 1, arrow1), 1);
    EXPECT_EQ(canvas.Count(0, 12, 40, 1, arrow1), 11);
}

TEST(UIFramePainterTest, SchemeCellStates)
{
    struct Case {
        BOOL first, second, third;
        // In a 12 x 12 cell the border is the ring at 0 and 11. The next ring, at 1 and 10, has
        // one colour along the top and left and another along the bottom and right, and the fill
        // takes the rest.
        COLORREF border, fill, topLeft, bottomRight;
    };
    const Case cases[] = {
        { FALSE, FALSE, FALSE, RGB(71, 71, 142), RGB(226, 229, 220), RGB(226, 229, 220), RGB(48, 48, 110) },
        { FALSE, FALSE, TRUE, RGB(68, 148, 64), RGB(163, 163, 204), RGB(84, 84, 149), RGB(98, 156, 89) },
        { FALSE, TRUE, TRUE, RGB(56, 113, 67), RGB(84, 84, 149), RGB(30, 30, 40), RGB(98, 170, 94) },
        { TRUE, TRUE, TRUE, RGB(150, 155, 151), RGB(235, 237, 233), RGB(227, 229, 225), RGB(148, 152, 148) },
    };
    for (const Case& c : cases) {
        uitest::Canvas canvas(20, 20);
        DrawSchemeCell(canvas.DC(), CRect(0, 0, 12, 12), c.first, c.second, c.third);
        EXPECT_EQ(canvas.At(5, 0), c.border);
        EXPECT_EQ(canvas.At(11, 5), c.border);
        EXPECT_EQ(canvas.At(5, 5), c.fill);
        EXPECT_EQ(canvas.At(5, 1), c.topLeft);
        // The inner ring's corners are read as well, since there the two colours could overwrite
        // each other if the drawing order changed.
        EXPECT_EQ(canvas.At(1, 1), c.topLeft);
        EXPECT_EQ(canvas.At(10, 5), c.bottomRight);
        EXPECT_EQ(canvas.At(10, 10), c.bottomRight);
    }
}

TEST(UIFramePainterTest, TextBufferedDrawsWithTheTargetColoursInsideTheRectangle)
{
    uitest::Canvas canvas(80, 30);
    canvas.DC()->SetBkColor(kBlue);
    canvas.DC()->SetTextColor(kRed);
    UIFramePainter painter;
    const int height = painter.DrawTextBuffered(canvas.DC(), CRect(10, 5, 60, 25), "WWW", DT_LEFT | DT_TOP, TRUE);
    // The text checks ask just for some pixels of a colour, since the exact number depends on the
    // font. The areas outside the rectangle are counted exactly: 80 x 5 = 400 above it and 20 x 30
    // = 600 to its right.
    EXPECT_GT(height, 0);
    EXPECT_GT(canvas.Count(10, 5, 50, 20, kBlue), 0);
    EXPECT_GT(canvas.Count(10, 5, 50, 20, kRed), 0);
    EXPECT_EQ(canvas.Count(0, 0, 80, 5, kPaintWhite), 400);
    EXPECT_EQ(canvas.Count(60, 0, 20, 30, kPaintWhite), 600);

    // Without the fill, the target's pixels show behind the text.
    canvas.Fill(kGreen);
    canvas.DC()->SetBkColor(kBlue);
    painter.DrawTextBuffered(canvas.DC(), CRect(10, 5, 60, 25), "WWW", DT_LEFT | DT_TOP, FALSE);
    // Blue is the background colour of the target, so a single blue pixel would mean that the
    // rectangle or the character cells had been filled.
    EXPECT_EQ(canvas.Count(10, 5, 50, 20, kBlue), 0);
    EXPECT_GT(canvas.Count(10, 5, 50, 20, kRed), 0);
}

class EdgeTest : public uitest::UiTest { };

TEST_F(EdgeTest, FlatEdgeOverAStaticEdgeWindowIsAllFaceColour)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        DWORD exStyle;
        BOOL flat;
    };
    const Case cases[] = {
        { WS_EX_STATICEDGE, TRUE },
        { WS_EX_DLGMODALFRAME, TRUE },
        { WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE, TRUE },
        { 0, TRUE },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exStyle);
        CWnd child;
        ASSERT_TRUE(child.CreateEx(c.exStyle, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &m_frame, 1));
        // A window DC covers the borders as well as the client area, and its origin is the
        // window's top left corner. The screen rectangle is therefore shifted to start at (0, 0)
        // before it is used for drawing.
        CWindowDC dc(&child);
        CRect whole;
        child.GetWindowRect(&whole);
        whole.OffsetRect(-whole.left, -whole.top);
        // White marks the pixels that the edge leaves alone.
        dc.FillSolidRect(&whole, kPaintWhite);
        UIFramePainter().DrawEdge(&dc, whole, c.flat);
        // Every pixel the edge touched has the face colour.
        int drawn = 0;
        for (int y = 0; y < whole.Height(); ++y)
            for (int x = 0; x < whole.Width(); ++x) {
                const COLORREF pixel = dc.GetPixel(x, y);
                EXPECT_TRUE(pixel == kPaintWhite || pixel == face) << x << "," << y;
                drawn += pixel == face;
            }
        // Without this count, a DrawEdge that drew nothing would pass, because white pixels are
        // accepted above.
        EXPECT_GT(drawn, 0);
        child.DestroyWindow();
    }
}

TEST_F(EdgeTest, SunkenEdgeUsesTheSystemShades)
{
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &m_frame, 1));
    CWindowDC dc(&child);
    // The rectangle is the child's full size, so x = 49 is its last column. The edge is two pixels
    // thick, with the shadow shades at x = 0 and 1 and the light ones at x = 48 and 49.
    UIFramePainter().DrawEdge(&dc, CRect(0, 0, 50, 30), FALSE);
    EXPECT_EQ(dc.GetPixel(0, 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(dc.GetPixel(1, 5), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(dc.GetPixel(49, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dc.GetPixel(48, 5), GetSysColor(COLOR_3DLIGHT));
    child.DestroyWindow();
}

} // namespace
