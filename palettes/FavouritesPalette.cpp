/*
 * Runs a palette window that lists items by category, with category 0 holding the user's
 * favourites. CreateControls restores the saved category and item before it fills the picker, and
 * KeepSettings writes them back. Menu choices, deletions and other windows' broadcasts end in
 * SelectCategory, which refills the picker and shows or hides what goes with the category. A
 * derived class supplies the items, the names and the saving through virtual methods.
 */
#include "palettes/FavouritesPalette.h"

#include "palettes/PaletteLook.h"
#include "palettes/PickerGrids.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIMenuButton.h"

#include "appshared/ApplicationStack.h"
#include "env/RegKey.h"
#include "resources/palette_ids.h"

#include "duzo_image.h"

using namespace lum::palettes;

// The kind is kept by reference, so it must outlive the palette.
FavouritesPaletteWnd::FavouritesPaletteWnd(const char* title, UINT id, const FavouritesKind& kind)
    : PaletteWnd(title, id), m_kind(kind)
{
}

FavouritesPaletteWnd::~FavouritesPaletteWnd() = default;

void FavouritesPaletteWnd::CreateControls()
{
    m_emptyMessage = PaletteString(IDS_PALETTE_NO_FAVORITES);
    m_images.clear();
    for (int i = 0; i < m_kind.categoryCount; ++i) {
        auto image = std::make_unique<TImageBMP>();
        image->SetNoHandleMode(1);
        // A picture that fails to load leaves a null entry, so the index into m_images stays the
        // category number.
        m_images.push_back(LoadSkinPicture(*image, m_kind.pictures[i]) ? std::move(image) : nullptr);
    }
    const bool favourites = HasFavourites();
    m_empty = !favourites;
    m_categoryButton = MakeCategoryButton(this, m_kind.categoryMenu);
    m_category = favourites ? 0 : 1;
    int item = 0;
    bool found = false;
    const DWORD category = ReadEditToolDWORD(m_kind.categoryValue, DWORD(m_category), &found);
    if (found) {
        // An out-of-range number is ignored and the default chosen above stands; the comparison is
        // unsigned, so a saved -1 fails it too.
        if (category < DWORD(m_kind.categoryCount))
            m_category = int(category);
        item = int(ReadEditToolDWORD(m_kind.itemValue, 0));
        ReadSavedChoice();
    }
    m_picker = MakePicker();
    m_delete = MakeDeleteFavouriteButton(this);
    CreateItemControls();
    JoinSuite();
    SetCategoryText(*m_categoryButton, PaletteString(CategoryName(m_category)));
    FillPicker();
    m_picker->Select(item);
}

void FavouritesPaletteWnd::KeepSettings()
{
    if (!m_picker || !m_picker->GetSafeHwnd())
        return;
    const RegKey key = EditToolKey();
    key.SetDWORD(m_kind.categoryValue, DWORD(m_category));
    key.SetDWORD(m_kind.itemValue, DWORD(m_picker->GetSelectedIndex()));
    KeepChoice(key);
}

void FavouritesPaletteWnd::DestroyControls() { DestroyChildren(m_categoryButton, m_picker, m_delete); }

void FavouritesPaletteWnd::SelectCategory(int value)
{
    const bool changed = value != m_category;
    if (const int category = CategoryOf(UINT(value)); category >= 0)
        m_category = category;
    SetCategoryText(*m_categoryButton, PaletteString(CategoryName(m_category)));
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
            StopToolWhileEmpty();
        }
    }
    ShowItemControls(shows);
    m_delete->ShowWindow(m_category == 0 && favourites ? SW_SHOW : SW_HIDE);
    // Posted, not sent, so the layout runs after this change is complete. The message carries a
    // zero size, so the layout has to measure the client area itself.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void FavouritesPaletteWnd::DeleteFavourite()
{
    if (!m_picker->GetSelectedCell())
        return;
    if (ShowPaletteMessage(IDS_PALETTE_DELETE_QUESTION, MB_OKCANCEL | MB_ICONQUESTION) != IDOK || !ForgetPickedFavourite())
        return;
    // Sent only once the favourite is really gone; the window handle lets OnFavouritesChanged skip
    // the sender's own message.
    if (ApplicationStack* stack = ApplicationStack::GetInstance())
        stack->Broadcast(m_kind.changedMessage, reinterpret_cast<WPARAM>(m_hWnd), 0);
    // The command, not 0: with category 0 current, 0 would count as unchanged and the deleted item
    // would stay in the picker.
    SelectCategory(int(m_kind.favouritesCommand));
}

BOOL FavouritesPaletteWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && m_delete && reinterpret_cast<HWND>(lParam) == m_delete->GetSafeHwnd()) {
        DeleteFavourite();
        return TRUE;
    }
    // The category button's menu tells its choice with the button's window.
    const bool fromMenu = lParam == 0 || (m_categoryButton && reinterpret_cast<HWND>(lParam) == m_categoryButton->GetSafeHwnd());
    if (fromMenu && CategoryOf(LOWORD(wParam)) >= 0) {
        SelectCategory(LOWORD(wParam));
        return TRUE;
    }
    return PaletteWnd::OnCommand(wParam, lParam);
}

LRESULT FavouritesPaletteWnd::OnFavouritesChanged(WPARAM wParam, LPARAM)
{
    if (reinterpret_cast<HWND>(wParam) == m_hWnd)
        return 0; // our own broadcast
    ReloadFavourites();
    // Another category's picker needs no refill; the reloaded favourites are read when category 0
    // is next chosen.
    if (m_category == 0)
        SelectCategory(int(m_kind.favouritesCommand));
    return 0;
}

void FavouritesPaletteWnd::Paint(CDC* dc, const CRect& client)
{
    DrawCategoryBox(dc, m_images[static_cast<size_t>(m_category)].get());
    PaintPanel(dc, client);
    if (m_empty)
        DrawEmptyMessage(dc, m_emptyMessage);
}
