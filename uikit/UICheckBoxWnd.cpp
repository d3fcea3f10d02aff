/*
 * Keeps the check mark apart from the look that shows it. The mouse handlers move the look between
 * resting, hot and pressed; the mark changes when a captured press is released, or through the
 * setters. A short timer, started when the hot look begins, finds out when the pointer has gone
 * and puts the resting look back. Painting picks a strip frame by the look, while the drawn box
 * goes by the mark and the enabled flag.
 */
#include "uikit/UICheckBoxWnd.h"

#include "uikit/UIMemDC.h"


namespace {

// The grey tick of the drawn box: (x, y) and the grey level of each pixel.
struct TickPixel {
    int x;
    int y;
    int level;
};
// Low levels form the dark stroke and high ones soften its edge. The points span x 2 to 10 and y 3
// to 10, inside the box's frame.
constexpr TickPixel kTick[] = {
    { 10, 3, 191 }, { 8, 4, 208 }, { 9, 4, 49 },   { 10, 4, 52 },  { 7, 5, 96 },  { 8, 5, 15 },  { 9, 5, 127 },
    { 2, 6, 207 },  { 3, 6, 85 },  { 4, 6, 194 },  { 6, 6, 45 },   { 7, 6, 42 },  { 8, 6, 128 }, { 2, 7, 239 },
    { 3, 7, 65 },   { 4, 7, 40 },  { 5, 7, 27 },   { 6, 7, 45 },   { 7, 7, 160 }, { 3, 8, 223 }, { 4, 8, 65 },
    { 5, 8, 43 },   { 6, 8, 49 },  { 4, 9, 104 },  { 5, 9, 70 },   { 6, 9, 223 }, { 5, 10, 239 }, { 6, 10, 207 },
};

constexpr int kBoxSize = 13;

void CheckLine(CDC& dc, COLORREF color, std::initializer_list<POINT> points)
{
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(points.begin(), static_cast<int>(points.size()));
    // The old pen goes back before the local one is destroyed, because GDI does not delete a pen
    // that is still selected.
    dc.SelectObject(old);
}

} // namespace

BEGIN_MESSAGE_MAP(UICheckBoxWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

UICheckBoxWnd::~UICheckBoxWnd()
{
    // The window is closed here, while the object is still a UICheckBoxWnd; in the base destructor
    // its last messages would no longer reach this class's message map.
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL UICheckBoxWnd::Create(const RECT* rect, CWnd* parent, UINT id)
{
    if (!rect)
        return FALSE;
    m_createRect = *rect;
    m_parent = parent;
    LPCSTR windowClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    // There is no WS_VISIBLE, so the box starts hidden and the caller has to show it.
    return CreateEx(0, windowClass, "CheckBox", WS_CHILD | WS_CLIPCHILDREN, *rect, parent, id);
}

void UICheckBoxWnd::SetText(HFONT font, const char* text, const RECT* textRect)
{
    m_text = text ? text : "";
    m_font = font;
    if (textRect)
        m_textRect = *textRect;
    // Without a window the text is only stored; measuring and widening happen only in a call made
    // after Create.
    if (!m_hWnd)
        return;

    CRect measured(0, 0, 0, 0);
    {
        CWindowDC dc(this);
        HGDIOBJ oldFont = font ? dc.SelectObject(font) : nullptr;
        dc.DrawText(m_text.c_str(), static_cast<int>(m_text.size()), &measured, m_textFormat | DT_CALCRECT);
        if (oldFont)
            dc.SelectObject(oldFont);
    }
    // The width is built from the created rectangle, not the current one, so repeated calls do not
    // add up. Created 20 wide with the text at x = 20 and measured 40 wide, the text ends at 66
    // and the window becomes 20 + 46 = 66 wide. The created position is applied again too.
    m_textRect.right = m_textRect.left + measured.Width() + 6;
    SetWindowPos(nullptr, m_createRect.left, m_createRect.top, m_createRect.Width() + m_textRect.Width(),
                 m_createRect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL UICheckBoxWnd::LoadImage(const char* path)
{
    // The old picture goes first: a file that fails leaves the drawn box.
    m_strip = UIImageStrip();
    if (!path)
        return FALSE;
    // Entry i is the frame for display state i, counted from one: kChecked (3) takes frame 4.
    static constexpr int kFrames[UIImageStrip::kSlots] = { 1, 2, 3, 4, 5, 6, 7 };
    return m_strip.Load(path, kFrames);
}

void UICheckBoxWnd::SetCheck(BOOL checked)
{
    m_checked = checked;
    // Checking also enables a disabled box, whereas clearing leaves the enabled flag alone. No
    // WM_COMMAND is posted from here, so a parent may call this while handling one.
    if (checked)
        m_enabled = TRUE;
    m_displayState = m_restingState = checked ? kChecked : kUnchecked;
    if (m_hWnd)
        Invalidate(FALSE);
}

void UICheckBoxWnd::Enable(BOOL enable)
{
    m_enabled = enable;
    if (enable) {
        m_displayState = m_checked ? kChecked : kUnchecked;
    } else {
        // Disabling drops the mark for good: enabling again shows an unchecked box.
        m_checked = FALSE;
        m_displayState = kDisabled;
    }
    m_restingState = m_displayState;
    if (m_hWnd)
        Invalidate(TRUE);
}

void UICheckBoxWnd::SetTextColors(COLORREF color)
{
    for (auto& entry : m_textColors)
        entry = color;
}

void UICheckBoxWnd::SetTextColor(COLORREF color, int state)
{
    if (state >= 0 && state < kStateCount)
        m_textColors[state] = color;
}

void UICheckBoxWnd::OnPaint()
{
    CPaintDC dc(this);
    UIMemDC buffer(&dc, FALSE);
    Paint(buffer);
}

void UICheckBoxWnd::Paint(CDC& dc)
{
    CRect client;
    GetClientRect(&client);
    int saved = dc.SaveDC();
    dc.FillSolidRect(&client, m_background);
    // The enabled flag wins over the stored look, which can be kUnchecked in a disabled box after
    // SetCheck(FALSE).
    const int state = m_enabled ? m_displayState : kDisabled;

    if (m_strip.IsLoaded()) {
        m_strip.Draw(&dc, 0, 0, state);
        // Cuts the picture out of the clip region so that the text's background fill cannot paint
        // over it. RestoreDC at the end lifts this again.
        dc.ExcludeClipRect(0, 0, m_strip.GetWidth(), m_strip.GetFrameHeight());
    } else {
        DrawBox(dc, state);
    }

    if (!m_text.empty()) {
        dc.FillSolidRect(&m_textRect, m_background);
        HGDIOBJ oldFont = m_font ? dc.SelectObject(m_font) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(m_textColors[state]);
        CRect textRect = m_textRect;
        dc.DrawText(m_text.c_str(), static_cast<int>(m_text.size()), &textRect, m_textFormat);
        if (oldFont)
            dc.SelectObject(oldFont);
    }
    dc.RestoreDC(saved);
}

// Only the disabled state changes the frame, so hot and pressed look like the resting box here.
// The tick follows m_checked, not the state passed in.
void UICheckBoxWnd::DrawBox(CDC& dc, int state)
{
    const int last = kBoxSize - 1;
    if (state != kDisabled) {
        // The path returns to its start, so the last pixel that Polyline leaves out is already
        // drawn.
        CheckLine(dc, RGB(54, 54, 54), { { 0, 0 }, { last, 0 }, { last, last }, { 0, last }, { 0, 0 } });
        dc.FillSolidRect(1, 1, kBoxSize - 2, kBoxSize - 2, RGB(255, 255, 255));
        if (m_checked) {
            for (const TickPixel& p : kTick)
                dc.SetPixel(p.x, p.y, RGB(p.level, p.level, p.level));
        }
    } else {
        dc.FillSolidRect(1, 1, kBoxSize - 2, kBoxSize - 2, RGB(240, 240, 240));
        // Polyline leaves out its last pixel, so each run goes one further.
        CheckLine(dc, RGB(228, 228, 228), { { 0, last - 1 }, { 0, 0 }, { last + 1, 0 } });
        CheckLine(dc, RGB(177, 177, 177), { { last, 1 }, { last, last }, { -1, last } });
    }
    dc.ExcludeClipRect(0, 0, kBoxSize, kBoxSize);
}

void UICheckBoxWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_enabled) {
        SetCapture();
        // Kept for a drag off the box, which shows this look again until the pointer comes back.
        m_prePressState = m_displayState;
        m_displayState = PressedState();
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(flags, point);
}

void UICheckBoxWnd::OnMouseMove(UINT flags, CPoint point)
{
    if (m_enabled) {
        if (GetCapture() == this) {
            CRect client;
            GetClientRect(&client);
            int before = m_displayState;
            if (client.PtInRect(point))
                m_displayState = PressedState();
            else if (m_displayState == kCheckedPressed || m_displayState == kUncheckedPressed)
                m_displayState = m_prePressState;
            if (before != m_displayState)
                Invalidate(FALSE);
        } else {
            // Runs on each move without capture, not just the first, so an override must bear
            // repeated calls.
            OnHoverStarted();
            if (m_displayState != HotState()) {
                // Saved only on entering the hot look, so later moves cannot record the hot look
                // as the resting one.
                m_restingState = m_displayState;
                m_displayState = HotState();
                m_hoverTimer = SetTimer(kHoverTimer, static_cast<UINT>(m_hoverInterval));
                Invalidate(FALSE);
            }
        }
    }
    CWnd::OnMouseMove(flags, point);
}

void UICheckBoxWnd::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        CWnd::OnTimer(id);
        return;
    }
    // During a press the timer keeps running but changes nothing; the first tick after the capture
    // ends decides.
    if (GetCapture() == this)
        return;
    KillTimer(m_hoverTimer);
    POINT cursor {};
    ::GetCursorPos(&cursor);
    // Asking for the window under the pointer, not testing the rectangle, also ends the hover when
    // another window covers the box.
    if (::WindowFromPoint(cursor) == m_hWnd) {
        m_hoverTimer = SetTimer(kHoverTimer, static_cast<UINT>(m_hoverInterval));
        return;
    }
    m_hoverTimer = 0;
    OnHoverEnded();
    m_displayState = m_restingState;
    Invalidate(TRUE);
}

void UICheckBoxWnd::OnLButtonUp(UINT flags, CPoint point)
{
    // Only a press that began on the box toggles it; the release itself may
    // be anywhere.
    if (m_enabled && GetCapture() == this) {
        ::ReleaseCapture();
        m_checked = !m_checked;
        // The resting look is renewed too; otherwise the end of the hover would bring back the
        // look from before the toggle.
        m_displayState = m_restingState = m_checked ? kChecked : kUnchecked;
        Invalidate(TRUE);
        // Posted, so the parent handles it after this method has returned and GetCheck gives the
        // new value. m_parent is the pointer given to Create and is read here, so that object must
        // outlive the box's use.
        if (m_parent && m_parent->m_hWnd)
            m_parent->PostMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_hWnd));
    }
    CWnd::OnLButtonUp(flags, point);
}
