/*
 * Shows a grid of colour swatches, a row of recent colours, a palette list and a preview, and
 * reports the colour the user picks. Layout fixes the cell rectangles that painting and hit
 * testing share. A press selects a cell, dragging moves the selection, and the release passes the
 * colour to Choose, which tells the owner and then the other palette windows. The recent list
 * lives in the registry, from which the others reload it. State changes only invalidate the
 * window; OnPaint draws everything anew from the selection and hover indexes.
 */
#include "uikit/ColorPaletteWnd.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIMemDC.h"

#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "resources/uikit_controls_ids.h"

#include "winerror.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One set of callbacks for all palette windows of the process. A callback may be unset, so it is
// tested before each call.
ColorPaletteWnd::SuiteWindows g_suite;

// The built-in palettes, row by row, 16 to a row.
constexpr COLORREF kPalettes[ColorPaletteWnd::kPaletteCount][ColorPaletteWnd::kGridCount] = {
    // 0
    {
        RGB(116, 101, 220), RGB(91, 135, 242), RGB(98, 213, 171), RGB(92, 182, 109), RGB(126, 130, 91), RGB(229, 229, 88), RGB(254, 190, 86), RGB(247, 123, 87), RGB(212, 67, 104), RGB(186, 86, 194), RGB(109, 107, 87), RGB(53, 12, 86), RGB(60, 28, 62), RGB(117, 97, 75), RGB(82, 0, 0), RGB(25, 53, 34),
        RGB(128, 84, 208), RGB(104, 118, 231), RGB(30, 216, 153), RGB(18, 232, 18), RGB(113, 151, 94), RGB(177, 179, 89), RGB(254, 232, 87), RGB(254, 147, 86), RGB(239, 97, 97), RGB(219, 84, 172), RGB(148, 107, 107), RGB(111, 111, 135), RGB(18, 74, 69), RGB(34, 34, 34), RGB(0, 0, 126), RGB(85, 85, 195),
        RGB(0, 0, 255), RGB(34, 34, 204), RGB(24, 96, 90), RGB(47, 139, 32), RGB(140, 188, 28), RGB(222, 207, 55), RGB(254, 174, 24), RGB(254, 117, 24), RGB(245, 63, 27), RGB(255, 0, 0), RGB(127, 0, 0), RGB(148, 107, 107), RGB(91, 61, 35), RGB(139, 97, 54), RGB(189, 131, 74), RGB(138, 126, 114),
        RGB(108, 24, 175), RGB(70, 24, 197), RGB(24, 75, 128), RGB(24, 117, 52), RGB(93, 162, 30), RGB(186, 212, 26), RGB(176, 141, 15), RGB(255, 146, 24), RGB(250, 78, 25), RGB(239, 31, 29), RGB(237, 237, 237), RGB(203, 203, 203), RGB(169, 169, 169), RGB(135, 135, 135), RGB(119, 119, 119), RGB(85, 85, 85),
    },
    // 1: sixteen hues round the wheel, then light, medium and dark versions;
    // 2: the hues, bright intermediate hues and two rows of medium saturation;
    // 3: pale tints; 4: muted greyish tones; 5: dark shades; 6: greys.
    // 1
    {
        RGB(220, 0, 0), RGB(255, 119, 0), RGB(255, 180, 0), RGB(255, 230, 0), RGB(190, 220, 0), RGB(90, 200, 0), RGB(0, 170, 40), RGB(0, 180, 120), RGB(0, 190, 190), RGB(0, 150, 230), RGB(0, 90, 230), RGB(0, 30, 210), RGB(90, 0, 220), RGB(160, 0, 220), RGB(255, 0, 255), RGB(255, 0, 90),
        RGB(239, 140, 140), RGB(255, 194, 140), RGB(255, 221, 140), RGB(255, 244, 140), RGB(226, 239, 140), RGB(181, 230, 140), RGB(140, 217, 158), RGB(140, 221, 194), RGB(140, 226, 226), RGB(140, 208, 244), RGB(140, 181, 244), RGB(140, 154, 235), RGB(181, 140, 239), RGB(212, 140, 239), RGB(255, 140, 255), RGB(255, 140, 181),
        RGB(165, 0, 0), RGB(191, 89, 0), RGB(191, 135, 0), RGB(191, 172, 0), RGB(142, 165, 0), RGB(68, 150, 0), RGB(0, 128, 30), RGB(0, 135, 90), RGB(0, 142, 142), RGB(0, 112, 172), RGB(0, 68, 172), RGB(0, 22, 158), RGB(68, 0, 165), RGB(120, 0, 165), RGB(191, 0, 191), RGB(191, 0, 68),
        RGB(99, 0, 0), RGB(115, 54, 0), RGB(115, 81, 0), RGB(115, 104, 0), RGB(86, 99, 0), RGB(40, 90, 0), RGB(0, 76, 18), RGB(0, 81, 54), RGB(0, 86, 86), RGB(0, 68, 104), RGB(0, 40, 104), RGB(0, 14, 94), RGB(40, 0, 99), RGB(72, 0, 99), RGB(115, 0, 115), RGB(115, 0, 40),
    },
    // 2
    {
        RGB(220, 0, 0), RGB(255, 119, 0), RGB(255, 180, 0), RGB(255, 230, 0), RGB(190, 220, 0), RGB(90, 200, 0), RGB(0, 170, 40), RGB(0, 180, 120), RGB(0, 190, 190), RGB(0, 150, 230), RGB(0, 90, 230), RGB(0, 30, 210), RGB(90, 0, 220), RGB(160, 0, 220), RGB(255, 0, 255), RGB(255, 0, 90),
        RGB(241, 89, 38), RGB(255, 166, 38), RGB(255, 212, 38), RGB(227, 230, 38), RGB(157, 217, 38), RGB(76, 196, 55), RGB(38, 187, 106), RGB(38, 196, 170), RGB(38, 183, 217), RGB(38, 140, 234), RGB(38, 89, 225), RGB(76, 51, 221), RGB(144, 38, 225), RGB(215, 38, 241), RGB(255, 38, 184), RGB(241, 38, 76),
        RGB(188, 45, 45), RGB(211, 122, 45), RGB(211, 162, 45), RGB(211, 194, 45), RGB(168, 188, 45), RGB(103, 175, 45), RGB(45, 155, 71), RGB(45, 162, 123), RGB(45, 168, 168), RGB(45, 142, 194), RGB(45, 103, 194), RGB(45, 64, 181), RGB(103, 45, 188), RGB(149, 45, 188), RGB(211, 45, 211), RGB(211, 45, 103),
        RGB(169, 70, 70), RGB(185, 124, 70), RGB(185, 151, 70), RGB(185, 174, 70), RGB(156, 169, 70), RGB(111, 160, 70), RGB(70, 147, 88), RGB(70, 151, 124), RGB(70, 156, 156), RGB(70, 138, 174), RGB(70, 111, 174), RGB(70, 84, 165), RGB(111, 70, 169), RGB(142, 70, 169), RGB(185, 70, 185), RGB(185, 70, 111),
    },
    // 3
    {
        RGB(248, 204, 204), RGB(255, 228, 204), RGB(255, 240, 204), RGB(255, 250, 204), RGB(242, 248, 204), RGB(222, 244, 204), RGB(204, 238, 212), RGB(204, 240, 228), RGB(204, 242, 242), RGB(204, 234, 250), RGB(204, 222, 250), RGB(204, 210, 246), RGB(222, 204, 248), RGB(236, 204, 248), RGB(255, 204, 255), RGB(255, 204, 222),
        RGB(244, 178, 178), RGB(255, 214, 178), RGB(255, 232, 178), RGB(255, 248, 178), RGB(236, 244, 178), RGB(206, 238, 178), RGB(178, 230, 190), RGB(178, 232, 214), RGB(178, 236, 236), RGB(178, 224, 248), RGB(178, 206, 248), RGB(178, 188, 242), RGB(206, 178, 244), RGB(226, 178, 244), RGB(255, 178, 255), RGB(255, 178, 206),
        RGB(249, 189, 168), RGB(255, 219, 168), RGB(255, 238, 168), RGB(244, 245, 168), RGB(216, 240, 168), RGB(183, 231, 175), RGB(168, 228, 195), RGB(168, 231, 221), RGB(168, 226, 240), RGB(168, 209, 247), RGB(168, 189, 243), RGB(183, 173, 241), RGB(211, 168, 243), RGB(239, 168, 249), RGB(255, 168, 227), RGB(249, 168, 183),
        RGB(234, 102, 102), RGB(255, 173, 102), RGB(255, 210, 102), RGB(255, 240, 102), RGB(216, 234, 102), RGB(156, 222, 102), RGB(102, 204, 126), RGB(102, 210, 174), RGB(102, 216, 216), RGB(102, 192, 240), RGB(102, 156, 240), RGB(102, 120, 228), RGB(156, 102, 234), RGB(198, 102, 234), RGB(255, 102, 255), RGB(255, 155, 210),
    },
    // 4
    {
        RGB(154, 94, 94), RGB(153, 106, 64), RGB(153, 127, 64), RGB(153, 144, 64), RGB(130, 141, 64), RGB(96, 134, 64), RGB(64, 124, 78), RGB(64, 127, 106), RGB(64, 130, 130), RGB(64, 116, 144), RGB(64, 96, 144), RGB(64, 74, 138), RGB(96, 64, 141), RGB(120, 64, 141), RGB(153, 64, 153), RGB(153, 64, 96),
        RGB(130, 70, 70), RGB(139, 102, 70), RGB(139, 119, 70), RGB(139, 132, 70), RGB(122, 130, 70), RGB(95, 124, 70), RGB(70, 116, 81), RGB(70, 119, 103), RGB(70, 122, 122), RGB(70, 111, 132), RGB(70, 95, 132), RGB(70, 78, 127), RGB(95, 70, 130), RGB(114, 70, 130), RGB(139, 70, 139), RGB(139, 70, 95),
        RGB(125, 94, 84), RGB(128, 110, 84), RGB(128, 119, 84), RGB(122, 123, 84), RGB(108, 120, 84), RGB(92, 116, 88), RGB(84, 114, 98), RGB(84, 116, 111), RGB(84, 114, 120), RGB(84, 105, 124), RGB(84, 94, 122), RGB(92, 87, 121), RGB(106, 84, 122), RGB(120, 84, 125), RGB(128, 84, 114), RGB(125, 84, 92),
        RGB(97, 58, 58), RGB(104, 79, 58), RGB(104, 90, 58), RGB(104, 99, 58), RGB(92, 97, 58), RGB(74, 94, 58), RGB(58, 88, 65), RGB(58, 90, 79), RGB(58, 92, 92), RGB(58, 85, 99), RGB(58, 74, 99), RGB(58, 63, 95), RGB(74, 58, 97), RGB(86, 58, 97), RGB(104, 58, 104), RGB(97, 79, 89),
    },
    // 5
    {
        RGB(88, 0, 0), RGB(102, 48, 0), RGB(102, 72, 0), RGB(102, 92, 0), RGB(76, 88, 0), RGB(36, 80, 0), RGB(0, 68, 16), RGB(0, 72, 48), RGB(0, 76, 76), RGB(0, 60, 92), RGB(0, 36, 92), RGB(0, 12, 84), RGB(36, 0, 88), RGB(64, 0, 88), RGB(102, 0, 102), RGB(102, 0, 36),
        RGB(72, 27, 11), RGB(76, 50, 11), RGB(76, 64, 11), RGB(68, 69, 11), RGB(47, 65, 11), RGB(23, 59, 16), RGB(11, 56, 32), RGB(11, 59, 51), RGB(11, 55, 65), RGB(11, 42, 70), RGB(11, 27, 68), RGB(23, 15, 66), RGB(43, 11, 68), RGB(64, 11, 72), RGB(76, 11, 55), RGB(72, 11, 23),
        RGB(55, 9, 9), RGB(62, 34, 9), RGB(62, 47, 9), RGB(62, 57, 9), RGB(49, 55, 9), RGB(28, 51, 9), RGB(9, 45, 17), RGB(9, 47, 34), RGB(9, 49, 49), RGB(9, 40, 57), RGB(9, 28, 57), RGB(9, 15, 53), RGB(28, 9, 55), RGB(43, 9, 55), RGB(62, 9, 62), RGB(62, 9, 28),
        RGB(40, 6, 9), RGB(45, 24, 9), RGB(45, 34, 9), RGB(45, 42, 9), RGB(35, 40, 9), RGB(20, 37, 9), RGB(6, 32, 15), RGB(6, 34, 27), RGB(6, 35, 38), RGB(6, 29, 45), RGB(6, 20, 45), RGB(6, 11, 41), RGB(20, 6, 43), RGB(30, 6, 43), RGB(45, 6, 48), RGB(42, 10, 54),
    },
    // 6
    {
        RGB(255, 255, 255), RGB(253, 253, 253), RGB(252, 253, 253), RGB(251, 252, 251), RGB(249, 249, 249), RGB(246, 246, 246), RGB(242, 242, 242), RGB(239, 239, 239), RGB(235, 235, 235), RGB(232, 232, 232), RGB(228, 228, 228), RGB(225, 225, 225), RGB(222, 222, 222), RGB(218, 218, 218), RGB(215, 215, 215), RGB(211, 211, 211),
        RGB(208, 208, 208), RGB(204, 204, 204), RGB(201, 201, 201), RGB(197, 197, 197), RGB(194, 194, 194), RGB(191, 191, 191), RGB(187, 187, 187), RGB(184, 184, 184), RGB(180, 180, 180), RGB(177, 177, 177), RGB(173, 173, 173), RGB(170, 170, 170), RGB(167, 167, 167), RGB(163, 163, 163), RGB(160, 160, 160), RGB(156, 156, 156),
        RGB(153, 153, 153), RGB(149, 149, 149), RGB(146, 146, 146), RGB(142, 142, 142), RGB(139, 139, 139), RGB(136, 136, 136), RGB(132, 132, 132), RGB(129, 129, 129), RGB(125, 125, 125), RGB(122, 122, 122), RGB(118, 118, 118), RGB(115, 115, 115), RGB(112, 112, 112), RGB(108, 108, 108), RGB(105, 105, 105), RGB(101, 101, 101),
        RGB(98, 98, 98), RGB(94, 94, 94), RGB(91, 91, 91), RGB(87, 87, 87), RGB(84, 84, 84), RGB(81, 81, 81), RGB(77, 77, 77), RGB(74, 74, 74), RGB(70, 70, 70), RGB(67, 67, 67), RGB(63, 63, 63), RGB(60, 60, 60), RGB(53, 53, 53), RGB(43, 43, 43), RGB(29, 29, 29), RGB(4, 4, 4),
    },
};

constexpr RECT Rect(int l, int t, int r, int b) { return RECT { l, t, r, b }; }

// One pixel out on each side, so a frame surrounds a cell's colour instead of covering it. Grid
// columns are 11 apart and 10 wide, so neighbours share the line between them: cells at 53 to 63
// and 64 to 74 both put a frame line at x = 63.
RECT Grown(const RECT& rect) { return Rect(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1); }

// Draws a border one pixel wide just inside `rect`. The brush lives for this call only, so the
// caller has nothing to free.
void FrameRect(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FrameRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

// The right and bottom edges are not filled, as usual for a RECT, so a 10 wide cell covers exactly
// 10 pixels.
void FillColour(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &rect, brush);
    ::DeleteObject(brush);
}

// The key object is built at the first call and then shared, so saving and loading the recent
// colours go to the same place.
const RegKey& RecentKey()
{
    static const RegKey key(RegKey::UserSuite, "2.0\\ColorMRU");
    return key;
}

} // namespace

// The bordered box that shows the current colour.
class ColorPaletteWnd::Preview : public CWnd {
public:
    explicit Preview(const ColorPaletteWnd& palette) : m_palette(palette) { }

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, m_palette.GetCurrentColor());
    }
    // TRUE claims the background is erased. OnPaint fills the whole client area, so a separate
    // erase would only flicker.
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    // The colour is read from the palette at each paint and not copied here, so an invalidation is
    // enough to show a new one. The palette owns this box through m_preview and must outlive it.
    const ColorPaletteWnd& m_palette;
};

BEGIN_MESSAGE_MAP(ColorPaletteWnd::Preview, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(ColorPaletteWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_SETCURSOR()
    ON_CBN_SELCHANGE(ColorPaletteWnd::kComboId, OnPaletteChosen)
    ON_MESSAGE(WM_COLOR_MRU_CHANGED, OnColorMruChanged)
END_MESSAGE_MAP()

COLORREF ColorPaletteWnd::PaletteColor(int palette, int cell) { return kPalettes[palette][cell]; }

// The names are loaded before any window exists, because OnCreate fills the list from them and the
// name getters also work without a window.
ColorPaletteWnd::ColorPaletteWnd() { LoadPaletteNames(); }

ColorPaletteWnd::~ColorPaletteWnd()
{
    // Destroyed here and not left to the base destructor: virtual calls still reach this class at
    // this point, so WM_DESTROY gets to OnDestroy and the window is unregistered.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Replaces the callbacks for all palette windows. Registration happens in OnCreate, so a window
// created before this call is not registered afterwards.
void ColorPaletteWnd::SetSuiteWindows(SuiteWindows windows) { g_suite = std::move(windows); }

void ColorPaletteWnd::LoadPaletteNames()
{
    for (int i = 0; i < kPaletteCount; ++i) {
        CString name;
        // The string ids have to be consecutive and in the order of kPalettes, since one index
        // serves both the name and the colours.
        name.LoadString(IDS_PALETTE_NAME_FIRST + i);
        m_paletteNames[i] = name.GetString();
    }
}

BOOL ColorPaletteWnd::Create(const POINT* topLeft, CWnd* owner)
{
    if (!topLeft || !owner)
        return FALSE;
    // Kept as the receiver of WM_VALUE_CHANGED, besides being the parent window.
    m_owner = owner;
    LPCSTR className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    // The window is a child, so `topLeft` is in client coordinates of the owner, not in screen
    // coordinates.
    const CRect rect(topLeft->x, topLeft->y, topLeft->x + kWidth, topLeft->y + kHeight);
    // WS_CLIPCHILDREN keeps OnPaint from drawing over the preview and the combo box.
    return CWnd::Create(className, "ColorPaletteWnd", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, owner, 0);
}

// Sets the rectangles in client pixels. The compact form takes 3 pixels off each of the four rows,
// and what lies below the grid moves up by the resulting 12. The same 12 appears in the combo box
// position in OnCreate and in the labels in OnPaint, so these places have to change together.
void ColorPaletteWnd::Layout()
{
    const int rowHeight = m_compact ? 8 : 11;
    const int rowExtent = m_compact ? 7 : 10;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 16; ++c) {
            Cell& cell = m_swatches[r * 16 + c];
            // Row 2, column 3 is index 35. In the normal form it spans x from 53 + 33 = 86 to 96
            // and y from 2 + 22 = 24 to 34.
            cell.rect = Rect(53 + 11 * c, 2 + rowHeight * r, 63 + 11 * c, 2 + rowHeight * r + rowExtent);
            cell.color = kPalettes[m_currentPalette][r * 16 + c];
        }
    // White and black stand beside the grid and together match its height: 2 to 45 in the normal
    // form, 2 to 33 in the compact one. Their colours are fixed here and do not come from a
    // palette.
    m_swatches[kWhiteSwatch] = { m_compact ? Rect(229, 2, 242, 17) : Rect(229, 2, 242, 23), RGB(255, 255, 255) };
    m_swatches[kBlackSwatch] = { m_compact ? Rect(229, 18, 242, 33) : Rect(229, 24, 242, 45), RGB(0, 0, 0) };
    const int top = m_compact ? 66 : 78;
    for (int k = 0; k < kRecentCount; ++k)
        m_recentCells[k].rect = Rect(100 + 11 * k, top, 110 + 11 * k, top + 10);
}

int ColorPaletteWnd::OnCreate(LPCREATESTRUCT)
{
    // Returning -1 makes the creation of the window fail, so a failure of the default processing
    // is passed on before any child is made.
    if (Default() == -1)
        return -1;
    Layout();
    HFONT font = static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle());

    m_preview = std::make_unique<Preview>(*this);
    const CRect preview = m_compact ? CRect(1, 1, 45, 21) : CRect(1, 1, 45, 24);
    LPCSTR previewClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    m_preview->Create(previewClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, preview, this, kPreviewId);

    m_combo = std::make_unique<UIComboBox>();
    // For a drop-down list the height includes the opened list, hence 99 pixels for a control that
    // looks one line high when closed.
    const CRect combo = m_compact ? CRect(100, 41, 244, 140) : CRect(100, 53, 244, 152);
    if (m_combo->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, combo, this,
                        kComboId)) {
        m_combo->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The names go in by palette order and the style has no CBS_SORT, so a list index is also
        // a palette index. OnPaletteChosen and SetColor depend on that.
        for (const std::string& name : m_paletteNames)
            m_combo->AddString(name.c_str());
        m_combo->SetCurSel(m_combo->FindStringExact(-1, m_paletteNames[0].c_str()));
    }

    LoadRecentColors();

    CString title;
    title.LoadString(0xE000);
    // Registered once the cells, the children and the recent colours are ready, so a broadcast
    // that arrives from here on finds a complete window.
    if (g_suite.registerWindow)
        g_suite.registerWindow(m_hWnd, title.GetString());

    // OnDestroy resets the handle, so a window created again from the same object loads the cursor
    // again.
    if (!m_dropper)
        m_dropper = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_COLOR_DROPPER));
    return 0;
}

void ColorPaletteWnd::OnDestroy()
{
    // Unregistered first, while m_hWnd still names this window.
    if (g_suite.unregisterWindow)
        g_suite.unregisterWindow(m_hWnd);
    // The dropper is the resource library's shared cursor: it is not ours to destroy.
    m_dropper = nullptr;
    if (m_hoverTimer)
        KillTimer(m_hoverTimer);
    // Zero stands for no running timer; UpdateHover starts one only in that state.
    m_hoverTimer = 0;
    Default();
}

// Shows another palette. It also works before the window exists: the state changes and just the
// repaint is left out. The result is an HRESULT value, so success is 0 and must not be tested as a
// boolean.
int ColorPaletteWnd::SetPalette(int index)
{
    if (index < 0 || index >= kPaletteCount)
        return E_FAIL;
    // Selection and hover are indexes into the cells, and after the switch they would mark colours
    // the user did not pick.
    ClearSelections();
    m_hoverSwatch = -1;
    m_hoverRecent = -1;
    m_currentPalette = index;
    for (int i = 0; i < kGridCount; ++i)
        m_swatches[i].color = kPalettes[index][i];
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return S_OK;
}

// At most one of the two selections is meant to be set. They have different empty values, because
// a selected recent cell is stored as kRecentBase plus its position and not as a plain index.
void ColorPaletteWnd::ClearSelections()
{
    m_selectedSwatch = -1;
    m_selectedRecent = kNoRecent;
}

// Looks for an exact match in the built-in palettes and selects it, switching palettes if needed.
// The search starts at palette 0 and the first match wins, even when a later palette with the same
// colour is showing: RGB(220, 0, 0) is cell 0 of both palettes 1 and 2 and selects palette 1.
// White is found as cell 0 of palette 6, not as the separate white swatch.
int ColorPaletteWnd::SetColor(COLORREF color)
{
    for (int p = 0; p < kPaletteCount; ++p)
        for (int i = 0; i < kGridCount; ++i) {
            if (kPalettes[p][i] != color)
                continue;
            if (p != m_currentPalette)
                SetPalette(p);
            // After a switch SetPalette has cleared the selection, so this holds for whichever
            // cell matched. Otherwise a colour already selected causes no repaint.
            if (i != m_selectedSwatch) {
                m_selectedSwatch = i;
                // A selection set from code raises no CBN_SELCHANGE in a standard combo box, so
                // OnPaletteChosen does not run and clear the cell just selected.
                if (m_combo && m_combo->m_hWnd)
                    m_combo->SetCurSel(p);
                SetCurrentColor(color);
                if (m_hWnd)
                    InvalidateRect(nullptr, FALSE);
            }
            return S_OK;
        }
    // Without a match the swatch selection is dropped, while the palette, the current colour and
    // the preview stay as they were.
    m_selectedSwatch = -1;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return E_FAIL;
}

// Stores the colour and lets the preview repaint itself from it. The check makes the call valid
// before the window is created.
void ColorPaletteWnd::SetCurrentColor(COLORREF color)
{
    m_currentColor = color;
    if (m_preview && m_preview->m_hWnd)
        m_preview->InvalidateRect(nullptr, FALSE);
}

// Makes a colour the newest of the recent ones. The list is kept oldest first, and a colour
// already in it moves to the end instead of appearing twice: A, B, C with A chosen again becomes
// B, C, A. A null pointer changes nothing.
void ColorPaletteWnd::AddRecentColor(const COLORREF* color)
{
    if (!color)
        return;
    // The pointer must not lead into m_recent, because erasing shifts the elements before the
    // colour is read again below.
    m_recent.erase(std::remove(m_recent.begin(), m_recent.end(), *color), m_recent.end());
    m_recent.push_back(*color);
    // At most one colour was added, so dropping one from the front is enough to restore the limit.
    if (m_recent.size() > kRecentCount)
        m_recent.erase(m_recent.begin());
    char name[32];
    // Removing or dropping a colour shifts those after it, so all values are written again, MRU0
    // being the oldest. The buffer holds the three letters, up to 20 digits and the terminator.
    for (size_t i = 0; i < m_recent.size(); ++i) {
        std::snprintf(name, sizeof name, "MRU%zu", i);
        RecentKey().SetDWORD(name, m_recent[i]);
    }
    ShowRecentColors();
}

// Replaces the list with what the registry holds. The order in which the key lists its values
// becomes the order of age, the last one read counting as the newest.
void ColorPaletteWnd::LoadRecentColors()
{
    m_recent.clear();
    std::vector<std::string> names;
    RecentKey().EnumDWORDValues(names);
    for (size_t i = 0; i < names.size() && i < kRecentCount; ++i) {
        DWORD value = 0;
        // A value that cannot be read is skipped, which leaves the list shorter instead of putting
        // in a wrong colour.
        if (RecentKey().GetDWORD(names[i].c_str(), &value))
            m_recent.push_back(value);
    }
    ShowRecentColors();
}

void ColorPaletteWnd::ShowRecentColors()
{
    // The cells run from newest to oldest, the reverse of the list. With three colours, cell 0
    // shows m_recent[2], cell 2 shows m_recent[0], and the cells from 3 on are black.
    for (int k = 0; k < kRecentCount; ++k)
        m_recentCells[k].color = k < static_cast<int>(m_recent.size()) ? m_recent[m_recent.size() - 1 - k] : 0;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
}

// The length excludes the terminator; -1 tells an invalid palette from an empty name.
int ColorPaletteWnd::GetPaletteNameLength() const
{
    if (m_currentPalette < 0 || m_currentPalette >= kPaletteCount)
        return -1;
    return static_cast<int>(m_paletteNames[m_currentPalette].size());
}

int ColorPaletteWnd::GetPaletteName(char* buffer) const
{
    const int length = GetPaletteNameLength();
    // The buffer itself states its size: it has to hold a string exactly as long as the name when
    // the call is made. For a name of 5 characters the caller first gets 5 from
    // GetPaletteNameLength and passes 5 filler characters and a terminator. An unfilled buffer
    // must not be passed, since strlen reads it.
    if (!buffer || length < 0 || static_cast<int>(std::strlen(buffer)) != length)
        return E_FAIL;
    // The extra byte copies the terminator.
    std::memcpy(buffer, m_paletteNames[m_currentPalette].c_str(), static_cast<size_t>(length) + 1);
    return S_OK;
}

// PtInRect leaves out the right and bottom edges, so a point on the line between two cells hits
// neither: x = 63 in the top row gives -1.
int ColorPaletteWnd::SwatchAt(CPoint point) const
{
    for (int i = 0; i < kSwatchCount; ++i)
        if (::PtInRect(&m_swatches[i].rect, point))
            return i;
    return -1;
}

// The answer is the plain position in the row; callers add kRecentBase before comparing it with
// m_selectedRecent.
int ColorPaletteWnd::RecentAt(CPoint point) const
{
    for (int k = 0; k < kRecentCount; ++k)
        if (::PtInRect(&m_recentCells[k].rect, point))
            return k;
    return -1;
}

void ColorPaletteWnd::OnLButtonDown(UINT, CPoint point)
{
    if (const int swatch = SwatchAt(point); swatch >= 0) {
        // With the capture, the release arrives here even when the mouse is let go outside the
        // window. The colour is reported at that point, not at the press.
        SetCapture();
        m_pressedSwatch = true;
        // Pressing the selected swatch again needs no repaint, but the press flag is already set,
        // so the release chooses its colour once more.
        if (swatch != m_selectedSwatch) {
            m_selectedRecent = kNoRecent;
            m_selectedSwatch = swatch;
            InvalidateRect(nullptr, FALSE);
        }
    } else if (const int cell = RecentAt(point); cell >= 0) {
        SetCapture();
        m_pressedRecent = true;
        if (kRecentBase + cell != m_selectedRecent) {
            // The old swatch mark goes away, since the selection moves to the recent row.
            m_selectedSwatch = -1;
            m_selectedRecent = kRecentBase + cell;
            InvalidateRect(nullptr, FALSE);
        }
    }
}

// The window class has CS_DBLCLKS, so the second press of a quick pair comes as a double click.
// Treating it as a press keeps fast clicking from losing every other click.
void ColorPaletteWnd::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void ColorPaletteWnd::OnMouseMove(UINT, CPoint point)
{
    const int swatch = SwatchAt(point);
    const int cell = RecentAt(point);
    const int mode = swatch >= 0 || cell >= 0 ? 1 : 0;
    // WM_SETCURSOR came before this move: show the new mode's cursor now.
    if (mode != m_cursorMode && m_dropper)
        ::SetCursor(mode ? m_dropper : ::LoadCursor(nullptr, IDC_ARROW));
    m_cursorMode = mode;
    // A drag stays with the group it started in, swatches or recent cells. Over a gap or outside
    // the window the last cell stays selected, and it is the one the release will choose.
    if (m_pressedSwatch) {
        if (swatch >= 0 && swatch != m_selectedSwatch) {
            m_selectedSwatch = swatch;
            InvalidateRect(nullptr, FALSE);
        }
    } else if (m_pressedRecent) {
        if (cell >= 0 && kRecentBase + cell != m_selectedRecent) {
            m_selectedRecent = kRecentBase + cell;
            InvalidateRect(nullptr, FALSE);
        }
    } else {
        // Hover marks follow the mouse only while no button press is being tracked.
        UpdateHover(point);
    }
}

void ColorPaletteWnd::UpdateHover(CPoint point)
{
    const int swatch = SwatchAt(point);
    const int cell = RecentAt(point);
    if (swatch != m_hoverSwatch || cell != m_hoverRecent) {
        m_hoverSwatch = swatch;
        m_hoverRecent = cell;
        InvalidateRect(nullptr, FALSE);
    }
    // One timer serves both groups. If the pointer goes from a swatch to a recent cell, the timer
    // already running stays under its first id, which works because OnTimer checks both groups
    // whichever id fires.
    if (!m_hoverTimer && (swatch >= 0 || cell >= 0)) {
        m_hoverTimer = swatch >= 0 ? kSwatchHoverTimer : kRecentHoverTimer;
        SetTimer(m_hoverTimer, 70, nullptr);
    }
}

// Notices that the pointer has gone. Without capture a window gets no mouse moves once the pointer
// is outside it or over a child, so the position has to be polled to take the last marks away.
void ColorPaletteWnd::OnTimer(UINT_PTR id)
{
    if (id != kSwatchHoverTimer && id != kRecentHoverTimer) {
        Default();
        return;
    }
    POINT cursor;
    ::GetCursorPos(&cursor);
    // GetCursorPos answers in screen coordinates, while the cells are in client coordinates.
    ScreenToClient(&cursor);
    // The marks stay while the pointer is over a swatch or a recent cell.
    if (SwatchAt(cursor) >= 0 || RecentAt(cursor) >= 0)
        return;
    KillTimer(id);
    m_hoverTimer = 0;
    // A child control offers its WM_SETCURSOR to the parent first, so a mode left at 1 could show
    // the dropper over the combo box.
    m_cursorMode = 0;
    if (m_hoverSwatch >= 0 || m_hoverRecent >= 0) {
        m_hoverSwatch = -1;
        m_hoverRecent = -1;
        InvalidateRect(nullptr, FALSE);
    }
}

// Makes the colour current and announces it. The owner gets it through SendMessage and has
// finished with it before the broadcast starts. Both messages carry this window's handle and the
// colour as a COLORREF, with red in the lowest byte: RGB(0, 30, 210) arrives as 0x00D21E00.
void ColorPaletteWnd::Choose(COLORREF color)
{
    SetCurrentColor(color);
    if (m_owner && m_owner->m_hWnd)
        ::SendMessage(m_owner->m_hWnd, WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(color));
    if (g_suite.broadcast)
        g_suite.broadcast(WM_COLOR_MRU_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), static_cast<LPARAM>(color));
}

void ColorPaletteWnd::OnLButtonUp(UINT, CPoint)
{
    // The flags are copied and cleared before anything below sends messages, so a handler that
    // runs in between does not see a press still going on.
    const bool swatchPress = m_pressedSwatch;
    const bool recentPress = m_pressedRecent;
    m_pressedSwatch = m_pressedRecent = false;
    // Another window may have taken the capture during the press, and it keeps it.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (swatchPress && m_selectedSwatch >= 0) {
        const COLORREF color = m_swatches[m_selectedSwatch].color;
        // Saved before Choose broadcasts, because the other palettes answer by reading the list
        // back from the registry. The local copy of the colour also meets AddRecentColor's rule
        // about its pointer.
        AddRecentColor(&color);
        Choose(color);
    } else if (recentPress && m_selectedRecent != kNoRecent) {
        // A recent colour is chosen without moving it to the front, so the row keeps its order and
        // the selection mark stays on the chosen colour.
        Choose(m_recentCells[m_selectedRecent - kRecentBase].color);
    }
}

BOOL ColorPaletteWnd::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    // TRUE ends the processing, so the class arrow does not replace the dropper. The mode is that
    // of the last mouse move.
    if (hitTest == HTCLIENT && m_cursorMode == 1 && m_dropper) {
        ::SetCursor(m_dropper);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

void ColorPaletteWnd::OnPaletteChosen()
{
    // With nothing selected GetCurSel gives -1, which SetPalette rejects without changing
    // anything.
    if (m_combo)
        SetPalette(m_combo->GetCurSel());
}

LRESULT ColorPaletteWnd::OnColorMruChanged(WPARAM wParam, LPARAM)
{
    // The sender named in wParam has updated its own list already; the other windows read the
    // saved one, so the colour in lParam is not needed.
    if (reinterpret_cast<HWND>(wParam) != m_hWnd)
        LoadRecentColors();
    return 0;
}

// OnPaint fills the whole client area itself, so no erase is wanted.
BOOL ColorPaletteWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// White marks at both ends of each corner of a cell's frame.
void ColorPaletteWnd::DrawCornerMarks(HDC dc, const RECT& frame) const
{
    // The right and bottom of a RECT lie one past its last pixel. For a frame from 52 to 64, r is
    // 63 and the top right arm covers x = 60 to 63, so each arm is 4 pixels long and 1 thick.
    const int l = frame.left, t = frame.top, r = frame.right - 1, b = frame.bottom - 1;
    const RECT marks[] = {
        Rect(l, t, l + 4, t + 1), Rect(l, t, l + 1, t + 4),         // top left
        Rect(r - 3, t, r + 1, t + 1), Rect(r, t, r + 1, t + 4),     // top right
        Rect(l, b, l + 4, b + 1), Rect(l, b - 3, l + 1, b + 1),     // bottom left
        Rect(r - 3, b, r + 1, b + 1), Rect(r, b - 3, r + 1, b + 1), // bottom right
    };
    for (const RECT& mark : marks)
        FillColour(dc, mark, RGB(255, 255, 255));
}

void ColorPaletteWnd::OnPaint()
{
    CPaintDC paint(this);
    // Declared after `paint` and so destroyed before it, while the paint context it was made from
    // still exists.
    UIMemDC mem(&paint, FALSE);
    HDC dc = mem.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    FillColour(dc, client, m_background);

    // The labels, right-aligned beside the combo box and the recent row.
    CFont* font = FontManager::Instance()->GetFont();
    // The old font, mode and text colour are kept and put back after the labels, so the font is no
    // longer selected when the drawing context goes away.
    HGDIOBJ oldFont = ::SelectObject(dc, font->GetSafeHandle());
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, RGB(39, 43, 64));
    // The 12 pixels by which Layout raises everything below the grid in the compact form.
    const int shift = m_compact ? 12 : 0;
    const UINT format = DT_RIGHT | DT_SINGLELINE | DT_VCENTER;
    CString label;
    label.LoadString(IDS_PALETTE_LABEL);
    // The text ends at x = 97, 3 pixels left of the combo box and the recent row, which both start
    // at 100.
    RECT labelRect = Rect(0, 53 - shift, 97, 72 - shift);
    ::DrawText(dc, label.GetString(), -1, &labelRect, format);
    label.LoadString(IDS_RECENT_COLORS_LABEL);
    labelRect = Rect(0, 75 - shift, 97, 91 - shift);
    ::DrawText(dc, label.GetString(), -1, &labelRect, format);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
    ::SelectObject(dc, oldFont);

    for (const Cell& cell : m_swatches)
        FillColour(dc, cell.rect, cell.color);
    for (const Cell& cell : m_recentCells)
        FillColour(dc, cell.rect, cell.color);

    const COLORREF black = RGB(0, 0, 0);
    // The same bounds as the grown grid cells taken together: the last column ends at 228 and its
    // frame at 229, and the last row at 45 and its frame at 46, or 34 in the compact form.
    FrameRect(dc, m_compact ? Rect(52, 1, 229, 34) : Rect(52, 1, 229, 46), black);
    for (const Cell& cell : m_swatches)
        FrameRect(dc, Grown(cell.rect), black);
    for (const Cell& cell : m_recentCells)
        FrameRect(dc, Grown(cell.rect), black);

    // The white marks come after all black frames. Neighbouring cells share a frame line, so a
    // black frame drawn later would wipe out one side of the mark.
    const COLORREF white = RGB(255, 255, 255);
    if (m_selectedSwatch >= 0)
        FrameRect(dc, Grown(m_swatches[m_selectedSwatch].rect), white);
    if (m_hoverSwatch >= 0)
        DrawCornerMarks(dc, Grown(m_swatches[m_hoverSwatch].rect));
    // Taking kRecentBase off again turns the stored selection back into a position in the row.
    if (m_selectedRecent != kNoRecent)
        FrameRect(dc, Grown(m_recentCells[m_selectedRecent - kRecentBase].rect), white);
    if (m_hoverRecent >= 0)
        DrawCornerMarks(dc, Grown(m_recentCells[m_hoverRecent].rect));
}
