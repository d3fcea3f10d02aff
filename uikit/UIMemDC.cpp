#include "uikit/UIMemDC.h"

#include "gdi.h"

UIMemDC::UIMemDC(CDC* target, BOOL copyBackground) : UIMemDC(target ? target->GetSafeHdc() : nullptr, copyBackground) { }

UIMemDC::UIMemDC(HDC target, BOOL copyBackground) : m_target(target)
{
    if (!target)
        return;
    ::GetClipBox(target, &m_rect);
    if (::GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER) {
        // A printer gets the drawing directly: buffering a page would only cost
        // memory. The target stays owned by its creator.
        m_hDC = target;
        return;
    }
    HDC memory = ::CreateCompatibleDC(target);
    if (!memory)
        return;
    Attach(memory);
    m_bitmap = ::CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
    if (!m_bitmap)
        return; // an empty clip box: drawing goes nowhere and nothing is copied
    m_oldBitmap = ::SelectObject(memory, m_bitmap);
    ::SetWindowOrgEx(memory, m_rect.left, m_rect.top, nullptr);
    // The painter may move the origin (a scrolled view offsets the viewport),
    // clip or select objects; the copy at the end undoes all of it first.
    m_saved = ::SaveDC(memory);
    m_buffered = TRUE;
    if (copyBackground)
        ::BitBlt(memory, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), target, m_rect.left, m_rect.top,
                 SRCCOPY);
}

UIMemDC::~UIMemDC()
{
    if (!m_buffered) {
        if (m_hDC == m_target)
            m_hDC = nullptr; // the printer's DC is not ours to delete
        return;
    }
    // The source rectangle is read in the buffer's logical coordinates: with
    // the origin a painter left, the copy would come from the wrong rows.
    if (m_saved)
        ::RestoreDC(m_hDC, m_saved);
    ::BitBlt(m_target, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left, m_rect.top,
             SRCCOPY);
    ::SelectObject(m_hDC, m_oldBitmap);
    ::DeleteObject(m_bitmap);
}
