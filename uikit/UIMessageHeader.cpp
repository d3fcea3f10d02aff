/*
 * Keeps five independent text lines and paints them over one rounded background. The setters store
 * their value and ask for a repaint, so they also work before the window exists. On each paint
 * ShareTheRow first works out every line's rectangle and format, narrowing those that would
 * collide, and the lines are then drawn in index order. The stored formats and margins stay
 * untouched, so a strip that becomes wider again shows the full text.
 */
#include "uikit/UIMessageHeader.h"

#include "afxgdi.h"
#include "afxmsg.h"
#include "uikit/FontManager.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(UIMessageHeader, CWnd)

BEGIN_MESSAGE_MAP(UIMessageHeader, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

UIMessageHeader::UIMessageHeader() = default;

UIMessageHeader::~UIMessageHeader() = default;

BOOL UIMessageHeader::Create(const RECT& rect, CWnd* parent, UINT id)
{
    // Redrawn whole when its size changes: the right-aligned lines move with its edge.
    return CWnd::Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), "UIMessageHeader", WS_CHILD | WS_VISIBLE, rect,
                        parent, id);
}

void UIMessageHeader::Changed()
{
    // A hidden strip needs no repaint request: the stored values are read when it is next painted.
    if (m_hWnd && IsWindowVisible())
        Invalidate(TRUE);
}

void UIMessageHeader::SetText(LPCSTR text, int line)
{
    if (!IsLine(line))
        return;
    // Null becomes an empty text, which is neither drawn nor given a share of the row.
    m_lines[line].text = text ? text : "";
    Changed();
}

void UIMessageHeader::SetTextFormat(UINT format, int line)
{
    if (!IsLine(line))
        return;
    m_lines[line].format = format;
    Changed();
}

void UIMessageHeader::SetTextColor(COLORREF color, int line)
{
    if (!IsLine(line))
        return;
    m_lines[line].color = color;
    Changed();
}

void UIMessageHeader::SetTextMargins(int left, int top, int right, int bottom, int line)
{
    if (!IsLine(line))
        return;
    m_lines[line].margins = RECT { left, top, right, bottom };
    Changed();
}

void UIMessageHeader::SetBkColor(COLORREF color)
{
    m_background = color;
    Changed();
}

const std::string& UIMessageHeader::GetText(int line) const
{
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string none;
    return IsLine(line) ? m_lines[line].text : none;
}

RECT UIMessageHeader::GetTextMargins(int line) const { return IsLine(line) ? m_lines[line].margins : RECT {}; }

// The client area less 3 at the sides and 1 above and below, then less the line's margins. A 300
// by 24 strip with a left margin of 10 gives 13, 1, 297, 23. For an index out of range the margins
// are left out.
RECT UIMessageHeader::GetLineRect(int line) const
{
    RECT r {};
    ::GetClientRect(m_hWnd, &r);
    ::InflateRect(&r, -3, -1);
    if (IsLine(line)) {
        const RECT& m = m_lines[line].margins;
        r.left += m.left;
        r.top += m.top;
        r.right -= m.right;
        r.bottom -= m.bottom;
    }
    return r;
}

int UIMessageHeader::OnCreate(LPCREATESTRUCT create) { return CWnd::OnCreate(create); }

void UIMessageHeader::OnDestroy() { CWnd::OnDestroy(); }

void UIMessageHeader::ShareTheRow(CDC& dc, RECT* rects, UINT* formats) const
{
    // With several right-aligned single lines the last one is taken; the others keep their own
    // rectangles.
    int right = -1;
    for (int line = 0; line < kLineCount; ++line) {
        rects[line] = GetLineRect(line);
        formats[line] = m_lines[line].format;
        const UINT format = m_lines[line].format;
        if (!m_lines[line].text.empty() && (format & DT_SINGLELINE) && (format & DT_RIGHT))
            right = line;
    }
    if (right < 0)
        return;
    // Measures in the font selected into dc, so OnPaint must select it before calling ShareTheRow.
    auto extent = [&](int line) {
        const std::string& text = m_lines[line].text;
        return static_cast<int>(dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx);
    };
    // A line on the right (a count, a name) shares the row with the lines
    // on its left: they end a gap before it, and when the row is too narrow
    // for both, the left keeps up to a third of it and both end in "...".
    constexpr int kGap = 16;
    RECT& r = rects[right];
    const int rightNeeds = extent(right);
    for (int line = 0; line < kLineCount; ++line) {
        if (line == right || m_lines[line].text.empty() || !(m_lines[line].format & DT_SINGLELINE)
            || (m_lines[line].format & (DT_RIGHT | DT_CENTER)))
            continue;
        RECT& l = rects[line];
        const int row = static_cast<int>(r.right - l.left);
        const int leftNeeds = extent(line);
        // Take a row of 300, a left text of 250 and a right one of 80: the left is promised 100,
        // which leaves 184, so the right gets its 80 and the left 204. If the right needed 250 it
        // would get 184 and the left 100. The outer max keeps a tiny row from giving a negative
        // width.
        const int rightGets = std::max(0, std::min(rightNeeds, row - kGap - std::min(leftNeeds, row / 3)));
        // The right line's edge only moves to the right here, so a left line cut short in an
        // earlier round still stays clear of it.
        r.left = std::max(r.left, r.right - rightGets);
        l.right = std::min(l.right, r.left - kGap);
        formats[line] |= DT_END_ELLIPSIS;
        formats[right] |= DT_END_ELLIPSIS;
    }
}

void UIMessageHeader::OnPaint()
{
    CPaintDC dc(this);
    RECT client {};
    GetClientRect(&client);
    CRgn shape;
    shape.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, 3, 3);
    CBrush background(m_background);
    dc.FillRgn(&shape, &background);

    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(FontManager::Instance()->GetFont());
    RECT rects[kLineCount];
    UINT formats[kLineCount];
    ShareTheRow(dc, rects, formats);
    for (int line = 0; line < kLineCount; ++line) {
        const Line& l = m_lines[line];
        if (l.text.empty())
            continue;
        dc.SetTextColor(l.color);
        dc.DrawText(l.text.c_str(), static_cast<int>(l.text.size()), &rects[line], formats[line]);
    }
    dc.SelectObject(oldFont);

    // The corners outside the rounded shape are white.
    dc.SelectClipRgn(&shape, RGN_DIFF);
    // The clip now leaves out the rounded shape, so this fill reaches only the corners. It has to
    // come last: under this clip the text would not appear.
    dc.FillSolidRect(&client, RGB(255, 255, 255));
}

// TRUE tells Windows the background is done; OnPaint covers the whole client area, and erasing
// first would flicker.
BOOL UIMessageHeader::OnEraseBkgnd(CDC*) { return TRUE; }
