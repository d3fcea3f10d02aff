// A bitmap button that drops a popup menu when pressed and posts the chosen
// command to its notify window (by default the program's main window) as
// WM_COMMAND with wParam = the command id and lParam = the button's handle.
#pragma once

#include "uikit/UIBitmapButton.h"

class FlatPopupMenu;

class UIMenuButton : public UIBitmapButton {
public:
    UIMenuButton();
    ~UIMenuButton() override;

    // Releases the current popup and takes this one (owned from here on).
    void SetMenu(FlatPopupMenu* popup, HWND notify);
    // Without a popup these do nothing.
    void EnableMenuItem(UINT id, BOOL enable);
    void SetMenuItemFlags(UINT id, int flags, int byPosition);
    FlatPopupMenu* GetMenu() const { return m_popup; }
    HWND GetNotifyWindow() const { return m_notify; }
    // The command chosen last time, 0 or less for none; -1 while the popup is open.
    int GetLastCommand() const { return m_lastCommand; }

    // Set by owners: WM_MENU_BUTTON_OPENING goes to the notify window before the popup opens.
    BOOL m_openingNotice { FALSE };
    // Added to the popup's place below the button.
    int m_popupOffsetX { 0 };
    int m_popupOffsetY { 0 };

protected:
    void ReleaseMenu();

    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    HWND m_notify { nullptr };
    FlatPopupMenu* m_popup { nullptr };
    int m_lastCommand { -1 };
};
