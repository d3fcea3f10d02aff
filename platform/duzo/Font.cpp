/*
 * Draws text into pictures through GDI fonts and reports the rectangles of the monitors. A TFont
 * owns at most one HFONT: Create turns points into pixels and hands over to CreateAbsolute, and
 * until that succeeds measuring and drawing return FALSE. Blt measures with GetTextSize, renders
 * the text into a mask and blends the mask into the target. Both TMonitor queries enumerate the
 * displays anew.
 */
#include "duzo_font.h"
#include "gdi.h"
#include "kernel.h"
#include "user.h"

#include <cstdlib>
#include <cstring>
#include <vector>

TFont::~TFont()
{
    if (m_font)
        DeleteObject(m_font);
}

HFONT TFont::CreateAbsolute(const char* face, int height, BOOL italic, BOOL bold, BOOL underline, int charset, int escapement)
{
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
    m_height = 0;
    if (!face || height == 0)
        return nullptr;
    // A negative height makes GDI match the character height instead of the cell height, so the
    // sign of the argument does not matter.
    m_font = CreateFontA(-std::abs(height), 0, escapement, escapement, bold ? FW_BOLD : 400, italic ? 1 : 0, underline ? 1 : 0,
                         0, DWORD(charset), 0, 0, ANTIALIASED_QUALITY, 0, face);
    if (m_font)
        m_height = std::abs(height);
    return m_font;
}

HFONT TFont::Create(const char* face, int points, BOOL italic, BOOL bold, BOOL underline, int charset, int escapement)
{
    // At 96 dots per inch 12 points become 16 pixels.
    return CreateAbsolute(face, MulDiv(points, 96, 72), italic, bold, underline, charset, escapement);
}

BOOL TFont::GetTextSize(HDC dc, const char* text, SIZE* size, void*) const
{
    if (!m_font || !text || !size)
        return FALSE;
    HDC own = dc ? nullptr : CreateCompatibleDC(nullptr);
    HDC use = dc ? dc : own;
    if (!use)
        return FALSE;
    HGDIOBJ old = SelectObject(use, m_font);
    BOOL ok = GetTextExtentPoint32A(use, text, int(std::strlen(text)), size);
    // The font must leave the DC before the DC goes away; GDI cannot delete a font that is still
    // selected.
    SelectObject(use, old);
    if (own)
        DeleteDC(own);
    return ok;
}

BOOL TFont::Blt(TImage* image, int x, int y, const char* text, COLORREF colour) const
{
    if (!m_font || !image || !image->IsValid() || !text)
        return FALSE;
    const int bits = image->GetBitCount();
    if (bits != 24 && bits != 32)
        return FALSE;
    SIZE extent {};
    // An empty string has no extent and counts as drawn; other text without an extent is a
    // failure.
    if (!GetTextSize(nullptr, text, &extent) || extent.cx <= 0 || extent.cy <= 0)
        return *text ? FALSE : TRUE;
    // White text on black in a scratch picture gives the coverage of each pixel.
    TImage mask;
    if (!mask.Create(extent.cx, extent.cy, DUZO_PF_24BIT))
        return FALSE;
    HDC dc = mask.GetDC();
    if (!dc)
        return FALSE;
    HGDIOBJ old = SelectObject(dc, m_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 0, 0, text, int(std::strlen(text)));
    SelectObject(dc, old);
    mask.Release();

    const int c = bits / 8;
    const int channel[3] = { GetBValue(colour), GetGValue(colour), GetRValue(colour) };
    for (LONG my = 0; my < extent.cy; ++my) {
        BYTE* row = image->GetLine(y + my);
        if (!row)
            continue;
        const BYTE* cover = mask.GetLine(my);
        for (LONG mx = 0; mx < extent.cx; ++mx) {
            const LONG px = x + mx;
            // Antialiased white on black has equal channels, so the middle byte alone gives the
            // coverage.
            const int d = cover[mx * 3 + 1];
            if (px < 0 || px >= image->GetWidth() || d == 0)
                continue;
            BYTE* p = row + px * c;
            // Moves each channel towards the colour by d/256: from 100 to 200 at coverage 128
            // gives 150.
            for (int k = 0; k < 3; ++k)
                p[k] = BYTE(p[k] + d * (channel[k] - p[k]) / 256);
            if (c == 4)
                p[3] = BYTE(p[3] - p[3] * d / 256);
        }
    }
    return TRUE;
}

TMonitor& TMonitor::Instance()
{
    static TMonitor monitor;
    return monitor;
}

namespace {

// The display's monitors in its order, the primary first.
std::vector<RECT> MonitorRects()
{
    std::vector<RECT> rects;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT rect, LPARAM data) {
            reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&rects));
    return rects;
}

} // namespace

int TMonitor::GetMonitorCount() const
{
    return static_cast<int>(MonitorRects().size());
}

RECT TMonitor::GetMonitorRect(int index) const
{
    const std::vector<RECT> rects = MonitorRects();
    // The count may have changed since GetMonitorCount was called, so a stale index yields an
    // empty rectangle.
    if (index < 0 || static_cast<size_t>(index) >= rects.size())
        return RECT {};
    return rects[static_cast<size_t>(index)];
}
