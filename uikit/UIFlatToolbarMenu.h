// The main window's menu bar: a strip with one title per top-level item of a
// menu resource, each dropping the popup-menu tree that the popup-menu manager
// builds from the title's submenu. It behaves as a system menu bar: press a
// title to open its drop-down, slide across the titles with the mouse or the
// arrow keys while one is open, Alt and Alt+letter from the main window, and
// the chosen command goes to the main window. Its own messages are in
// uikit/MenuMessages.h.
#pragma once

#include "uikit/UIFlatToolbar.h"

class FlatPopupMenu;
class UIFlatToolbarChildMenu;

class UIFlatToolbarMenu : public UIFlatToolbar {
    DECLARE_DYNAMIC(UIFlatToolbarMenu)
public:
    UIFlatToolbarMenu();
    ~UIFlatToolbarMenu() override;

    // Registers (once) a window class of the bar's kind: the class library's
    // windows take their own procedure when they are made.
    static BOOL RegisterMenuClass(const char* className);
    // The window "UIFlatToolbarMenu Window" of the class "UIFlatToolbarMenuClass".
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Adds a title per top-level item with text, after the titles already on
    // the bar; the bar keeps the menu (its submenus are the drop-downs' source
    // menus) until the next load or its destruction. Nothing happens when the
    // resource does not load.
    void LoadMenu(const char* resource);
    void LoadMenu(UINT resourceId) { LoadMenu(MAKEINTRESOURCE(resourceId)); }
    BOOL AddMenuChild(UIFlatToolbarChildMenu* title, FlatPopupMenu* popup, const RECT* rect);

    // The bar background becomes back[0].
    void SetColors(const COLORREF text[4], const COLORREF back[4], COLORREF frame, COLORREF iconBand, COLORREF spare,
                   COLORREF bottomLine);
    // Null is ignored.
    void SetFont(const LOGFONT* font);
    void SetIconWidth(int width) { m_iconWidth = width; }
    void SetIconHeight(int height) { m_iconHeight = height; }

    // Keyboard menu mode: highlight (and open) a title, or leave it with -1.
    void SelectItem(int index, BOOL open);
    // Arrow keys, Escape and mnemonics; answers whether the bar acted.
    BOOL HandleKey(UINT key, BOOL setFocus);
    int GetCurrentIndex() const { return m_currentIndex; }
    BOOL IsPopupMode() const { return m_popupMode; }
    BOOL IsKeyboardMode() const { return !m_popupMode && m_currentIndex >= 0; }

    // Over the titles' drop-downs in title order.
    CString GetMenuItemText(UINT id);
    BOOL SetMenuItemText(UINT id, const char* text);
    void EnableMenuItem(UINT id, BOOL enable);

    // The titles turn the input method off while they have the focus.
    void ImeOff() { TurnImeOff(); }
    void ImeRestore() { RestoreIme(); }

    // What the titles paint with.
    CFont* GetTitleFont() { return &m_titleFont; }
    COLORREF GetTitleTextColor(int state) const { return m_titleText[state & 3]; }
    COLORREF GetTitleBackColor(int state) const { return m_titleBack[state & 3]; }

protected:
    // Takes the menu (destroying the previous one) and adds its titles.
    void AdoptMenu(HMENU menu);

    afx_msg void OnPaint();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSetFocus(CWnd* previous);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg LRESULT OnFrameActivate(WPARAM active, LPARAM);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnOpenPopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClosePopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuBarMouseMove(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNext(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPrevious(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void OpenPopup(WPARAM how, UIFlatToolbarChildMenu* title);
    void ClosePopup();
    void Step(int delta);
    UIFlatToolbarChildMenu* Title(int index);
    void GiveFocusBack();
    // Ends the keyboard mode where the focus or the frame's activation went
    // elsewhere: no title stays lit, and the focus is not moved.
    void LeaveKeyboardMode();
    // Passes the focus on to the window the ended keyboard mode took it from.
    void ReturnFocus();
    void RepaintAll();
    // While the bar is in its keyboard mode a press anywhere but on the bar
    // ends that mode, as it does a system menu bar's: the clicked window may
    // not take the focus, and the keys would go on reaching the bar unseen.
    void WatchPressesElsewhere();
    static int PressElsewhereHook(void* owner, UINT message, MOUSEHOOKSTRUCT* data);
    void ReleaseTitles();
    void RebuildTitleFont();

    CMenu m_menu;
    int m_currentIndex { -1 };
    BOOL m_popupMode { FALSE };
    UIFlatToolbarChildMenu* m_currentTitle { nullptr };
    int m_mouseSkip { 0 };
    // The last drop-down ended with a command or Escape, not by the mouse
    // moving to another title.
    bool m_popupEnded { false };
    // The window that had the focus before a keyboard mode that ended by the
    // focus or the activation going elsewhere; the focus goes on to it when
    // it comes back to the bar (a closing dialog gives it back where it was).
    HWND m_focusToReturn { nullptr };
    COLORREF m_titleText[4];
    COLORREF m_titleBack[4];
    COLORREF m_frame;
    COLORREF m_iconBand { RGB(197, 250, 0) };
    COLORREF m_bottomLine { 0 };
    COLORREF m_spare { 0 };
    CFont m_titleFont;
    LOGFONT m_logFont {};
    int m_iconWidth { 16 };
    int m_iconHeight { 15 };
};

// The length of a menu item's text (by position or command as `flags` says),
// read into `text`; `text` is emptied when the length is 0 or less.
int GetMenuItemString(HMENU menu, UINT item, CString& text, UINT flags);
