/*
 * Keeps child windows in a row on a strip wide enough for them, paints the background behind them
 * and relays their commands. AddChild records a size, widens the strip and lays out all entries
 * again, so the strip's own window has to exist by then. Taking the focus switches the input
 * method off; losing it, or being destroyed, switches it back through a nesting count.
 */
#include "uikit/UIFlatToolbar.h"

#include "afxgdi.h"
#include "afxmsg.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(UIFlatToolbar, CWnd)

BEGIN_MESSAGE_MAP(UIFlatToolbar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIFlatToolbar::UIFlatToolbar() : m_background(::GetSysColor(COLOR_MENU)) { }

UIFlatToolbar::~UIFlatToolbar() = default;

// WS_CLIPCHILDREN keeps the background fill in OnPaint from running over the children.
BOOL UIFlatToolbar::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0), "UIFlatToolbar Window",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, id);
}

BOOL UIFlatToolbar::AddChild(CWnd* child, const RECT* rect)
{
    if (!child)
        return FALSE;
    if (child->m_hWnd && ::GetParent(child->m_hWnd) != m_hWnd)
        child->SetParent(this);
    UIFlatToolbarEntry entry;
    entry.child = child;
    if (rect)
        entry.rect = *rect;
    else if (child->m_hWnd)
        child->GetClientRect(&entry.rect);
    m_entries.push_back(entry);

    RECT client {};
    GetClientRect(&client);
    // The total starts at 4 and grows by width plus gap: children 50 and 60 wide give 4 + 52 + 62
    // = 118.
    m_totalWidth += (entry.rect.right - entry.rect.left) + 2;
    m_barHeight = client.bottom - client.top;
    MoveWindow(0, 0, std::max<int>(client.right - client.left, m_totalWidth), client.bottom - client.top, TRUE);
    LayoutChildren();
    return TRUE;
}

void UIFlatToolbar::LayoutChildren()
{
    // Those two children land at x = 2 and 54, and one 20 high in a strip of 26 gets y = 3. Only
    // the size is read back from rect, so a repeated layout gives the same places.
    int x = 2;
    for (UIFlatToolbarEntry& entry : m_entries) {
        if (!entry.child)
            continue;
        const int width = entry.rect.right - entry.rect.left;
        const int height = entry.rect.bottom - entry.rect.top;
        const int y = (m_barHeight - height) / 2;
        entry.rect = RECT { x, y, x + width, y + height };
        if (entry.child->m_hWnd)
            entry.child->MoveWindow(x, y, width, height, FALSE);
        x += width + 2;
    }
}

CWnd* UIFlatToolbar::GetChild(int i) const
{
    return i < 0 || i >= GetChildCount() ? nullptr : m_entries[static_cast<size_t>(i)].child;
}

// The pointer goes into the vector: a later AddChild may move the entries, and OnDestroy clears
// them.
UIFlatToolbarEntry* UIFlatToolbar::GetChildEntry(int i)
{
    return i < 0 || i >= GetChildCount() ? nullptr : &m_entries[static_cast<size_t>(i)];
}

BOOL UIFlatToolbar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND target = m_notify ? m_notify : AfxGetSafeHwnd(AfxGetMainWnd());
    // Sending to the strip itself would arrive here again without end.
    if (target && target != m_hWnd)
        ::SendMessage(target, WM_COMMAND, wParam, lParam);
    return TRUE;
}

void UIFlatToolbar::OnPaint()
{
    CPaintDC dc(this);
    RECT client {};
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_background);
}

BOOL UIFlatToolbar::OnEraseBkgnd(CDC*) { return TRUE; }

void UIFlatToolbar::OnSetFocus(CWnd* previous)
{
    CWnd::OnSetFocus(previous);
    m_savedFocus = AfxGetSafeHwnd(previous);
    TurnImeOff();
}

void UIFlatToolbar::OnKillFocus(CWnd* next)
{
    CWnd::OnKillFocus(next);
    m_savedFocus = nullptr;
    RestoreIme();
}

void UIFlatToolbar::OnDestroy()
{
    for (UIFlatToolbarEntry& entry : m_entries) {
        if (entry.child && entry.child->m_hWnd)
            entry.child->DestroyWindow();
    }
    m_entries.clear();
    // Must come before the base call, while m_hWnd is still there for ImmReleaseContext.
    while (m_imeNesting > 0)
        RestoreIme();
    CWnd::OnDestroy();
}

void UIFlatToolbar::TurnImeOff()
{
    // Only the step from 0 to 1 acts. A missing context still counts, so that calls to RestoreIme
    // stay paired.
    if (m_imeNesting++ > 0)
        return;
    m_imeContext = ::ImmGetContext(m_hWnd);
    if (!m_imeContext)
        return;
    ::ImmGetConversionStatus(m_imeContext, &m_savedConversion, &m_savedSentence);
    ::ImmSetConversionStatus(m_imeContext, IME_CMODE_NOCONVERSION, m_savedSentence);
    m_imeWasOpen = ::ImmGetOpenStatus(m_imeContext) != FALSE;
    if (m_imeWasOpen)
        ::ImmSetOpenStatus(m_imeContext, FALSE);
}

void UIFlatToolbar::RestoreIme()
{
    // After two TurnImeOff calls the first call here leaves 1 and changes nothing; the second
    // reaches 0 and restores. A surplus call is ignored.
    if (m_imeNesting <= 0 || --m_imeNesting > 0)
        return;
    if (!m_imeContext)
        return;
    if (m_imeWasOpen)
        ::ImmSetOpenStatus(m_imeContext, TRUE);
    ::ImmSetConversionStatus(m_imeContext, m_savedConversion, m_savedSentence);
    ::ImmReleaseContext(m_hWnd, m_imeContext);
    m_imeContext = nullptr;
    m_imeWasOpen = false;
}
