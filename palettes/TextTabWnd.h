// The base of the Change Text palette's tabs. A tab edits the record and
// change flags the palette binds to it and tells the palette after each
// change (WM_SUBPALETTE_CHANGED); it carries the favourite button, whose
// click asks the palette to keep the style (WM_ADD_TEXT_FAVORITE).
#pragma once

#include "palettes/PanelWnd.h"
#include "palettes/TextSettings.h"

#include <memory>

class UIBitmapButton;

class TextTabWnd : public SubPanelWnd {
public:
    BOOL CreateTab(CWnd* owner);
    // Binds the record and its flags; a record is shown at once.
    void SetData(lum::palettes::TextSettings* record, lum::palettes::TextChangeFlags* flags);
    // Whether the style can be kept as a favourite.
    void Enable(BOOL enable);
    UIBitmapButton* FavouriteButton() const { return m_favourite.get(); }

protected:
    TextTabWnd(const char* title, const RECT& rect);
    ~TextTabWnd() override;

    virtual void ShowRecord() { }
    // Sets the flag and tells the palette.
    void Changed(lum::palettes::TextChangeFlags::Flag flag);
    // The favourite button's click; other commands go to CWnd.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    lum::palettes::TextSettings* m_record { nullptr };
    lum::palettes::TextChangeFlags* m_flags { nullptr };
    std::unique_ptr<UIBitmapButton> m_favourite;

private:
    const char* m_title;
    RECT m_rect;
};
