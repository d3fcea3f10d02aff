/*
 * Offers text styles by category and hands the picked one to the text tool. The styles live in
 * EditDataStore, which the constructor loads; FillPicker copies those of the current category into
 * the picker. A pick arrives as WM_ITEM_PICKED, and OnStylePicked turns the cell's style into tool
 * settings and then sets the host's tool mode. Deleting a favourite changes the shared store and
 * its file together, or neither.
 */
#include "palettes/TextPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/UIBitmapButton.h"

#include "editor/EditDataStore.h"
#include "editor/ToolSettings.h"
#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"


using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::GlyphTag;
using lum::editor::ToolSettings;

namespace {

constexpr int kCategoryCount = 6;
// The position is the category number: pictures, names, menu commands and each style's category
// must keep the same order, favourites first.
const char* const kCategoryPictures[kCategoryCount] = { "ToolSub_TextFavorite.bmp", "ToolSub_TextNormal.bmp",
    "ToolSub_TextOutline.bmp", "ToolSub_TextShadow.bmp", "ToolSub_TextGradation.bmp", "ToolSub_TextHatch.bmp" };
constexpr UINT kCategoryNames[kCategoryCount] = { IDS_EDITDATA_FAVORITES, IDS_EDITDATA_TEXT_PLAIN,
    IDS_EDITDATA_TEXT_EDGED, IDS_EDITDATA_TEXT_SHADOW, IDS_EDITDATA_TEXT_GRADATION, IDS_EDITDATA_TEXT_TEXTURE };

const FavouritesKind kTextFavourites { kCategoryPictures, kCategoryCount, IDR_PALETTE_TEXT_CATEGORY, "TextCategory",
    "TextType", WM_TEXT_FAVORITES_CHANGED, ID_TEXT_CATEGORY_FIRST };

} // namespace

BEGIN_MESSAGE_MAP(NewTextPaletteWnd, FavouritesPaletteWnd)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_TEXT_FAVORITES_CHANGED, OnTextFavoritesChanged)
END_MESSAGE_MAP()

NewTextPaletteWnd::NewTextPaletteWnd() : FavouritesPaletteWnd("New Text Palette", 2, kTextFavourites)
{
    EditDataStore::Instance().LoadTexts();
}

// Done here because, once this destructor's body ends, virtual calls no longer reach this class's
// overrides.
NewTextPaletteWnd::~NewTextPaletteWnd() { DestroyOwnWindow(); }

int NewTextPaletteWnd::CategoryOf(UINT command) const
{
    // ID_TEXT_CATEGORY_FIRST + 2 gives category 2, while + 6 is past the last one and gives -1.
    return command >= ID_TEXT_CATEGORY_FIRST && command < ID_TEXT_CATEGORY_FIRST + kCategoryCount
        ? int(command - ID_TEXT_CATEGORY_FIRST)
        : -1;
}

// There is no range check: the category must be 0 to 5, which CategoryOf and the check in
// CreateControls ensure.
UINT NewTextPaletteWnd::CategoryName(int category) const { return kCategoryNames[category]; }

bool NewTextPaletteWnd::HasFavourites() const { return EditDataStore::Instance().CountTexts(0) > 0; }

// The cast holds because MakePicker makes nothing but a TextStylePicker.
TextStylePicker* NewTextPaletteWnd::Picker() const { return static_cast<TextStylePicker*>(m_picker.get()); }

std::unique_ptr<DecorPickerWnd> NewTextPaletteWnd::MakePicker()
{
    return MakeDecorPicker<TextStylePicker>(this, SIZE { 220, 33 }, RECT { 0, 0, 200, 400 }, 123);
}

void NewTextPaletteWnd::FillPicker()
{
    Picker()->Clear();
    int added = 0;
    // Cells follow the store's order, so the saved item number is a position within the category,
    // not within the whole list.
    for (const TextSettings& style : EditDataStore::Instance().texts)
        if (style.category == m_category) {
            Picker()->AddStyle(style, style.category);
            ++added;
        }
    m_picker->ShowWindow(added > 0 ? SW_SHOW : SW_HIDE);
}

void NewTextPaletteWnd::StopToolWhileEmpty()
{
    if (m_host)
        m_host->CancelTool();
}

void NewTextPaletteWnd::OnStylePicked()
{
    ToolSettings& tool = ToolSettings::Instance();
    if (const TextSettings* style = Picker()->GetSelectedStyle()) {
        // This must live until SetText returns, as the tool is given a pointer into it.
        lum::editor::OwnedTextStyle settings;
        EditDataStore::Instance().MakeTextSettings(*style, &settings);
        // Only GETX passes a texture path. A style of a kind not tested here leaves the tool's
        // text settings alone, though the tool mode is still set below.
        if (style->kind == GlyphTag("GTXT") || style->kind == GlyphTag("GTRK"))
            tool.SetText(&settings.style, style->angle, nullptr, true);
        else if (style->kind == GlyphTag("GETX"))
            tool.SetText(&settings.style, style->angle, style->texturePath.c_str(), true);
    } else {
        tool.TakeMode();
    }
    if (m_host)
        m_host->SetToolMode(2, 2);
}

LRESULT NewTextPaletteWnd::OnItemPicked(WPARAM, LPARAM)
{
    OnStylePicked();
    return 0;
}

bool NewTextPaletteWnd::ForgetPickedFavourite()
{
    const TextSettings* picked = Picker()->GetSelectedStyle();
    if (!picked)
        return false;
    EditDataStore& store = EditDataStore::Instance();
    const TextSettings chosen = *picked; // the picker's copy goes with the refill
    // The picker holds a copy, so the favourite is found by value; of several equal ones only the
    // first is removed.
    for (auto it = store.texts.begin(); it != store.texts.end(); ++it)
        if (it->category == 0 && EditDataStore::TextStyleEquals(*it, chosen)) {
            // Copied before the erase, which destroys the element; with the position erase
            // returns, a failed save can put it back where it was.
            const auto kept = *it;
            const auto at = store.texts.erase(it);
            if (!store.SaveTexts()) {
                // Still in the file: it stays in the palette too.
                store.texts.insert(at, kept);
                ShowPaletteMessage(IDS_PALETTE_FAVORITES_NOT_SAVED, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            return true;
        }
    return false;
}

void NewTextPaletteWnd::ReloadFavourites() { EditDataStore::Instance().ReloadTexts(); }

void NewTextPaletteWnd::Shown()
{
    // Passing the current index counts as unchanged, so the picked cell stays and OnStylePicked
    // applies it.
    SelectCategory(m_category);
    OnStylePicked();
}

void NewTextPaletteWnd::PlaceControls(int, int)
{
    if (!m_picker || !m_picker->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    // The favourites category gives up 25 pixels for the delete button: with a client height of
    // 400 the grid ends at 360, otherwise at 385.
    RECT grid { 10, 65, 255, client.bottom - 15 - (m_category == 0 ? 25 : 0) };
    if (grid.bottom <= grid.top)
        return;
    PlaceGrid(*m_picker, grid);
    // The button hangs below the grid's actual rectangle, read back after PlaceGrid; its right
    // edge, 182 + 73, meets the grid's at 255.
    RECT placed {};
    m_picker->GetWindowRect(&placed);
    ScreenToClient(&placed);
    m_delete->MoveWindow(182, placed.bottom + 1, 73, 25, TRUE);
}

void NewTextPaletteWnd::PaintPanel(CDC* dc, const CRect& client)
{
    DrawPanelExact(dc, RECT { 5, 56, 260, client.bottom - 5 });
}
