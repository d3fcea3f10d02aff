#include "palettes/PenPalettes.h"

#include "palettes/DecorPickers.h"
#include "palettes/PaletteBrushes.h"
#include "palettes/PaletteEditing.h"
#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "palettes/PenSizeWnd.h"
#include "palettes/ToolPaletteWnd.h"

#include "uikit/ColorPickerWnd.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "app/shared/ApplicationStack.h"
#include "editor/EditDataStore.h"
#include "env/RegKey.h"
#include "editor/Glyph.h"
#include "editor/GlyphTag.h"
#include "editor/SelectedGlyph.h"
#include "env/AppEnv.h"
#include "resources/editor_data_ids.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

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

// The one selected glyph when it is a pen stroke.
Glyph* SelectedStroke()
{
    const lum::editor::GlyphList& list = SelectedGlyph::Instance().GetList();
    int32_t kind = 0, material = 0;
    GlyphKinds(list.GetFirst(), &kind, &material);
    return material == GlyphTag("MPTH") ? list.GetFirst() : nullptr;
}

std::string PaperTexture()
{
    const char* folder = AppEnv::Instance()->GetTexturePath();
    return std::string(folder ? folder : "") + "/Paper3.bmp";
}

} // namespace

// ---- New Pen palette

BEGIN_MESSAGE_MAP(NewPenPalette, PaletteWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_PEN_SIZE_CHANGED, OnPenSizeChanged)
    ON_MESSAGE(WM_PEN_FAVORITES_CHANGED, OnFavouritesChanged)
END_MESSAGE_MAP()

NewPenPalette::NewPenPalette() { EditDataStore::Instance().LoadPens(); }

NewPenPalette::~NewPenPalette()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

int NewPenPalette::CategoryOfCommand(UINT command)
{
    for (int category = 0; category < kCategoryCount; ++category)
        if (kCategoryCommands[category] == command)
            return category;
    return -1;
}

BOOL NewPenPalette::CreatePalette(ToolPaletteWnd* host)
{
    return CreateInHost(host, "New Pen Palette", 1);
}

bool NewPenPalette::HasFavourites() const { return EditDataStore::Instance().CountPens(0) > 0; }

int NewPenPalette::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_emptyMessage = PaletteString(IDS_PALETTE_NO_FAVORITES);
    for (int i = 0; i < kCategoryCount; ++i) {
        auto image = std::make_unique<TImageBMP>();
        image->SetNoHandleMode(1);
        if (LoadSkinPicture(*image, kPenCategoryPictures[i]))
            m_images[i] = std::move(image);
    }
    const bool favourites = HasFavourites();
    m_empty = !favourites;
    m_categoryButton = MakeCategoryButton(this, IDR_PALETTE_PEN_CATEGORY);
    m_category = favourites ? 0 : 1;
    int type = 0;
    bool found = false;
    const DWORD category = ReadEditToolDWORD("PenCategory", DWORD(m_category), &found);
    if (found) {
        if (category < kCategoryCount)
            m_category = int(category);
        type = int(ReadEditToolDWORD("PenType", 0));
        m_width = int(ReadEditToolDWORD("PenSize", DWORD(m_width)));
    }
    m_picker = std::make_unique<PenTypePicker>();
    m_picker->SetCellLayout(SIZE { 228, 32 }, 2, 2, 11);
    m_picker->SetBackgroundColor(kPanelFill);
    m_picker->Create(RECT { 0, 0, 200, 400 }, this, 123, FALSE);
    m_delete = MakeDeleteFavouriteButton(this);
    m_size = std::make_unique<PenSizePanel>();
    m_size->Create(POINT { 5, 200 }, this);
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->RegisterMain(m_hWnd);
    SetCategoryText(*m_categoryButton, PaletteString(IDS_EDITDATA_FAVORITES + UINT(m_category)));
    FillPicker();
    m_picker->Select(type);
    m_size->SetSize(m_width);
    return 0;
}

void NewPenPalette::OnDestroy()
{
    if (m_picker && m_picker->GetSafeHwnd()) {
        const RegKey key = EditToolKey();
        key.SetDWORD("PenCategory", DWORD(m_category));
        key.SetDWORD("PenType", DWORD(m_picker->GetSelectedIndex()));
        key.SetDWORD("PenSize", DWORD(m_width));
    }
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Unregister(m_hWnd);
    Default();
    for (CWnd* child : { static_cast<CWnd*>(m_categoryButton.get()), static_cast<CWnd*>(m_picker.get()),
                         static_cast<CWnd*>(m_size.get()), static_cast<CWnd*>(m_delete.get()) })
        DestroyChild(child);
}

void NewPenPalette::FillPicker()
{
    m_picker->Clear();
    int added = 0;
    for (const auto& item : EditDataStore::Instance().pens)
        if (item.category == m_category) {
            m_picker->AddPen(item.pen);
            ++added;
        }
    m_picker->ShowWindow(added > 0 ? SW_SHOW : SW_HIDE);
}

void NewPenPalette::SuspendWhileEmpty()
{
    if (m_host) {
        m_host->SuspendPenTool();
        m_host->PressToolButton(0);
    }
}

void NewPenPalette::SelectCategory(int value)
{
    const bool changed = value != m_category;
    if (const int category = CategoryOfCommand(UINT(value)); category >= 0)
        m_category = category;
    SetCategoryText(*m_categoryButton, PaletteString(IDS_EDITDATA_FAVORITES + UINT(m_category)));
    const RECT icon { 5, 9, 55, 49 };
    InvalidateRect(&icon, FALSE);
    const bool favourites = HasFavourites();
    const bool shows = m_category != 0 || favourites;
    if (changed) {
        if (shows) {
            m_empty = false;
            FillPicker();
            m_picker->SelectFirst();
        } else {
            m_empty = true;
            Invalidate(FALSE);
            FillPicker();
            SuspendWhileEmpty();
        }
    }
    m_size->ShowWindow(shows ? SW_SHOW : SW_HIDE);
    m_delete->ShowWindow(m_category == 0 && favourites ? SW_SHOW : SW_HIDE);
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void NewPenPalette::ApplyPen()
{
    const PenStyle* picked = m_picker->GetSelectedPen();
    lum::editor::ToolSettings& tool = lum::editor::ToolSettings::Instance();
    if (!picked) {
        tool.TakeMode();
    } else {
        PenStyle pen = *picked; // the catalogue keeps its own width
        pen.width = m_width;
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
    if (m_category != 0 || HasFavourites())
        ApplyPen();
    else
        SuspendWhileEmpty();
    return 0;
}

void NewPenPalette::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (!show)
        return;
    SelectCategory(m_category);
    ApplyPen();
    m_size->SetSize(m_width);
    if (m_category == 0 && !HasFavourites())
        SuspendWhileEmpty();
}

void NewPenPalette::DeleteFavourite()
{
    const PenStyle* picked = m_picker->GetSelectedPen();
    if (!picked || ShowPaletteMessage(IDS_PALETTE_DELETE_QUESTION, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    const PenStyle chosen = *picked;
    auto& pens = EditDataStore::Instance().pens;
    for (auto it = pens.begin(); it != pens.end(); ++it)
        if (it->category == 0 && EditDataStore::PenStyleEquals(it->pen, chosen)) {
            pens.erase(it);
            EditDataStore::Instance().SavePens();
            if (ApplicationStack* stack = ApplicationStack::GetInstance())
                stack->Broadcast(WM_PEN_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
            SelectCategory(ID_PEN_CATEGORY_FIRST);
            return;
        }
}

BOOL NewPenPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_delete && reinterpret_cast<HWND>(lParam) == m_delete->GetSafeHwnd()) {
        DeleteFavourite();
        return TRUE;
    }
    if (lParam == 0 && CategoryOfCommand(LOWORD(wParam)) >= 0) {
        SelectCategory(LOWORD(wParam));
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

LRESULT NewPenPalette::OnFavouritesChanged(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0; // our own broadcast
    EditDataStore::Instance().ReloadPens();
    if (m_category == 0)
        SelectCategory(ID_PEN_CATEGORY_FIRST);
    return 0;
}

void NewPenPalette::OnSize(UINT, int, int)
{
    Default();
    if (!m_picker || !m_picker->GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    RECT grid { 10, 65, 255, client.bottom - 126 - (m_category == 0 ? 25 : 0) };
    if (grid.bottom > grid.top) {
        PlaceGrid(*m_picker, grid);
    }
    RECT view {};
    m_picker->GetWindowRect(&view);
    ScreenToClient(&view);
    m_delete->MoveWindow(view.right - 73, view.bottom + 1, 73, 25, TRUE);
    m_size->SetWindowPos(nullptr, 5, client.bottom - 112, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void NewPenPalette::Paint(CDC* dc, const CRect& client)
{
    DrawCategoryBox(dc, m_images[m_category].get());
    DrawPanel(dc, RECT { 5, 56, 260, client.bottom - 116 });
    if (m_empty)
        DrawEmptyMessage(dc, m_emptyMessage);
}

// ---- the Change Pen palette's sub-panels

BEGIN_MESSAGE_MAP(PenSubPanel, PanelWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_VALUE_CHANGED, OnValueChanged)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
END_MESSAGE_MAP()

PenSubPanel::PenSubPanel(Kind kind, PenStyle* pen) : m_kind(kind), m_pen(pen) { }
PenSubPanel::~PenSubPanel() = default;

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

int PenSubPanel::HeightOf(Kind kind)
{
    switch (kind) {
    case kColor: return 130;
    case kTwoColor: return 283;
    case kAlphaColor: return 165;
    default: return 0;
    }
}

BOOL PenSubPanel::CreatePanel(CWnd* owner)
{
    m_owner = owner;
    return CreatePaletteWindow(this, owner, "Change Pen Palette", kPaletteCreateRect, 0);
}

int PenSubPanel::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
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
        m_patterns = std::make_unique<PenTypePicker>();
        m_patterns->SetCellLayout(SIZE { 228, 32 }, 2, 2, 11);
        m_patterns->SetBackgroundColor(kPanelFill);
        m_patterns->Create(RECT { 11, 164, 253, 300 }, this, 0, FALSE);
        for (const auto& item : EditDataStore::Instance().pens)
            if (item.category == 4) {
                PenStyle shown = item.pen;
                shown.color = 255;
                m_patterns->AddPen(shown);
            }
        m_patterns->SelectKind(m_pen);
        m_patterns->SetPreviewColor(m_pen->color);
        break;
    case kTexture:
        m_caption = PaletteString(IDS_PALETTE_TEXTURE);
        m_textures = std::make_unique<TexturePickerWnd>();
        m_textures->SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
        m_textures->SetThumbnailSize(SIZE { 68, 68 });
        m_textures->SetBackgroundColor(kPanelFill);
        m_textures->SetMarkColor(kMarkColor);
        m_textures->Create(RECT { 11, 35, 253, 300 }, this);
        m_textures->FillTextures();
        m_textures->SelectPath(m_pen->texturePath.c_str());
        break;
    case kNone: break;
    }
    return 0;
}

void PenSubPanel::OnDestroy()
{
    Default();
    DestroyChild(m_pickers[0].get());
    DestroyChild(m_pickers[1].get());
    DestroyChild(m_patterns.get());
    DestroyChild(m_textures.get());
}

void PenSubPanel::Tell()
{
    if (m_owner)
        ::PostMessage(m_owner->GetSafeHwnd(), WM_SUBPALETTE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT PenSubPanel::OnValueChanged(WPARAM wParam, LPARAM lParam)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (m_pickers[1] && from == m_pickers[1]->GetSafeHwnd())
        m_pen->borderColor = static_cast<uint32_t>(lParam);
    else if (m_pickers[0] && from == m_pickers[0]->GetSafeHwnd())
        m_pen->color = static_cast<uint32_t>(lParam);
    else
        return 0;
    if (m_patterns)
        m_patterns->SetPreviewColor(m_pen->color);
    Tell();
    return 0;
}

LRESULT PenSubPanel::OnItemPicked(WPARAM wParam, LPARAM)
{
    const HWND from = reinterpret_cast<HWND>(wParam);
    if (m_patterns && from == m_patterns->GetSafeHwnd()) {
        if (const PenStyle* picked = m_patterns->GetSelectedPen())
            m_pen->kind = picked->kind;
        Tell();
    } else if (m_textures && from == m_textures->GetSafeHwnd()) {
        if (const char* path = m_textures->GetCurrentPath())
            m_pen->texturePath = path;
        Tell();
    }
    return 0;
}

void PenSubPanel::OnSize(UINT, int, int)
{
    Default();
    CRect client;
    GetClientRect(&client);
    CWnd* grid = m_patterns ? static_cast<CWnd*>(m_patterns.get()) : static_cast<CWnd*>(m_textures.get());
    if (!grid || !grid->GetSafeHwnd())
        return;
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
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SUBPALETTE_CHANGED, OnSubpaletteChanged)
END_MESSAGE_MAP()

ChangePenPalette::ChangePenPalette() { EditDataStore::Instance().LoadPens(); }

ChangePenPalette::~ChangePenPalette()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL ChangePenPalette::CreatePalette(ToolPaletteWnd* host)
{
    return CreateInHost(host, "Change Pen Palette", 201);
}

int ChangePenPalette::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    m_favourite = std::make_unique<UIBitmapButton>();
    const RECT rect { 0, 0, 200, 30 };
    m_favourite->Create(&rect, this, 0);
    LoadButtonPicture(*m_favourite, "favorite_add.bmp");
    m_favourite->SetTextColors(kFavouriteTextColors);
    const RECT text { 52, 0, 200, 30 };
    m_favourite->SetText(InterfaceFont(), IDS_PALETTE_ADD_FAVORITE, &text);
    return 0;
}

void ChangePenPalette::OnDestroy()
{
    Default();
    DestroyChild(m_favourite.get());
    DestroyChild(m_panel.get());
}

BOOL ChangePenPalette::ReadPen()
{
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
    if (brush > 0) {
        const BrushFacts facts = ReadBrush(brush);
        m_pen.brushMode = facts.kind;
        if (facts.kind == 1)
            m_pen.color = facts.first;
        else if (facts.kind == 4 && m_pen.kind == GlyphTag("PNAP"))
            m_pen.texturePath = PaperTexture();
    }
    return TRUE;
}

BOOL ChangePenPalette::UpdateFromSelection()
{
    if (!ReadPen())
        return TRUE;
    m_kind = PenSubPanel::KindOf(m_pen.kind);
    if (m_pen.kind == GlyphTag("PNEG") && !m_pen.texturePath.empty())
        m_pen.texturePath = PaperTexture();
    if (m_kind == PenSubPanel::kTexture)
        m_favourite->Enable(FALSE); // the stroke does not say which file its texture came from
    ShowSubPanel();
    return TRUE;
}

void ChangePenPalette::ShowSubPanel()
{
    DestroyChild(m_panel.get());
    m_panel.reset();
    if (m_kind != PenSubPanel::kNone) {
        m_panel = std::make_unique<PenSubPanel>(m_kind, &m_pen);
        m_panel->CreatePanel(this);
    }
    Layout();
}

void ChangePenPalette::Layout()
{
    CRect client;
    GetClientRect(&client);
    const int bottom = client.bottom - 27;
    int favouriteTop = bottom - 5;
    if (m_panel && m_panel->GetSafeHwnd()) {
        const int height = PenSubPanel::HeightOf(m_kind);
        if (height > 0) {
            m_panel->MoveWindow(0, 0, client.Width(), height, TRUE);
            favouriteTop = height + 1;
        } else {
            m_panel->MoveWindow(0, 0, client.Width(), std::max(0, bottom - 6), TRUE);
        }
    }
    if (m_favourite)
        m_favourite->MoveWindow(33, favouriteTop, 200, 30, TRUE);
}

void ChangePenPalette::OnSize(UINT, int, int)
{
    Default();
    Layout();
}

LRESULT ChangePenPalette::OnSubpaletteChanged(WPARAM wParam, LPARAM)
{
    if (m_panel && reinterpret_cast<HWND>(wParam) == m_panel->GetSafeHwnd())
        m_favourite->Enable(TRUE);
    ApplyPen();
    return 0;
}

void ChangePenPalette::ApplyPen()
{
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
    for (const auto& item : store.pens)
        if (item.category == 0 && EditDataStore::PenStyleEquals(item.pen, m_pen)) {
            ShowPaletteMessage(IDS_EDITDATA_PEN_EXISTS, MB_OK);
            return;
        }
    lum::editor::PenItem favourite;
    favourite.category = 0;
    favourite.nameId = IDS_EDITDATA_FAVORITES;
    favourite.pen = m_pen;
    store.pens.push_back(favourite);
    if (!store.SavePens()) {
        store.pens.pop_back(); // not kept when it could not be written
        return;
    }
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(WM_PEN_FAVORITES_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 1);
    ShowPaletteMessage(IDS_EDITDATA_PEN_SAVED, MB_OK);
}

BOOL ChangePenPalette::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_favourite && reinterpret_cast<HWND>(lParam) == m_favourite->GetSafeHwnd()) {
        AddFavourite();
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}
