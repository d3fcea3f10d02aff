/*
 * Swaps an object into a DC and back, with both other constructors forwarding to the handle one.
 */
#include "uikit/GdiObjectSelector.h"

#include "gdi.h"

GdiObjectSelector::GdiObjectSelector(HDC dc, HGDIOBJ object) : m_dc(dc)
{
    // With a null DC or object nothing is selected and m_old stays null.
    if (m_dc && object)
        m_old = ::SelectObject(m_dc, object);
}

GdiObjectSelector::GdiObjectSelector(HDC dc, int stockObject) : GdiObjectSelector(dc, ::GetStockObject(stockObject)) { }

GdiObjectSelector::GdiObjectSelector(CDC* dc, CGdiObject* object)
    : GdiObjectSelector(dc ? dc->GetSafeHdc() : nullptr, object ? object->GetSafeHandle() : nullptr)
{
}

GdiObjectSelector::~GdiObjectSelector()
{
    Restore();
}

void GdiObjectSelector::Restore()
{
    if (!m_dc)
        return;
    if (m_old)
        ::SelectObject(m_dc, m_old);
    m_dc = nullptr;
    m_old = nullptr;
}
