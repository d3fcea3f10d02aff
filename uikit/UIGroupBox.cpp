#include "uikit/UIGroupBox.h"

namespace {

constexpr COLORREF kGroupFrameColor = RGB(177, 179, 175);
constexpr COLORREF kCaptionBandColor = RGB(252, 253, 255);

} // namespace

BEGIN_MESSAGE_MAP(UIGroupBox, CButton)
    ON_WM_PAINT()
    ON_MESSAGE(WM_UPDATEUISTATE, OnUpdateUIState)
END_MESSAGE_MAP()

// The inside shows what the parent gives its static controls (a dialog's own
// background): under a parent that clips its children nobody else paints it.
// The controls inside paint themselves, whichever side of the box they lie in
// the z-order, so they are left out.
void UIGroupBox::FillInterior(CDC& dc, const CRect& client)
{
    const int saved = dc.SaveDC();
    CWnd* parent = GetParent();
    auto brush = parent ? reinterpret_cast<HBRUSH>(parent->SendMessage(WM_CTLCOLORSTATIC,
                                                                       reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                                                       reinterpret_cast<LPARAM>(m_hWnd)))
                        : nullptr;
    CRect box;
    GetWindowRect(&box);
    for (HWND sibling = parent ? ::GetWindow(parent->m_hWnd, GW_CHILD) : nullptr; sibling;
         sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
        CRect other;
        if (sibling == m_hWnd || !::IsWindowVisible(sibling) || !::GetWindowRect(sibling, &other))
            continue;
        if (other.IntersectRect(&other, &box)) {
            other.OffsetRect(-box.TopLeft());
            dc.ExcludeClipRect(&other);
        }
    }
    ::FillRect(dc.GetSafeHdc(), &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
    dc.RestoreDC(saved);
}

void UIGroupBox::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    FillInterior(dc, client);

    CPen pen(PS_SOLID, 1, kGroupFrameColor);
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);

    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        CFont* font = GetFont();
        CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
        int oldMode = dc.SetBkMode(TRANSPARENT);
        SIZE extent {};
        ::GetTextExtentPoint32(dc, text, text.GetLength(), &extent);
        CRect band(client.left + 3, client.top + 3, client.right - 3, client.top + extent.cy + 5);
        dc.FillSolidRect(&band, kCaptionBandColor);
        CRect textRect(band.left + 4, band.top + 1, band.right - 4, band.bottom - 1);
        dc.DrawText(text, &textRect, DT_VCENTER | DT_SINGLELINE);
        dc.SetBkMode(oldMode);
        if (oldFont)
            dc.SelectObject(oldFont);
    }

    // The frame goes last so that the caption band never covers its top line.
    dc.RoundRect(client.left, client.top, client.right, client.bottom, 5, 5);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

// The default processing would redraw the control in the system's look when
// the keyboard cues change, over the frame drawn here.
LRESULT UIGroupBox::OnUpdateUIState(WPARAM, LPARAM)
{
    return 1;
}
