/*
 * Stacks push buttons in one column and sets the scroll range to the column's height. Each new
 * button takes its place from the number already held, so the layout must be set before the
 * buttons that should use it. Clicks arrive in the command handler, which passes on only those
 * whose handle belongs to a held button. The list owns the buttons and deletes them when its
 * window is destroyed, so pointers handed out end there.
 */
#include "uikit/UIButtonListWnd.h"

#include "uikit/FontManager.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIScrollBarAdapter.h"

#include <algorithm>

namespace {

// Normal text dark, disabled text light grey, every other state white.
constexpr COLORREF kDefaultTextColors[7] = {
    RGB(83, 83, 102),   RGB(255, 255, 255), RGB(204, 204, 204), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
};

} // namespace

// Each list copies these when it is constructed, so a change reaches only lists made later.
SIZE UIButtonListWnd::s_defaultCellSize { 185, 32 };
SIZE UIButtonListWnd::s_defaultScrollBarSize { 13, 13 };

BEGIN_MESSAGE_MAP(UIButtonListWnd, CScrollWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIButtonListWnd::UIButtonListWnd() : m_textColors(kDefaultTextColors) { }

// Defined here, where UIBitmapButton is complete: unique_ptr needs the full class to delete one.
UIButtonListWnd::~UIButtonListWnd() = default;

BOOL UIButtonListWnd::Create(const RECT* rect, CWnd* parent)
{
    if (!rect)
        return FALSE;
    return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW)), "", WS_CHILD | WS_VISIBLE,
                    *rect, parent, 0);
}

UIBitmapButton* UIButtonListWnd::AddButton(const char* text, UINT id)
{
    const int index = static_cast<int>(m_buttons.size());
    // With a 32-pixel cell, gap 13 and top 0, the third button starts at 2 * (32 + 13) = 90 and
    // ends at 122.
    const int y = m_top + index * (m_cellSize.cy + m_gap);
    CRect cell(m_left, y, m_left + m_cellSize.cx, y + m_cellSize.cy);
    auto button = std::make_unique<UIBitmapButton>();
    // A button that fails is dropped before it joins the list, so the next call gets the same
    // place.
    if (!button->Create(&cell, this, id))
        return nullptr;
    CRect textRect(0, 0, m_cellSize.cx, m_cellSize.cy);
    button->SetText(static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()), text, &textRect);
    if (m_textColors)
        button->SetTextColors(m_textColors);
    m_buttons.push_back(std::move(button));

    const int count = static_cast<int>(m_buttons.size());
    CRect client;
    GetClientRect(&client);
    // Gaps count only between buttons: three such cells give 3 * 32 + 2 * 13 = 122, the third
    // one's bottom edge.
    CSize total(client.Width(), m_top + count * m_cellSize.cy + std::max(count - 1, 0) * m_gap);
    SetScrollSizes(MM_TEXT, total, total, total);
    return m_buttons.back().get();
}

void UIButtonListWnd::SetLayout(const SIZE* cell, int gap, int left, int top)
{
    if (cell)
        m_cellSize = *cell;
    if (gap != -1)
        m_gap = gap;
    if (left != -1)
        m_left = left;
    if (top != -1)
        m_top = top;
}

void UIButtonListWnd::SetScrollBarSize(const SIZE* size)
{
    if (size)
        m_scrollBarSize = *size;
}

UIBitmapButton* UIButtonListWnd::GetButton(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(index)].get();
}

void UIButtonListWnd::CreateScrollBars()
{
    // A vertical bar only: the list never scrolls sideways.
    SetScrollBars(new UIScrollBarAdapter, nullptr, m_scrollBarSize.cx, 0);
}

BOOL UIButtonListWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && lParam) {
        const HWND from = reinterpret_cast<HWND>(lParam);
        const bool ours = std::any_of(m_buttons.begin(), m_buttons.end(),
                                      [from](const auto& button) { return button->GetSafeHwnd() == from; });
        if (ours) {
            if (CWnd* parent = GetParent())
                parent->SendMessage(WM_COMMAND, wParam, lParam);
        }
    }
    return CScrollWnd::OnCommand(wParam, lParam);
}

void UIButtonListWnd::OnPaint()
{
    CPaintDC dc(this);
    // The list is created without WS_CLIPCHILDREN, so the white fill would cover the buttons if
    // they were not cut out first.
    for (const auto& button : m_buttons) {
        if (!button->GetSafeHwnd())
            continue;
        CRect rect;
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        dc.ExcludeClipRect(&rect);
    }
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
}

void UIButtonListWnd::OnDestroy()
{
    CScrollWnd::OnDestroy();
    // A parent gets WM_DESTROY before its children do, so the buttons still have windows here;
    // these are closed before their objects are deleted.
    for (auto& button : m_buttons) {
        if (button->GetSafeHwnd())
            button->DestroyWindow();
    }
    m_buttons.clear();
}
