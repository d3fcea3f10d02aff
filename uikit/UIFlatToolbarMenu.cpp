/*
 * Keeps the menu bar in one of three modes: idle (m_currentIndex is -1), keyboard mode (an index
 * but no drop-down) and popup mode (m_popupMode). Presses, mouse slides, arrow keys and mnemonics
 * change the index or reach OpenPopup, which does not return until its drop-down has ended.
 * Messages handled during that time can close the drop-down or open another, so the members are
 * read again afterwards. A chosen command is posted to the notify window or the main window. The
 * entries own the titles and drop-downs, and ReleaseTitles frees both.
 */
#include "uikit/UIFlatToolbarMenu.h"

#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/FontManager.h"
#include "uikit/MenuMessages.h"
#include "uikit/MouseHook.h"
#include "uikit/UIFlatToolbarChildMenu.h"

#include "env/PrivateMessages.h"

#include "afxgdi.h"
#include "afxmsg.h"

#include <cctype>
#include <vector>

namespace {

constexpr const char* kBarClass = "UIFlatToolbarMenuClass";

// The drop-down is opened with its first item selected (keyboard) or animated (a press).
constexpr WPARAM kAnimate = 0x01;
constexpr WPARAM kSelectFirst = 0x02;

// The upper-cased character after the "&" of a title ("&&" is a plain ampersand); 0 when none.
char ToolbarMnemonicOf(const CString& text)
{
    const char* s = text.GetString();
    // Two characters are needed at each step, so a "&" at the very end marks nothing. In "A&&B
    // &Cut" the pair is skipped and the result is 'C'.
    for (; s[0] && s[1]; ++s) {
        if (s[0] != '&')
            continue;
        if (s[1] == '&') {
            ++s;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[1]);
        // Bytes from 0x80 up give 0, as HandleKey compares only with key codes below 0x80.
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : 0;
    }
    return 0;
}

} // namespace

int GetMenuItemString(HMENU menu, UINT item, CString& text, UINT flags)
{
    // A null buffer asks for the length alone. The buffer is then made larger than that, 12 bytes
    // for a length of 5, which leaves room for the terminator and for text that takes two bytes a
    // character.
    const int length = ::GetMenuString(menu, item, nullptr, 0, flags);
    if (length <= 0) {
        text.Empty();
        return length;
    }
    std::vector<char> buffer(static_cast<size_t>(length) * 2 + 2, '\0');
    ::GetMenuString(menu, item, buffer.data(), static_cast<int>(buffer.size()), flags);
    text = buffer.data();
    return length;
}

IMPLEMENT_DYNAMIC(UIFlatToolbarMenu, UIFlatToolbar)

BEGIN_MESSAGE_MAP(UIFlatToolbarMenu, UIFlatToolbar)
    ON_WM_PAINT()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_MESSAGE(WM_FRAME_ACTIVATE, OnFrameActivate)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_MENUBAR_OPEN_POPUP, OnOpenPopup)
    ON_MESSAGE(WM_MENUBAR_CLOSE_POPUP, OnClosePopup)
    ON_MESSAGE(WM_MENUBAR_MOUSE_MOVE, OnMenuBarMouseMove)
    ON_MESSAGE(WM_MENUBAR_NEXT, OnNext)
    ON_MESSAGE(WM_MENUBAR_PREVIOUS, OnPrevious)
    ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
END_MESSAGE_MAP()

UIFlatToolbarMenu::UIFlatToolbarMenu()
    : m_titleText { ::GetSysColor(COLOR_MENUTEXT), ::GetSysColor(COLOR_HIGHLIGHTTEXT),
                    ::GetSysColor(COLOR_HIGHLIGHTTEXT), ::GetSysColor(COLOR_GRAYTEXT) },
      m_titleBack { ::GetSysColor(COLOR_MENU), ::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHT),
                    ::GetSysColor(COLOR_MENU) },
      m_frame(::GetSysColor(COLOR_MENUTEXT))
{
    // The font description must be filled in first, since the title font is built from it.
    FontManager::Instance()->GetLogFont(&m_logFont);
    RebuildTitleFont();
}

UIFlatToolbarMenu::~UIFlatToolbarMenu()
{
    // The hook holds this object as a bare pointer, so it has to go before the object does.
    UnregisterMouseHookCallback(this);
    ReleaseTitles();
}

BOOL UIFlatToolbarMenu::RegisterMenuClass(const char* className)
{
    WNDCLASS existing {};
    // A name already registered counts as success, which lets every title call this with the same
    // class name.
    if (::GetClassInfo(AfxGetInstanceHandle(), className, &existing))
        return TRUE;
    WNDCLASS wc {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    return ::RegisterClass(&wc) != 0;
}

BOOL UIFlatToolbarMenu::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!RegisterMenuClass(kBarClass))
        return FALSE;
    return CWnd::Create(kBarClass, "UIFlatToolbarMenu Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        rect, parent, id);
}

void UIFlatToolbarMenu::RebuildTitleFont()
{
    // The CFont must let go of its old font before it can take a new one. The object itself stays
    // the same, so the pointer from GetTitleFont remains usable.
    m_titleFont.DeleteObject();
    m_titleFont.CreateFontIndirect(&m_logFont);
}

void UIFlatToolbarMenu::SetFont(const LOGFONT* font)
{
    if (!font)
        return;
    m_logFont = *font;
    RebuildTitleFont();
}

void UIFlatToolbarMenu::SetColors(const COLORREF text[4], const COLORREF back[4], COLORREF frame, COLORREF iconBand,
                                  COLORREF spare, COLORREF bottomLine)
{
    // The index is the display state: normal, hot, pressed, disabled.
    for (int i = 0; i < 4; ++i) {
        m_titleText[i] = text[i];
        m_titleBack[i] = back[i];
    }
    m_frame = frame;
    m_iconBand = iconBand;
    m_spare = spare;
    m_bottomLine = bottomLine;
    SetBackgroundColor(back[0]);
}

void UIFlatToolbarMenu::LoadMenu(const char* resource)
{
    m_menu.DestroyMenu();
    if (HMENU menu = ::LoadMenu(AfxGetResourceHandle(), resource))
        AdoptMenu(menu);
}

void UIFlatToolbarMenu::AdoptMenu(HMENU menu)
{
    m_menu.DestroyMenu();
    // From here the menu belongs to m_menu. The submenus fetched below are part of it and are not
    // destroyed on their own.
    m_menu.Attach(menu);
    const int count = m_menu.GetMenuItemCount();
    for (int pos = 0; pos < count; ++pos) {
        CString text;
        // Items without text, such as separators, get no title. Title indexes can therefore differ
        // from menu positions, and the submenu is looked up by position.
        if (GetMenuItemString(m_menu.m_hMenu, static_cast<UINT>(pos), text, MF_BYPOSITION) <= 0)
            continue;
        auto* title = new UIFlatToolbarChildMenu;
        const RECT start { 0, 0, 1, 1 };
        if (!title->Create(text, &start, this, 0)) {
            delete title;
            continue;
        }
        HMENU sub = ::GetSubMenu(m_menu.m_hMenu, pos);
        // An item without a submenu still gets a title, with a null drop-down; the loops over the
        // entries test for that.
        FlatPopupMenu* popup = sub ? FlatPopupMenuManager::Instance()->CreateFromMenu(sub, 16) : nullptr;
        // A refused title has no entry to own it or its drop-down, so both are freed here.
        if (!AddMenuChild(title, popup, nullptr)) {
            if (popup)
                FlatPopupMenuManager::Instance()->DestroyPopup(popup);
            title->DestroyWindow();
            delete title;
        }
    }
}

BOOL UIFlatToolbarMenu::AddMenuChild(UIFlatToolbarChildMenu* title, FlatPopupMenu* popup, const RECT* rect)
{
    if (!AddChild(title, rect))
        return FALSE;
    // The title just added is the last entry, which from now on owns the drop-down as well.
    GetChildEntry(GetChildCount() - 1)->popup = popup;
    return TRUE;
}

UIFlatToolbarChildMenu* UIFlatToolbarMenu::Title(int index)
{
    // Null for a child that is not a menu title. Callers also pass m_currentIndex while it may be
    // -1, so they test the result.
    return DYNAMIC_DOWNCAST(UIFlatToolbarChildMenu, GetChild(index));
}

void UIFlatToolbarMenu::GiveFocusBack()
{
    HWND saved = GetSavedFocus();
    if (saved && ::IsWindow(saved))
        ::SetFocus(saved);
}

void UIFlatToolbarMenu::LeaveKeyboardMode()
{
    // The window to return to is noted while the mode ends, and the title is unlit before the
    // index that finds it is reset.
    m_focusToReturn = GetSavedFocus();
    if (UIFlatToolbarChildMenu* current = Title(m_currentIndex))
        current->SetKeyboardHighlight(FALSE);
    m_currentIndex = -1;
    RepaintAll();
}

void UIFlatToolbarMenu::ReturnFocus()
{
    // The member is emptied before the focus moves: SetFocus sends its messages at once, and a
    // handler reached from it must not find the same target again. The window may have been
    // destroyed in the meantime, hence the check.
    const HWND target = m_focusToReturn;
    m_focusToReturn = nullptr;
    if (target && target != m_hWnd && ::IsWindow(target))
        ::SetFocus(target);
}

void UIFlatToolbarMenu::OnSetFocus(CWnd* previous)
{
    UIFlatToolbar::OnSetFocus(previous);
    // In the other two modes the bar wants to hold the focus itself.
    if (!IsKeyboardMode() && !m_popupMode)
        ReturnFocus();
}

void UIFlatToolbarMenu::OnKillFocus(CWnd* next)
{
    // A dialog or another window took the focus: the keys no longer come to
    // the bar, so it leaves its keyboard mode rather than stay lit (and take
    // the keys again when the focus is given back).
    if (IsKeyboardMode())
        LeaveKeyboardMode();
    UIFlatToolbar::OnKillFocus(next);
}

LRESULT UIFlatToolbarMenu::OnFrameActivate(WPARAM active, LPARAM)
{
    // Another program's window activated keeps the focus on the bar in this
    // thread: the mode ends with the activation, and the focus goes on when
    // the frame is active again.
    if (!active && IsKeyboardMode())
        LeaveKeyboardMode();
    else if (active && ::GetFocus() == m_hWnd && !IsKeyboardMode() && !m_popupMode)
        ReturnFocus();
    return 0;
}

void UIFlatToolbarMenu::RepaintAll()
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (CWnd* child = GetChild(i); child && child->m_hWnd)
            child->Invalidate(FALSE);
    Invalidate(FALSE);
}

LRESULT UIFlatToolbarMenu::OnOpenPopup(WPARAM wParam, LPARAM lParam)
{
    OpenPopup(wParam, reinterpret_cast<UIFlatToolbarChildMenu*>(lParam));
    return 0;
}

void UIFlatToolbarMenu::OpenPopup(WPARAM how, UIFlatToolbarChildMenu* title)
{
    // Any drop-down window still up is destroyed first, so that two are not shown together.
    if (m_popupMode)
        for (int i = 0; i < GetChildCount(); ++i)
            if (FlatPopupMenu* popup = GetChildEntry(i)->popup; popup && popup->GetWindow())
                ::DestroyWindow(popup->GetWindow());
    m_popupMode = TRUE;
    // Cleared for each opening, so OnMenuBarMouseMove sees how the latest drop-down ended.
    m_popupEnded = false;
    m_currentTitle = title;
    if (!title)
        return;
    title->OnPopupOpened();
    int index = -1;
    for (int i = 0; i < GetChildCount() && index < 0; ++i)
        if (GetChildEntry(i)->child == title && GetChildEntry(i)->popup)
            index = i;
    if (index < 0)
        return;
    // A title left in keyboard mode by an earlier Escape is no longer the current one.
    if (m_currentIndex >= 0 && m_currentIndex != index)
        if (UIFlatToolbarChildMenu* old = Title(m_currentIndex))
            old->SetKeyboardHighlight(FALSE);
    m_currentIndex = index;
    FlatPopupMenu* popup = GetChildEntry(index)->popup;

    RECT place {};
    // Screen coordinates: the drop-down hangs from the lower left corner of the title and is told
    // the title's size.
    title->GetWindowRect(&place);
    popup->SetAnchorSize(place.right - place.left, place.bottom - place.top);
    // Returns once the drop-down has ended, with the chosen command or 0. A `how` of 0, used for a
    // slide, neither selects the first item nor animates.
    const UINT command = popup->TrackAndRefresh(place.left, place.bottom, m_hWnd, TRUE, FALSE,
                                                (how & kSelectFirst) != 0, (how & kAnimate) != 0);
    if (command || popup->IsCancelled())
        m_popupEnded = true;
    if (command) {
        // The focus goes back before the command is posted, so its handler finds the window the
        // user was working in. Posting also lets this call finish before the command runs.
        GiveFocusBack();
        HWND mainWindow = AfxGetSafeHwnd(AfxGetMainWnd());
        HWND target = GetNotifyWindow() ? GetNotifyWindow() : mainWindow;
        if (target)
            ::PostMessage(target, WM_COMMAND, command, reinterpret_cast<LPARAM>(mainWindow));
        SelectItem(-1, FALSE);
    }
    if (popup->IsCancelled()) {
        // Escape from a drop-down returns to its title, in keyboard mode: the
        // bar takes the keys (arrows, Escape again) until that mode ends.
        ClosePopup();
        // ClosePopup keeps m_currentIndex, and an index without popup mode is keyboard mode. It
        // has also put out the highlight, which is therefore lit again here.
        if (!m_popupMode && m_currentIndex >= 0)
            if (UIFlatToolbarChildMenu* current = Title(m_currentIndex)) {
                current->SetKeyboardHighlight(TRUE);
                if (::GetFocus() != m_hWnd)
                    SetFocus();
                WatchPressesElsewhere();
            }
    }
}

LRESULT UIFlatToolbarMenu::OnClosePopup(WPARAM, LPARAM)
{
    ClosePopup();
    return 0;
}

void UIFlatToolbarMenu::ClosePopup()
{
    // The index is left as it is: callers that want an idle bar set it to -1 themselves. A second
    // call stops at the null title.
    m_popupMode = FALSE;
    if (!m_currentTitle)
        return;
    m_currentTitle->OnPopupClosed();
    if (m_currentIndex >= 0) {
        if (UIFlatToolbarChildMenu* current = Title(m_currentIndex))
            current->SetKeyboardHighlight(FALSE);
        if (UIFlatToolbarEntry* entry = GetChildEntry(m_currentIndex); entry && entry->popup && entry->popup->GetWindow())
            ::DestroyWindow(entry->popup->GetWindow());
    }
    m_currentTitle = nullptr;
}

LRESULT UIFlatToolbarMenu::OnMenuBarMouseMove(WPARAM, LPARAM lParam)
{
    // Step asks for one message to be dropped; without that, a resting cursor could undo the arrow
    // key.
    if (m_mouseSkip > 0) {
        --m_mouseSkip;
        return 0;
    }
    if (!m_popupMode)
        return 0;
    // The casts through short keep coordinates left of or above the bar negative: 0xFFF6 is -10,
    // not 65526.
    POINT point { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    ::ClientToScreen(m_hWnd, &point);
    HWND under = ::WindowFromPoint(point);
    // Over the title that is already open nothing changes, or its drop-down would close and open
    // again at every move.
    if (m_currentTitle && under == m_currentTitle->m_hWnd)
        return 0;
    m_popupMode = FALSE;
    ClosePopup();
    // Any other window gives null here, and the parent test rules out a title of another bar. In
    // both cases the drop-down just stays closed.
    auto* title = DYNAMIC_DOWNCAST(UIFlatToolbarChildMenu, CWnd::FromHandlePermanent(under));
    if (title && ::GetParent(under) == m_hWnd) {
        // The new drop-down's loop runs inside this handler. While the user
        // slides on, popup mode stays on until the next mouse message from a
        // closing popup; once a drop-down ended with a command or Escape it
        // stays off, so that the message of that closing popup cannot open
        // the title under a resting cursor again.
        OpenPopup(0, title);
        if (!m_popupEnded)
            m_popupMode = TRUE;
    }
    return 0;
}

LRESULT UIFlatToolbarMenu::OnNext(WPARAM, LPARAM)
{
    Step(1);
    return 0;
}

LRESULT UIFlatToolbarMenu::OnPrevious(WPARAM, LPARAM)
{
    Step(-1);
    return 0;
}

void UIFlatToolbarMenu::Step(int delta)
{
    const int count = GetChildCount();
    if (m_currentIndex < 0 || count == 0)
        return;
    // The second addition keeps a step to the left in range: with 5 titles, 0 - 1 becomes 4, and 4
    // + 1 becomes 0.
    const int next = ((m_currentIndex + delta) % count + count) % count;
    if (next == m_currentIndex)
        return;
    if (UIFlatToolbarChildMenu* title = Title(next))
        title->SetKeyboardHighlight(TRUE);
    if (UIFlatToolbarChildMenu* old = Title(m_currentIndex))
        old->SetKeyboardHighlight(FALSE);
    if (m_popupMode) {
        // The mouse message posted by the closing drop-down is not a move.
        m_mouseSkip = 1;
        ClosePopup();
        // The old drop-down is closed first, while m_currentIndex still names it; OpenPopup then
        // moves the index.
        OpenPopup(kSelectFirst, Title(next));
    } else {
        m_currentIndex = next;
    }
}

BOOL UIFlatToolbarMenu::HandleKey(UINT key, BOOL setFocus)
{
    // SetFocus below can run before the new index is stored. OnSetFocus then still sees an idle
    // bar and would pass the focus straight on if a target were left here.
    m_focusToReturn = nullptr;
    TurnImeOff();
    const int count = GetChildCount();
    int n = m_currentIndex;
    BOOL open = FALSE;
    // Arrows and Escape count only in keyboard mode. An idle bar answers to mnemonics alone, and
    // an open drop-down moves along the bar through Step.
    if (!m_popupMode && n >= 0 && count > 0) {
        switch (key) {
        case VK_ESCAPE: n = -1; break;
        case VK_LEFT: n = n > 0 ? n - 1 : count - 1; break;
        case VK_RIGHT: n = n + 1 < count ? n + 1 : 0; break;
        case VK_DOWN: open = TRUE; break;
        default: break;
        }
    }
    const char wanted = key < 0x80 ? static_cast<char>(std::toupper(static_cast<int>(key))) : 0;
    // A key without a character gives 0 and skips the search, so it cannot match a title without a
    // mnemonic. When two titles share a letter the first one wins.
    for (int i = 0; i < count && wanted; ++i) {
        CWnd* child = GetChild(i);
        if (!child || !child->m_hWnd)
            continue;
        CString text;
        child->GetWindowText(text);
        if (ToolbarMnemonicOf(text) == wanted) {
            n = i;
            open = TRUE;
            break;
        }
    }
    // The bar acted if the title changes or a drop-down is to open. With title 2 lit, the right
    // arrow gives 3 and TRUE; with title 2 already open, its own letter gives FALSE.
    const BOOL result = n != m_currentIndex || (!m_popupMode && open);
    if (result && setFocus)
        SetFocus();
    if (UIFlatToolbarChildMenu* current = Title(m_currentIndex))
        current->SetKeyboardHighlight(FALSE);
    if (n >= 0 && result) {
        if (UIFlatToolbarChildMenu* title = Title(n))
            title->SetKeyboardHighlight(TRUE);
        if (m_popupMode)
            ClosePopup();
        if (open)
            OpenPopup(kSelectFirst, Title(n));
        else
            m_currentIndex = n;
    }
    // Reached by Escape, and also by an idle bar that found no mnemonic for the key.
    if (n == -1) {
        if (m_popupMode)
            ClosePopup();
        GiveFocusBack();
        m_currentIndex = -1;
    }
    RepaintAll();
    RestoreIme();
    WatchPressesElsewhere();
    return result;
}

void UIFlatToolbarMenu::SelectItem(int index, BOOL open)
{
    m_focusToReturn = nullptr;
    if (index >= 0 && index < GetChildCount()) {
        // Read before ClosePopup clears it: going from one open drop-down to another is not
        // animated.
        const BOOL wasPopupMode = m_popupMode;
        if (m_popupMode)
            ClosePopup();
        if (open)
            OpenPopup(wasPopupMode ? 0 : kAnimate, Title(index));
        m_currentIndex = index;
        if (!m_popupMode) {
            if (UIFlatToolbarChildMenu* title = Title(index))
                title->SetKeyboardHighlight(TRUE);
            SetFocus();
        }
    } else {
        if (m_popupMode)
            ClosePopup();
        if (UIFlatToolbarChildMenu* current = Title(m_currentIndex))
            current->SetKeyboardHighlight(FALSE);
        // The index is reset before the focus moves. Otherwise OnKillFocus would still see
        // keyboard mode and note a window for the focus to return to.
        m_currentIndex = -1;
        GiveFocusBack();
    }
    RepaintAll();
    WatchPressesElsewhere();
}

void UIFlatToolbarMenu::WatchPressesElsewhere()
{
    // To be called after a change of mode, so that the hook is registered just while keyboard mode
    // lasts.
    if (IsKeyboardMode())
        RegisterMouseHookCallback(this, &UIFlatToolbarMenu::PressElsewhereHook);
    else
        UnregisterMouseHookCallback(this);
}

int UIFlatToolbarMenu::PressElsewhereHook(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
{
    auto* self = static_cast<UIFlatToolbarMenu*>(owner);
    // LeaveKeyboardMode does not take the hook off, so the hook removes itself at the next mouse
    // message.
    if (!self->IsKeyboardMode() || !self->m_hWnd) {
        UnregisterMouseHookCallback(self);
        return 0;
    }
    switch (message) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        break;
    default:
        return 0;
    }
    // Presses on the bar or its titles are left to their own handlers. A press without a known
    // window counts as elsewhere.
    if (data && data->hwnd && (data->hwnd == self->m_hWnd || ::IsChild(self->m_hWnd, data->hwnd)))
        return 0;
    // The press goes on to its window, which takes the focus if it wants it.
    self->HandleKey(VK_ESCAPE, FALSE);
    UnregisterMouseHookCallback(self);
    return 0;
}

// Keys arrive here from the bar's own focus or posted by a title, so the focus is not moved.
void UIFlatToolbarMenu::OnKeyDown(UINT key, UINT, UINT) { HandleKey(key, FALSE); }

LRESULT UIFlatToolbarMenu::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam)
{
    // The main frame's command-update handlers set the source menu's states
    // before the drop-down shows them.
    const LRESULT result = Default();
    // The test against the bar's own window keeps the message from being sent back into this
    // handler.
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main->m_hWnd != m_hWnd)
        ::SendMessage(main->m_hWnd, WM_INITMENUPOPUP, wParam, lParam);
    return result;
}

void UIFlatToolbarMenu::OnPaint()
{
    CPaintDC dc(this);
    RECT client {};
    GetClientRect(&client);
    RECT band = client;
    // The lowest row is left to the bottom line: in a bar 24 high, the band covers rows 0 to 22
    // and the line row 23.
    band.bottom = client.bottom - 1;
    dc.FillSolidRect(&band, GetBackgroundColor());
    RECT line = client;
    line.top = client.bottom - 1;
    dc.FillSolidRect(&line, m_bottomLine);
}

CString UIFlatToolbarMenu::GetMenuItemText(UINT id)
{
    for (int i = 0; i < GetChildCount(); ++i) {
        if (FlatPopupMenu* popup = GetChildEntry(i)->popup) {
            CString text = FlatPopupMenuManager::Instance()->GetMenuItemText(popup, id);
            // An empty text counts as not found, so the search goes on to the next drop-down.
            if (!text.IsEmpty())
                return text;
        }
    }
    return CString();
}

BOOL UIFlatToolbarMenu::SetMenuItemText(UINT id, const char* text)
{
    // Stops at the first drop-down that takes the text, whereas EnableMenuItem goes through all of
    // them.
    for (int i = 0; i < GetChildCount(); ++i)
        if (FlatPopupMenu* popup = GetChildEntry(i)->popup)
            if (FlatPopupMenuManager::Instance()->SetMenuItemText(popup, id, text))
                return TRUE;
    return FALSE;
}

void UIFlatToolbarMenu::EnableMenuItem(UINT id, BOOL enable)
{
    for (int i = 0; i < GetChildCount(); ++i)
        if (FlatPopupMenu* popup = GetChildEntry(i)->popup)
            FlatPopupMenuManager::Instance()->EnableMenuItem(popup, id, enable);
}

// Runs from OnDestroy and again from the destructor, where the emptied list leaves it nothing to
// do. For each entry the window is destroyed before its object is deleted, and the current title
// and index are reset because they refer to entries that are gone.
void UIFlatToolbarMenu::ReleaseTitles()
{
    for (int i = 0; i < GetChildCount(); ++i) {
        UIFlatToolbarEntry* entry = GetChildEntry(i);
        if (entry->popup)
            FlatPopupMenuManager::Instance()->DestroyPopup(entry->popup);
        entry->popup = nullptr;
        if (entry->child) {
            if (entry->child->m_hWnd)
                entry->child->DestroyWindow();
            delete entry->child;
            entry->child = nullptr;
        }
    }
    m_entries.clear();
    m_currentTitle = nullptr;
    m_currentIndex = -1;
    m_popupMode = FALSE;
}

void UIFlatToolbarMenu::OnDestroy()
{
    // A parent receives WM_DESTROY while its child windows still exist, so the titles can be taken
    // down in order here, before the base class handles the message.
    ReleaseTitles();
    UIFlatToolbar::OnDestroy();
}
