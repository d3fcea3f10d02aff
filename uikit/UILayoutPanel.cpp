/*
 * Places registered children by anchor and margins and paints a rounded box in the panel's own
 * client area. SetLayout and AddChild only record data; LayoutChildren, called directly or by
 * OnSize, turns it into positions and then repaints the panel. Window children are moved in the
 * coordinates of the panel's parent, while rectangle children merely have their stored rectangle
 * updated for GetChild to return. The pen and brush follow the frame colour and are released when
 * the window is destroyed.
 */
#include "uikit/UILayoutPanel.h"

#include "afxmsg.h"

IMPLEMENT_DYNAMIC(UILayoutPanel, CWnd)

BEGIN_MESSAGE_MAP(UILayoutPanel, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

UILayoutPanel::UILayoutPanel() = default;

UILayoutPanel::~UILayoutPanel() = default;

BOOL UILayoutPanel::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0), "", style | WS_CHILD, rect, parent, id);
}

BOOL UILayoutPanel::SetLayout(const UILayoutRecord* record, int split)
{
    if (!record)
        return FALSE;
    m_layout = *record;
    // LayoutChildren compares with exactly 1, so every positive value is reduced to it here.
    if (m_layout.orientation > 0)
        m_layout.orientation = 1;
    m_split = split;
    return TRUE;
}

void UILayoutPanel::SetFrameColor(COLORREF color)
{
    m_frameColor = color;
    MakePenAndBrush();
}

void UILayoutPanel::SetFrameInset(const RECT* inset) { m_inset = inset ? *inset : RECT {}; }

void UILayoutPanel::SetFrameInset(int left, int top, int right, int bottom)
{
    m_inset = RECT { left, top, right, bottom };
}

int UILayoutPanel::AddChild(CWnd* window, UINT anchor, int left, int top, int right, int bottom)
{
    // Only the pointer is stored: the window must outlive its use here, and it stays where it is
    // until the next layout.
    UILayoutChild child;
    child.window = window;
    child.anchor = anchor;
    child.margins = { left, top, right, bottom };
    m_children.push_back(child);
    return static_cast<int>(m_children.size()) - 1;
}

int UILayoutPanel::AddChild(CWnd* window, const POINT* point)
{
    return point ? AddChild(window, 0, point->x, point->y, 0, 0) : AddChild(window, 0, 0, 0, 0, 0);
}

const UILayoutChild* UILayoutPanel::GetChild(int index) const
{
    // The pointer leads into the vector, so a later AddChild may invalidate it.
    return index < 0 || index >= static_cast<int>(m_children.size()) ? nullptr
                                                                     : &m_children[static_cast<size_t>(index)];
}

void UILayoutPanel::MakePenAndBrush()
{
    // The old objects are freed first, so that repeated colour changes leave no GDI handles
    // behind.
    m_framePen.DeleteObject();
    m_frameBrush.DeleteObject();
    m_framePen.CreatePen(PS_SOLID, 1, m_frameColor);
    m_frameBrush.CreateSolidBrush(m_frameColor);
}

void UILayoutPanel::LayoutChildren()
{
    if (!m_hWnd)
        return;
    RECT client {};
    GetClientRect(&client);
    const UILayoutRecord& l = m_layout;
    RECT area { client.left + l.leftMargin, client.top + l.topMargin, client.right - l.rightMargin,
                client.bottom - l.bottomMargin };
    // The split counts from the client edge and replaces the far margin: with a left margin of 8
    // and a split of 120 the area runs from 8 to 120, 112 wide. A negative orientation keeps the
    // full area inside the margins.
    if (l.orientation == 1)
        area.right = client.left + m_split;
    else if (l.orientation == 0)
        area.bottom = client.top + m_split;

    // Children are placed relative to the reference window's place in the
    // panel's parent.
    HWND parent = ::GetParent(m_hWnd);
    HWND reference = AfxGetSafeHwnd(m_reference) ? m_reference->m_hWnd : m_hWnd;
    RECT referenceRect {};
    ::GetWindowRect(reference, &referenceRect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&referenceRect), 2);

    for (UILayoutChild& child : m_children) {
        if (!child.window) {
            // There is no window to measure, so the rectangle from the last layout serves as the
            // current one.
            child.rect = PlaceAnchored(child.rect, area, child.anchor, child.margins);
            continue;
        }
        // A window object may be registered before its window exists; it is passed over until a
        // later layout.
        if (!child.window->m_hWnd)
            continue;
        // With the reference at (50, 30), a child at (60, 70) is anchored as (10, 40); the same
        // offset is added back afterwards because MoveWindow expects the parent's coordinates.
        RECT current = GetLayoutWindowRect(child.window, parent);
        ::OffsetRect(&current, -referenceRect.left, -referenceRect.top);
        RECT placed = PlaceAnchored(current, area, child.anchor, child.margins);
        ::OffsetRect(&placed, referenceRect.left, referenceRect.top);
        RECT view = PrepareLayoutRect(child.window, placed);
        ::MoveWindow(child.window->m_hWnd, view.left, view.top, view.right - view.left, view.bottom - view.top,
                     TRUE);
        ::InvalidateRect(child.window->m_hWnd, nullptr, FALSE);
    }
    // Paints at once instead of waiting for WM_PAINT, so the box matches the new layout when this
    // returns.
    CClientDC dc(this);
    Paint(&dc);
}

void UILayoutPanel::Paint(CDC* dc)
{
    RECT client {};
    GetClientRect(&client);
    dc->FillSolidRect(&client, m_background);
    CPen* oldPen = m_framePen.m_hObject ? dc->SelectObject(&m_framePen) : nullptr;
    CBrush* oldBrush = m_frameBrush.m_hObject ? dc->SelectObject(&m_frameBrush) : nullptr;
    // Insets grow the box outwards, so a top inset of -19 puts its upper edge at 0 + 19 = 19.
    dc->RoundRect(client.left - m_inset.left, client.top - m_inset.top, client.right + m_inset.right,
                  client.bottom + m_inset.bottom, 3, 3);
    // The former objects go back in because GDI does not delete a pen or brush that is still
    // selected.
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(oldPen);
}

int UILayoutPanel::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    MakePenAndBrush();
    return 0;
}

void UILayoutPanel::OnDestroy()
{
    m_framePen.DeleteObject();
    m_frameBrush.DeleteObject();
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CWnd::OnDestroy();
}

void UILayoutPanel::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

// Paint fills the whole client area, so erasing it first would only add flicker.
BOOL UILayoutPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void UILayoutPanel::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutChildren();
}
