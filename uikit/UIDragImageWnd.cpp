/*
 * Carries a borrowed picture along with the pointer in a window of its own. Create stores the
 * picture, hot spot and key colour, then makes either a layered popup, whose transparency OnCreate
 * sets, or a plain child window, which ShapeToPicture cuts to shape. MoveTo has to follow the same
 * choice, as the two kinds are placed in different coordinates.
 */
#include "uikit/UIDragImageWnd.h"

#include "duzo_image.h"

namespace {

// Out of 255, so about half opaque.
constexpr BYTE kDragImageAlpha = 128;

} // namespace

BEGIN_MESSAGE_MAP(UIDragImageWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL UIDragImageWnd::Create(TImage* picture, CWnd* parent, int, int hotX, int hotY, COLORREF key)
{
    if (!picture || !parent)
        return FALSE;
    // The fields must be set before CreateEx: WM_CREATE arrives during that call, and OnCreate
    // already reads the key.
    m_picture = picture;
    m_hotX = hotX;
    m_hotY = hotY;
    m_key = key;
    const int width = static_cast<int>(picture->GetWidth());
    const int height = static_cast<int>(picture->GetHeight());
    // WS_EX_TRANSPARENT on a layered window lets the mouse reach the windows beneath. Neither kind
    // is created with WS_VISIBLE, so the caller can place it before showing it.
    if (IsLayered()) {
        // A layered window must be top-level: a popup owned by the parent.
        return CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, nullptr, "", WS_POPUP, 0, 0, width, height,
                        parent->m_hWnd, nullptr);
    }
    if (!CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, width, height), parent, 0))
        return FALSE;
    ShapeToPicture();
    return TRUE;
}

int UIDragImageWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    if (IsLayered()) {
        // Without a key the colour flag is left out, and the 0 passed as the colour then has no
        // effect.
        const DWORD flags = LWA_ALPHA | (m_key != kNoKey ? LWA_COLORKEY : 0);
        m_layering.SetAttributes(m_hWnd, m_key != kNoKey ? m_key : 0, kDragImageAlpha, flags);
    }
    return 0;
}

void UIDragImageWnd::OnPaint()
{
    CPaintDC dc(this);
    if (m_picture)
        m_picture->Blt(dc.m_hDC, 0, 0, SRCCOPY);
}

// Builds the region as a union of one-pixel-high spans, one for each row, running from the first
// to the last pixel that is not the key colour.
void UIDragImageWnd::ShapeToPicture()
{
    const int width = static_cast<int>(m_picture->GetWidth());
    const int height = static_cast<int>(m_picture->GetHeight());
    const BYTE* bits = m_picture->GetBits();
    const LONG stride = m_picture->GetWidthBytes();
    // Only 24-bit rows can be read for the key colour; other pictures keep
    // whole rows rather than being read past their ends.
    const bool keyed = m_key != kNoKey && bits && m_picture->GetBitCount() == 24 && stride >= width * 3;
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < height; ++y) {
        // Key pixels between the two ends stay in. In a row of five with key, key, picture, key,
        // picture, first becomes 2 and last stays 4, so the span covers x 2 to 4 including the key
        // pixel at 3.
        int first = 0;
        int last = width - 1;
        if (keyed) {
            // Rows are stored bottom-up.
            const BYTE* row = bits + static_cast<size_t>(height - 1 - y) * stride;
            // The bytes of a pixel are stored blue, green, red.
            auto isKey = [&](int x) { return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]) == m_key; };
            while (first < width && isKey(first))
                ++first;
            // A row made up of the key colour alone adds nothing to the region.
            if (first == width)
                continue;
            while (last > first && isKey(last))
                --last;
        }
        HRGN span = ::CreateRectRgn(first, y, last + 1, y + 1);
        ::CombineRgn(region, region, span, RGN_OR);
        ::DeleteObject(span);
    }
    // The window owns the region from here on.
    ::SetWindowRgn(m_hWnd, region, FALSE);
}

void UIDragImageWnd::MoveTo(CWnd* from, POINT point)
{
    if (!m_hWnd)
        return;
    // A popup is placed in screen coordinates. Without a source window the point is taken as
    // already being in the right system.
    if (IsLayered()) {
        if (from)
            from->ClientToScreen(&point);
    } else if (from) {
        // The child form lives in its parent's client coordinates.
        ::MapWindowPoints(from->m_hWnd, ::GetParent(m_hWnd), &point, 1);
    }
    // With the point at (200, 150) and a hot spot of (10, 8), the window's corner goes to (190,
    // 142). The flags keep size, stacking order and focus as they are during the drag.
    SetWindowPos(nullptr, point.x - m_hotX, point.y - m_hotY, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
}
