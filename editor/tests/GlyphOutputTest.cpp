// What the model hands to the window system: posted messages and XOR frames.
#include "TestGlyphs.h"

#include "editor/EditorMessages.h"
#include "editor/GlyphProxy.h"
#include "editor/MessagePoster.h"

#include "gdi.h"
#include "user.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

// With no recorder in place, a posted message must reach the real queue of the window with both
// parameters unchanged.
TEST(MessagePoster, DefaultPostsToTheWindowsQueue)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GlyphPosterTestWindow";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);

    EXPECT_TRUE(PostEditorMessage(hwnd, WM_GLYPH_SELECTION_CHANGED, 0x00010002, 3));
    MSG msg {};
    // The same message is given as lower and upper bound, so other messages waiting for the window
    // are passed over.
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_GLYPH_SELECTION_CHANGED, WM_GLYPH_SELECTION_CHANGED, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0x00010002u);
    EXPECT_EQ(msg.lParam, 3);

    // A recorder in its place sees the message instead.
    {
        // The recorder takes over as soon as it is constructed, so it needs no call to install it.
        test::RecordingPoster poster;
        PostEditorMessage(hwnd, WM_UNDO_HISTORY_CHANGED, 0, 0);
        EXPECT_EQ(poster.posted.size(), 1u);
        EXPECT_FALSE(PeekMessage(&msg, hwnd, WM_UNDO_HISTORY_CHANGED, WM_UNDO_HISTORY_CHANGED, PM_REMOVE));
    }
    DestroyWindow(hwnd);
}

// On black, the first XOR turns the frame white (0 becomes 0xFFFFFF) and the second turns it back
// to 0. The glyph and a proxy showing it must behave alike, and both use the same bitmap, so a
// trace left by the first would upset the second.
TEST(Glyph, XorFrameDrawnTwiceLeavesNoTrace)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 20, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 20, 20, BLACKNESS);

    std::unique_ptr<Glyph> target(test::MakeLeaf("T"));
    GlyphProxy proxy;
    proxy.SetTarget(target.get());
    RECT r { 2, 2, 12, 12 };
    for (Glyph* g : { target.get(), static_cast<Glyph*>(&proxy) }) {
        g->DrawXorFrame(dc, &r);
        EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_EQ(GetPixel(dc, 6, 6) & 0xFFFFFF, 0u); // the null brush leaves the inside
        g->DrawXorFrame(dc, &r);
        EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, 0u);
    }

    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
} // namespace lum::editor
