// The two palettes of the text tool.
//
// ChangeTextPaletteWnd: shown while text glyphs are selected. It reads the
// first selected text into one record, lets the user change it on four tabs
// (font, colour, shadow, outline) and applies every changed field to all the
// selected texts as one undoable step; it adds the current style to the
// favourites the suite's programs share.
//
// NewTextPaletteWnd: shown while the text tool is chosen: the user picks the
// style of the next text from the favourites or five built-in categories (a
// command 30207..30212 chooses the category).
#pragma once

#include "palettes/FavouritesPalette.h"
#include "palettes/PaletteWnd.h"
#include "palettes/TextSettings.h"

#include <memory>
#include <string>
#include <vector>

class TextColorPanelWnd;
class TextFontPanelWnd;
class TextOutlinePanelWnd;
class TextShadowPanelWnd;
class TextStylePicker;
class UIBitmapButton;

class ChangeTextPaletteWnd : public PaletteWnd {
public:
    ChangeTextPaletteWnd();
    ~ChangeTextPaletteWnd() override;
    BOOL UpdateFromSelection() override;
    // The first selected text (through proxies) into the record.
    BOOL ReadSelection();
    void ApplyChanges();
    void SelectTab(int index);

    const lum::palettes::TextSettings& Record() const { return m_record; }
    const lum::palettes::TextChangeFlags& Flags() const { return m_flags; }
    BOOL IsFavouriteEnabled() const { return m_favouriteEnabled; }
    UIBitmapButton* TabButton(int index) const { return m_tabs[static_cast<size_t>(index)].get(); }
    TextFontPanelWnd* FontTab() const { return m_font.get(); }
    TextColorPanelWnd* ColorTab() const { return m_color.get(); }
    TextShadowPanelWnd* ShadowTab() const { return m_shadow.get(); }
    TextOutlinePanelWnd* OutlineTab() const { return m_outline.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void CreateControls() override;
    void DestroyControls() override;
    void PlaceControls(int cx, int cy) override;
    afx_msg LRESULT OnSubpaletteChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddFavourite(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CWnd*> Panels() const;
    void EnableFavourites();

    lum::palettes::TextSettings m_record;
    lum::palettes::TextChangeFlags m_flags;
    BOOL m_favouriteEnabled { TRUE };
    std::vector<std::unique_ptr<UIBitmapButton>> m_tabs;
    std::unique_ptr<TextFontPanelWnd> m_font;
    std::unique_ptr<TextColorPanelWnd> m_color;
    std::unique_ptr<TextShadowPanelWnd> m_shadow;
    std::unique_ptr<TextOutlinePanelWnd> m_outline;
};

class NewTextPaletteWnd : public FavouritesPaletteWnd {
public:
    NewTextPaletteWnd();
    ~NewTextPaletteWnd() override;
    void FillPicker() override;
    void OnStylePicked();

    TextStylePicker* Picker() const;

protected:
    int CategoryOf(UINT command) const override;
    UINT CategoryName(int category) const override;
    bool HasFavourites() const override;
    std::unique_ptr<DecorPickerWnd> MakePicker() override;
    bool ForgetPickedFavourite() override;
    void ReloadFavourites() override;
    void StopToolWhileEmpty() override;
    void PaintPanel(CDC* dc, const CRect& client) override;
    void PlaceControls(int cx, int cy) override;
    void Shown() override;
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    // Another program or palette saved the text list: re-read it.
    afx_msg LRESULT OnTextFavoritesChanged(WPARAM wParam, LPARAM lParam) { return OnFavouritesChanged(wParam, lParam); }
    DECLARE_MESSAGE_MAP()
};
