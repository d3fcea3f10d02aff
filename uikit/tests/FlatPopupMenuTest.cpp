// The popup object: items built from a menu handle, look-ups by id and
// position, the state refresh, measuring, the icon files and what a shown
// popup paints.
#include "uikit/FlatPopupMenu.h"
#include "uikit/MenuIcon.h"

#include "MenuTestUtil.h"

#include "env/AppEnv.h"

#include "gdi.h"
#include "kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Owns the menu for one test. DestroyMenu also destroys submenus attached with MF_POPUP, so a test
// must not destroy those itself. Declared ahead of the popup in a test, the handle outlives the
// popup built from it.
struct MenuHandle {
    HMENU menu { CreatePopupMenu() };
    ~MenuHandle() { DestroyMenu(menu); }
};

// The TRUE passed last makes GetItemText take a position, not a command id. The buffer starts
// zeroed, so an item without text reads as an empty string.
std::string Label(const FlatPopupMenu& popup, int index)
{
    char buffer[128] = {};
    popup.GetItemText(static_cast<UINT>(index), buffer, sizeof buffer, TRUE);
    return buffer;
}

// Measures with the popup's own font, so the expected widths follow whatever font is installed.
// DT_CALCRECT computes the rectangle and draws nothing. The format decides how "&" counts: with 0
// it is a prefix and adds no width, with DT_NOPREFIX it is an ordinary character.
int TextWidth(const FlatPopupMenu& popup, const char* text, UINT format)
{
    LOGFONT font {};
    popup.GetFont(&font);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT hfont = CreateFontIndirect(&font);
    HGDIOBJ old = SelectObject(dc, hfont);
    RECT r {};
    DrawText(dc, text, -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(hfont);
    DeleteDC(dc);
    return r.right - r.left;
}

} // namespace

TEST(FlatPopupMenuTest, BuildsItemsSeparatorsAndSubmenusFromAMenu)
{
    MenuHandle source;
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 21, "&Deep");
    AppendMenu(source.menu, MF_STRING, 11, "&Open\tCtrl+O");
    AppendMenu(source.menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(source.menu, MF_STRING, 12, ""); // no text: left out
    // From here the source menu owns sub and destroys it.
    AppendMenu(source.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&More");
    AppendMenu(source.menu, MF_STRING, 11, "Open &again");

    FlatPopupMenu popup;
    ASSERT_TRUE(popup.BuildFromMenu(nullptr, source.menu, 16));
    // Five entries went in and the one without text was dropped, which leaves "&Open" at 0, the
    // separator at 1, "&More" at 2 and "Open &again" at 3.
    ASSERT_EQ(popup.GetItemCount(), 4);
    EXPECT_EQ(popup.GetSourceMenu(), source.menu);
    // The label ends at the tab: "Ctrl+O" is kept apart from it as the accelerator.
    EXPECT_EQ(Label(popup, 0), "&Open");
    EXPECT_EQ(popup.GetItemFlags(1), FlatPopupMenu::kSeparator);
    EXPECT_EQ(Label(popup, 1), "");
    EXPECT_EQ(Label(popup, 2), "&More");
    EXPECT_EQ(popup.GetItemId(2), 0u);
    // The test takes over the submenu object and deletes it. Declared after popup, it is destroyed
    // first, while its parent still exists.
    std::unique_ptr<FlatPopupMenu> deep(popup.GetSubmenu(2));
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->GetParentMenu(), &popup);
    EXPECT_EQ(deep->GetSourceMenu(), sub);
    EXPECT_EQ(deep->FindItem(21), 0);

    // By id, the first of two items with one id answers.
    EXPECT_EQ(popup.FindItem(11), 0);
    EXPECT_EQ(popup.FindItem(99), -1);
    // With FALSE as the last argument the number is a command id. The label has five characters
    // and a terminating zero, so a buffer of five is refused, not filled with a cut-off text.
    char small[5];
    EXPECT_FALSE(popup.GetItemText(11, small, sizeof small, FALSE)); // "&Open" needs 6
    char fits[6];
    EXPECT_TRUE(popup.GetItemText(11, fits, sizeof fits, FALSE));
    EXPECT_STREQ(fits, "&Open");
    // Positions 0 and 3 both carry id 11, and the flag reaches just the first of them.
    EXPECT_TRUE(popup.SetItemFlags(11, FlatPopupMenu::kDisabled, FALSE));
    EXPECT_EQ(popup.GetItemFlags(0), FlatPopupMenu::kDisabled);
    EXPECT_EQ(popup.GetItemFlags(3), 0u);
    EXPECT_TRUE(popup.RemoveItem(11, FALSE));
    // Removing position 0 moves the rest up by one, so "Open &again", the other item with id 11,
    // goes from 3 to 2.
    EXPECT_EQ(popup.FindItem(11), 2);
    // Three items are left, so position 7 is out of range and nothing is removed.
    EXPECT_FALSE(popup.RemoveItem(7, TRUE));
    EXPECT_FALSE(popup.SetItemText(99, "x", FALSE));
    // A separator cannot open a submenu, so this combination is refused.
    EXPECT_FALSE(popup.AppendSubmenu(FlatPopupMenu::kSeparator, "x", deep.get()));
}

TEST(FlatPopupMenuTest, InsertionPlacesItemsAndTheWidthHasAnAcceleratorColumnOnlyWhenNeeded)
{
    FlatPopupMenu popup;
    popup.Init(nullptr);
    popup.AppendItem(0, "Second", 2, 0);
    popup.PrependItem(0, "First", 1, 0);
    // A position past the end appends. The list is now First, Second, Last, and the separator
    // inserted at 1 pushes the last two to 2 and 3.
    popup.InsertItem(99, 0, "Last", 3, 0);
    popup.InsertItem(1, FlatPopupMenu::kSeparator, "", 0, 0);
    EXPECT_EQ(Label(popup, 0), "First");
    EXPECT_EQ(popup.GetItemFlags(1), FlatPopupMenu::kSeparator);
    EXPECT_EQ(Label(popup, 2), "Second");
    EXPECT_EQ(Label(popup, 3), "Last");

    const int widest = TextWidth(popup, "Second", 0);
    // No item has an accelerator yet, so the width is the widest label between the fixed parts of
    // 16 and 26 pixels.
    EXPECT_EQ(popup.GetWidth(), 16 + widest + 26);

    popup.AppendItem(0, "Go\tCtrl+Shift+G", 4, 0);
    // "Go" is narrower than "Second", so the label column keeps its width. The accelerator column
    // adds its own widest text and a gap of 8, even though the two widest texts stand in different
    // rows.
    EXPECT_EQ(popup.GetWidth(), 16 + widest + TextWidth(popup, "Ctrl+Shift+G", DT_NOPREFIX) + 8 + 26);
}

TEST(FlatPopupMenuTest, StateRefreshMatchesItemsByPositionOnly)
{
    MenuHandle source;
    // Ids 1 to 5 stand at menu positions 0 to 4, so an id is one more than its position.
    for (UINT id = 1; id <= 5; ++id)
        AppendMenu(source.menu, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
    FlatPopupMenu popup;
    popup.BuildFromMenu(nullptr, source.menu, 16);
    // Both go in at position 1, the later one in front: Item 1, New B, New A, Item 2, Item 3, Item
    // 4, Item 5. The popup now has seven items against the menu's five.
    popup.InsertItem(1, FlatPopupMenu::kDefault, "New A", 50, 0);
    popup.InsertItem(1, FlatPopupMenu::kDefault, "New B", 51, 0);

    EnableMenuItem(source.menu, 2, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(source.menu, 3, MF_BYCOMMAND | MF_CHECKED);
    // Marks id 5 within the group 4 to 5 and clears id 4.
    CheckMenuRadioItem(source.menu, 4, 5, 5, MF_BYCOMMAND);
    popup.RefreshItemStates(source.menu);

    // Menu positions 1 to 4 land on popup items 1 to 4, whatever those are.
    EXPECT_EQ(popup.GetItemFlags(0), 0u);
    // New B takes the grey state of id 2, which stands at menu position 1. Its kDefault flag is
    // gone too: the refresh replaces the flags and does not add to them.
    EXPECT_EQ(popup.GetItemFlags(1), FlatPopupMenu::kDisabled);
    EXPECT_EQ(popup.GetItemFlags(2), FlatPopupMenu::kChecked);
    EXPECT_EQ(popup.GetItemFlags(3), 0u);
    // This is Item 3, which receives the radio mark of id 5 from menu position 4.
    EXPECT_EQ(popup.GetItemFlags(4), FlatPopupMenu::kRadio);
    EXPECT_EQ(popup.GetItemFlags(5), 0u); // items past the menu keep their flags
    EXPECT_EQ(popup.GetItemFlags(6), 0u);
}

TEST(FlatPopupMenuTest, IconFilesArePngBeforeBmpAndTheProgramsFolderBeforeTheShared)
{
    const std::string folder = AppEnv::Instance()->GetUIDataPath();
    CreateDirectory(folder.c_str(), nullptr);
    // The process id keeps test runs that go on at the same time from touching one another's files
    // in the shared folder.
    const std::string key = "MenuTestKey" + std::to_string(GetCurrentProcessId());
    const std::string bmp = folder + "/Menu_" + key + "_16.bmp";
    const std::string png = folder + "/Menu_" + key + "_16.png";
    const std::string plain = folder + "/Menu_" + key + ".bmp";

    TImage strip;
    // Three square states of 16 pixels, one above the other, make a strip 48 high.
    ASSERT_TRUE(strip.Create(16, 48, DUZO_PF_24BIT));
    TImageBMP bmpWriter;
    ASSERT_GE(strip.SetImage(&bmpWriter, bmp.c_str()), 0);
    ASSERT_GE(strip.SetImage(&bmpWriter, plain.c_str()), 0);
    EXPECT_EQ(FindMenuIconFile(key.c_str(), 16), bmp);
    // Size 0 asks for the file name without a size suffix.
    EXPECT_EQ(FindMenuIconFile(key.c_str(), 0), plain);
    // A size without a file of its own does not fall back to the plain name, although that file
    // exists here.
    EXPECT_EQ(FindMenuIconFile(key.c_str(), 32), "");
    EXPECT_EQ(FindMenuIconFile("../Menu_x", 16), "");

    // A png that does not decode is found first and leaves no icon.
    FILE* bad = std::fopen(png.c_str(), "wb");
    ASSERT_TRUE(bad);
    std::fputs("not a picture", bad);
    std::fclose(bad);
    // The search goes by the file's presence and does not look into it, so the broken png hides
    // the good bmp, and the load below fails without trying the bmp.
    EXPECT_EQ(FindMenuIconFile(key.c_str(), 16), png);
    TImage icon;
    EXPECT_FALSE(LoadMenuIcon(key.c_str(), 16, &icon));
    EXPECT_FALSE(icon.IsValid());
    // With the png gone the same key and size find the bmp again.
    DeleteFile(png.c_str());
    EXPECT_TRUE(LoadMenuIcon(key.c_str(), 16, &icon));
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 48);
    DeleteFile(bmp.c_str());
    DeleteFile(plain.c_str());
}

class FlatPopupMenuPaintTest : public ::testing::Test {
protected:
    void SetUp() override { owner = menutest::MakeOwner(); }
    void TearDown() override
    {
        DestroyWindow(owner);
        // Messages left over from the destroyed window are handled here, so that they do not run
        // into the next test.
        lum::user::PumpUntilIdle();
    }
    HWND owner { nullptr };
};

TEST_F(FlatPopupMenuPaintTest, ShownPopupPaintsFrameIconBandHighlightAndCheckMark)
{
    FlatPopupMenu popup;
    popup.Init(nullptr);
    // Working on a copy of the current colours keeps the ones this test does not set at their
    // defaults.
    FlatPopupMenu::Colors colors = popup.GetColors();
    colors.frame = RGB(10, 20, 30);
    colors.background = RGB(250, 250, 250);
    colors.highlight = RGB(0, 0, 200);
    colors.iconBand = RGB(0, 200, 0);
    popup.SetColors(colors);
    popup.AppendItem(0, "Chosen", 1, 0);
    popup.AppendItem(FlatPopupMenu::kSeparator, "", 0, 0);
    popup.AppendItem(FlatPopupMenu::kChecked, "Checked", 2, 0);

    // Not modal: it stays shown and Track returns at once.
    EXPECT_EQ(popup.Track(100, 100, owner, FALSE, FALSE, TRUE, FALSE), 0u);
    HWND window = popup.GetWindow();
    ASSERT_TRUE(IsWindow(window));
    // Painting happens in response to messages, so they have to be handled before the pixels are
    // read.
    lum::user::PumpUntilIdle();
    RECT r {};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right - r.left, popup.GetWidth());
    // A frame of 2, a row of 17, a separator of 5, a row of 17 and a frame of 2 make 43. The first
    // row therefore covers y 2 to 18, the separator 19 to 23 and the second row 24 to 40. The
    // pixel checks below rely on these ranges.
    EXPECT_EQ(popup.GetHeight(), 2 + 17 + 5 + 17 + 2);

    const auto pixels = lum::user::GrabWindowPixels(window);
    ASSERT_EQ(pixels.width, popup.GetWidth());
    const int W = pixels.width;
    EXPECT_EQ(pixels.ColorAt(0, 20), colors.frame);
    EXPECT_EQ(pixels.ColorAt(W - 2, 20), colors.frame);
    // The band is a gradient, so the colour two pixels in is tested against limits and not for
    // equality.
    const COLORREF band = pixels.ColorAt(2, 20); // near the band colour's end of its gradient
    EXPECT_LT(GetRValue(band), 60);
    EXPECT_GT(GetGValue(band), 190);
    // Ten pixels from the right edge is clear of the short labels, so the row's plain fill shows
    // there.
    EXPECT_EQ(pixels.ColorAt(W - 10, 10), colors.highlight); // the selected first row
    EXPECT_EQ(pixels.ColorAt(W - 10, 34), colors.background);
    EXPECT_EQ(pixels.ColorAt(W - 10, 21), RGB(128, 128, 128)); // separator: grey, then white
    EXPECT_EQ(pixels.ColorAt(W - 10, 22), RGB(255, 255, 255));
    // The check mark is dark on the band somewhere in its 8 x 8 cell.
    bool dark = false;
    // The 8-pixel mark is centred in the 16-pixel cell, which starts at x 3, so it begins at x 7.
    // Vertically it begins at 24 + 4 = 28, as 9 / 2 rounds down.
    const int markX = (16 - 8) / 2 + 3;
    const int markY = 24 + (17 - 8) / 2;
    // The band and the background both have a green part of 200 or more, so a green value below 60
    // can come from the mark alone.
    for (int y = markY; y < markY + 8; ++y)
        for (int x = markX; x < markX + 8; ++x)
            dark = dark || GetGValue(pixels.ColorAt(x, y)) < 60;
    EXPECT_TRUE(dark);

    DestroyWindow(window);
    // The popup forgets its window even when the window is destroyed from outside.
    EXPECT_EQ(popup.GetWindow(), nullptr);
}

// How dark each pixel of an 8 x 8 cell is against white (0 white, 255 black).
struct MarkCell {
    int dark[8][8] {};
    // Counts the rows whose darkest pixel reaches 128, half of full black, so that faint smoothed
    // edges do not count as part of the mark.
    int Rows() const
    {
        int rows = 0;
        for (const auto& row : dark)
            rows += *std::max_element(std::begin(row), std::end(row)) >= 128;
        return rows;
    }
    // The same count taken down the columns. A flat dash would score high here and low in Rows,
    // which is how the two together tell a tick from a dash.
    int Columns() const
    {
        int columns = 0;
        for (int x = 0; x < 8; ++x) {
            int most = 0;
            for (int y = 0; y < 8; ++y)
                most = std::max(most, dark[y][x]);
            columns += most >= 128;
        }
        return columns;
    }
    // The highest (smallest y) and lowest rows with a dark pixel in columns [from, to], -1 when none.
    int Top(int from, int to) const
    {
        // Rows are scanned from the top, so the first hit is the smallest y, whichever column it
        // is in.
        for (int y = 0; y < 8; ++y)
            for (int x = from; x <= to; ++x)
                if (dark[y][x] >= 128)
                    return y;
        return -1;
    }
    int Bottom(int from, int to) const
    {
        // Scanned from the lowest row upwards, so the first hit is the largest y.
        for (int y = 7; y >= 0; --y)
            for (int x = from; x <= to; ++x)
                if (dark[y][x] >= 128)
                    return y;
        return -1;
    }
};

// Darkness is 255 less the mean of the three channels: white gives 0 and black 255. A coloured
// ground would count as partly dark, so the caller paints the popup white first.
MarkCell ReadMark(const lum::user::WindowPixels& pixels, int left, int top)
{
    MarkCell cell;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const COLORREF c = pixels.ColorAt(left + x, top + y);
            cell.dark[y][x] = 255 - (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
        }
    return cell;
}

// The popup's picture enlarged, so that a person can see the 8-pixel marks.
lum::user::WindowPixels Enlarged(const lum::user::WindowPixels& pixels, int factor)
{
    // Repeats each source pixel as a square block without smoothing. With factor 6 the output
    // pixel (13, 7) reads source pixel (2, 1).
    lum::user::WindowPixels out;
    out.width = pixels.width * factor;
    out.height = pixels.height * factor;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] = pixels.At(x / factor, y / factor);
    return out;
}

TEST_F(FlatPopupMenuPaintTest, TheCheckMarkIsATickAndTheRadioMarkADisc)
{
    FlatPopupMenu popup;
    popup.Init(nullptr);
    FlatPopupMenu::Colors colors = popup.GetColors();
    // With the band and the background both white there is no gradient, and what is dark in a cell
    // belongs to the mark.
    colors.background = RGB(255, 255, 255);
    colors.iconBand = RGB(255, 255, 255);
    popup.SetColors(colors);
    // This row takes the selection that Track is asked to show, which leaves the two marked rows
    // without the highlight.
    popup.AppendItem(0, "Plain", 1, 0);
    popup.AppendItem(FlatPopupMenu::kChecked, "Checked", 2, 0);
    popup.AppendItem(FlatPopupMenu::kRadio, "Radio", 3, 0);
    EXPECT_EQ(popup.Track(100, 100, owner, FALSE, FALSE, TRUE, FALSE), 0u);
    HWND window = popup.GetWindow();
    ASSERT_TRUE(IsWindow(window));
    lum::user::PumpUntilIdle();
    const auto pixels = lum::user::GrabWindowPixels(window);
    lum::user::SaveTestPicture(Enlarged(pixels, 6), "FlatPopupMenu-check-and-radio-marks");
    const int markX = (16 - 8) / 2 + 3;
    const int rowHeight = 17;

    // The second row starts at 2 + 17 = 19 and its mark four lower, at y 23. The disc in the third
    // row starts at 2 + 34 + 4 = 40.
    const MarkCell tick = ReadMark(pixels, markX, 2 + rowHeight + (rowHeight - 8) / 2);
    EXPECT_GE(tick.Rows(), 5) << "a tick spans the cell's height, a dash does not";
    EXPECT_GE(tick.Columns(), 6);
    // In the three left columns the dark pixels must cover more than one row, which a horizontal
    // stroke would not do.
    EXPECT_LT(tick.Top(0, 2), tick.Bottom(0, 2)) << "the short arm slopes down to the right";
    EXPECT_LT(tick.Top(5, 7), tick.Top(0, 2)) << "the long arm rises higher than the short one starts";
    EXPECT_GE(tick.Bottom(2, 5), tick.Bottom(6, 7)) << "the tick's point is low in the middle";
    EXPECT_LT(tick.dark[0][0], 64) << "nothing in the upper left corner";
    EXPECT_LT(tick.dark[0][3], 64) << "nothing above the point";

    const MarkCell disc = ReadMark(pixels, markX, 2 + 2 * rowHeight + (rowHeight - 8) / 2);
    EXPECT_GE(disc.Rows(), 6);
    EXPECT_GE(disc.Columns(), 6);
    for (int y : { 3, 4 })
        for (int x : { 3, 4 })
            EXPECT_GE(disc.dark[y][x], 200) << "a filled centre at " << x << ", " << y;
    // The corners may be partly dark from smoothing, but must be at least 60 lighter than the
    // centre. A filled square would fail here.
    for (auto [x, y] : { std::pair { 0, 0 }, { 7, 0 }, { 0, 7 }, { 7, 7 } })
        EXPECT_LT(disc.dark[y][x], disc.dark[4][4] - 60) << "a round edge at corner " << x << ", " << y;

    DestroyWindow(window);
}

TEST_F(FlatPopupMenuPaintTest, AnIconFromAHandleShowsOverTheBandAndOverTheHighlightWhenSelected)
{
    // Left half red, right half transparent.
    BYTE andBits[16 * 2];
    BYTE xorBits[16 * 16 * 4] = {};
    // The AND mask has one bit per pixel, two bytes per row. A 0 bit is opaque and a 1 bit
    // transparent, so 0x00 covers the left eight pixels and 0xFF the right eight.
    for (int y = 0; y < 16; ++y) {
        andBits[2 * y] = 0x00;
        andBits[2 * y + 1] = 0xFF;
        // Colours are stored blue, green, red, alpha, so offset 2 is red. The right half stays
        // zero and leaves the ground unchanged. The alpha bytes are zero throughout, so the mask
        // decides what is transparent.
        for (int x = 0; x < 8; ++x)
            xorBits[(y * 16 + x) * 4 + 2] = 255;
    }
    HICON icon = CreateIcon(nullptr, 16, 16, 1, 32, andBits, xorBits);
    ASSERT_TRUE(icon);

    FlatPopupMenu popup;
    popup.Init(nullptr);
    FlatPopupMenu::Colors colors = popup.GetColors();
    colors.iconBand = RGB(0, 200, 0);
    colors.highlight = RGB(0, 0, 200);
    popup.SetColors(colors);
    popup.SetIconSize(16, 16);
    popup.AppendItem(0, "Iconic", 1, 0);
    EXPECT_TRUE(popup.SetItemIcon(1, icon, FALSE));
    EXPECT_FALSE(popup.SetItemIcon(9, icon, FALSE));
    // The handle is destroyed before the popup is first shown, so the item has to keep a picture
    // of its own.
    DestroyIcon(icon);

    // The row is 18 high from y 2; the 16-pixel icon sits at (4, 3).
    for (BOOL selected : { FALSE, TRUE }) {
        popup.Track(100, 100, owner, FALSE, FALSE, selected, FALSE);
        lum::user::PumpUntilIdle();
        const auto pixels = lum::user::GrabWindowPixels(popup.GetWindow());
        ASSERT_FALSE(pixels.pixels.empty());
        // x 7 lies in the icon's red left half and x 16 in its transparent right half, where the
        // ground has to show through.
        EXPECT_EQ(pixels.ColorAt(4 + 3, 3 + 8), RGB(255, 0, 0)) << selected;
        EXPECT_EQ(pixels.ColorAt(4 + 12, 3 + 8), selected ? colors.highlight : colors.iconBand) << selected;
        DestroyWindow(popup.GetWindow());
    }
}

TEST_F(FlatPopupMenuPaintTest, TheSubmenuArrowTakesTheTextColourOfTheLatestShow)
{
    // Declared before popup, so the submenu is still there when the popup that refers to it is
    // destroyed.
    FlatPopupMenu sub;
    sub.Init(nullptr);
    sub.AppendItem(0, "Deep", 2, 0);
    FlatPopupMenu popup;
    popup.Init(nullptr);
    popup.AppendSubmenu(0, "More", &sub);
    FlatPopupMenu::Colors colors = popup.GetColors();
    // One popup object is shown twice with different colours. An arrow picture kept from the
    // first, black show would fail the second pass.
    for (COLORREF text : { RGB(0, 0, 0), RGB(200, 0, 0) }) {
        colors.text = text;
        popup.SetColors(colors);
        // Nothing is selected, so the row is drawn in the normal text colour and not in the
        // highlighted one.
        popup.Track(100, 100, owner, FALSE, FALSE, FALSE, FALSE);
        lum::user::PumpUntilIdle();
        const auto pixels = lum::user::GrabWindowPixels(popup.GetWindow());
        ASSERT_FALSE(pixels.pixels.empty());
        // The arrow's longest stroke, 10 pixels from the right, through the row's middle.
        EXPECT_EQ(pixels.ColorAt(pixels.width - 10, 2 + 17 / 2), text);
        DestroyWindow(popup.GetWindow());
    }
}
