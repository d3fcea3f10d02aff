/*
 * Makes one title of the menu bar: a window sized to its text that paints from its display state
 * with the bar's colours and font. The bar brackets a drop-down with OnPopupOpened and
 * OnPopupClosed, which set and clear the latch; keys are posted on to the bar, and focus changes
 * switch its input method off and back. No pointer to the bar is stored: Bar() finds it through
 * the parent window.
 */
#include "uikit/UIFlatToolbarChildMenu.h"

#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UIMemDC.h"

#include "afxgdi.h"
#include "afxmsg.h"

#include <algorithm>

namespace {
constexpr const char* kTitleClass = "FlatToolBarChildMenuClass";
}

IMPLEMENT_DYNAMIC(UIFlatToolbarChildMenu, UIFlatToolbarChild)

BEGIN_MESSAGE_MAP(UIFlatToolbarChildMenu, UIFlatToolbarChild)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

UIFlatToolbarChildMenu::UIFlatToolbarChildMenu() { SetDropDown(TRUE); }

// Null without a window or when the parent is not a menu bar, so callers test it. The permanent
// lookup finds just windows that have their own C++ object, which the cast needs.
UIFlatToolbarMenu* UIFlatToolbarChildMenu::Bar() const
{
    return m_hWnd ? DYNAMIC_DOWNCAST(UIFlatToolbarMenu, CWnd::FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
}

BOOL UIFlatToolbarChildMenu::Create(const char* text, const RECT* rect, UIFlatToolbarMenu* bar, UINT id)
{
    if (!bar || !bar->m_hWnd)
        return FALSE;
    if (!UIFlatToolbarMenu::RegisterMenuClass(kTitleClass))
        return FALSE;
    // As large as the text in the bar's font, with a margin.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, bar->GetTitleFont()->m_hObject);
    // DT_CALCRECT only measures, so an empty rectangle and a memory DC are enough.
    RECT measured {};
    ::DrawText(dc, text ? text : "", -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    RECT place = rect ? *rect : RECT {};
    // A larger given size is kept. From the rectangle 0, 0, 1, 1 a text of 40 by 16 gives a title
    // of 48 by 20.
    place.right = std::max<LONG>(place.right, place.left + (measured.right - measured.left) + 8);
    place.bottom = std::max<LONG>(place.bottom, place.top + (measured.bottom - measured.top) + 4);
    return CWnd::Create(kTitleClass, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place, bar, id);
}

void UIFlatToolbarChildMenu::OnPopupOpened()
{
    SetFlags(GetFlags() | kFlagLatched | kFlagPopupOpen);
    ShowState(kHot);
}

void UIFlatToolbarChildMenu::OnPopupClosed()
{
    // The latch is cleared before the mouse move below is sent, because a latched title does not
    // follow the mouse.
    SetFlags(GetFlags() & ~(kFlagLatched | kFlagPopupOpen));
    POINT cursor {};
    ::GetCursorPos(&cursor);
    RECT place {};
    GetWindowRect(&place);
    ShowState(kNormal);
    // The drop-down held the mouse, so the title missed its leaving: a pointer
    // still over it makes it hot again, tracked until it leaves.
    if (::PtInRect(&place, cursor)) {
        ::ScreenToClient(m_hWnd, &cursor);
        SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
    }
}

void UIFlatToolbarChildMenu::OnPaint()
{
    CPaintDC paint(this);
    UIFlatToolbarMenu* bar = Bar();
    if (!bar)
        return;
    UIMemDC dc(&paint, FALSE);
    const int state = GetState();
    COLORREF back = bar->GetBackgroundColor();
    COLORREF text = bar->GetTitleTextColor(0);
    // The display state wins over the keyboard highlight, which shows, in the hot colours, just on
    // a title in the normal state.
    if (state != kNormal) {
        back = bar->GetTitleBackColor(state);
        text = bar->GetTitleTextColor(state);
    } else if (IsKeyboardHighlight()) {
        back = bar->GetTitleBackColor(kHot);
        text = bar->GetTitleTextColor(kHot);
    }
    RECT client {};
    GetClientRect(&client);
    // The whole area is filled before the rectangle is shifted, so the pressed look moves the text
    // by one pixel and leaves no unpainted edge.
    dc.FillSolidRect(&client, back);
    if (state == kPressed || IsPopupOpen())
        ::OffsetRect(&client, 1, 1);
    CString title;
    GetWindowText(title);
    CFont* oldFont = dc.SelectObject(bar->GetTitleFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    dc.DrawText(title, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS);
    dc.SelectObject(oldFont);
}

// Nonzero reports the erasing as done; OnPaint covers the whole client area, and a separate erase
// would flicker.
BOOL UIFlatToolbarChildMenu::OnEraseBkgnd(CDC*) { return TRUE; }

void UIFlatToolbarChildMenu::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // The bar handles the keys of its titles.
    if (HWND bar = ::GetParent(m_hWnd))
        ::PostMessage(bar, WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
}

void UIFlatToolbarChildMenu::OnSetFocus(CWnd* previous)
{
    UIFlatToolbarChild::OnSetFocus(previous);
    if (UIFlatToolbarMenu* bar = Bar())
        bar->ImeOff();
}

void UIFlatToolbarChildMenu::OnKillFocus(CWnd* next)
{
    UIFlatToolbarChild::OnKillFocus(next);
    if (UIFlatToolbarMenu* bar = Bar())
        bar->ImeRestore();
}
