// The base of the New palettes that offer the user's favourites beside
// built-in categories (the pens, the text styles): a category button with the
// category's picture, the picker of the category's items and, in the
// favourites category, a delete button; an empty favourites category shows a
// message instead of the picker. The favourites are shared with the suite's
// programs: a deletion is broadcast, and another program's broadcast reloads
// them. The category and the picked item are kept in the "EditTool" settings.
#pragma once

#include "palettes/PaletteWnd.h"

#include <memory>
#include <string>
#include <vector>

class DecorPickerWnd;
class RegKey;
class TImage;
class UIBitmapButton;
class UIMenuButton;

namespace lum::palettes {
// What a favourites palette's kind is made of.
struct FavouritesKind {
    const char* const* pictures; // one per category, the favourites first
    int categoryCount;
    UINT categoryMenu;
    const char* categoryValue; // the "EditTool" values of the category and the item
    const char* itemValue;
    UINT changedMessage; // the suite's broadcast after a change of the favourites
    UINT favouritesCommand; // the menu command of the favourites category
};
} // namespace lum::palettes

class FavouritesPaletteWnd : public PaletteWnd {
public:
    ~FavouritesPaletteWnd() override;
    // A category command sets the category; the category's own number only
    // refreshes the label, the delete button and the layout.
    void SelectCategory(int value);

    int GetCategory() const { return m_category; }
    bool IsEmpty() const { return m_empty; }
    UIBitmapButton* DeleteButton() const { return m_delete.get(); }

protected:
    FavouritesPaletteWnd(const char* title, UINT id, const lum::palettes::FavouritesKind& kind);

    // The category of a menu command, -1 for none.
    virtual int CategoryOf(UINT command) const = 0;
    virtual UINT CategoryName(int category) const = 0;
    virtual bool HasFavourites() const = 0;
    virtual std::unique_ptr<DecorPickerWnd> MakePicker() = 0;
    // Fills the picker with the items of the category.
    virtual void FillPicker() = 0;
    // Takes the picked item out of the saved favourites; false when it is none of them.
    virtual bool ForgetPickedFavourite() = 0;
    virtual void ReloadFavourites() = 0;
    // The favourites category shows nothing to draw with.
    virtual void StopToolWhileEmpty() = 0;
    // Makes (once the picker is there) and shows or hides what goes with a
    // category that has items.
    virtual void CreateItemControls() { }
    virtual void ShowItemControls(bool /*shown*/) { }
    // A saved category was found: the kind reads what else it keeps.
    virtual void ReadSavedChoice() { }
    virtual void KeepChoice(const RegKey& /*key*/) { }
    virtual void PaintPanel(CDC* dc, const CRect& client) = 0;

    void CreateControls() override;
    void KeepSettings() override;
    void DestroyControls() override;
    void Paint(CDC* dc, const CRect& client) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The kind's broadcast (wParam the sender).
    afx_msg LRESULT OnFavouritesChanged(WPARAM wParam, LPARAM lParam);

    int m_category { 0 };
    std::unique_ptr<DecorPickerWnd> m_picker;
    std::unique_ptr<UIBitmapButton> m_delete;

private:
    void DeleteFavourite();

    const lum::palettes::FavouritesKind& m_kind;
    bool m_empty { false };
    std::string m_emptyMessage;
    std::vector<std::unique_ptr<TImage>> m_images;
    std::unique_ptr<UIMenuButton> m_categoryButton;
};
