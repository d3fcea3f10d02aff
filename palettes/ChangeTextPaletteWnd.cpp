/*
 * Shows and edits the style of the selected text through four tabbed panels that share one record,
 * m_record, and one set of change flags, m_flags. UpdateFromSelection fills the record from the
 * first selected glyph and hands both addresses to the panels. A WM_SUBPALETTE_CHANGED message
 * then leads to ApplyChanges, which turns the flagged fields into commands for the whole selection
 * and passes them on as one list. CreateControls has to run before UpdateFromSelection and
 * SelectTab, since both use the tabs and panels directly. WM_ADD_TEXT_FAVORITE takes another path:
 * it stores a copy of the record in the shared EditDataStore.
 */
#include "palettes/TextPalettes.h"

#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/TextColorPanels.h"
#include "palettes/TextFontToolWnd.h"
#include "palettes/TextShadePanels.h"

#include "uikit/UIBitmapButton.h"

#include <algorithm>

#include "appshared/ApplicationStack.h"
#include "editor/EditDataStore.h"
#include "editor/Glyph.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphProxy.h"
#include "editor/SelectedGlyph.h"
#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::Glyph;
using lum::editor::GlyphTag;
using lum::editor::SelectedGlyph;
namespace tag = lum::editor::tag;

namespace {

// The place, picture and caption id of one tab button; the rectangle is in the palette's client
// coordinates.
struct TabFace {
    RECT rect;
    const char* picture;
    UINT text;
};
// Four tabs of 65 by 20 laid side by side from x = 0 to 260. Their order has to match the order of
// Panels(), because SelectTab uses one index for both, and PlaceControls starts the panels at
// their height of 20.
constexpr TabFace kTabs[4] = {
    { { 0, 0, 65, 20 }, "DecorTab_l.bmp", IDS_PALETTE_TAB_FONT },
    { { 65, 0, 130, 20 }, "DecorTab_m.bmp", IDS_PALETTE_TAB_COLOR },
    { { 130, 0, 195, 20 }, "DecorTab_r.bmp", IDS_PALETTE_TAB_SHADOW },
    { { 195, 0, 260, 20 }, "DecorTab_r.bmp", IDS_PALETTE_TAB_OUTLINE },
};

// The first selected glyph, through proxies, when it is a text.
Glyph* FirstText()
{
    // Only the head of the selection is tested, so a selection that starts with another kind of
    // glyph counts as no text even when texts follow it.
    Glyph* first = SelectedGlyph::Instance().GetList().GetFirst();
    if (!first)
        return nullptr;
    Glyph* glyph = lum::editor::ResolveProxyGlyph(first);
    return glyph && IsTextKind(glyph->GetType()) ? glyph : nullptr;
}

// Adds to `list` the step that scales a plain text's box with its new size.
void AddTextBoxFollowingSize(PropertyList& list, Glyph* glyph, int32_t size)
{
    // A null glyph gets kind 0, which matches neither tag, so callers may pass an unresolved proxy
    // result.
    const int32_t kind = glyph ? glyph->GetType() : 0;
    if (kind != GlyphTag("GTXT") && kind != GlyphTag("GETX"))
        return;
    // The old size is read from the glyph itself while the command list is still being built,
    // ahead of ApplyProperties. Sizes of zero or less give no ratio, and an unchanged size needs
    // no step.
    const int64_t before = glyph->GetInt(tag::FontSize);
    if (before <= 0 || size <= 0 || before == size)
        return;
    const int64_t x = glyph->GetInt(tag::PX), y = glyph->GetInt(tag::PY);
    const int64_t w = glyph->GetInt(tag::PW), h = glyph->GetInt(tag::PH);
    if (w <= 0 || h <= 0)
        return;
    // Each side in proportion to the size, about the box's centre; the page
    // is far smaller than the 32-bit range, so a clamp is enough.
    const auto scaled = [&](int64_t side) { return std::clamp<int64_t>(side * size / before, 1, INT32_MAX / 4); };
    // x and y are the centre of the box. Adding the full width to the left edge keeps odd sizes
    // exact: x = 200 and width 5 give 198 to 203. With centre (200, 100), a 100 by 40 box and a
    // size going from 20 to 30, the box (150, 80, 250, 120) becomes (125, 70, 275, 130).
    const auto box = [&](int64_t width, int64_t height) {
        return RECT { static_cast<LONG>(x - width / 2), static_cast<LONG>(y - height / 2),
                      static_cast<LONG>(x - width / 2 + width), static_cast<LONG>(y - height / 2 + height) };
    };
    list.push_back(lum::editor::CreateScaleCommand(lum::editor::GlyphList { glyph }, box(w, h),
                                                   box(scaled(w), scaled(h)), glyph->GetInt(tag::PA)));
}

} // namespace

BEGIN_MESSAGE_MAP(ChangeTextPaletteWnd, PaletteWnd)
    ON_MESSAGE(WM_SUBPALETTE_CHANGED, OnSubpaletteChanged)
    ON_MESSAGE(WM_ADD_TEXT_FAVORITE, OnAddFavourite)
END_MESSAGE_MAP()

ChangeTextPaletteWnd::ChangeTextPaletteWnd() : PaletteWnd("Change Text Palette", 202)
{
    EditDataStore::Instance().LoadTexts();
}

// The window is taken down here, while the tabs and panels are still alive and virtual calls still
// reach this class.
ChangeTextPaletteWnd::~ChangeTextPaletteWnd() { DestroyOwnWindow(); }

// Builds the tabs in kTabs order, then the panels. SelectTab later finds each tab by its position
// in m_tabs, so the order of push_back matters.
void ChangeTextPaletteWnd::CreateControls()
{
    for (const TabFace& face : kTabs) {
        auto tab = std::make_unique<UIBitmapButton>();
        tab->Create(&face.rect, this, 0);
        LoadButtonPicture(*tab, face.picture);
        // The caption rectangle is relative to the button, not the palette: the second tab, 65 to
        // 130, gives 0 to 65.
        const RECT text { 0, 0, face.rect.right - face.rect.left, face.rect.bottom - face.rect.top };
        tab->SetText(InterfaceFont(), face.text, &text);
        tab->SetTextColors(kMenuTextColors);
        m_tabs.push_back(std::move(tab));
    }
    m_font = std::make_unique<TextFontPanelWnd>();
    m_font->CreateTab(this);
    m_color = std::make_unique<TextColorPanelWnd>();
    m_color->CreateTab(this);
    m_shadow = std::make_unique<TextShadowPanelWnd>();
    m_shadow->CreateTab(this);
    m_outline = std::make_unique<TextOutlinePanelWnd>();
    m_outline->CreateTab(this);
}

void ChangeTextPaletteWnd::DestroyControls()
{
    // The pointers stay with m_tabs and the panel members; nothing is released from them here.
    for (auto& tab : m_tabs)
        DestroyChild(tab.get());
    for (CWnd* panel : Panels())
        DestroyChild(panel);
}

// The panels in tab order, built afresh at each call. Entries are null until CreateControls has
// made the panels, which PlaceControls allows for.
std::vector<CWnd*> ChangeTextPaletteWnd::Panels() const { return { m_font.get(), m_color.get(), m_shadow.get(), m_outline.get() }; }

BOOL ChangeTextPaletteWnd::ReadSelection()
{
    // The record is reset first, so after a FALSE return it holds defaults and nothing of the
    // previous glyph.
    m_record = TextSettings {};
    Glyph* glyph = FirstText();
    if (!glyph)
        return FALSE;
    m_record.kind = glyph->GetType();
    m_record.alignment = glyph->GetInt(tag::Align);
    m_record.autoSize = glyph->GetBool(tag::AutoSize);
    m_record.bold = glyph->GetBool(tag::Bold);
    m_record.edge1Width = glyph->GetInt(tag::Edge1Width);
    m_record.edge2Width = glyph->GetInt(tag::Edge2Width);
    m_record.size = glyph->GetInt(tag::FontSize);
    m_record.italic = glyph->GetBool(tag::Italic);
    m_record.lineHeight = glyph->GetInt(tag::LineHeight);
    m_record.shadow = glyph->GetBool(tag::Shadow);
    m_record.shadowX = glyph->GetInt(tag::ShadowX);
    m_record.shadowY = glyph->GetInt(tag::ShadowY);
    // A face the glyph does not have comes back as null, which a std::string cannot be built from;
    // it is kept as an empty name.
    const char* face1 = glyph->GetString(tag::Face1);
    const char* face2 = glyph->GetString(tag::Face2);
    m_record.face1 = face1 ? face1 : "";
    m_record.face2 = face2 ? face2 : "";
    const BrushFacts fill = ReadBrush(glyph->GetInt(tag::FillBrush));
    // The kind of the brush decides which fields are filled: 1 gives one colour, 3, 5 and 6 give
    // the two gradation ends, and 4 marks a texture. With a kind of 0 or less the record keeps its
    // default fill.
    if (fill.kind > 0) {
        m_record.fillKind = fill.kind;
        if (fill.kind == 1) {
            m_record.color = fill.first;
        } else if (fill.kind == 3 || fill.kind == 5 || fill.kind == 6) {
            m_record.gradation1 = fill.first;
            m_record.gradation2 = fill.last;
        } else if (fill.kind == 4) {
            m_record.textureFlag = true; // the glyph keeps the brush, not the file name
        }
    }
    m_record.shadowColor = ReadBrush(glyph->GetInt(tag::ShadowBrush)).first;
    m_record.edge1Color = ReadBrush(glyph->GetInt(tag::Edge1Brush)).first;
    m_record.edge2Color = ReadBrush(glyph->GetInt(GlyphTag("bFB2"))).first;
    m_record.trackColor = ReadBrush(glyph->GetInt(GlyphTag("bTR "))).first;
    return TRUE;
}

BOOL ChangeTextPaletteWnd::UpdateFromSelection()
{
    if (!ReadSelection())
        return FALSE;
    if (m_record.textureFlag)
        m_favouriteEnabled = FALSE;
    // The panels get the addresses of the members, not copies, so this object has to outlive their
    // use of them.
    m_font->SetData(&m_record, &m_flags);
    m_color->SetData(&m_record, &m_flags);
    m_shadow->SetData(&m_record, &m_flags);
    m_outline->SetData(&m_record, &m_flags);
    EnableFavourites();
    SelectTab(0);
    return TRUE;
}

void ChangeTextPaletteWnd::EnableFavourites()
{
    m_font->Enable(m_favouriteEnabled);
    m_color->Enable(m_favouriteEnabled);
    m_shadow->Enable(m_favouriteEnabled);
    m_outline->Enable(m_favouriteEnabled);
}

// Marks one tab as pressed and shows its panel while hiding the other three, then gives the focus
// back to the drawing window when there is a host.
void ChangeTextPaletteWnd::SelectTab(int index)
{
    const std::vector<CWnd*> panels = Panels();
    for (int i = 0; i < 4; ++i) {
        m_tabs[static_cast<size_t>(i)]->SetState(i == index ? 1 : 0);
        panels[static_cast<size_t>(i)]->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
    }
    if (m_host)
        m_host->FocusDrawingWindow();
}

void ChangeTextPaletteWnd::PlaceControls(int cx, int cy)
{
    // This can run before the panels or their windows exist, hence both tests. The height is held
    // at zero or more: cy = 15 would otherwise give -5.
    for (CWnd* panel : Panels())
        if (panel && panel->GetSafeHwnd())
            panel->MoveWindow(0, 20, cx, std::max(0, cy - 20), TRUE);
}

BOOL ChangeTextPaletteWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A button click arrives with notification code 0, and the tabs are all created with 0, so
    // wParam cannot tell them apart. The window handle in lParam does. Commands that match no tab
    // go on to the base class.
    if (wParam == 0)
        for (size_t i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i]->GetSafeHwnd() == reinterpret_cast<HWND>(lParam)) {
                SelectTab(static_cast<int>(i));
                return TRUE;
            }
    return PaletteWnd::OnCommand(wParam, lParam);
}

LRESULT ChangeTextPaletteWnd::OnSubpaletteChanged(WPARAM wParam, LPARAM)
{
    // The fill is judged again only when the colour panel reports. A texture fill whose path has
    // fewer than two characters turns favourites off, while fill kind 1 turns them on whatever the
    // path. The change itself is applied for whichever panel sent it.
    if (m_color && reinterpret_cast<HWND>(wParam) == m_color->GetSafeHwnd()) {
        m_favouriteEnabled = !(m_record.fillKind == 4 && m_record.texturePath.size() < 2);
        EnableFavourites();
    }
    ApplyChanges();
    return 0;
}

// Builds one list of commands from the record. A field goes in only when its change flag is set,
// so in a mixed selection the properties the user did not touch keep their own value in each
// glyph.
void ChangeTextPaletteWnd::ApplyChanges()
{
    Glyph* first = FirstText();
    if (!first)
        return;
    // The commands cover the whole selection, although the record was read from its first text.
    const lum::editor::GlyphList& selection = SelectedGlyph::Instance().GetList();
    using Flag = TextChangeFlags;
    PropertyList list;
    // These helpers append to the list and change no glyph themselves; ApplyProperties gets the
    // finished list at the end.
    auto addBool = [&](Flag::Flag flag, int32_t property, bool value) {
        if (m_flags.Has(flag))
            list.push_back(lum::editor::CreateChangePropertyBoolCommand(selection, property, value));
    };
    auto addInt = [&](bool wanted, int32_t property, int32_t value) {
        if (wanted)
            list.push_back(lum::editor::CreateChangePropertyIntCommand(selection, property, value));
    };
    auto addString = [&](Flag::Flag flag, int32_t property, const std::string& value) {
        if (m_flags.Has(flag))
            list.push_back(lum::editor::CreateChangePropertyStringCommand(selection, property, value.c_str()));
    };
    addBool(Flag::kBold, tag::Bold, m_record.bold);
    addBool(Flag::kItalic, tag::Italic, m_record.italic);
    addBool(Flag::kAutoSize, tag::AutoSize, m_record.autoSize);
    // A track text sizes itself: its size is never set from here.
    addInt(m_flags.Has(Flag::kSize) && first->GetType() != GlyphTag("GTRK"), tag::FontSize, m_record.size);
    if (m_flags.Has(Flag::kSize) && first->GetType() != GlyphTag("GTRK")) {
        // A text that keeps its size rather than fitting its box gets a box
        // that follows the size, so that its frame still holds the letters
        // (a frame left small could not be grabbed over the text it shows).
        for (Glyph* item : selection) {
            Glyph* glyph = lum::editor::ResolveProxyGlyph(item);
            // When auto size is itself being changed, the new value decides for all items;
            // otherwise each glyph's own setting does. A null glyph counts as not fitting and is
            // then turned away by AddTextBoxFollowingSize.
            const bool fits = m_flags.Has(Flag::kAutoSize) ? m_record.autoSize : glyph && glyph->GetBool(tag::AutoSize);
            if (!fits)
                AddTextBoxFollowingSize(list, glyph, m_record.size);
        }
    }
    addInt(m_flags.Has(Flag::kAlignment), tag::Align, m_record.alignment);
    if (m_flags.Has(Flag::kEdge1Color))
        addInt(true, tag::Edge1Brush, RegisterSolidBrush(m_record.edge1Color));
    if (m_flags.Has(Flag::kEdge2Color))
        addInt(true, tag::Edge2Brush, RegisterSolidBrush(m_record.edge2Color));
    addInt(m_flags.Has(Flag::kEdge1Width), tag::Edge1Width, m_record.edge1Width);
    addInt(m_flags.Has(Flag::kEdge2Width), tag::Edge2Width, m_record.edge2Width);
    addString(Flag::kFace1, tag::Face1, m_record.face1);
    addString(Flag::kFace2, tag::Face2, m_record.face2);
    // Solid and gradation fills are handled here and textures below. Either fill flag is enough,
    // because moving from a gradation to a plain colour, or back, replaces the same FillBrush
    // property. A brush id of 0 or less adds nothing.
    if (m_record.fillKind != 4) {
        const bool gradation = m_record.fillKind == 3 || m_record.fillKind == 5 || m_record.fillKind == 6;
        const int32_t fill = gradation ? RegisterGradationBrush(m_record.fillKind, m_record.gradation1, m_record.gradation2)
                                       : RegisterSolidBrush(m_record.color);
        addInt(fill > 0 && (m_flags.Has(Flag::kGradation) || m_flags.Has(Flag::kSolidColor)), tag::FillBrush, fill);
    }
    // After ReadSelection a textured glyph has textureFlag set but an empty path, so its existing
    // brush is left alone until a file has been chosen.
    if (m_record.textureFlag && !m_record.texturePath.empty() && m_flags.Has(Flag::kTexture)) {
        // A texture file that does not open adds nothing; the other changes still go.
        const int32_t texture = RegisterTextureBrush(m_record.texturePath);
        addInt(texture > 0, tag::FillBrush, texture);
    }
    addBool(Flag::kShadow, tag::Shadow, m_record.shadow);
    addInt(m_flags.Has(Flag::kShadowX), tag::ShadowX, m_record.shadowX);
    addInt(m_flags.Has(Flag::kShadowY), tag::ShadowY, m_record.shadowY);
    const int32_t shadow = RegisterSolidBrush(m_record.shadowColor);
    addInt(m_flags.Has(Flag::kShadowColor), tag::ShadowBrush, shadow);
    Editing().ApplyProperties(std::move(list), true);
}

// Saves the current style as a favourite in category 0. A duplicate is reported before a full
// list, so a style already saved gives the "exists" message even at the limit. Each refusal
// returns before the broadcast, and the result is 0 in every case.
LRESULT ChangeTextPaletteWnd::OnAddFavourite(WPARAM, LPARAM)
{
    EditDataStore& store = EditDataStore::Instance();
    // Compared as it would be saved: a textured style is saved with texture
    // fill, which the record may not say yet, and would otherwise never equal
    // its own saved copy.
    const TextSettings favourite = MakeTextFavourite(m_record);
    for (const TextSettings& saved : store.texts)
        if (saved.category == 0 && EditDataStore::TextStyleEquals(saved, favourite)) {
            ShowPaletteMessage(IDS_EDITDATA_TEXT_EXISTS, MB_OK);
            return 0;
        }
    if (store.CountTexts(0) >= EditDataStore::kMostFavourites) {
        ShowPaletteMessage(IDS_EDITDATA_FAVORITES_FULL, MB_OK);
        return 0;
    }
    // SaveTexts takes no argument and works from the store, so the new entry has to be in the list
    // before the call.
    store.texts.push_back(favourite);
    if (!store.SaveTexts()) {
        store.texts.pop_back(); // not kept when it could not be written
        ShowPaletteMessage(IDS_PALETTE_FAVORITES_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Sent only after a successful save, with this window's handle as the sender.
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_TEXT_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 1);
    ShowPaletteMessage(IDS_EDITDATA_TEXT_SAVED, MB_OK);
    return 0;
}
