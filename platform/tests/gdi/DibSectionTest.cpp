#include "gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Dib {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

HBITMAP MakeDib(int width, int height, int bpp, void** bits)
{
    Dib info {};
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biBitCount = WORD(bpp);
    if (bpp <= 8) {
        info.colors[1] = RGBQUAD { 255, 255, 255, 0 };
        info.colors[2] = RGBQUAD { 0, 0, 255, 0 }; // red
    }
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

} // namespace

TEST(DibSection, DrawingShowsInTheBitsAtOnceInEveryLayout)
{
    // 24-bit bottom-up: BGR rows padded to 4 bytes, the last image row first in memory.
    void* raw = nullptr;
    HBITMAP dib = MakeDib(5, 3, 24, &raw);
    ASSERT_NE(dib, nullptr);
    auto* bits = static_cast<uint8_t*>(raw);
    const int stride = 16; // 15 bytes padded to 4
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, dib);
    RECT top { 0, 0, 5, 1 };
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    FillRect(dc, &top, brush);
    const uint8_t* lastRow = bits + 2 * stride;
    EXPECT_EQ(lastRow[0], 30);
    EXPECT_EQ(lastRow[1], 20);
    EXPECT_EQ(lastRow[2], 10);
    EXPECT_EQ(lastRow[3 * 4 + 2], 10);
    EXPECT_EQ(lastRow[15], 0) << "padding untouched";
    EXPECT_EQ(bits[0], 0) << "the bottom row is first in memory";

    // The program writes the bits; the DC reads them back.
    bits[3] = 0xff, bits[4] = 0x80, bits[5] = 0x01; // pixel (1, 2) as B, G, R
    EXPECT_EQ(GetPixel(dc, 1, 2), RGB(0x01, 0x80, 0xff));

    BITMAP bm;
    ASSERT_EQ(GetObject(dib, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidthBytes, stride);
    EXPECT_EQ(bm.bmBits, raw);
    DIBSECTION ds;
    ASSERT_EQ(GetObject(dib, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 3);

    // 32-bit top-down is painted in place.
    Dib info {};
    info.header.biWidth = 4;
    info.header.biHeight = -2;
    info.header.biBitCount = 32;
    void* raw32 = nullptr;
    HBITMAP dib32 = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw32, nullptr, 0);
    SelectObject(dc, dib32);
    RECT second { 1, 0, 2, 2 };
    FillRect(dc, &second, brush);
    const auto* px = static_cast<const uint32_t*>(raw32);
    EXPECT_EQ(px[1] & 0xffffff, 0x0a141eu);
    EXPECT_EQ(px[5] & 0xffffff, 0x0a141eu);
    EXPECT_EQ(px[0], 0u);

    // 8-bit and 1-bit: drawn colours become the nearest palette entries.
    void* raw8 = nullptr;
    HBITMAP dib8 = MakeDib(4, 4, 8, &raw8);
    SelectObject(dc, dib8);
    HBRUSH red = CreateSolidBrush(RGB(250, 0, 0));
    RECT cell { 0, 0, 1, 1 };
    FillRect(dc, &cell, red);
    EXPECT_EQ(static_cast<uint8_t*>(raw8)[3 * 4], 2) << "top-left of a bottom-up DIB is the last row";

    void* raw1 = nullptr;
    HBITMAP dib1 = MakeDib(10, 2, 1, &raw1);
    SelectObject(dc, dib1);
    RECT white { 8, 0, 10, 2 };
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    auto* mono = static_cast<uint8_t*>(raw1);
    EXPECT_EQ(mono[0], 0);
    EXPECT_EQ(mono[1], 0xc0);
    EXPECT_EQ(mono[4 + 1], 0xc0);

    DeleteDC(dc);
    for (HGDIOBJ o : { HGDIOBJ(dib), HGDIOBJ(dib32), HGDIOBJ(dib8), HGDIOBJ(dib1), HGDIOBJ(brush), HGDIOBJ(red) })
        EXPECT_TRUE(DeleteObject(o));
}

TEST(DibSection, SolidFillsKeepToTheClipAndOriginInEveryDirectLayout)
{
    // A solid fill is written straight into 24 and 32-bit rows: it must land
    // where painting would, inside the clip region, moved by the origin, and
    // give 32-bit pixels an opaque fourth byte.
    struct Layout {
        const char* name;
        int bpp;
        bool topDown;
    };
    const Layout layouts[] = { { "24 bits bottom-up", 24, false },
                               { "32 bits bottom-up", 32, false },
                               { "32 bits top-down", 32, true } };
    constexpr int kWidth = 6, kHeight = 5;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Dib info {};
        info.header.biWidth = kWidth;
        info.header.biHeight = layout.topDown ? -kHeight : kHeight;
        info.header.biBitCount = WORD(layout.bpp);
        void* raw = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, dib);
        // Logical (0, 0) is device (1, 1); the device pixels (2..3, 2) are cut out.
        SetWindowOrgEx(dc, -1, -1, nullptr);
        ExcludeClipRect(dc, 1, 1, 3, 2);
        RECT rect { 0, 0, 4, 3 };
        HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
        EXPECT_EQ(FillRect(dc, &rect, brush), 1);

        const int stride = (kWidth * layout.bpp / 8 + 3) & ~3;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = static_cast<uint8_t*>(raw) + (layout.topDown ? y : kHeight - 1 - y) * stride;
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = row + x * layout.bpp / 8;
                const bool filled = x >= 1 && x < 5 && y >= 1 && y < 4 && !(y == 2 && (x == 2 || x == 3));
                EXPECT_EQ(p[0], filled ? 50 : 0) << x << "," << y;
                EXPECT_EQ(p[1], filled ? 100 : 0) << x << "," << y;
                EXPECT_EQ(p[2], filled ? 200 : 0) << x << "," << y;
                if (layout.bpp == 32) {
                    EXPECT_EQ(p[3], filled ? 255 : 0) << x << "," << y;
                }
            }
        }
        DeleteDC(dc);
        DeleteObject(dib);
        DeleteObject(brush);
    }
}

TEST(DibSection, WideSolidFillsKeepThePatternInPhaseAtEveryOffset)
{
    // Rows wide enough for the fill's vector stores, begun at every offset a
    // 16-byte store can meet and ended short of a whole period: each filled
    // pixel has the colour's three bytes in order, and the pixels beside the
    // rectangle are untouched.
    constexpr int kWidth = 120, kHeight = 2;
    for (const int bpp : { 24, 32 }) {
        for (int left = 0; left < 20; ++left) {
            for (const int right : { kWidth - 7, kWidth - 1, kWidth }) {
                SCOPED_TRACE(::testing::Message() << bpp << " bits, " << left << ".." << right);
                void* raw = nullptr;
                HBITMAP dib = MakeDib(kWidth, kHeight, bpp, &raw);
                ASSERT_NE(dib, nullptr);
                HDC dc = CreateCompatibleDC(nullptr);
                SelectObject(dc, dib);
                RECT rect { left, 0, right, 1 };
                HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
                EXPECT_EQ(FillRect(dc, &rect, brush), 1);
                const int stride = (kWidth * bpp / 8 + 3) & ~3;
                const uint8_t* row = static_cast<uint8_t*>(raw) + (kHeight - 1) * stride; // the top row
                int wrong = 0;
                for (int x = 0; x < kWidth; ++x) {
                    const uint8_t* p = row + x * bpp / 8;
                    const bool filled = x >= left && x < right;
                    wrong += p[0] != (filled ? 3 : 0) || p[1] != (filled ? 2 : 0) || p[2] != (filled ? 1 : 0)
                        || (bpp == 32 && p[3] != (filled ? 255 : 0));
                }
                const uint8_t* below = static_cast<uint8_t*>(raw);
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(std::count(below, below + stride, 0), stride) << "the next row was written";
                DeleteDC(dc);
                DeleteObject(dib);
                DeleteObject(brush);
            }
        }
    }
}
