/*
 * Holds two palettes: one picks the shape that the shape tool draws, the other edits the fill and
 * outline of the selected shape. In the second, the members stand between glyph and controls:
 * ReadSelection fills them from the glyph, Refresh sets the controls from them, and a user's
 * change goes into them before ApplyChanges writes them back as one list of property commands. The
 * drawing kind is 0 for outline only, 1 for fill only and 2 for both. Layout depends on a radio
 * button that Refresh sets, so Refresh has to run first.
 */
#include "palettes/ShapePalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"

#include "editor/EditDataStore.h"
#include "env/RegKey.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "editor/ToolSettings.h"
#include "resources/palette_ids.h"

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;

namespace {

// The one selected glyph when it is a shape.
Glyph* SelectedShape() { return SelectedMaterialGlyph(GlyphTag("MSHP"), true); }

// Moves without changing size or z-order. A control that is null or has no window is passed over.
void MoveTo(CWnd* window, int x, int y)
{
    if (window && window->GetSafeHwnd())
        window->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

// ---- New Shape palette

BEGIN_MESSAGE_MAP(NewShapePalette, PaletteWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_SHAPE_FAVORITES_CHANGED, OnShapeFavourites)
END_MESSAGE_MAP()

NewShapePalette::NewShapePalette() : PaletteWnd("New Shape Palette", 3) { EditDataStore::Instance().LoadShapes(); }

// The window is destroyed while this class's part of the object still exists, so virtual calls
// made meanwhile still reach the overrides here.
NewShapePalette::~NewShapePalette() { DestroyOwnWindow(); }

void NewShapePalette::CreateControls()
{
    m_caption = PaletteString(IDS_PALETTE_TOOL_SHAPE);
    m_picker = MakeDecorPicker<ShapePicker>(this, SIZE { 76, 76 }, RECT { 0, 0, 200, 400 }, 123);
    const int type = static_cast<int>(ReadEditToolDWORD("ShapeType", 0));
    JoinSuite();
    m_picker->Clear();
    for (const auto& item : EditDataStore::Instance().shapes)
        m_picker->AddShape(item.shape);
    // Selected after the shapes are added, since the saved number is an index into that list.
    // Changing the order of the store's shapes therefore changes which shape a saved setting
    // brings back.
    m_picker->Select(type);
}

void NewShapePalette::KeepSettings()
{
    // The index can only be read while the picker's window exists, so this has to run before
    // DestroyControls.
    if (m_picker && m_picker->GetSafeHwnd())
        EditToolKey().SetDWORD("ShapeType", DWORD(m_picker->GetSelectedIndex()));
}

void NewShapePalette::DestroyControls() { DestroyChildren(m_picker); }

// Callers check m_picker first. With no shape selected the tool settings keep their shape, but the
// host is still switched to the shape tool. The shape is set before the mode, so the tool starts
// with the new one.
void NewShapePalette::ApplyToTool()
{
    if (const auto* shape = m_picker->GetSelectedShape())
        lum::editor::ToolSettings::Instance().SetShape(*shape);
    if (m_host)
        m_host->SetToolMode(2, PaletteType::kShape);
}

LRESULT NewShapePalette::OnItemPicked(WPARAM, LPARAM)
{
    if (m_picker)
        ApplyToTool();
    return 0;
}

// The shapes have no favourites here: another program's notice changes nothing.
LRESULT NewShapePalette::OnShapeFavourites(WPARAM, LPARAM) { return 0; }

// Showing the palette is enough to make its selected shape the tool's; no click is needed.
void NewShapePalette::Shown()
{
    if (m_picker)
        ApplyToTool();
}

void NewShapePalette::PlaceControls(int cx, int cy)
{
    // The grid has a fixed width and follows the height: a client height of 400 gives it 33 to
    // 390. An empty client area is ignored.
    if (cx > 0 && cy > 0 && m_picker)
        PlaceGrid(*m_picker, RECT { 11, 33, 254, cy - 10 });
}

void NewShapePalette::Paint(CDC* dc, const CRect& client)
{
    DrawPickerPanel(dc, client.bottom, m_caption);
}

// ---- Change Shape palette

BEGIN_MESSAGE_MAP(ChangeShapePalette, PaletteWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
END_MESSAGE_MAP()

ChangeShapePalette::ChangeShapePalette() : PaletteWnd("Change Shape Palette", 203)
{
    EditDataStore::Instance().LoadShapes();
}

ChangeShapePalette::~ChangeShapePalette() { DestroyOwnWindow(); }

// The texture grid and the fill colour picker start at the same height because Refresh shows at
// most one of them. The outline controls are created where Layout puts them for a solid fill: 174
// + 7 = 181 for the box and 174 + 33 = 207 for the picker.
void ChangeShapePalette::CreateControls()
{
    const char* radio = "RadioButton14erea.bmp";
    m_fillCaption = PaletteString(IDS_PALETTE_FILL);
    m_outlineCaption = PaletteString(IDS_PALETTE_OUTLINE);
    m_fillBox = MakeChoiceButton(this, RECT { 11, 10, 28, 27 }, "CheckBox17.bmp", 0);
    m_fillRadios[0] = MakeChoiceButton(this, RECT { 25, 30, 39, 44 }, radio, IDS_PALETTE_SOLID, Label::kDimmed);
    m_fillRadios[1] = MakeChoiceButton(this, RECT { 130, 30, 144, 44 }, radio, IDS_PALETTE_TEXTURE, Label::kDimmed);
    m_texturePicker = MakeTexturePicker(this, RECT { 7, 50, 252, 292 });
    m_fillPicker = std::make_unique<ColorPickerWnd>();
    const POINT fillAt { 8, 50 };
    m_fillPicker->Create(&fillAt, this, TRUE, TRUE);
    m_outlineBox = MakeChoiceButton(this, RECT { 11, 181, 28, 198 }, "CheckBox17.bmp", 0);
    m_outlinePicker = std::make_unique<ColorPickerWnd>();
    const POINT outlineAt { 8, 207 };
    m_outlinePicker->Create(&outlineAt, this, FALSE, TRUE);
    m_widthRadios[0] = MakeChoiceButton(this, RECT { 25, 294, 39, 308 }, radio, IDS_PALETTE_THICK, Label::kDimmed);
    m_widthRadios[1] = MakeChoiceButton(this, RECT { 130, 294, 144, 308 }, radio, IDS_PALETTE_THIN, Label::kDimmed);
}

void ChangeShapePalette::DestroyControls()
{
    DestroyChildren(m_fillBox, m_fillRadios[0], m_fillRadios[1], m_texturePicker, m_fillPicker, m_outlineBox,
        m_outlinePicker, m_widthRadios[0], m_widthRadios[1]);
}

BOOL ChangeShapePalette::ReadSelection()
{
    // Cleared first, so that without a selected shape no values of an earlier glyph remain.
    m_kind = m_width = m_drawingKind = 0;
    m_outlineColor = m_fillColor = 0;
    m_texturePath.clear();
    Glyph* glyph = SelectedShape();
    if (!glyph)
        return FALSE;
    m_kind = glyph->GetInt(GlyphTag("PST "));
    m_width = glyph->GetInt(GlyphTag("PSW "));
    const int32_t brush = glyph->GetInt(GlyphTag("bSH "));
    // Without a brush the fill colour stays 0 and the path empty, which later reads as a solid
    // fill.
    if (brush > 0) {
        const BrushFacts fill = ReadBrush(brush);
        if (fill.kind == 4) {
            // The glyph keeps the texture, not its file: a blank path says "a texture".
            m_fillColor = 0xFF000000u;
            // Any non-empty path selects the texture mode, and ApplyChanges knows this single
            // space as a texture that has no file to report as failed.
            m_texturePath = " ";
        } else {
            m_fillColor = fill.first;
        }
    }
    m_outlineColor = static_cast<uint32_t>(glyph->GetInt(GlyphTag("PFCL")));
    m_drawingKind = glyph->GetInt(GlyphTag("PSBT"));
    return TRUE;
}

// Returns TRUE even when no shape is selected; the controls then stay as they were. Refresh comes
// before Layout because Layout asks the texture radio which arrangement to use.
BOOL ChangeShapePalette::UpdateFromSelection()
{
    if (ReadSelection()) {
        // An outline-only shape has no fill mode yet (-1); Refresh makes it 0 once the fill box is
        // on. Kind 2 with a texture gives 1, with a plain colour 0.
        m_fillMode = m_drawingKind == 0 ? -1 : (!m_texturePath.empty() ? 1 : 0);
        // The grid marks its first texture when it is filled; the glyph keeps
        // its texture and not the file it came from, so no texture is shown as
        // the one it has.
        if (m_texturePicker && m_texturePicker->GetSafeHwnd())
            m_texturePicker->SelectPath(nullptr);
        Refresh();
        Layout();
    }
    return TRUE;
}

// Asks the radio and not m_fillMode, so a change of mode counts only after Refresh has passed it
// on.
bool ChangeShapePalette::TextureArrangement() const { return m_fillRadios[1] && m_fillRadios[1]->IsOn(); }

// Sets every control from the members, and needs the controls to exist. It may also correct
// m_fillMode.
void ChangeShapePalette::Refresh()
{
    auto show = [](CWnd* window, bool shown) {
        if (window && window->GetSafeHwnd())
            window->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    // For an STLI shape the two boxes are not set from the drawing kind and keep their state.
    if (m_kind != GlyphTag("STLI")) {
        m_fillBox->SetState(m_drawingKind == 1 || m_drawingKind == 2 ? 1 : 0);
        m_outlineBox->SetState(m_drawingKind == 0 || m_drawingKind == 2 ? 1 : 0);
    }
    // One of the two is always on.
    if (m_fillBox->IsOn()) {
        for (auto& radio : m_fillRadios)
            radio->Enable(TRUE);
        // Catches the -1 of a shape that had no fill: switching its fill on starts with a solid
        // colour.
        if (m_fillMode != 0 && m_fillMode != 1)
            m_fillMode = 0;
        m_fillRadios[0]->SetState(m_fillMode == 0 ? 1 : 0);
        m_fillRadios[1]->SetState(m_fillMode == 1 ? 1 : 0);
        show(m_fillPicker.get(), m_fillMode == 0);
        show(m_texturePicker.get(), m_fillMode == 1);
    } else {
        for (auto& radio : m_fillRadios)
            radio->Enable(FALSE);
        show(m_fillPicker.get(), false);
        show(m_texturePicker.get(), false);
        // A shape with neither fill nor outline would be invisible, so the outline is switched on
        // when the fill is off.
        if (!m_outlineBox->IsOn())
            m_outlineBox->SetState(1);
    }
    if (m_outlineBox->IsOn()) {
        for (auto& radio : m_widthRadios)
            radio->Enable(TRUE);
        show(m_outlinePicker.get(), true);
        // Widths above 100 count as thick: 150 sets the first radio, 100 the second.
        m_widthRadios[0]->SetState(m_width > 100 ? 1 : 0);
        m_widthRadios[1]->SetState(m_width > 100 ? 0 : 1);
    } else {
        for (auto& radio : m_widthRadios)
            radio->Enable(FALSE);
        show(m_outlinePicker.get(), false);
        if (!m_fillBox->IsOn()) {
            m_fillBox->SetState(1);
            Refresh();
            return;
        }
    }
    // Set even while a picker is hidden, so that it has the right colour when it is shown next.
    m_fillPicker->SetColor(m_fillColor);
    m_outlinePicker->SetColor(m_outlineColor);
}

BOOL ChangeShapePalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam != 0)
        return PaletteWnd::OnCommand(wParam, lParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    bool apply = true;
    // Switching the fill off always leaves the outline: kinds 1 and 2 become 0. Switching it on
    // from kind 0 gives 2, both.
    if (from == m_fillBox->GetSafeHwnd()) {
        const bool was = m_fillBox->IsOn() != FALSE;
        if (m_drawingKind == 1)
            m_drawingKind = was ? 0 : 1;
        else
            m_drawingKind = was ? 0 : 2;
    } else if (from == m_outlineBox->GetSafeHwnd()) {
        // The mirror of the fill box: kinds 0 and 2 become 1 when the outline goes off, and kind 1
        // becomes 2 when it comes on.
        const bool was = m_outlineBox->IsOn() != FALSE;
        if (m_drawingKind == 0)
            m_drawingKind = was ? 1 : 0;
        else
            m_drawingKind = was ? 1 : 2;
    } else if (from == m_fillRadios[0]->GetSafeHwnd() || from == m_fillRadios[1]->GetSafeHwnd()) {
        const int index = from == m_fillRadios[0]->GetSafeHwnd() ? 0 : 1;
        if (m_fillRadios[index]->IsOn())
            return TRUE;
        m_fillMode = index;
        apply = false; // nothing changes until a colour or texture is chosen
    } else if (from == m_widthRadios[0]->GetSafeHwnd() || from == m_widthRadios[1]->GetSafeHwnd()) {
        const int index = from == m_widthRadios[0]->GetSafeHwnd() ? 0 : 1;
        if (m_widthRadios[index]->IsOn())
            return TRUE;
        // The two values lie on either side of the limit of 100 that Refresh tests.
        m_width = index == 0 ? 150 : 100;
    } else {
        return PaletteWnd::OnCommand(wParam, lParam);
    }
    // Refresh sets the radio that the layout depends on, so it runs before the size message is
    // handled. That message is posted with a size of 0 by 0, which does no harm to the layout:
    // PlaceControls ignores its arguments and measures the client area.
    Refresh();
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    Invalidate(FALSE);
    if (apply)
        ApplyChanges();
    return TRUE;
}

// The sender's window comes in wParam and the colour in lParam. A fill colour clears the texture
// path, which makes ApplyChanges register a solid brush; an outline colour leaves the path alone,
// so a texture survives it.
LRESULT ChangeShapePalette::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (from == m_fillPicker->GetSafeHwnd()) {
        m_fillColor = static_cast<uint32_t>(lParam);
        m_texturePath.clear();
    } else if (from == m_outlinePicker->GetSafeHwnd()) {
        m_outlineColor = static_cast<uint32_t>(lParam);
    } else {
        return 0;
    }
    ApplyChanges();
    return 0;
}

LRESULT ChangeShapePalette::OnItemPicked(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWND>(wParam) != m_texturePicker->GetSafeHwnd())
        return 0;
    if (const char* path = m_texturePicker->GetCurrentPath()) {
        // Kept so that a failed file is not tried again by the next change. If the shape had its
        // own texture, the blank path comes back and still means that one.
        const std::string before = m_texturePath;
        m_texturePath = path;
        if (!ApplyChanges()) {
            // A texture that does not open did not become the fill: it is not
            // marked as the shape's, and the fill stays what it was.
            m_texturePath = before;
            m_texturePicker->SelectPath(nullptr);
        }
    }
    return 0;
}

// False only when a chosen texture file gave no brush; the other properties are applied even then.
// With no shape selected there is nothing to do, which counts as success.
bool ChangeShapePalette::ApplyChanges()
{
    Glyph* shape = SelectedShape();
    if (!shape)
        return true;
    // A shape of another program may leave out what is nothing (no fill brush).
    HoldMissingProperties(shape, { { GlyphTag("PSBT"), lum::editor::kPropInt }, { GlyphTag("PSW "), lum::editor::kPropInt },
                                   { GlyphTag("PFCL"), lum::editor::kPropInt }, { GlyphTag("bSH "), lum::editor::kPropInt } });
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    PropertyList list;
    // Kind, width and outline colour are all written whichever one changed, so the members must
    // hold the glyph's current values beforehand.
    list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("PSBT"), m_drawingKind));
    list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("PSW "), m_width));
    list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("PFCL"), int32_t(m_outlineColor)));
    // A texture that does not open (or the blank that stands for the glyph's
    // own texture) adds no fill: the glyph keeps its fill.
    const int32_t brush = m_texturePath.empty() ? RegisterSolidBrush(m_fillColor) : RegisterTextureBrush(m_texturePath);
    // With no brush the fill command is left out, because writing the 0 would take away the fill
    // the glyph has.
    if (brush > 0)
        list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, GlyphTag("bSH "), brush));
    Editing().ApplyProperties(std::move(list), false);
    // A file path without a brush gives false; an empty path or the single space gives true.
    return brush > 0 || m_texturePath.empty() || m_texturePath == " ";
}

// With a texture the outline part hangs from the lower edge, so the grid gets the spare height: a
// client height of 500 gives 350. With a solid colour it stays at 174.
int ChangeShapePalette::OutlineTop() const
{
    CRect client;
    GetClientRect(&client);
    return TextureArrangement() ? client.bottom - 150 : 174;
}

void ChangeShapePalette::Layout()
{
    // A size message can come before the controls are made.
    if (!m_outlineBox)
        return;
    CRect client;
    GetClientRect(&client);
    const int top = OutlineTop();
    MoveTo(m_outlineBox.get(), 11, top + 7);
    MoveTo(m_outlinePicker.get(), 8, top + 33);
    // Both cases put the width radios 120 pixels below the outline's top: 174 + 120 = 294, or 350
    // + 120 = 470 at a client height of 500.
    MoveTo(m_widthRadios[0].get(), 25, TextureArrangement() ? client.bottom - 30 : 294);
    MoveTo(m_widthRadios[1].get(), 130, TextureArrangement() ? client.bottom - 30 : 294);
    if (TextureArrangement() && m_texturePicker->GetSafeHwnd()) {
        // The grid ends 10 pixels above the outline part. At a client height of 210 or less
        // nothing is left for it and it keeps its old place.
        RECT grid { 7, 50, 252, client.bottom - 160 };
        if (grid.bottom > grid.top) {
            PlaceGrid(*m_texturePicker, grid);
        }
    }
}

void ChangeShapePalette::PlaceControls(int, int)
{
    Layout();
    // Paint draws the panels where the arrangement puts them, so a new layout needs a full
    // repaint.
    Invalidate(FALSE);
}

void ChangeShapePalette::Paint(CDC* dc, const CRect& client)
{
    // Taken from the same function as in Layout, which keeps the frames around their controls. The
    // fill panel ends 5 pixels above this: 169 for 174, or 345 for 350.
    const int top = OutlineTop();
    DrawPanelExact(dc, RECT { 5, 3, 257, TextureArrangement() ? client.bottom - 155 : 169 });
    DrawCaptionBar(dc, RECT { 30, 10, 253, 27 }, m_fillCaption);
    DrawPanelExact(dc, RECT { 5, top, 257, top + 149 });
    DrawCaptionBar(dc, RECT { 30, top + 7, 253, top + 24 }, m_outlineCaption);
}
