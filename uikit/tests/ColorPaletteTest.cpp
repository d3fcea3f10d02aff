/*
 * Checks the colour palette: a grid of swatches, a white cell, a preview and a row of recent
 * colours. Clicks and drags go to the palette's window; the panel that is its parent collects the
 * WM_VALUE_CHANGED reports, and the recent colours are also read back from the registry key they
 * are stored in. An in-process registry of windows carries the broadcast by which one palette
 * tells the others to reload. That broadcast is posted, so a test has to pump before it looks at
 * another palette.
 */
#include "uikit/ColorPaletteWnd.h"

#include "ControlsTestUtil.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace controls_test;
using namespace uitest;

namespace {

// Gives a point inside a swatch, for 16 swatches to a row at a pitch of 11 pixels. Cell 17 is
// column 1, row 1, at (69, 18).
POINT SwatchPoint(int cell) { return { 58 + 11 * (cell % 16), 7 + 11 * (cell / 16) }; }
// Cell 0 holds the newest colour and older ones follow to the right; cell 3 is at (138, 83).
POINT RecentPoint(int cell) { return { 105 + 11 * cell, 83 }; }
constexpr POINT kWhite { 235, 12 };

// Stands in for the suite's window registry, within this process: it keeps
// the registered windows and posts a broadcast to each.
class SuiteRegistry {
public:
    SuiteRegistry()
    {
        // The three functions are, in order, register, unregister and broadcast. They are set for
        // the class as a whole, so they serve each palette in the process.
        ColorPaletteWnd::SetSuiteWindows({
            [this](HWND window, const char* name) {
                m_windows.emplace_back(window, name);
                return TRUE;
            },
            [this](HWND window) {
                const auto gone = std::remove_if(m_windows.begin(), m_windows.end(),
                                                 [window](const auto& entry) { return entry.first == window; });
                // Compared before the erase, which invalidates the iterator. FALSE means the
                // window was not registered.
                const BOOL found = gone != m_windows.end();
                m_windows.erase(gone, m_windows.end());
                return found;
            },
            [this](UINT message, WPARAM wParam, LPARAM lParam) {
                for (const auto& entry : m_windows)
                    ::PostMessage(entry.first, message, wParam, lParam);
                return 0;
            },
        });
    }
    // The functions hold a pointer to this object, so they must be taken out before it goes.
    ~SuiteRegistry() { ColorPaletteWnd::SetSuiteWindows({}); }
    // A copy would have its own window list while the installed functions kept using the first
    // object's.
    SuiteRegistry(const SuiteRegistry&) = delete;
    SuiteRegistry& operator=(const SuiteRegistry&) = delete;

    size_t CountNamed(const char* name) const
    {
        return std::count_if(m_windows.begin(), m_windows.end(),
                             [name](const auto& entry) { return entry.second == name; });
    }

private:
    std::vector<std::pair<HWND, std::string>> m_windows;
};

class ColorPaletteTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_panel.m_watched = { WM_VALUE_CHANGED };
        ASSERT_TRUE(m_panel.Make(&m_frame));
        const POINT origin { 0, 0 };
        ASSERT_TRUE(m_palette.Create(&origin, &m_panel));
        Pump();
    }
    void TearDown() override
    {
        // The palette goes while the panel, its parent, and the window registry still exist.
        m_palette.DestroyWindow();
        UiTest::TearDown();
    }
    void Choose(POINT point) { Click(m_palette.m_hWnd, point); }
    // Returns the reported colours in order of arrival and checks that each report names the
    // palette as its sender. Call it while the palette still has its window, because it compares
    // the handle.
    std::vector<COLORREF> Reported() const
    {
        std::vector<COLORREF> colors;
        for (const Received& r : m_panel.Of(WM_VALUE_CHANGED)) {
            EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(m_palette.m_hWnd));
            colors.push_back(static_cast<COLORREF>(r.lParam));
        }
        return colors;
    }
    // Reads MRU0, MRU1 and so on up to the first missing value, oldest colour first. Values after
    // a gap would not be seen. The exact comparisons need the key to be empty when a test starts.
    static std::vector<DWORD> Stored()
    {
        const RegKey key(RegKey::UserSuite, "2.0\\ColorMRU");
        std::vector<DWORD> values;
        for (int i = 0;; ++i) {
            DWORD value = 0xFFFFFFFF;
            if (!key.GetDWORD(("MRU" + std::to_string(i)).c_str(), &value))
                return values;
            values.push_back(value);
        }
    }
    COLORREF Cell(int palette, int cell) const { return ColorPaletteWnd::PaletteColor(palette, cell); }

    // Declared before the palette, so it is destroyed after it.
    SuiteRegistry m_suite;
    Panel m_panel;
    ColorPaletteWnd m_palette;
};

} // namespace

TEST_F(ColorPaletteTest, AChoiceIsReportedAndBecomesTheNewestRecentColour)
{
    Choose(SwatchPoint(0));
    Choose(SwatchPoint(17));
    Choose(SwatchPoint(0));
    EXPECT_EQ(Reported(), (std::vector<COLORREF> { Cell(0, 0), Cell(0, 17), Cell(0, 0) }));
    EXPECT_EQ(m_palette.GetCurrentColor(), Cell(0, 0));
    // Choosing swatch 0 again moves its entry to the end instead of adding a second one: 0, then 0
    // 17, then 17 0. GetRecentCellColor counts the other way, from the newest.
    EXPECT_EQ(m_palette.GetRecentColors(), (std::vector<COLORREF> { Cell(0, 17), Cell(0, 0) }))
        << "one entry per colour, oldest first";
    EXPECT_EQ(m_palette.GetRecentCellColor(0), Cell(0, 0));
    EXPECT_EQ(m_palette.GetRecentCellColor(2), 0u) << "an empty cell is black";
    EXPECT_EQ(Stored(), (std::vector<DWORD> { Cell(0, 17), Cell(0, 0) }));

    Shot shot(m_palette.m_hWnd);
    EXPECT_EQ(shot.Client(105, 83), Cell(0, 0)) << "recent cell 0";
    EXPECT_EQ(shot.Client(20, 12), Cell(0, 0)) << "the preview";
    EXPECT_EQ(shot.Client(52, 30), RGB(0, 0, 0)) << "the grid's frame";
    // This pixel is in the same column, 52, as the one checked before it. There the grid's black
    // frame shows; here, next to swatch 0, the selection's white frame covers it.
    EXPECT_EQ(shot.Client(53 - 1, 1), RGB(255, 255, 255)) << "the selected swatch's white frame";
}

TEST_F(ColorPaletteTest, TheFourteenthColourDropsTheOldest)
{
    // The list holds 13 colours, so the fourteenth choice pushes out cell 0. Cell 1 is then the
    // oldest, stored as MRU0 and shown in the last recent cell, number 12.
    for (int cell = 0; cell < 14; ++cell)
        Choose(SwatchPoint(cell));
    std::vector<DWORD> expected;
    for (int cell = 1; cell < 14; ++cell)
        expected.push_back(Cell(0, cell));
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(m_palette.GetRecentCellColor(0), Cell(0, 13));
    EXPECT_EQ(m_palette.GetRecentCellColor(12), Cell(0, 1));

    // A palette made later reads them back in the same order.
    ColorPaletteWnd other;
    const POINT place { 0, 100 };
    ASSERT_TRUE(other.Create(&place, &m_panel));
    // Create alone loads the stored list; no choice or broadcast has reached this palette.
    EXPECT_EQ(other.GetRecentColors(), std::vector<COLORREF>(expected.begin(), expected.end()));
}

TEST_F(ColorPaletteTest, ChoosingFromTheRecentRowKeepsItsOrder)
{
    Choose(SwatchPoint(3));
    Choose(SwatchPoint(4));
    // Recent cell 1 is the second newest colour, swatch 3. Choosing it makes it current but does
    // not move it to the end, as choosing its swatch would, and no swatch becomes selected.
    Choose(RecentPoint(1));
    EXPECT_EQ(m_palette.GetCurrentColor(), Cell(0, 3));
    EXPECT_EQ(m_palette.GetRecentColors(), (std::vector<COLORREF> { Cell(0, 3), Cell(0, 4) }));
    EXPECT_EQ(m_palette.GetSelectedSwatch(), -1);
    Choose(RecentPoint(5));
    EXPECT_EQ(Reported().back(), RGB(0, 0, 0)) << "an empty cell chooses black";
}

TEST_F(ColorPaletteTest, ADragChoosesTheLastSwatchPassedOver)
{
    // The drag crosses swatch 20 and then the white cell, and ends over the recent row, which does
    // not take part in a drag. White is therefore the last choice, and the release sends a single
    // report.
    MouseDown(m_palette.m_hWnd, SwatchPoint(2));
    MouseMove(m_palette.m_hWnd, SwatchPoint(20));
    MouseMove(m_palette.m_hWnd, kWhite);
    MouseMove(m_palette.m_hWnd, RecentPoint(3));
    MouseUp(m_palette.m_hWnd, RecentPoint(3));
    EXPECT_EQ(Reported(), (std::vector<COLORREF> { RGB(255, 255, 255) }));
}

TEST_F(ColorPaletteTest, SetColorFindsTheFirstPaletteThatHoldsTheColour)
{
    struct Case { COLORREF color; int result; int palette; int swatch; };
    // The cases share one palette and depend on their order: a colour found nowhere clears the
    // selection but leaves the palette of the case before, here 3.
    const Case cases[] = {
        { RGB(255, 255, 255), S_OK, 6, 0 },
        { Cell(0, 41), S_OK, 0, 41 },
        { Cell(3, 63), S_OK, 3, 63 },
        { RGB(0, 0, 0), E_FAIL, 3, -1 },
        { RGB(1, 2, 3), E_FAIL, 3, -1 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_palette.SetColor(c.color), c.result) << std::hex << c.color;
        EXPECT_EQ(m_palette.GetCurrentPalette(), c.palette) << std::hex << c.color;
        EXPECT_EQ(m_palette.GetSelectedSwatch(), c.swatch) << std::hex << c.color;
    }
    EXPECT_TRUE(Reported().empty()) << "nothing is reported for a colour set from outside";

    // Palettes run from 0 to 6; a number outside is refused and the current palette stays.
    EXPECT_EQ(m_palette.SetPalette(7), E_FAIL);
    EXPECT_EQ(m_palette.SetPalette(-1), E_FAIL);
    EXPECT_EQ(m_palette.GetCurrentPalette(), 3);
    EXPECT_EQ(m_palette.SetPalette(5), S_OK);
    Pump();
    EXPECT_EQ(Shot(m_palette.m_hWnd).Client(SwatchPoint(0).x, SwatchPoint(0).y), Cell(5, 0));
}

TEST_F(ColorPaletteTest, AChoiceMakesTheOtherPalettesReloadTheirRecentColours)
{
    ColorPaletteWnd other;
    const POINT place { 0, 100 };
    ASSERT_TRUE(other.Create(&place, &m_panel));
    Choose(SwatchPoint(9));
    Pump();
    EXPECT_EQ(other.GetRecentCellColor(0), Cell(0, 9));

    // Nothing changes for a palette told about its own choice.
    RegKey(RegKey::UserSuite, "2.0\\ColorMRU").SetDWORD("MRU0", RGB(7, 7, 7));
    // The stored value was changed behind the palettes' backs, so a reload shows up as RGB(7, 7,
    // 7). The sender's handle in wParam decides: its own is ignored, another's makes it read the
    // key. SendMessage returns after the handling, so no pump is needed.
    m_palette.SendMessage(WM_COLOR_MRU_CHANGED, reinterpret_cast<WPARAM>(m_palette.m_hWnd), 0);
    EXPECT_EQ(m_palette.GetRecentCellColor(0), Cell(0, 9));
    m_palette.SendMessage(WM_COLOR_MRU_CHANGED, reinterpret_cast<WPARAM>(other.m_hWnd), 0);
    EXPECT_EQ(m_palette.GetRecentCellColor(0), RGB(7, 7, 7));

    // Palettes register under the application title and leave when they are destroyed.
    EXPECT_EQ(m_suite.CountNamed("Lumarchive"), 2u);
    other.DestroyWindow();
    m_palette.DestroyWindow();
    EXPECT_EQ(m_suite.CountNamed("Lumarchive"), 0u);
}

TEST_F(ColorPaletteTest, HoverMarksFollowThePointerAndGoAfterItLeaves)
{
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    // This point is on neither a swatch nor a recent cell, so the ordinary arrow stays.
    MouseMove(m_palette.m_hWnd, { 20, 50 });
    EXPECT_EQ(::GetCursor(), arrow);
    MouseMove(m_palette.m_hWnd, SwatchPoint(5));
    EXPECT_NE(::GetCursor(), arrow) << "the dropper over the swatches";
    const RECT swatch = m_palette.GetSwatchRect(5);
    // The hover mark is a white frame one pixel outside the swatch, where the grid's frame is
    // otherwise black.
    EXPECT_EQ(Shot(m_palette.m_hWnd).Client(swatch.left - 1, swatch.top - 1), RGB(255, 255, 255));
    MouseMove(m_panel.m_hWnd, { 300, 200 });
    // The palette may notice only some time later that the pointer has left. The loop pumps and
    // looks up to 100 times, 10 ms apart, and stops once the mark is gone; the check after it
    // decides.
    for (int i = 0; i < 100; ++i) {
        Pump();
        if (Shot(m_palette.m_hWnd).Client(swatch.left - 1, swatch.top - 1) != RGB(255, 255, 255))
            break;
        usleep(10000);
    }
    EXPECT_EQ(Shot(m_palette.m_hWnd).Client(swatch.left - 1, swatch.top - 1), RGB(0, 0, 0));
}
