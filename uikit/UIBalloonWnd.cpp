/*
 * Shows a text hint in a pop-up that sizes itself to its text. Show measures the text, stores the
 * size in m_width and m_height, moves the window to the spot Place computes and paints at once
 * through Draw; OnPaint repeats Draw from the same stored size. Create must come first, since Show
 * and Hide do nothing without a window. SetText only stores the string, so it belongs before Show.
 */
#include "uikit/UIBalloonWnd.h"

#include "uikit/FontManager.h"

namespace {

constexpr COLORREF kHintBackground = RGB(255, 255, 225);

} // namespace

BEGIN_MESSAGE_MAP(UIBalloonWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL UIBalloonWnd::Create(const RECT& rect, CWnd* parent)
{
    const char* windowClass = AfxRegisterWndClass(CS_SAVEBITS, nullptr, nullptr, nullptr);
    return CreateEx(WS_EX_TOPMOST, windowClass, "", WS_POPUP, rect, parent, 0);
}

void UIBalloonWnd::SetText(const char* text)
{
    if (text)
        m_text = text;
}

CRect UIBalloonWnd::Place(POINT cursor, const RECT& list, SIZE size)
{
    int x = cursor.x;
    // Steps left until the hint ends 2 pixels inside the list: with right edge 200, width 50 and
    // cursor 190, x stops at 138 and the hint spans 148 to 198. The left side has no limit.
    while (x + size.cx + 10 > list.right - 2)
        --x;
    return CRect(CPoint(x + 10, cursor.y + 10), size);
}

void UIBalloonWnd::Show(POINT cursor, const RECT& list)
{
    if (!m_hWnd)
        return;
    ShowWindow(SW_SHOWNA);
    CClientDC dc(this);
    CFont font;
    font.CreatePointFont(100, FontManager::Instance()->GetFaceName());
    CFont* old = dc.SelectObject(&font);
    CRect measured(0, 0, 0, 0);
    dc.DrawText(m_text.c_str(), -1, &measured, DT_CALCRECT | DT_VCENTER);
    dc.SelectObject(old);
    // Draw offsets the text by 2 and 3, so the 6 extra pixels of height leave 3 above and 3 below.
    m_width = measured.Width() + 10;
    m_height = measured.Height() + 6;
    const CRect place = Place(cursor, list, CSize(m_width, m_height));
    SetWindowPos(nullptr, place.left, place.top, m_width, m_height, SWP_NOZORDER | SWP_NOACTIVATE);
    Draw(&dc);
}

void UIBalloonWnd::Hide()
{
    if (m_hWnd)
        ShowWindow(SW_HIDE);
}

void UIBalloonWnd::Draw(CDC* dc)
{
    const CRect rect(0, 0, m_width, m_height);
    CBrush fill(kHintBackground);
    dc->FillRect(&rect, &fill);
    CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&outline);
    dc->MoveTo(0, 0);
    // LineTo omits its end point, which the next line then starts on, so the four lines together
    // close the frame.
    dc->LineTo(rect.right - 1, 0);
    dc->LineTo(rect.right - 1, rect.bottom - 1);
    dc->LineTo(0, rect.bottom - 1);
    dc->LineTo(0, 0);
    dc->SelectObject(oldPen);
    CFont font;
    font.CreatePointFont(100, FontManager::Instance()->GetFaceName());
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CRect text = rect;
    text.OffsetRect(2, 3);
    dc->DrawText(m_text.c_str(), -1, &text, DT_VCENTER);
    dc->SelectObject(oldFont);
}

void UIBalloonWnd::OnPaint()
{
    // The hint is drawn as it is shown; a window laid over it and taken away
    // again gets the same picture back.
    CPaintDC dc(this);
    Draw(&dc);
}
