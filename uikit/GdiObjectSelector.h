// Selects a GDI object into a DC for a scope and puts the previous one back.
#pragma once

#include "afxgdi.h"

class GdiObjectSelector {
public:
    GdiObjectSelector(HDC dc, HGDIOBJ object);
    // A stock object by its index (WHITE_BRUSH, NULL_PEN, ...).
    GdiObjectSelector(HDC dc, int stockObject);
    GdiObjectSelector(CDC* dc, CGdiObject* object);
    ~GdiObjectSelector();
    GdiObjectSelector(const GdiObjectSelector&) = delete;
    GdiObjectSelector& operator=(const GdiObjectSelector&) = delete;

    // Selects the saved object back (when there is one) and forgets the DC;
    // later calls do nothing.
    void Restore();

private:
    HDC m_dc { nullptr };
    HGDIOBJ m_old { nullptr };
};
