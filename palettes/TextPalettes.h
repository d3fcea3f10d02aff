// The two palettes of the text tool.
//
// ChangeTextPaletteWnd: shown while text glyphs are selected. It reads the
// first selected text into one record, lets the user change it on four tabs
// (font, colour, shadow, outline) and applies every changed field to all the
// selected texts as one undoable step; it adds the current style to the
// favourites the suite's programs share.
//
// NewTextPaletteWnd: shown while the text tool is chosen: the user picks the
// style of the next text from the favourites or five built-in categories.
#pragma once

#include "palettes/PaletteWnd.h"
#include "palettes/TextSettings.h"

#include <memory>
#include <string>
#include <vector>

class TImage;
class TextColorPanelWnd;
class TextFontPanelWnd;
class TextOutlinePanelWnd;
class TextShadowPanelWnd;
class TextStylePicker;
class UIBitmapButton;
class UIMenuButton;

class ChangeTextPaletteWnd : public PaletteWnd {
public:
    ChangeTextPaletteWnd();
    ~ChangeTextPaletteWnd() override;
    BOOL CreatePalette(ToolPaletteWnd* host) override;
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
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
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

class NewTextPaletteWnd : public PaletteWnd {
public:
    NewTextPaletteWnd();
    ~NewTextPaletteWnd() override;
    BOOL CreatePalette(ToolPaletteWnd* host) override;
    // A command 30207..30212 sets the category; the category's own number
    // only refreshes the label, the delete button and the layout.
    void SelectCategory(int value);
    void FillPicker();
    void OnStylePicked();

    int GetCategory() const { return m_category; }
    bool IsEmpty() const { return m_empty; }
    TextStylePicker* Picker() const { return m_picker.get(); }
    UIBitmapButton* DeleteButton() const { return m_delete.get(); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    void Paint(CDC* dc, const CRect& client) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg LRESULT OnItemPicked(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFavouritesChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void DeleteFavourite();

    int m_category { 0 };
    bool m_empty { false };
    std::string m_emptyMessage;
    std::unique_ptr<TImage> m_images[6];
    std::unique_ptr<UIMenuButton> m_categoryButton;
    std::unique_ptr<TextStylePicker> m_picker;
    std::unique_ptr<UIBitmapButton> m_delete;
};
