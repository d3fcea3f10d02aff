/*
 * Sets the pen for new strokes and edits the pen of a selected one. The New palette puts the
 * slider's width into a copy of a catalogue pen, hands that to the tool settings and tells the
 * host to switch mode. The Change palette reads the stroke into one PenStyle record, which its
 * sub-panel edits in place through a pointer; the sub-panel then posts a change message and the
 * palette writes the record back as one property list. Both use the pen catalogue in
 * EditDataStore, where category 0 holds the favourites, and a broadcast announces an added one.
 */
#include "palettes/PenPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/PenSizeWnd.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"

#include "appshared/ApplicationStack.h"
#include "editor/EditDataStore.h"
#include "env/RegKey.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "env/AppEnv.h"
#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"

#include <algorithm>

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::PenStyle;
using lum::editor::SelectedGlyph;

namespace {

// The menu commands of the categories 0 to 9 (30213 + n is not category n).
constexpr UINT kCategoryCommands[NewPenPalette::kCategoryCount] = { 30213, 30214, 30215, 30216, 30219, 30218, 30217,
    30222, 30220, 30221 };
const char* const kPenCategoryPictures[NewPenPalette::kCategoryCount] = { "ToolSub_PenFavorite.bmp",
    "ToolSub_PenSolid.bmp", "ToolSub_PenOutline.bmp", "ToolSub_PenCrayon.bmp", "ToolSub_PenPattern.bmp",
    "ToolSub_PenNeon.bmp", "ToolSub_PenTranslator.bmp", "ToolSub_Eraser.bmp", "ToolSub_PenTexture.bmp",
    "ToolSub_PenColor.bmp" };
const FavouritesKind kPenFavourites { kPenCategoryPictures, NewPenPalette::kCategoryCount, IDR_PALETTE_PEN_CATEGORY,
    "PenCategory", "PenType", WM_PEN_FAVORITES_CHANGED, ID_PEN_CATEGORY_FIRST };

// The first selected glyph when it is a pen stroke.
Glyph* SelectedStroke() { return SelectedMaterialGlyph(GlyphTag("MPTH"), false); }

// The fixed picture used for PNAP strokes, and for PNEG strokes that have a texture, in place of
// the path read from the brush.
std::string PaperTexture()
{
    const char* folder = AppEnv::Instance()->GetTexturePath();
    return std::string(folder ? folder : "") + "/Paper3.bmp";
}

} // namespace

// ---- New Pen palette

BEGIN_MESSAGE_MAP(NewPenPalette, FavouritesPaletteWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_PEN_SIZE_CHANGED, OnPenSizeChanged)
    ON_MESSAGE(WM_PEN_FAVORITES_CHANGED, OnFavouritesChanged)
END_MESSAGE_MAP()

NewPenPalette::NewPenPalette() : FavouritesPaletteWnd("New Pen Palette", 1, kPenFavourites)
{
    EditDataStore::Instance().LoadPens();
    m_category = 1;
}

NewPenPalette::~NewPenPalette() { DestroyOwnWindow(); }

int NewPenPalette::CategoryOfCommand(UINT command)
{
    // A search, as the commands do not run in category order: 30219 gives 4 and 30217 gives 6. An
    // unknown command gives -1.
    for (int category = 0; category < kCategoryCount; ++category)
        if (kCategoryCommands[category] == command)
            return category;
    return -1;
}

// The name strings must have consecutive ids in category order: category 3 reads the id three
// above IDS_EDITDATA_FAVORITES.
UINT NewPenPalette::CategoryName(int category) const { return IDS_EDITDATA_FAVORITES + UINT(category); }

bool NewPenPalette::HasFavourites() const { return EditDataStore::Instance().CountPens(0) > 0; }

// The cast holds because MakePicker makes a PenTypePicker; another picker type there would break
// it.
PenTypePicker* NewPenPalette::Picker() const { return static_cast<PenTypePicker*>(m_picker.get()); }

std::unique_ptr<DecorPickerWnd> NewPenPalette::MakePicker()
{
    return MakeDecorPicker<PenTypePicker>(this, SIZE { 228, 32 }, RECT { 0, 0, 200, 400 }, 123);
}

void NewPenPalette::ReadSavedChoice() { m_width = int(ReadEditToolDWORD("PenSize", DWORD(m_width))); }

void NewPenPalette::KeepChoice(const RegKey& key) { key.SetDWORD("PenSize", DWORD(m_width)); }

void NewPenPalette::CreateItemControls()
{
    m_size = std::make_unique<PenSizePanel>();
    m_size->Create(POINT { 5, 200 }, this);
}

void NewPenPalette::CreateControls()
{
    FavouritesPaletteWnd::CreateControls();
    // Has to follow the base call: m_size must exist by now, and CreateItemControls is what makes
    // it.
    m_size->SetSize(m_width);
}

void NewPenPalette::DestroyControls()
{
    FavouritesPaletteWnd::DestroyControls();
    DestroyChildren(m_size);
}

void NewPenPalette::FillPicker()
{
    Picker()->Clear();
    int added = 0;
    for (const auto& item : EditDataStore::Instance().pens)
        if (item.category == m_category) {
            Picker()->AddPen(item.pen);
            ++added;
        }
    m_picker->ShowWindow(added > 0 ? SW_SHOW : SW_HIDE);
}

void NewPenPalette::StopToolWhileEmpty()
{
    if (m_host) {
        m_host->SuspendPenTool();
        m_host->PressToolButton(0);
    }
}

void NewPenPalette::ShowItemControls(bool shown) { m_size->ShowWindow(shown ? SW_SHOW : SW_HIDE); }

void NewPenPalette::ApplyPen()
{
    const PenStyle* picked = Picker()->GetSelectedPen();
    lum::editor::ToolSettings& tool = lum::editor::ToolSettings::Instance();
    if (!picked) {
        tool.TakeMode();
    } else {
        PenStyle pen = *picked; // the catalogue keeps its own width
        pen.width = m_width;
        // The border takes two fifths of the width, rounded down: 12 gives 24 / 5 = 4, and 2 gives
        // 0. Multiplying first matters, as 2 / 5 alone is 0 in integers.
        if (pen.kind == GlyphTag("PNEG"))
            pen.borderWidth = m_width * 2 / 5;
        tool.SetPen(pen);
        tool.penCursorKind = m_category;
    }
    if (m_host)
        m_host->SetToolMode(4, PaletteType::kPen);
}

LRESULT NewPenPalette::OnItemPicked(WPARAM, LPARAM)
{
    ApplyPen();
    return 0;
}

LRESULT NewPenPalette::OnPenSizeChanged(WPARAM wParam, LPARAM lParam)
{
    if (!m_size || reinterpret_cast<HWND>(wParam) != m_size->GetSafeHwnd())
        return 0;
    m_width = static_cast<int>(lParam);
    // An empty favourites category has no pen to apply, so the new width is kept for later and the
    // tool stays suspended.
    if (m_category != 0 || HasFavourites())
        ApplyPen();
    else
        StopToolWhileEmpty();
    return 0;
}

void NewPenPalette::Shown()
{
    SelectCategory(m_category);
    ApplyPen();
    m_size->SetSize(m_width);
    // Comes last because ApplyPen has just told the host to use the pen mode, which an empty
    // favourites category must take back.
    if (m_category == 0 && !HasFavourites())
        StopToolWhileEmpty();
}

bool NewPenPalette::ForgetPickedFavourite()
{
    const PenStyle* picked = Picker()->GetSelectedPen();
    if (!picked)
        return false;
    const PenStyle chosen = *picked;
    auto& pens = EditDataStore::Instance().pens;
    // The first favourite equal to the picked pen is taken out and the catalogue saved at once.
    // After a failed save it goes back to the place `erase` answered, so the order is as before.
    // False means nothing was forgotten: none picked, no match, or not saved.
    for (auto it = pens.begin(); it != pens.end(); ++it)
        if (it->category == 0 && EditDataStore::PenStyleEquals(it->pen, chosen)) {
            const lum::editor::PenItem kept = *it;
            const auto at = pens.erase(it);
            if (!EditDataStore::Instance().SavePens()) {
                // Still in the file: it stays in the palette too.
                pens.insert(at, kept);
                ShowPaletteMessage(IDS_PALETTE_FAVORITES_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            return true;
        }
    return false;
}

void NewPenPalette::ReloadFavourites() { EditDataStore::Instance().ReloadPens(); }

void NewPenPalette::PlaceControls(int, int)
{
    if (!m_picker || !m_picker->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // Leaves room below for the size panel and, with favourites, for the 25-pixel delete button.
    // In a client area 500 high the grid ends at 374, or at 349 for category 0. At 191 or less
    // (216 for category 0) no height is left and the grid stays where it was.
    RECT grid { 10, 65, 255, client.bottom - 126 - (m_category == 0 ? 25 : 0) };
    if (grid.bottom > grid.top) {
        PlaceGrid(*m_picker, grid);
    }
    // Read back from the window, as the grid may not have been moved above; the delete button
    // hangs from its actual lower right corner. GetWindowRect answers screen coordinates, hence
    // the conversion.
    RECT view {};
    m_picker->GetWindowRect(&view);
    ScreenToClient(&view);
    m_delete->MoveWindow(view.right - 73, view.bottom + 1, 73, 25, TRUE);
    m_size->SetWindowPos(nullptr, 5, client.bottom - 112, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NewPenPalette::PaintPanel(CDC* dc, const CRect& client)
{
    DrawPanel(dc, RECT { 5, 56, 260, client.bottom - 116 });
}

// ---- the Change Pen palette's sub-panels

BEGIN_MESSAGE_MAP(PenSubPanel, SubPanelWnd)
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
END_MESSAGE_MAP()

PenSubPanel::PenSubPanel(Kind kind, PenStyle* pen) : m_kind(kind), m_pen(pen) { }
PenSubPanel::~PenSubPanel() = default;

// Sorts a pen's kind tag by what can be edited about it. A tag in none of the groups, 0 included,
// gives kNone, for which Make answers null and the palette shows no sub-panel.
PenSubPanel::Kind PenSubPanel::KindOf(int32_t penKind)
{
    for (const char* code : { "PNSD", "PNRB", "PNAN", "PNAP", "PNCR" })
        if (penKind == lum::editor::GlyphTagAt(code))
            return kColor;
    if (penKind == GlyphTag("PNEG"))
        return kTwoColor;
    for (const char* code : { "PNZZ", "PNSR", "PNHT", "PNK2", "PNHA", "PNST", "PNSQ", "PNCH", "PNFM" })
        if (penKind == lum::editor::GlyphTagAt(code))
            return kPattern;
    if (penKind == GlyphTag("PNAB") || penKind == GlyphTag("PNAL"))
        return kTexture;
    if (penKind == GlyphTag("PNAA") || penKind == GlyphTag("PNAO"))
        return kAlphaColor;
    return kNone;
}

// The panel works on the record behind `pen` without copying it, so the record must outlive the
// panel.
std::unique_ptr<PenSubPanel> PenSubPanel::Make(Kind kind, PenStyle* pen)
{
    switch (kind) {
    case kColor: return std::make_unique<PenColorPanel>(pen);
    case kTwoColor: return std::make_unique<PenTwoColorPanel>(pen);
    case kPattern: return std::make_unique<PenPatternPanel>(pen);
    case kTexture: return std::make_unique<PenTexturePanel>(pen);
    case kAlphaColor: return std::make_unique<PenAlphaColorPanel>(pen);
    default: return nullptr;
    }
}

// Fixed heights for the colour panels; 0 tells ChangePenPalette::Layout to stretch the panel
// instead, which gives the grids their room.
int PenSubPanel::HeightOf(Kind kind)
{
    switch (kind) {
    case kColor: return 130;
    case kTwoColor: return 283;
    case kAlphaColor: return 165;
    default: return 0;
    }
}

BOOL PenSubPanel::CreatePanel(CWnd* owner) { return CreateSubPanel(owner, "Change Pen Palette", kPaletteCreateRect); }

void PenSubPanel::CreateControls()
{
    // Slot 0 edits the pen's colour and slot 1 its border colour; OnValueChanged relies on that.
    auto picker = [&](int index, POINT at, UINT label, BOOL alpha) {
        m_pickers[index] = std::make_unique<ColorPickerWnd>();
        m_pickers[index]->CreateLabeled(&at, this, CString(PaletteString(label).c_str()), alpha, FALSE);
    };
    switch (m_kind) {
    case kColor:
        picker(0, POINT { 5, 0 }, IDS_PALETTE_PEN_COLOR, FALSE);
        m_pickers[0]->SetColor(m_pen->color);
        m_pickers[0]->ShowWindow(m_pen->kind == GlyphTag("PNRB") ? SW_HIDE : SW_SHOW);
        break;
    case kTwoColor:
        picker(0, POINT { 5, 150 }, IDS_PALETTE_PEN_COLOR, FALSE);
        picker(1, POINT { 5, 0 }, IDS_PALETTE_SECOND_COLOR, FALSE);
        m_pickers[0]->SetColor(m_pen->color);
        m_pickers[1]->SetColor(m_pen->borderColor);
        break;
    case kAlphaColor:
        picker(0, POINT { 5, 0 }, IDS_PALETTE_PEN_COLOR, TRUE);
        m_pickers[0]->SetColor(m_pen->color);
        break;
    case kPattern:
        picker(0, POINT { 5, 0 }, IDS_PALETTE_PEN_COLOR, FALSE);
        m_pickers[0]->SetColor(m_pen->color);
        m_caption = PaletteString(IDS_PALETTE_PATTERN);
        m_patterns = MakeDecorPicker<PenTypePicker>(this, SIZE { 228, 32 }, RECT { 11, 164, 253, 300 }, 0);
        for (const auto& item : EditDataStore::Instance().pens)
            if (item.category == 4) {
                PenStyle shown = item.pen;
                shown.color = 255;
                m_patterns->AddPen(shown);
            }
        // Comes after the loop, so that the stroke's pattern is in the grid to be selected.
        m_patterns->SelectKind(m_pen);
        m_patterns->SetPreviewColor(m_pen->color);
        break;
    case kTexture:
        m_caption = PaletteString(IDS_PALETTE_TEXTURE);
        m_textures = MakeTexturePicker(this, RECT { 11, 35, 253, 300 });
        m_textures->SelectPath(m_pen->texturePath.c_str());
        break;
    case kNone: break;
    }
}

void PenSubPanel::DestroyControls() { DestroyChildren(m_pickers[0], m_pickers[1], m_patterns, m_textures); }

LRESULT PenSubPanel::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    // The sender is found by window handle. A slot that was not made is skipped, and a message
    // from another window changes and reports nothing.
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (m_pickers[1] && from == m_pickers[1]->GetSafeHwnd())
        m_pen->borderColor = static_cast<uint32_t>(lParam);
    else if (m_pickers[0] && from == m_pickers[0]->GetSafeHwnd())
        m_pen->color = static_cast<uint32_t>(lParam);
    else
        return 0;
    if (m_patterns)
        m_patterns->SetPreviewColor(m_pen->color);
    TellOwner();
    return 0;
}

LRESULT PenSubPanel::OnItemPicked(WPARAM wParam, LPARAM)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (m_patterns && from == m_patterns->GetSafeHwnd()) {
        // The pattern alone is taken over; the record's colours and widths stay as they were.
        if (const PenStyle* picked = m_patterns->GetSelectedPen())
            m_pen->kind = picked->kind;
        TellOwner();
    } else if (m_textures && from == m_textures->GetSafeHwnd()) {
        if (const char* path = m_textures->GetCurrentPath())
            m_pen->texturePath = path;
        TellOwner();
    }
    return 0;
}

void PenSubPanel::PlaceControls(int, int)
{
    CRect client;
    GetClientRect(&client);
    // At most one of the two grids exists, by the panel's kind; the colour kinds have neither and
    // stop here.
    CWnd* grid = m_patterns ? static_cast<CWnd*>(m_patterns.get()) : static_cast<CWnd*>(m_textures.get());
    if (!grid || !grid->GetSafeHwnd())
        return;
    // A pattern grid starts lower, under the colour picker. In a panel 400 high it runs from 164
    // to 385, a texture grid from 35 to 385.
    RECT place = m_patterns ? RECT { 11, 164, 253, client.bottom - 15 } : RECT { 11, 35, 253, client.bottom - 15 };
    if (place.bottom <= place.top)
        return;
    PlaceGrid(*static_cast<ImageRenderWnd*>(grid), place);
}

void PenSubPanel::Paint(CDC* dc, const CRect& client)
{
    if (m_kind == kPattern) {
        DrawPanelExact(dc, RECT { 5, 130, 257, client.bottom - 10 });
        DrawCaptionBar(dc, RECT { 11, 137, 253, 154 }, m_caption);
    } else if (m_kind == kTexture) {
        DrawPanelExact(dc, RECT { 5, 5, 257, client.bottom - 10 });
        DrawCaptionBar(dc, RECT { 11, 12, 253, 29 }, m_caption);
    }
}

// ---- Change Pen palette

BEGIN_MESSAGE_MAP(ChangePenPalette, PaletteWnd)
    ON_MESSAGE(WM_SUBPALETTE_CHANGED, OnSubpaletteChanged)
END_MESSAGE_MAP()

ChangePenPalette::ChangePenPalette() : PaletteWnd("Change Pen Palette", 201) { EditDataStore::Instance().LoadPens(); }

ChangePenPalette::~ChangePenPalette() { DestroyOwnWindow(); }

void ChangePenPalette::CreateControls() { m_favourite = MakeFavouriteButton(this, RECT { 0, 0, 200, 30 }); }

void ChangePenPalette::DestroyControls() { DestroyChildren(m_favourite, m_panel); }

BOOL ChangePenPalette::ReadPen()
{
    // Starting from a blank record keeps values of a stroke read earlier out of this one.
    m_pen = PenStyle {};
    Glyph* glyph = SelectedStroke();
    if (!glyph)
        return FALSE;
    m_pen.color = static_cast<uint32_t>(glyph->GetInt(GlyphTag("PFCL")));
    m_pen.borderColor = static_cast<uint32_t>(glyph->GetInt(GlyphTag("PPBC")));
    m_pen.borderWidth = glyph->GetInt(GlyphTag("PPBW"));
    m_pen.kind = glyph->GetInt(GlyphTag("PPT "));
    m_pen.width = glyph->GetInt(GlyphTag("PPW "));
    m_pen.texturePath.clear();
    const int32_t brush = glyph->GetInt(GlyphTag("bP  "));
    // Without a brush the PFCL colour stands. Otherwise the brush decides: a solid one (kind 1)
    // overrides the colour just read, and a texture (kind 4) gives the file path, or the paper
    // picture for PNAP. brushMode is kept because ApplyPen chooses by it which properties to
    // write.
    if (brush > 0) {
        const BrushFacts facts = ReadBrush(brush);
        m_pen.brushMode = facts.kind;
        if (facts.kind == 1)
            m_pen.color = facts.first;
        else if (facts.kind == 4)
            m_pen.texturePath = m_pen.kind == GlyphTag("PNAP") ? PaperTexture() : facts.texture;
    }
    return TRUE;
}

BOOL ChangePenPalette::InitFromSelection()
{
    if (!ReadPen())
        return TRUE;
    m_kind = PenSubPanel::KindOf(m_pen.kind);
    if (m_pen.kind == GlyphTag("PNEG") && !m_pen.texturePath.empty())
        m_pen.texturePath = PaperTexture();
    // A texture pen is offered as a favourite once the user chose its texture here.
    if (m_kind == PenSubPanel::kTexture)
        m_favourite->Enable(FALSE);
    ShowSubPanel();
    return TRUE;
}

void ChangePenPalette::ShowSubPanel()
{
    // The window is destroyed before the object, so that DestroyControls still runs on a whole
    // panel. Nothing replaces the panel for kNone.
    DestroyChild(m_panel.get());
    m_panel.reset();
    m_panel = PenSubPanel::Make(m_kind, &m_pen);
    if (m_panel)
        m_panel->CreatePanel(this);
    Layout();
}

void ChangePenPalette::Layout()
{
    CRect client;
    GetClientRect(&client);
    const int bottom = client.bottom - 27;
    // Without a panel of fixed height the button sits near the bottom. In a client area 400 high,
    // `bottom` is 373: a stretched panel takes 367 and the button starts at 368. A kColor panel is
    // 130 high and puts the button at 131.
    int favouriteTop = bottom - 5;
    if (m_panel && m_panel->GetSafeHwnd()) {
        const int height = PenSubPanel::HeightOf(m_kind);
        if (height > 0) {
            m_panel->MoveWindow(0, 0, client.Width(), height, TRUE);
            favouriteTop = height + 1;
        } else {
            // Clamped, because a client area lower than 33 would give a negative height.
            m_panel->MoveWindow(0, 0, client.Width(), std::max(0, bottom - 6), TRUE);
        }
    }
    if (m_favourite)
        m_favourite->MoveWindow(33, favouriteTop, 200, 30, TRUE);
}

void ChangePenPalette::PlaceControls(int, int) { Layout(); }

LRESULT ChangePenPalette::OnSubpaletteChanged(WPARAM wParam, LPARAM)
{
    // A change reported by the current panel releases the button, which InitFromSelection disables
    // for a texture pen. ApplyPen runs for other senders too.
    if (m_panel && reinterpret_cast<HWND>(wParam) == m_panel->GetSafeHwnd())
        m_favourite->Enable(TRUE);
    ApplyPen();
    return 0;
}

void ChangePenPalette::ApplyPen()
{
    // SelectedStroke accepts the first of several, so the count is checked as well; with more than
    // one glyph selected nothing is written.
    if (SelectedGlyph::Instance().GetList().GetCount() != 1 || !SelectedStroke())
        return;
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    PropertyList list;
    auto addInt = [&](int32_t tag, int32_t value) {
        list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, tag, value));
    };
    addInt(GlyphTag("PPT "), m_pen.kind);
    addInt(GlyphTag("PPW "), m_pen.width);
    addInt(GlyphTag("PPBW"), m_pen.borderWidth);
    // Writes the pen back to where ReadPen found it. A solid brush is registered anew for the
    // colour, a texture brush for the file, and "bP  " takes the index; when registering answers 0
    // it is left out, and the stroke keeps its brush while the other values still change. PNAP
    // keeps its brush and takes the colour through PFCL. With other brush modes the two colours
    // are written directly.
    if (m_pen.brushMode == 1) {
        const int32_t brush = RegisterSolidBrush(m_pen.color);
        if (brush > 0)
            addInt(GlyphTag("bP  "), brush);
    } else if (m_pen.brushMode == 4 && m_pen.kind == GlyphTag("PNAP")) {
        addInt(GlyphTag("PFCL"), int32_t(m_pen.color));
    } else if (m_pen.brushMode == 4) {
        const int32_t brush = RegisterTextureBrush(m_pen.texturePath);
        if (brush > 0)
            addInt(GlyphTag("bP  "), brush);
    } else {
        addInt(GlyphTag("PFCL"), int32_t(m_pen.color));
        addInt(GlyphTag("PPBC"), int32_t(m_pen.borderColor));
    }
    Editing().ApplyProperties(std::move(list), false);
}

void ChangePenPalette::AddFavourite()
{
    EditDataStore& store = EditDataStore::Instance();
    store.LoadPens();
    // Duplicates are looked for before the limit, so an equal pen is reported as existing even
    // when the favourites are full.
    for (const auto& item : store.pens)
        if (item.category == 0 && EditDataStore::PenStyleEquals(item.pen, m_pen)) {
            ShowPaletteMessage(IDS_EDITDATA_PEN_EXISTS, MB_OK);
            return;
        }
    if (store.CountPens(0) >= EditDataStore::kMostFavourites) {
        ShowPaletteMessage(IDS_EDITDATA_FAVORITES_FULL, MB_OK);
        return;
    }
    lum::editor::PenItem favourite;
    favourite.category = 0;
    favourite.nameId = IDS_EDITDATA_FAVORITES;
    favourite.pen = m_pen;
    store.pens.push_back(favourite);
    if (!store.SavePens()) {
        store.pens.pop_back(); // not kept when it could not be written
        ShowPaletteMessage(IDS_PALETTE_FAVORITES_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Sent after the save has succeeded, because a listener that reloads the favourites would
    // otherwise miss the new pen.
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PEN_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 1);
    ShowPaletteMessage(IDS_EDITDATA_PEN_SAVED, MB_OK);
}

BOOL ChangePenPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The button was made with id 0 and its click notification is 0 too, so wParam is 0 and the
    // handle in lParam identifies it.
    if (wParam == 0 && m_favourite && reinterpret_cast<HWND>(lParam) == m_favourite->GetSafeHwnd()) {
        AddFavourite();
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}
