/*
 * Stores packed DIB frames and paints the current one scaled and centred in the window. AddFrame
 * checks and copies a block, MakeCurrent points m_header and m_bits at one stored frame, and
 * OnPaint draws from those two. Start arms the timer; a tick then moves on to the next frame and
 * arms it again. LoadBitmapResource copies out a resource block that starts with the info header,
 * the layout AddFrame expects.
 */
#include "uikit/UIAnimationWnd.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = sizeof(BITMAPINFOHEADER);

// Whether the block holds the whole picture its header describes.
bool HoldsItsPixels(const BITMAPINFOHEADER& header, size_t size)
{
    if (header.biSize != kHeaderSize || header.biCompression != BI_RGB || header.biWidth <= 0
        || header.biHeight == 0)
        return false;
    if (header.biBitCount != 16 && header.biBitCount != 24 && header.biBitCount != 32)
        return false;
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes. The 64-bit arithmetic holds the product even for the largest width and
    // height a header can state.
    const unsigned long long stride = ((static_cast<unsigned long long>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const unsigned long long height = static_cast<unsigned long long>(std::llabs(header.biHeight));
    // The subtraction is unsigned, so the caller must have checked that size is at least
    // kHeaderSize, as AddFrame does first.
    return stride * height <= size - kHeaderSize;
}

} // namespace

BEGIN_MESSAGE_MAP(UIAnimationWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL UIAnimationWnd::AddFrame(const void* packedDib, unsigned size, BOOL makeCurrent)
{
    if (!packedDib || size < kHeaderSize)
        return FALSE;
    BITMAPINFOHEADER header;
    std::memcpy(&header, packedDib, kHeaderSize);
    if (!HoldsItsPixels(header, size))
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(packedDib);
    // Growing m_frames moves the inner vectors but not their buffers, so m_bits stays valid when a
    // later frame is added.
    m_frames.emplace_back(bytes, bytes + size);
    if (makeCurrent)
        MakeCurrent(static_cast<int>(m_frames.size()) - 1);
    return TRUE;
}

void UIAnimationWnd::MakeCurrent(int index)
{
    m_current = index;
    std::memcpy(&m_header, m_frames[static_cast<size_t>(index)].data(), kHeaderSize);
    m_bits = m_frames[static_cast<size_t>(index)].data() + kHeaderSize;
}

void UIAnimationWnd::Start() { m_timer = SetTimer(UIANIMATION_TIMER, static_cast<UINT>(m_interval)); }

CRect UIAnimationWnd::GetPictureRect(const CRect& client) const
{
    const long long w = m_header.biWidth;
    const long long h = std::llabs(m_header.biHeight);
    const long long cw = client.Width();
    const long long ch = client.Height();
    if (!m_bits || w <= 0 || h <= 0)
        return CRect();
    // Cross-multiplied aspect test: true when the client's height limits the picture. 100x200 in
    // 300x200 gives 20000 < 60000, so width 100 and left 100; 200x100 in 200x200 falls through to
    // height 100 and top 50.
    if (w * ch < h * cw) {
        const int width = static_cast<int>(w * ch / h);
        const int left = client.left + static_cast<int>((cw - width) / 2);
        return CRect(left, client.top, left + width, client.bottom);
    }
    const int height = static_cast<int>(h * cw / w);
    const int top = client.top + static_cast<int>((ch - height) / 2);
    return CRect(client.left, top, client.right, top + height);
}

void UIAnimationWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const CRect picture = GetPictureRect(client);
    if (!picture.IsRectEmpty()) {
        dc.SetStretchBltMode(HALFTONE);
        BITMAPINFO info {};
        info.bmiHeader = m_header;
        info.bmiHeader.biSize = kHeaderSize;
        ::StretchDIBits(dc.m_hDC, picture.left, picture.top, picture.Width(), picture.Height(), 0, 0,
                        m_header.biWidth, std::abs(m_header.biHeight), m_bits, &info, DIB_RGB_COLORS, SRCCOPY);
        // With the picture out of the clip region the fill below touches only the margins, so the
        // picture does not flicker.
        dc.ExcludeClipRect(&picture);
    }
    dc.FillSolidRect(&client, m_background);
}

BOOL UIAnimationWnd::OnEraseBkgnd(CDC*) { return FALSE; }

void UIAnimationWnd::OnTimer(UINT_PTR id)
{
    if (id != m_timer || m_timer == 0 || m_frames.empty()) {
        Default();
        return;
    }
    MakeCurrent((m_current + 1) % static_cast<int>(m_frames.size()));
    // Arming again under the same id replaces the timer and picks up a changed m_interval.
    m_timer = SetTimer(UIANIMATION_TIMER, static_cast<UINT>(m_interval));
    Invalidate(FALSE);
}

BOOL LoadBitmapResource(UINT id, void** data, unsigned* size)
{
    if (!data || !size)
        return FALSE;
    HRSRC resource = ::FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP);
    if (!resource)
        return FALSE;
    HGLOBAL loaded = ::LoadResource(nullptr, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD length = ::SizeofResource(nullptr, resource);
    if (!bytes || length == 0)
        return FALSE;
    void* copy = std::malloc(length);
    if (!copy)
        return FALSE;
    std::memcpy(copy, bytes, length);
    *data = copy;
    *size = length;
    return TRUE;
}
