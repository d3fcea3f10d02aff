/*
 * Runs a popup menu from inside the mouse-down handler and turns the choice into a posted
 * WM_COMMAND. The button owns its popup: replacing it, destroying the window and destroying the
 * object release it through one routine. Without a popup, or while disabled, a press takes the
 * plain bitmap button's path.
 */
#include "uikit/UIMenuButton.h"

#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"

#include "env/PrivateMessages.h"

BEGIN_MESSAGE_MAP(UIMenuButton, UIBitmapButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIMenuButton::UIMenuButton()
{
    if (CWnd* main = AfxGetMainWnd())
        m_notify = main->m_hWnd;
}

UIMenuButton::~UIMenuButton()
{
    // Done while the object is still a UIMenuButton, so OnDestroy runs and releases the popup; the
    // call below then finds null, and serves a button that has no window.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    ReleaseMenu();
}

void UIMenuButton::ReleaseMenu()
{
    // The manager gets the first try; the popup is deleted here only when DestroyPopup returns
    // false.
    if (m_popup && !FlatPopupMenuManager::Instance()->DestroyPopup(m_popup))
        delete m_popup;
    m_popup = nullptr;
}

void UIMenuButton::SetMenu(FlatPopupMenu* popup, HWND notify)
{
    // Setting the same popup again, say to change only the notify window, must not free it.
    if (popup != m_popup)
        ReleaseMenu();
    m_popup = popup;
    m_notify = notify;
}

void UIMenuButton::EnableMenuItem(UINT id, BOOL enable)
{
    if (m_popup)
        m_popup->SetItemFlags(id, enable ? 0 : FlatPopupMenu::kDisabled, FALSE);
}

void UIMenuButton::SetMenuItemFlags(UINT id, int flags, int byPosition)
{
    if (m_popup)
        m_popup->SetItemFlags(id, static_cast<UINT>(flags), byPosition);
}

void UIMenuButton::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_popup || !m_enabled) {
        UIBitmapButton::OnLButtonDown(flags, point);
        return;
    }
    if (m_openingNotice && m_notify)
        ::SendMessage(m_notify, WM_MENU_BUTTON_OPENING, reinterpret_cast<WPARAM>(m_hWnd), 0);

    // While the popup is open the pressed look is the resting one, so that the
    // pointer leaving the button does not change it.
    const int remembered = m_prePressState;
    m_prePressState = m_displayState;
    SetDisplayState(m_on ? OnPressed : Pressed);
    m_restingState = m_displayState;
    UpdateWindow();

    m_lastCommand = -1;
    CRect window;
    GetWindowRect(&window);
    m_popup->SetAnchorSize(window.Width(), window.Height());
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->m_hWnd : ::GetAncestor(m_hWnd, GA_ROOT);
    const int chosen = static_cast<int>(m_popup->TrackAndRefresh(window.left + m_popupOffsetX,
                                                                 window.bottom + m_popupOffsetY, owner, TRUE, FALSE,
                                                                 FALSE, TRUE));
    m_lastCommand = chosen;
    m_displayState = m_prePressState = m_restingState = remembered;
    InvalidateRect(nullptr, FALSE);
    // Posted, so this handler can return before the command is handled; 0 or less posts nothing.
    if (chosen >= 1 && m_notify)
        ::PostMessage(m_notify, WM_COMMAND, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(m_hWnd));
}

void UIMenuButton::OnDestroy()
{
    ReleaseMenu();
    UIBitmapButton::OnDestroy();
}
