// Showing a popup and using it: placement on the monitor, the popup's own
// message loop, the mouse and the keyboard, submenus, and what the owner
// window is told. Every submenu runs a nested loop inside its parent's message
// handling, so the loops unwind from the innermost when the tree closes.
#include "uikit/FlatPopupMenu.h"

#include "uikit/MenuMessages.h"

#include "afxwin.h"
#include "comctl.h"
#include "gdi.h"
#include "kernel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kPopupClass = "fpmMenuClass";
constexpr const char* kMenuBarTitleClass = "FlatToolBarChildMenuClass";
constexpr UINT_PTR kSubmenuTimer = 1;
// The keyboard asks for the submenu with its first item selected.
constexpr UINT_PTR kSubmenuFromKeyboard = 2;

bool HasClass(HWND hwnd, const char* name)
{
    char buffer[64] = {};
    GetClassName(hwnd, buffer, sizeof buffer);
    return std::strcmp(buffer, name) == 0;
}

RECT WorkAreaAt(POINT point)
{
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfo(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info))
        return { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    return info.rcWork;
}

POINT PointOf(LPARAM lParam)
{
    return { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
}

// The character after the "&" of a label ("&&" is a plain ampersand), lowered; 0 when none.
char MnemonicOf(const std::string& label)
{
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(label[i + 1]);
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : 0;
    }
    return 0;
}

} // namespace

UINT FlatPopupMenu::TrackAndRefresh(int x, int y, HWND owner, BOOL modal, BOOL submenu, BOOL selectFirst,
                                    BOOL animate)
{
    m_refreshBeforeShow = true;
    return Track(x, y, owner, modal, submenu, selectFirst, animate);
}

UINT FlatPopupMenu::Track(int x, int y, HWND owner, BOOL modal, BOOL submenu, BOOL selectFirst, BOOL animate)
{
    // A popup shows once at a time; an empty one shows nothing.
    if (m_items.empty() || m_hWnd)
        return 0;
    if (m_refreshBeforeShow && m_sourceMenu) {
        HWND ask = owner;
        if (m_parent && Root()->m_owner)
            ask = Root()->m_owner;
        if (ask)
            SendMessage(ask, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_sourceMenu), 0);
        RefreshItemStates(m_sourceMenu);
    }
    PrepareGdi();
    MeasureWidth();
    LayOutItems();
    m_chosen = 0;
    m_mouseSkip = 2;
    m_cancelled = false;
    m_selected = selectFirst ? 0 : -1;
    m_animate = animate != FALSE;
    m_submenu = submenu != FALSE;

    const RECT work = WorkAreaAt({ x, y });
    if (!m_submenu)
        m_horizontalDirection = 1;
    m_verticalDirection = 1;
    if (x + m_width > work.right) {
        x = x + m_anchorWidth - m_width;
        m_horizontalDirection = -1;
    }
    if (y + m_height > work.bottom) {
        y = y - m_anchorHeight - m_height;
        if (m_submenu)
            y += std::max(m_iconHeight + 2, 17) + 5;
        else if (y < 0)
            y = work.bottom - m_height;
        m_verticalDirection = -1;
    }

    if (!CreatePopupWindow(x, y))
        return 0;
    if (m_submenu) {
        m_openState = 1;
        m_leftButtonHeld = m_rightButtonHeld = false;
    } else {
        TakeCapture();
        // The release of the press that opened the menu is not a choice. The
        // buttons as they are now, not as the queue saw them at that press: a
        // quick click was released before the menu opened, and that release
        // went to the window pressed; the menu's first click then chooses.
        m_leftButtonHeld = GetAsyncKeyState(VK_LBUTTON) < 0;
        m_rightButtonHeld = GetAsyncKeyState(VK_RBUTTON) < 0;
    }
    m_modal = modal != FALSE;
    m_owner = owner;
    if (!m_modal)
        return 0;

    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    const HWND window = m_hWnd;
    // Letters are mnemonics while the menu is open, never composed text.
    HIMC context = ImmGetContext(window);
    bool imeWasOpen = false;
    DWORD conversion = 0;
    DWORD sentence = 0;
    if (context) {
        ImmGetConversionStatus(context, &conversion, &sentence);
        ImmSetConversionStatus(context, IME_CMODE_NOCONVERSION, sentence);
        if (ImmGetOpenStatus(context)) {
            imeWasOpen = true;
            ImmSetOpenStatus(context, FALSE);
        }
    }
    RunLoop();
    if (context) {
        if (imeWasOpen)
            ImmSetOpenStatus(context, TRUE);
        ImmSetConversionStatus(context, conversion, sentence);
        ImmReleaseContext(window, context);
    }
    const UINT chosen = m_chosen;
    m_chosen = 0;
    return chosen;
}

BOOL FlatPopupMenu::CreatePopupWindow(int x, int y)
{
    if (!RegisterWindowClass(m_instance))
        return FALSE;
    HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, x, y, m_width, m_height, nullptr, nullptr,
                               m_instance, this);
    if (!hwnd)
        return FALSE;
    GetCursorPos(&m_lastPointer);
    PaintPictures();
    SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, m_width, m_height, 15, 15), FALSE);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
    return TRUE;
}

void FlatPopupMenu::RunLoop()
{
    const HWND self = m_hWnd;
    while (IsWindow(self) && m_hWnd == self) {
        MSG msg {};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // Returns once a message is queued or a sent one was handled
            // (which may have closed the popup): the loop looks again.
            WaitMessage();
            continue;
        }
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == -1)
            break;
        if (got == 0) {
            // A quit request closes the menu and is left for the application's own loop.
            if (FlatPopupMenu* root = Root(); root->m_hWnd)
                DestroyWindow(root->m_hWnd);
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The keyboard belongs to the innermost popup, whichever window has the focus.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_CHAR) {
            SendMessage(self, msg.message, msg.wParam, msg.lParam);
            continue;
        }
        if (CWinThread* thread = AfxGetThread())
            thread->m_msgCur = msg;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

LRESULT CALLBACK FlatPopupMenu::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* menu = static_cast<FlatPopupMenu*>(create->lpCreateParams);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(menu));
        if (menu)
            menu->m_hWnd = hwnd;
    }
    auto* menu = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!menu || menu->m_hWnd != hwnd)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    bool handled = false;
    const LRESULT result = menu->HandleMessage(msg, wParam, lParam, handled);
    return handled ? result : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT FlatPopupMenu::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    switch (msg) {
    case WM_DESTROY: OnDestroyWindow(); break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        PaintRows(dc);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: PaintRows(reinterpret_cast<HDC>(wParam)); return TRUE;
    case WM_PRINTCLIENT: m_pictures[0].Blt(reinterpret_cast<HDC>(wParam), 0, 0, SRCCOPY); return 0;
    case WM_ACTIVATEAPP:
        if (!wParam)
            if (FlatPopupMenu* root = Root(); root->m_hWnd)
                DestroyWindow(root->m_hWnd);
        break;
    case WM_CANCELMODE:
        if (FlatPopupMenu* root = Root(); root->m_hWnd)
            DestroyWindow(root->m_hWnd);
        break;
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_ARROW)); return TRUE;
    // A click on a menu never activates it: the window the menu was opened
    // over stays active and keeps its focus, so the keys the user pressed
    // there before (a scene's arrows) still reach it once the menu is gone.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyDown(static_cast<UINT>(wParam)); return 0;
    case WM_TIMER: OpenSubmenu(wParam); return 0;
    case WM_MOUSEMOVE: {
        // The moves to skip are those a window appearing or taking the
        // capture is sent where the pointer already is; a move of the user's
        // own is followed at once (a hand that reaches an item in one or two
        // moves and rests there must see its submenu open).
        POINT screen = PointOf(lParam);
        ClientToScreen(m_hWnd, &screen);
        const bool still = screen.x == m_lastPointer.x && screen.y == m_lastPointer.y;
        m_lastPointer = screen;
        if (m_mouseSkip > 0) {
            --m_mouseSkip;
            if (still)
                return 0;
        }
        OnMouseMove(PointOf(lParam));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: OnButtonDown(msg, wParam, PointOf(lParam)); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: OnButtonUp(msg, wParam, PointOf(lParam)); return 0;
    case WM_CAPTURECHANGED: m_mouseSkip = 2; break;
    case WM_SHOWWINDOW: Animate(wParam != 0); break;
    default: break;
    }
    handled = false;
    return 0;
}

void FlatPopupMenu::TakeCapture()
{
    SetCapture(m_hWnd);
    m_openState = 2;
}

void FlatPopupMenu::GiveUpCapture()
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_openState = 1;
}

HWND FlatPopupMenu::RootOwner() { return Root()->m_owner; }

int FlatPopupMenu::HitTest(POINT client) const
{
    if (client.x <= 2 || client.y <= 2 || !IsInside(client))
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].top < client.y && client.y < m_items[i].top + m_items[i].height)
            return static_cast<int>(i);
    return -1;
}

bool FlatPopupMenu::IsInside(POINT client) const
{
    RECT r {};
    GetClientRect(m_hWnd, &r);
    return client.x >= 2 && client.y >= 2 && client.x < r.right && client.y < r.bottom;
}

void FlatPopupMenu::Select(int index)
{
    const int old = m_selected;
    m_selected = index;
    InvalidateItem(old);
    InvalidateItem(index);
}

void FlatPopupMenu::OnMouseMove(POINT client)
{
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    HWND under = WindowFromPoint(screen);
    if (under && under != m_hWnd) {
        if (HasClass(under, kPopupClass)) {
            auto* other = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(under, GWLP_USERDATA));
            if (other && other != this) {
                GiveUpCapture();
                other->TakeCapture();
                return;
            }
        } else if (HasClass(under, kMenuBarTitleClass)) {
            HWND bar = GetParent(under);
            if (bar && bar == RootOwner()) {
                POINT point = screen;
                ScreenToClient(bar, &point);
                PostMessage(bar, WM_MENUBAR_MOUSE_MOVE, 0, MAKELPARAM(point.x, point.y));
                return;
            }
        } else if (HasClass(under, TOOLBARCLASSNAME)) {
            POINT point = screen;
            ScreenToClient(under, &point);
            const int index = static_cast<int>(SendMessage(under, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
            const int count = static_cast<int>(SendMessage(under, TB_BUTTONCOUNT, 0, 0));
            if (index >= 0 && index < count && index != static_cast<int>(GetWindowLongPtr(under, GWLP_USERDATA))) {
                GiveUpCapture();
                if (FlatPopupMenu* root = Root(); root->m_hWnd)
                    DestroyWindow(root->m_hWnd);
                SendMessage(under, TB_SETHOTITEM, static_cast<WPARAM>(index), 0);
            }
            return;
        }
    }

    const int hit = HitTest(client);
    if (m_selected >= 0 && hit >= 0 && hit != m_selected) {
        KillTimer(m_hWnd, kSubmenuTimer);
        if (FlatPopupMenu* sub = GetSubmenu(m_selected); sub && sub->m_hWnd)
            DestroyWindow(sub->m_hWnd);
        Select(-1);
    }
    if (hit >= 0 && hit != m_selected) {
        Select(hit);
        const Item& item = m_items[static_cast<size_t>(hit)];
        if (item.sub && !(item.flags & kGrayed))
            SetTimer(m_hWnd, kSubmenuTimer, m_submenuDelay, nullptr);
    }
}

void FlatPopupMenu::OnButtonDown(UINT msg, WPARAM wParam, POINT client)
{
    // A new press of the button shows that the opening press was released,
    // though not here: a tap on a menu title lets go on the title before the
    // menu takes the mouse. This press's release is then a choice.
    (msg == WM_LBUTTONDOWN ? m_leftButtonHeld : m_rightButtonHeld) = false;
    if (!IsInside(client)) {
        POINT there {};
        if (FlatPopupMenu* other = TakeOverAt(client, &there))
            other->OnButtonDown(msg, wParam, there);
        else
            ClickOutside(msg, wParam, client);
        return;
    }
    // A press may come with no move before it (a tap, a warped pointer, moves
    // skipped while the menu opened): it acts on the item under it, never on
    // the one selected before.
    OnMouseMove(client);
    if (FlatPopupMenu* sub = GetSubmenu(m_selected); sub && !sub->m_hWnd)
        OpenSubmenu(kSubmenuTimer);
}

void FlatPopupMenu::OnButtonUp(UINT msg, WPARAM wParam, POINT client)
{
    bool& held = msg == WM_LBUTTONUP ? m_leftButtonHeld : m_rightButtonHeld;
    if (held) {
        held = false;
        return;
    }
    if (!IsInside(client)) {
        POINT there {};
        if (FlatPopupMenu* other = TakeOverAt(client, &there))
            other->OnButtonUp(msg, wParam, there);
        else
            ClickOutside(msg, wParam, client);
        return;
    }
    OnMouseMove(client);
    if (m_selected >= 0 && m_selected < GetItemCount()) {
        const Item& item = m_items[static_cast<size_t>(m_selected)];
        if (!(item.flags & kNotSelectable) && item.id != 0)
            Choose(item.id);
    }
}

// A move onto another popup of the tree and a tap there can all reach this
// one before the capture followed the pointer: that popup takes the mouse and
// the button, which is no press outside the menus.
FlatPopupMenu* FlatPopupMenu::TakeOverAt(POINT client, POINT* otherClient)
{
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    HWND under = WindowFromPoint(screen);
    if (!under || under == m_hWnd || !HasClass(under, kPopupClass))
        return nullptr;
    auto* other = reinterpret_cast<FlatPopupMenu*>(GetWindowLongPtr(under, GWLP_USERDATA));
    if (!other || other == this || other->Root() != Root())
        return nullptr;
    GiveUpCapture();
    other->TakeCapture();
    *otherClient = screen;
    ScreenToClient(under, otherClient);
    return other;
}

void FlatPopupMenu::ClickOutside(UINT msg, WPARAM wParam, POINT client)
{
    FlatPopupMenu* root = Root();
    Select(-1);
    root->m_chosen = 0;
    POINT screen = client;
    ClientToScreen(m_hWnd, &screen);
    if (root->m_hWnd)
        DestroyWindow(root->m_hWnd);
    if (msg != WM_LBUTTONDOWN && msg != WM_RBUTTONDOWN)
        return;

    // The press lands where the user pressed.
    HWND under = WindowFromPoint(screen);
    // A window a modal dialog holds takes no press, this one included.
    if (!under || !IsWindowEnabled(GetAncestor(under, GA_ROOT)))
        return;
    const LRESULT hit = SendMessage(under, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (hit != HTCLIENT) {
        PostMessage(under, msg == WM_LBUTTONDOWN ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN, static_cast<WPARAM>(hit),
                    MAKELPARAM(screen.x, screen.y));
        return;
    }
    HWND target = under;
    CWnd* main = AfxGetMainWnd();
    HWND mainWindow = main ? main->m_hWnd : nullptr;
    if (!mainWindow || !IsChild(mainWindow, under)) {
        while ((GetWindowLong(target, GWL_STYLE) & WS_CHILD) && GetParent(target))
            target = GetParent(target);
    }
    POINT point = screen;
    ScreenToClient(target, &point);
    PostMessage(target, msg, wParam, MAKELPARAM(point.x, point.y));
    // A quick click (a tap) is released before the menu sees its press: the
    // release went to the menu's window, gone now, so it follows the press
    // here, or the window would take the button for held from now on.
    const bool left = msg == WM_LBUTTONDOWN;
    if (GetAsyncKeyState(left ? VK_LBUTTON : VK_RBUTTON) >= 0)
        PostMessage(target, left ? WM_LBUTTONUP : WM_RBUTTONUP, wParam & ~(left ? MK_LBUTTON : MK_RBUTTON),
                    MAKELPARAM(point.x, point.y));
}

void FlatPopupMenu::OnKeyDown(UINT key)
{
    if (key >= 'A' && key <= 'Z') {
        OnMnemonic(key);
        return;
    }
    const bool inSubmenu = m_submenu && m_parent;
    switch (key) {
    case VK_ESCAPE:
        if (inSubmenu) {
            ReturnToParent();
        } else {
            m_cancelled = true;
            DestroyWindow(m_hWnd);
        }
        break;
    case VK_LEFT:
        if (inSubmenu) {
            ReturnToParent();
        } else if (m_owner) {
            PostMessage(m_owner, WM_MENUBAR_PREVIOUS, 0, 0);
            PostMessage(m_owner, WM_MENU_ARROW_KEY, VK_LEFT, 0);
        }
        break;
    case VK_RIGHT:
        if (GetSubmenu(m_selected)) {
            m_mouseSkip = 2;
            InvalidateItem(m_selected);
            OpenSubmenu(kSubmenuFromKeyboard);
        } else if (HWND owner = RootOwner()) {
            PostMessage(owner, WM_MENUBAR_NEXT, 0, 0);
            PostMessage(owner, WM_MENU_ARROW_KEY, VK_RIGHT, 0);
        }
        break;
    case VK_UP: MoveSelection(-1); break;
    case VK_DOWN: MoveSelection(1); break;
    case VK_RETURN:
        if (m_selected >= 0 && m_selected < GetItemCount()) {
            const Item& item = m_items[static_cast<size_t>(m_selected)];
            if (item.id != 0 && !(item.flags & kNotSelectable))
                Choose(item.id);
        }
        break;
    default: break;
    }
}

void FlatPopupMenu::MoveSelection(int step)
{
    const int count = GetItemCount();
    if (count == 0)
        return;
    const int old = m_selected;
    int found = -1;
    const bool fromNothing = old < 0 || old >= count;
    const int start = fromNothing ? (step > 0 ? 0 : count - 1) : old + step;
    const int tries = fromNothing ? count : count - 1;
    for (int i = 0; i < tries; ++i) {
        const int index = ((start + step * i) % count + count) % count;
        if (!(m_items[static_cast<size_t>(index)].flags & kSeparator)) {
            found = index;
            break;
        }
    }
    if (FlatPopupMenu* sub = GetSubmenu(old); sub && sub->m_hWnd)
        DestroyWindow(sub->m_hWnd);
    Select(found);
}

void FlatPopupMenu::OnMnemonic(UINT key)
{
    const char wanted = static_cast<char>(std::tolower(static_cast<int>(key)));
    std::vector<int> candidates;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(m_items[i].flags & kSeparator) && MnemonicOf(m_items[i].label) == wanted)
            candidates.push_back(static_cast<int>(i));
    if (candidates.empty())
        return;
    const int old = m_selected;
    Select(-1);
    if (candidates.size() == 1) {
        const int index = candidates.front();
        Select(index);
        const Item& item = m_items[static_cast<size_t>(index)];
        if (item.sub) {
            if (!item.sub->m_hWnd) {
                m_mouseSkip = 2;
                OpenSubmenu(kSubmenuTimer);
            }
        } else if (!(item.flags & (kSeparator | kNotSelectable | kGrayed))) {
            Choose(item.id);
        }
        return;
    }
    int next = candidates.front();
    for (int index : candidates)
        if (index > old) {
            next = index;
            break;
        }
    Select(next);
    if (FlatPopupMenu* sub = GetSubmenu(next); sub && !sub->m_hWnd) {
        m_mouseSkip = 2;
        OpenSubmenu(kSubmenuTimer);
    }
}

void FlatPopupMenu::OpenSubmenu(UINT_PTR timerId)
{
    if (m_hWnd)
        KillTimer(m_hWnd, timerId);
    if (m_selected < 0 || m_selected >= GetItemCount())
        return;
    const Item& item = m_items[static_cast<size_t>(m_selected)];
    FlatPopupMenu* sub = item.sub;
    if (!sub || (item.flags & kGrayed) || sub->m_hWnd)
        return;
    sub->MeasureWidth();
    POINT at { m_width - 5, item.top - 3 };
    ClientToScreen(m_hWnd, &at);
    if (at.x + sub->m_width > WorkAreaAt(at).right) {
        at = { 5 - sub->m_width, item.top - 3 };
        ClientToScreen(m_hWnd, &at);
        sub->m_horizontalDirection = -1;
    } else {
        sub->m_horizontalDirection = 1;
    }
    CloseSubmenuWindows();
    sub->m_refreshBeforeShow = m_refreshBeforeShow;
    sub->Track(at.x, at.y, nullptr, TRUE, TRUE, timerId == kSubmenuFromKeyboard, TRUE);
}

void FlatPopupMenu::CloseSubmenuWindows()
{
    for (const Item& item : m_items)
        if (item.sub && item.sub->m_hWnd)
            DestroyWindow(item.sub->m_hWnd);
}

void FlatPopupMenu::ReturnToParent()
{
    if (!m_parent || !m_parent->m_hWnd)
        return;
    GiveUpCapture();
    DestroyWindow(m_hWnd);
    m_parent->TakeCapture();
}

void FlatPopupMenu::Choose(UINT id)
{
    FlatPopupMenu* root = Root();
    root->m_chosen = id;
    // Closing the root closes every open submenu, which ends their loops.
    if (root->m_hWnd)
        DestroyWindow(root->m_hWnd);
}

void FlatPopupMenu::OnDestroyWindow()
{
    KillTimer(m_hWnd, kSubmenuTimer);
    CloseSubmenuWindows();
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_openState = 0;
    m_hWnd = nullptr;
    // Submenus and context menus without an owner have nobody to tell.
    if (!m_owner)
        return;
    if (!m_modal && !m_submenu && m_chosen) {
        PostMessage(m_owner, WM_COMMAND, m_chosen, 0);
        m_chosen = 0;
    }
    POINT cursor {};
    GetCursorPos(&cursor);
    ScreenToClient(m_owner, &cursor);
    PostMessage(m_owner, WM_MENUBAR_MOUSE_MOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

void FlatPopupMenu::Animate(bool show)
{
    BOOL animation = FALSE;
    if (!m_animate || !SystemParametersInfo(SPI_GETMENUANIMATION, 0, &animation, 0) || !animation)
        return;
    BOOL fade = FALSE;
    SystemParametersInfo(SPI_GETMENUFADE, 0, &fade, 0);
    DWORD flags = 0;
    DWORD time = 200;
    if (fade) {
        flags = AW_BLEND;
    } else {
        time = 150;
        flags = AW_SLIDE | (m_horizontalDirection > 0 ? AW_HOR_POSITIVE : AW_HOR_NEGATIVE);
        if (!m_submenu)
            flags |= m_verticalDirection > 0 ? AW_VER_POSITIVE : AW_VER_NEGATIVE;
    }
    if (!show)
        flags |= AW_HIDE;
    AnimateWindow(m_hWnd, time, flags);
}
