/*
 * Shows a value as a thumb on a horizontal track and lets the mouse change it by dragging or by
 * the wheel. The mouse handlers alter the value, the drag flag and the hover position and then
 * invalidate; OnPaint draws from those fields. ValueAt turns a mouse position into a value, and
 * painting goes the other way over the same track rectangle. User changes are posted to the
 * parent, while SetValue changes the value without a message.
 */
#include "uikit/TransparencySliderWnd.h"

#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/SliderMarker.h"
#include "uikit/WheelNotches.h"
#include "uikit/UIMemDC.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "resources/uikit_controls_ids.h"

#include <algorithm>

namespace {

constexpr COLORREF kTextColor = RGB(39, 43, 64);

} // namespace

BEGIN_MESSAGE_MAP(TransparencySliderWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

TransparencySliderWnd::TransparencySliderWnd() = default;

TransparencySliderWnd::~TransparencySliderWnd()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL TransparencySliderWnd::Create(const POINT* topLeft, CWnd* parent, BOOL narrow)
{
    if (!topLeft || !parent)
        return FALSE;
    m_narrow = narrow != FALSE;
    // Both rectangles move left by the 12 pixels the narrow window lacks, so the track keeps its
    // distance to the right edge: 232 - 223 equals 244 - 235. The shift is applied to the members
    // and would add up over several calls.
    if (m_narrow) {
        ::OffsetRect(&m_labelRect, -12, 0);
        ::OffsetRect(&m_trackRect, -12, 0);
    }
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    const int width = m_narrow ? kNarrowWidth : kWidth;
    const CRect rect(topLeft->x, topLeft->y, topLeft->x + width, topLeft->y + kHeight);
    return CWnd::Create(className, "TranceParent Wnd", WS_CHILD | WS_VISIBLE, rect, parent, 0);
}

int TransparencySliderWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    // Without the picture the slider works without a visible thumb.
    LoadSkinImage(m_thumb, "transsldr.bmp");
    return 0;
}

BOOL TransparencySliderWnd::SetValue(int value)
{
    if (value < 1 || value > 255)
        return FALSE;
    m_value = value;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

// Maps the track linearly to 0 to 255, fractions cut off: on the track from 98 to 235, x = 166
// gives 68 * 255 / 137 = 126. Nothing is clamped here, so x = 236 gives 256.
int TransparencySliderWnd::ValueAt(int x) const
{
    return (x - m_trackRect.left) * 255 / (m_trackRect.right - m_trackRect.left);
}

void TransparencySliderWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_dragging || point.x < m_trackRect.left || point.x > m_trackRect.right)
        return;
    m_dragging = true;
    m_value = ValueAt(point.x);
    InvalidateRect(nullptr, FALSE);
    // Capture keeps the moves and the release coming when the pointer leaves the window during a
    // drag.
    SetCapture();
}

void TransparencySliderWnd::OnMouseMove(UINT, CPoint point)
{
    m_hoverPosition = std::clamp(ValueAt(point.x), 1, 255);
    if (m_dragging)
        m_value = m_hoverPosition;
    InvalidateRect(nullptr, FALSE);
    // Setting the same timer again restarts its 100 ms, so OnTimer looks for the pointer once the
    // moves have stopped.
    SetTimer(kHoverTimer, 100, nullptr);
}

void TransparencySliderWnd::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_dragging) {
        m_dragging = false;
        ::PostMessage(::GetParent(m_hWnd), WM_ALPHA_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), m_value);
    }
    InvalidateRect(nullptr, FALSE);
}

BOOL TransparencySliderWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    // The wheel over the slider is the slider's, focused or not: each notch
    // away from the user moves the thumb a step to the right, each notch
    // towards the user a step to the left, and the parent hears the value as
    // at the end of a drag. Passed on, it would scroll the picture behind.
    if (m_dragging)
        return TRUE;
    const int notches = TakeWheelNotches(m_wheelRest, delta);
    if (notches == 0)
        return TRUE;
    // At 250 a notch to the right gives 265, held to 255; the next one changes nothing and posts
    // nothing.
    const int value = std::clamp(m_value + notches * kWheelStep, 1, 255);
    if (value != m_value) {
        m_value = value;
        InvalidateRect(nullptr, FALSE);
        ::PostMessage(::GetParent(m_hWnd), WM_ALPHA_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), m_value);
    }
    return TRUE;
}

void TransparencySliderWnd::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        Default();
        return;
    }
    KillTimer(kHoverTimer);
    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    CRect client;
    GetClientRect(&client);
    // The pointer left without a further move message, so the marker goes. Inside, it stays until
    // the next move arms the timer again.
    if (!client.PtInRect(cursor)) {
        m_hoverPosition = -1;
        InvalidateRect(nullptr, FALSE);
    }
}

BOOL TransparencySliderWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void TransparencySliderWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC mem(&paint, FALSE);
    HDC dc = mem.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    mem.FillSolidRect(&client, m_background);

    CString label;
    label.LoadString(IDS_TRANSPARENCY_LABEL);
    HGDIOBJ oldFont = ::SelectObject(dc, FontManager::Instance()->GetFont()->GetSafeHandle());
    const COLORREF oldColor = ::SetTextColor(dc, kTextColor);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    RECT labelRect = m_labelRect;
    if (AppEnv::Instance()->IsJapanese()) {
        ::InflateRect(&labelRect, -1, -1);
        ::DrawText(dc, label.GetString(), -1, &labelRect, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    } else {
        // The default rectangle becomes -12, 1, 91, 33: the height of the window, which gives a
        // wrapped label room for a second line.
        labelRect = { labelRect.left - 12, labelRect.top + 1, labelRect.right - 14, labelRect.top + 33 };
        ::DrawText(dc, label.GetString(), -1, &labelRect, DT_RIGHT | DT_WORDBREAK);
    }
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColor);
    ::SelectObject(dc, oldFont);

    const int l = m_trackRect.left, t = m_trackRect.top, r = m_trackRect.right, b = m_trackRect.bottom;
    const int m = l + (r - l) / 2;
    HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(182, 184, 177));
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN dark = ::CreatePen(PS_SOLID, 1, kTextColor);
    // The old pen is selected again before the three are deleted, as a pen must not be deleted
    // while a DC holds it.
    HGDIOBJ oldPen = ::SelectObject(dc, grey);
    DrawLine(dc, l + 1, t + 4, r, t + 4);
    ::SelectObject(dc, white);
    DrawLine(dc, l + 1, t + 5, r, t + 5);
    ::SelectObject(dc, dark);
    for (int x : { l, m, r })
        DrawLine(dc, x, t, x, b);
    DrawLine(dc, l, t + 3, r, t + 3);

    if (m_thumb.IsValid()) {
        const int w = m_thumb.GetWidth();
        const int h = m_thumb.GetHeight() / 2;
        // Value 126 on the default track gives 98 + 137 * 126 / 255 = 165. The thumb is centred
        // there and may hang half its width over either end.
        const int centre = l + (r - l) * m_value / 255;
        const int x = std::clamp(centre - w / 2, l - w / 2, r - w / 2);
        m_thumb.Blt(dc, x, 24, 0, m_dragging ? h : 0, w, h, SRCCOPY);
    }

    if (m_hoverPosition >= 0) {
        const int x = std::min(l + (r - l) * m_hoverPosition / 255, r);
        DrawSliderMarker(dc, x, client.Height());
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(grey);
    ::DeleteObject(white);
    ::DeleteObject(dark);
}
