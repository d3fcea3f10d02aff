// The program's own popup menu: one object per menu level, holding command
// items, separators and items that open a sub-popup, painted by the program in
// the theme colours into two off-screen pictures (normal and every row
// highlighted) and shown in a window of the class "fpmMenuClass". A popup is
// filled item by item or from a menu handle; Track shows it and runs its own
// loop until the tree closes. Sub-popups are separate objects that the popup
// only refers to. User-interface thread only.
#pragma once

#include "duzo_image.h"
#include "user.h"

#include <memory>
#include <string>
#include <vector>

class FlatPopupMenu {
public:
    // Item flags.
    static constexpr UINT kSeparator = 0x01;
    static constexpr UINT kNotSelectable = 0x02; // cannot be chosen
    static constexpr UINT kDefault = 0x04;       // bold label
    static constexpr UINT kGrayed = 0x08;        // grey text, faded icon, submenu does not open
    static constexpr UINT kChecked = 0x10;
    static constexpr UINT kRadio = 0x20;
    // Disabling sets both, enabling clears both.
    static constexpr UINT kDisabled = kNotSelectable | kGrayed;

    struct Colors {
        COLORREF frame;
        COLORREF background;
        COLORREF text;
        COLORREF disabledText;
        COLORREF highlightedText;
        COLORREF highlight;
        COLORREF iconBand;
        COLORREF spare; // kept for callers; nothing is drawn with it
    };

    FlatPopupMenu();
    virtual ~FlatPopupMenu();
    FlatPopupMenu(const FlatPopupMenu&) = delete;
    FlatPopupMenu& operator=(const FlatPopupMenu&) = delete;

    // Stores the module, registers the window class on the first call of the
    // process (FALSE when that fails) and removes every item.
    BOOL Init(HINSTANCE instance);
    // Init, then one item per menu item with text (separators included) and
    // one new sub-popup per submenu, built the same way. The sub-popups belong
    // to the caller (the popup-menu manager collects them).
    BOOL BuildFromMenu(HINSTANCE instance, HMENU menu, int iconSize);
    // The enabled, checked and radio states of the menu's items onto the items
    // at the same positions.
    void RefreshItemStates(HMENU menu);
    static BOOL RegisterWindowClass(HINSTANCE instance = nullptr);

    BOOL SetIconSize(int cx, int cy);
    BOOL SetAnchorSize(int cx, int cy);
    // A null font zeroes the description (the default font).
    void SetFont(const LOGFONT* font);
    void GetFont(LOGFONT* font) const;
    // The arrow pens follow at the next show.
    void SetColors(const Colors& colors);
    const Colors& GetColors() const { return m_colors; }

    // `text` may hold a tab: the label is before it, the accelerator text after
    // it. The item's icon is looked up by the string resource of its id.
    BOOL AppendItem(UINT flags, const char* text, UINT id, int iconSize);
    BOOL PrependItem(UINT flags, const char* text, UINT id, int iconSize);
    // Before the item at `index`, or at the end when there is none.
    BOOL InsertItem(UINT index, UINT flags, const char* text, UINT id, int iconSize);
    // FALSE for the separator flag.
    BOOL AppendSubmenu(UINT flags, const char* text, FlatPopupMenu* sub);
    BOOL RemoveItem(UINT idOrPos, BOOL byPosition);
    int FindItem(UINT id) const;
    // FALSE when the item is missing or the buffer cannot hold the label and its 0.
    BOOL GetItemText(UINT idOrPos, char* buffer, UINT size, BOOL byPosition) const;
    BOOL SetItemText(UINT idOrPos, const char* text, BOOL byPosition);
    BOOL SetItemFlags(UINT idOrPos, UINT flags, BOOL byPosition);
    BOOL SetItemIcon(UINT idOrPos, HICON icon, BOOL byPosition);

    // Shows the popup with its top-left corner at the screen point (moved to
    // stay on the monitor). Modal: returns the chosen command id when the tree
    // has closed, 0 when none. Not modal: returns 0 at once and the choice is
    // posted to the owner as WM_COMMAND. See FlatPopupMenuTracking.cpp.
    UINT Track(int x, int y, HWND owner, BOOL modal, BOOL submenu, BOOL selectFirst, BOOL animate);
    // Track after the owner's command-update handlers have set the source
    // menu's states (WM_INITMENUPOPUP); the flag stays set.
    UINT TrackAndRefresh(int x, int y, HWND owner, BOOL modal, BOOL submenu, BOOL selectFirst, BOOL animate);

    // What callers and the menu bar read.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    UINT GetItemFlags(int index) const;
    UINT GetItemId(int index) const;
    // The label of item `index`; empty past the last item.
    const char* GetItemLabel(int index) const;
    // The accelerator text shown at the right of item `index`; empty when it has none.
    const char* GetItemAccelerator(int index) const;
    FlatPopupMenu* GetSubmenu(int index) const;
    HMENU GetSourceMenu() const { return m_sourceMenu; }
    FlatPopupMenu* GetParentMenu() const { return m_parent; }
    HWND GetWindow() const { return m_hWnd; }
    BOOL IsCancelled() const { return m_cancelled; }
    int GetSelectedIndex() const { return m_selected; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    SIZE GetIconCellSize() const { return { m_iconWidth, m_iconHeight }; }
    void SetSubmenuDelay(UINT ms) { m_submenuDelay = ms; }

private:
    struct Item {
        int top { 0 };
        int height { 0 };
        UINT flags { 0 };
        std::string label;
        std::string accelerator;
        UINT id { 0 };
        TImage icon; // invalid: none
        FlatPopupMenu* sub { nullptr };
    };

    Item* Find(UINT idOrPos, BOOL byPosition);
    const Item* Find(UINT idOrPos, BOOL byPosition) const;
    void LoadItemIcon(Item& item, int iconSize);
    void MeasureWidth();
    void LayOutItems();
    void PrepareGdi();
    void ReleaseGdi();
    void PaintPictures();
    void PaintPicture(TImage& picture, bool highlighted);
    void PaintRows(HDC dc);
    void InvalidateItem(int index);
    FlatPopupMenu* Root();
    int LineHeight(const Item& item) const;

    // Tracking (FlatPopupMenuTracking.cpp).
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    BOOL CreatePopupWindow(int x, int y);
    void RunLoop();
    void OnMouseMove(POINT client);
    void OnButtonDown(UINT msg, WPARAM wParam, POINT client);
    void OnButtonUp(UINT msg, WPARAM wParam, POINT client);
    void ClickOutside(UINT msg, WPARAM wParam, POINT client);
    FlatPopupMenu* TakeOverAt(POINT client, POINT* otherClient);
    void OnKeyDown(UINT key);
    void OnMnemonic(UINT key);
    void MoveSelection(int step);
    void OpenSubmenu(UINT_PTR timerId);
    void CloseSubmenuWindows();
    void ReturnToParent();
    void Choose(UINT id);
    void OnDestroyWindow();
    void Select(int index);
    int HitTest(POINT client) const;
    bool IsInside(POINT client) const;
    HWND RootOwner();
    void TakeCapture();
    void GiveUpCapture();
    void Animate(bool show);

    HINSTANCE m_instance { nullptr };
    HMENU m_sourceMenu { nullptr };
    int m_iconWidth { 16 };
    int m_iconHeight { 15 };
    int m_largestIconWidth { 0 };
    int m_largestIconHeight { 0 }; // per state: a third of a strip's height
    std::vector<Item> m_items;
    UINT m_submenuDelay { 400 };
    Colors m_colors;
    int m_anchorWidth { 0 };
    int m_anchorHeight { 0 };
    int m_openState { 0 }; // 0 not shown, 1 shown, 2 shown holding the mouse capture
    int m_width { 0 };
    int m_height { 0 };
    int m_lineHeight { 0 };
    int m_boldLineHeight { 0 };
    HWND m_hWnd { nullptr };
    HWND m_owner { nullptr };
    int m_selected { -1 };
    UINT m_chosen { 0 };
    bool m_cancelled { false };
    bool m_rightButtonHeld { false };
    bool m_leftButtonHeld { false };
    bool m_modal { false };
    bool m_submenu { false };
    bool m_refreshBeforeShow { false };
    FlatPopupMenu* m_parent { nullptr };
    HFONT m_font { nullptr };
    HFONT m_boldFont { nullptr };
    HPEN m_textPen { nullptr };
    HPEN m_highlightedTextPen { nullptr };
    HPEN m_disabledTextPen { nullptr };
    std::unique_ptr<LOGFONT> m_logFont;
    int m_verticalDirection { 1 };   // -1 once opened upwards
    int m_horizontalDirection { 1 }; // -1 once opened to the left
    int m_textColumnWidth { 0 };
    int m_widestLabel { 0 };
    int m_mouseSkip { 0 };
    // Where the pointer was at the last move this popup saw (at first, where
    // it was when the popup appeared): a skipped move is one that comes there.
    POINT m_lastPointer {};
    bool m_animate { true };
    bool m_gdiReady { false };
    TImage m_pictures[2]; // normal, every row highlighted
};
