#include "palettes/TextPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/ToolPaletteWnd.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "app/shared/ApplicationStack.h"
#include "editor/EditDataStore.h"
#include "env/RegKey.h"
#include "editor/ToolSettings.h"
#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

using namespace lum::palettes;
using lum::editor::EditDataStore;
using lum::editor::GlyphTag;
using lum::editor::ToolSettings;

namespace {

constexpr int kCategoryCount = 6;
const char* const kCategoryPictures[kCategoryCount] = { "ToolSub_TextFavorite.bmp", "ToolSub_TextNormal.bmp",
    "ToolSub_TextOutline.bmp", "ToolSub_TextShadow.bmp", "ToolSub_TextGradation.bmp", "ToolSub_TextHatch.bmp" };
constexpr UINT kCategoryNames[kCategoryCount] = { IDS_EDITDATA_FAVORITES, IDS_EDITDATA_TEXT_PLAIN,
    IDS_EDITDATA_TEXT_EDGED, IDS_EDITDATA_TEXT_SHADOW, IDS_EDITDATA_TEXT_GRADATION, IDS_EDITDATA_TEXT_TEXTURE };

bool HasFavourites() { return EditDataStore::Instance().CountTexts(0) > 0; }

} // namespace

BEGIN_MESSAGE_MAP(NewTextPaletteWnd, PaletteWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_TEXT_FAVORITES_CHANGED, OnFavouritesChanged)
END_MESSAGE_MAP()

NewTextPaletteWnd::NewTextPaletteWnd() { EditDataStore::Instance().LoadTexts(); }

NewTextPaletteWnd::~NewTextPaletteWnd()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL NewTextPaletteWnd::CreatePalette(ToolPaletteWnd* host)
{
    return CreateInHost(host, "New Text Palette", 2);
}

int NewTextPaletteWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_emptyMessage = PaletteString(IDS_PALETTE_NO_FAVORITES);
    for (int i = 0; i < kCategoryCount; ++i) {
        auto image = std::make_unique<TImageBMP>();
        image->SetNoHandleMode(1);
        if (LoadSkinPicture(*image, kCategoryPictures[i]))
            m_images[i] = std::move(image);
    }
    const bool favourites = HasFavourites();
    m_categoryButton = MakeCategoryButton(this, IDR_PALETTE_TEXT_CATEGORY);
    m_empty = !favourites;
    m_category = favourites ? 0 : 1;
    bool found = false;
    const DWORD category = ReadEditToolDWORD("TextCategory", DWORD(m_category), &found);
    int type = 0;
    if (found) {
        if (category < kCategoryCount)
            m_category = int(category);
        type = int(ReadEditToolDWORD("TextType", 0));
    }
    m_picker = std::make_unique<TextStylePicker>();
    m_picker->SetCellLayout(SIZE { 220, 33 }, 2, 2, 11);
    m_picker->SetBackgroundColor(kPanelFill);
    m_picker->Create(RECT { 0, 0, 200, 400 }, this, 123, FALSE);
    m_delete = MakeDeleteFavouriteButton(this);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->RegisterMain(m_hWnd);
    SetCategoryText(*m_categoryButton, PaletteString(kCategoryNames[m_category]));
    FillPicker();
    m_picker->Select(type);
    return 0;
}

void NewTextPaletteWnd::OnDestroy()
{
    if (m_picker && m_picker->GetSafeHwnd()) {
        EditToolKey().SetDWORD("TextCategory", DWORD(m_category));
        EditToolKey().SetDWORD("TextType", DWORD(m_picker->GetSelectedIndex()));
    }
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(m_hWnd);
    Default();
    for (CWnd* child : { static_cast<CWnd*>(m_picker.get()), static_cast<CWnd*>(m_categoryButton.get()),
                         static_cast<CWnd*>(m_delete.get()) })
        DestroyChild(child);
}

void NewTextPaletteWnd::FillPicker()
{
    m_picker->Clear();
    int added = 0;
    for (const TextSettings& style : EditDataStore::Instance().texts)
        if (style.category == m_category) {
            m_picker->AddStyle(style, style.category);
            ++added;
        }
    m_picker->ShowWindow(added > 0 ? SW_SHOW : SW_HIDE);
}

void NewTextPaletteWnd::SelectCategory(int value)
{
    const bool changed = value != m_category;
    if (value >= ID_TEXT_CATEGORY_FIRST && value < ID_TEXT_CATEGORY_FIRST + kCategoryCount)
        m_category = value - ID_TEXT_CATEGORY_FIRST;
    SetCategoryText(*m_categoryButton, PaletteString(kCategoryNames[m_category]));
    const RECT icon { 5, 9, 55, 49 };
    InvalidateRect(&icon, FALSE);
    const bool favourites = HasFavourites();
    if (changed) {
        if (m_category == 0 && !favourites) {
            m_empty = true;
            Invalidate(FALSE);
            FillPicker();
            if (m_host)
                m_host->CancelTool();
        } else {
            m_empty = false;
            FillPicker();
            m_picker->SelectFirst();
        }
    }
    m_delete->ShowWindow(m_category == 0 && favourites ? SW_SHOW : SW_HIDE);
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void NewTextPaletteWnd::OnStylePicked()
{
    ToolSettings& tool = ToolSettings::Instance();
    if (const TextSettings* style = m_picker->GetSelectedStyle()) {
        lum::editor::OwnedTextStyle settings;
        EditDataStore::Instance().MakeTextSettings(*style, &settings);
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

void NewTextPaletteWnd::DeleteFavourite()
{
    const TextSettings* picked = m_picker->GetSelectedStyle();
    if (!picked || ShowPaletteMessage(IDS_PALETTE_DELETE_QUESTION, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    EditDataStore& store = EditDataStore::Instance();
    const TextSettings chosen = *picked; // the picker's copy goes with the refill
    for (auto it = store.texts.begin(); it != store.texts.end(); ++it)
        if (it->category == 0 && EditDataStore::TextStyleEquals(*it, chosen)) {
            store.texts.erase(it);
            store.SaveTexts();
            if (ApplicationStack* stack = ApplicationStack::GetInstance())
                stack->Broadcast(WM_TEXT_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
            SelectCategory(ID_TEXT_CATEGORY_FIRST);
            return;
        }
}

BOOL NewTextPaletteWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_delete && reinterpret_cast<HWND>(lParam) == m_delete->GetSafeHwnd()) {
        DeleteFavourite();
        return TRUE;
    }
    const UINT id = LOWORD(wParam);
    if (lParam == 0 && id >= ID_TEXT_CATEGORY_FIRST && id < ID_TEXT_CATEGORY_FIRST + kCategoryCount) {
        SelectCategory(int(id));
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

LRESULT NewTextPaletteWnd::OnFavouritesChanged(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0; // our own broadcast
    EditDataStore::Instance().ReloadTexts();
    if (m_category == 0)
        SelectCategory(ID_TEXT_CATEGORY_FIRST);
    return 0;
}

void NewTextPaletteWnd::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show)
        return;
    SelectCategory(m_category);
    OnStylePicked();
}

void NewTextPaletteWnd::OnSize(UINT, int, int)
{
    Default();
    if (!m_picker || !m_picker->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    RECT grid { 10, 65, 255, client.bottom - 15 - (m_category == 0 ? 25 : 0) };
    if (grid.bottom <= grid.top)
        return;
    PlaceGrid(*m_picker, grid);
    RECT placed {};
    m_picker->GetWindowRect(&placed);
    ScreenToClient(&placed);
    m_delete->MoveWindow(182, placed.bottom + 1, 73, 25, TRUE);
}

void NewTextPaletteWnd::Paint(CDC* dc, const CRect& client)
{
    DrawCategoryBox(dc, m_images[m_category].get());
    DrawPanelExact(dc, RECT { 5, 56, 260, client.bottom - 5 });
    if (m_empty)
        DrawEmptyMessage(dc, m_emptyMessage);
}
