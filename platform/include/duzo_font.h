// Fonts of the imaging library: a GDI font made by face and size, measured, and
// drawn into 24- and 32-bit pictures.
#pragma once

#include "duzo_image.h"
#include "wintypes.h"

class TFont {
public:
    TFont() = default;
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    // A font of `points` at 96 dots per inch (so 72 points are 96 pixels high);
    // the old font is dropped. The handle, or nullptr.
    HFONT Create(const char* face, int points, BOOL italic = FALSE, BOOL bold = FALSE, BOOL underline = FALSE,
                 int charset = 1, int escapement = 0);
    // A font whose em is `height` pixels high.
    HFONT CreateAbsolute(const char* face, int height, BOOL italic = FALSE, BOOL bold = FALSE, BOOL underline = FALSE,
                         int charset = 1, int escapement = 0);
    HFONT GetHFONT() const { return m_font; }
    // The em height in pixels, 0 without a font.
    int GetHeight() const { return m_height; }

    // The extent of `text` in this font, measured in `dc` (nullptr: a memory DC).
    BOOL GetTextSize(HDC dc, const char* text, SIZE* size, void* reserved = nullptr) const;
    // Draws `text` with its cell's top-left at (x, y) into a 24- or 32-bit picture:
    // with coverage D (0..255) each colour byte t becomes t + D (c - t) / 256 and,
    // in 32-bit pictures, the fourth byte a becomes a - a D / 256.
    BOOL Blt(TImage* image, int x, int y, const char* text, COLORREF colour) const;

private:
    HFONT m_font { nullptr };
    int m_height { 0 };
};

// The display's monitors. Until the window layer enumerates monitors, the
// primary screen is the only one.
class TMonitor {
public:
    static TMonitor& Instance();
    int GetMonitorCount() const;
    // The monitor's rectangle in screen coordinates; empty for an unknown index.
    RECT GetMonitorRect(int index) const;
};
