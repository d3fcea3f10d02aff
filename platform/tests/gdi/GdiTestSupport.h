// Small fixtures shared by the drawing-layer tests.
#pragma once

#include "gdi.h"

#include <cstdint>

// A memory DC with a top-down 32-bit DIB section selected; `bits` are its pixels.
struct DibCanvas {
    DibCanvas(int width, int height, int bitCount = 32, bool topDown = true)
        : width(width), height(height)
    {
        // BITMAPINFO declares just one colour entry, so this layout puts room for 256 behind the
        // header, enough for depths up to 8 bits.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info {};
        info.header.biWidth = width;
        info.header.biHeight = topDown ? -height : height;
        info.header.biBitCount = WORD(bitCount);
        if (bitCount == 1)
            info.colors[1] = RGBQUAD { 255, 255, 255, 0 };
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw, nullptr, 0);
        // The bitmap first selected is kept, because the destructor must take `bitmap` out of the
        // DC again before deleting it.
        old = SelectObject(dc, bitmap);
    }
    ~DibCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Steps `width` 32-bit words per row with no range check, so it fits 32-bit canvases only;
    // with `topDown` false, y counts from the bottom row.
    uint32_t& At(int x, int y) { return static_cast<uint32_t*>(raw)[y * width + x]; }
    COLORREF Pixel(int x, int y) { return GetPixel(dc, x, y); }
    void Fill(COLORREF color)
    {
        RECT all { 0, 0, width, height };
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    int width;
    int height;
    HDC dc { nullptr };
    HBITMAP bitmap { nullptr };
    HGDIOBJ old { nullptr };
    void* raw { nullptr };
};
