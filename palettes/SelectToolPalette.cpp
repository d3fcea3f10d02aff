/*
 * Builds a fixed-size panel of ten picture buttons and turns a click on one into an arrangement of
 * the selected glyphs. One table gives each button its place, picture, tooltip and command, and
 * its row number is also the button's enum value, so creating, enabling and clicking all go by the
 * same index. The host's selection notice decides which buttons are enabled; a click then runs the
 * row's arrangement, updates the tracker and gives the focus back. A notice that comes before the
 * buttons exist enables nothing.
 */
#include "palettes/SelectToolPalette.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/UIBitmapButton.h"

#include "editor/Glyph.h"
#include "editor/GlyphFactory.h"
#include "editor/SelectedGlyph.h"
#include "resources/palette_ids.h"

using namespace lum::palettes;
using lum::editor::GlyphList;
using lum::editor::GlyphTag;

namespace {

// One table row. The rectangle is in client pixels, and a new row needs its enum value at the same
// position.
struct ButtonFace {
    RECT rect;
    const char* picture;
    UINT tooltip;
    Arrangement arrangement;
};
// In creation order, which is the order of SelectToolPalette::Button.
constexpr ButtonFace kFaces[SelectToolPalette::kButtonCount] = {
    { { 11, 166, 45, 188 }, "Group.bmp", IDS_PALETTE_GROUP, Arrangement::Group },
    { { 47, 166, 81, 188 }, "UnGroup.bmp", IDS_PALETTE_UNGROUP, Arrangement::Ungroup },
    { { 11, 39, 45, 61 }, "AlignLeft.bmp", IDS_PALETTE_TIP_ALIGN_LEFT, Arrangement::AlignLeft },
    { { 47, 39, 81, 61 }, "AlignHCenter.bmp", IDS_PALETTE_TIP_ALIGN_HCENTER, Arrangement::AlignHCenter },
    { { 83, 39, 117, 61 }, "AlignRight.bmp", IDS_PALETTE_TIP_ALIGN_RIGHT, Arrangement::AlignRight },
    { { 11, 68, 45, 90 }, "AlignTop.bmp", IDS_PALETTE_TIP_ALIGN_TOP, Arrangement::AlignTop },
    { { 47, 68, 81, 90 }, "AlignVCenter.bmp", IDS_PALETTE_TIP_ALIGN_VCENTER, Arrangement::AlignVCenter },
    { { 83, 68, 117, 90 }, "AlignBottom.bmp", IDS_PALETTE_TIP_ALIGN_BOTTOM, Arrangement::AlignBottom },
    { { 11, 112, 45, 134 }, "AlignHEqual.bmp", IDS_PALETTE_TIP_EQUAL_H, Arrangement::AlignHEqual },
    { { 47, 112, 81, 134 }, "AlignVEqual.bmp", IDS_PALETTE_TIP_EQUAL_V, Arrangement::AlignVEqual },
};

// The glyphs of the list that share the first one's parent.
GlyphList Siblings(const GlyphList& list)
{
    // The first glyph decides the parent; glyphs under another parent are dropped and the order is
    // kept. An empty list gives an empty list.
    GlyphList kept;
    lum::editor::Glyph* first = list.GetFirst();
    if (!first)
        return kept;
    for (lum::editor::Glyph* glyph : list)
        if (glyph->GetParent() == first->GetParent())
            kept.Add(glyph);
    return kept;
}

} // namespace

BEGIN_MESSAGE_MAP(SelectToolPalette, FloatingPalette)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

SelectToolPalette::SelectToolPalette(ToolPaletteWnd* host, CWnd* drawingWindow)
    : m_host(host), m_drawingWindow(drawingWindow)
{
}

// The region is 129 by 201 because its right and bottom edges are exclusive, which covers the
// whole 128 by 200 window. The system owns it after SetWindowRgn, so it is not deleted here.
int SelectToolPalette::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    SetWindowPos(nullptr, 0, 0, kSize.cx, kSize.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    // Rounded as its picture is.
    ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, kSize.cx + 1, kSize.cy + 1, 2, 2), FALSE);
    return 0;
}

BOOL SelectToolPalette::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const ButtonFace& face : kFaces)
        AddButton(face.rect, face.picture, face.tooltip);
    LoadBackground("SelectToolBase.bmp");
    m_captions[0] = PaletteString(IDS_PALETTE_ALIGN_CAPTION);
    m_captions[1] = PaletteString(IDS_PALETTE_SPACING_CAPTION);
    m_captions[2] = PaletteString(IDS_PALETTE_GROUP_CAPTION);
    HookClicks(&SelectToolMouseHook);
    return TRUE;
}

// Null for a value outside the enum's buttons and while the buttons are not yet made.
UIBitmapButton* SelectToolPalette::GetButton(Button button) const
{
    return static_cast<size_t>(button) < m_buttons.size() ? m_buttons[button].get() : nullptr;
}

// SW_SHOWNA shows the panel without activating it, so the active window stays active.
void SelectToolPalette::ShowPalette(BOOL show)
{
    m_visible = show;
    ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void SelectToolPalette::OnSelectionChanged(int count, LPARAM siblings)
{
    m_siblings = siblings;
    if (m_buttons.size() < kButtonCount)
        return;
    if (count == 0) {
        for (auto& button : m_buttons)
            button->Enable(FALSE);
        m_visible = FALSE;
        return;
    }
    // Calendars and FLPO glyphs are looked for only among the first glyph's siblings.
    const GlyphList kept = Siblings(lum::editor::SelectedGlyph::Instance().GetList());
    int calendars = 0, hiddenObjects = 0;
    for (lum::editor::Glyph* glyph : kept) {
        calendars += glyph->GetType() == GlyphTag("gCAL");
        hiddenObjects += glyph->GetBool(GlyphTag("FLPO")) != 0;
    }
    // Equal numbers leave nothing to ungroup: 3 and 3 turn the button off, 5 and 2 turn it on
    // unless a calendar or FLPO glyph is among the siblings.
    const bool canUngroup = count != siblings && calendars == 0 && hiddenObjects == 0;
    GetButton(kGroup)->Enable(TRUE);
    GetButton(kGroup)->SetState(0);
    GetButton(kUngroup)->Enable(canUngroup);
    if (canUngroup)
        GetButton(kUngroup)->SetState(0);
    for (int b = kAlignLeft; b < kButtonCount; ++b) {
        const bool spacing = b == kEqualH || b == kEqualV;
        // With 1 sibling none of these eight is enabled; with 2 the alignments are, but not the
        // spacings, which need a third glyph; with 3 all are.
        const bool enable = siblings == 1 ? false : siblings == 2 ? !spacing : true;
        GetButton(static_cast<Button>(b))->Enable(enable);
        if (enable)
            GetButton(static_cast<Button>(b))->SetState(0);
    }
    // Comes last because the group button was enabled above, and one glyph alone makes no group.
    if (siblings == 1)
        GetButton(kGroup)->Enable(FALSE);
}

BOOL SelectToolPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (m_buttons[i]->GetSafeHwnd() == from) {
                // The position in m_buttons selects the table row. The tracker is updated after
                // the arrangement, so that it follows the new state of the glyphs.
                Editing().Arrange(kFaces[i].arrangement);
                Editing().UpdateTracker();
                ReturnFocus();
                break;
            }
    }
    return CDialog::OnCommand(wParam, lParam);
}

HWND SelectToolPalette::FocusTarget() const { return m_drawingWindow ? m_drawingWindow->GetSafeHwnd() : nullptr; }

void SelectToolPalette::PaintExtras(CDC* dc)
{
    // Places and captions share their order: alignment, spacing, group. Each label sits just above
    // its row of buttons.
    const RECT places[3] = { { 9, 20, 159, 40 }, { 9, 95, 159, 115 }, { 9, 148, 159, 168 } };
    for (int i = 0; i < 3; ++i)
        DrawLabel(dc, places[i], m_captions[i], DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

void SelectToolPalette::OnDestroy()
{
    Default();
    DestroyButtons();
}
