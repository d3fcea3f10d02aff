// The drag image: a topmost popup that shows one image of a list and follows
// ImageList_DragMove, positioned relative to the lock window's window rectangle.
#include "comctl/ControlSupport.h"

#include <cstring>
#include <vector>

namespace {

using namespace lum::comctl;

constexpr char kDragClass[] = "LumDragImage";

// The drag of the calling program; drags happen on the thread that runs the drag loop.
struct DragState {
    // Set by ImageList_BeginDrag, while the window follows only with the first
    // ImageList_DragEnter.
    bool active { false };
    std::vector<uint32_t> pixels;
    int cx { 0 };
    int cy { 0 };
    POINT hotspot {};
    HWND lock { nullptr };
    HWND window { nullptr };
    bool shown { false };
    POINT at {}; // relative to the lock window
};

// Each thread has its own drag. DragProc sees the right one because a window's messages are
// handled on the thread that created it.
DragState& Drag()
{
    static thread_local DragState state;
    return state;
}

LRESULT CALLBACK DragProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCHITTEST:
        return HTTRANSPARENT; // the pointer sees what lies under the image
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker; WM_PAINT covers the whole image
        // with opaque pixels.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        auto& drag = Drag();
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = drag.cx;
        // The negative height marks the rows as top-down, the order in which the list keeps them.
        info.bmiHeader.biHeight = -drag.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // Shown half-transparent over white, as a ghost of the dragged item.
        std::vector<uint32_t> shown(drag.pixels.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            uint32_t p = drag.pixels[i];
            // Halves the premultiplied channels and fills up with white by the remaining weight.
            // Opaque red 0xFFFF0000 has a = 127, so red is 127 + 128 = 255, green and blue are
            // 128, and the result is 0xFFFF8080. A transparent pixel becomes white.
            uint32_t a = (p >> 24) / 2;
            auto ch = [&](int s) { return ((p >> s) & 0xFF) / 2 + (255 - a); };
            shown[i] = 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
        }
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(drag.cx), static_cast<DWORD>(drag.cy), 0, 0, 0,
                          static_cast<UINT>(drag.cy), shown.data(), &info, DIB_RGB_COLORS);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// Without a lock window the rectangle stays zero and x, y count as screen coordinates. With the
// lock window at (100, 50), a point (30, 20) and hotspot (8, 8), the image goes to (122, 62).
POINT ScreenOf(const DragState& drag, int x, int y)
{
    RECT lockRect {};
    if (drag.lock)
        GetWindowRect(drag.lock, &lockRect);
    return { lockRect.left + x - drag.hotspot.x, lockRect.top + y - drag.hotspot.y };
}

void Place(DragState& drag)
{
    // Before the window exists, a move or show call only records its state, and
    // ImageList_DragEnter applies its own when it creates the window.
    if (!drag.window)
        return;
    POINT pt = ScreenOf(drag, drag.at.x, drag.at.y);
    SetWindowPos(drag.window, HWND_TOPMOST, pt.x, pt.y, drag.cx, drag.cy,
                 SWP_NOACTIVATE | (drag.shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST list, int track, int hotspotX, int hotspotY)
{
    auto& drag = Drag();
    // Ends a drag still running on this thread, so its window and pixels are not carried into the
    // new one.
    if (drag.active)
        ImageList_EndDrag();
    if (!ImagePixels(list, track, &drag.pixels, &drag.cx, &drag.cy))
        return FALSE;
    drag.active = true;
    drag.hotspot = { hotspotX, hotspotY };
    return TRUE;
}

void ImageList_EndDrag()
{
    auto& drag = Drag();
    if (drag.window)
        DestroyWindow(drag.window);
    // The window is destroyed first, because this reset forgets its handle along with the pixels.
    drag = DragState {};
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    auto& drag = Drag();
    if (!drag.active)
        return FALSE;
    drag.lock = lock;
    drag.at = { x, y };
    drag.shown = true;
    // Created once per drag, still hidden, and reused when the pointer leaves and enters again;
    // Place then shows it.
    if (!drag.window) {
        static bool registered = RegisterControlClass(kDragClass, DragProc, CS_GLOBALCLASS);
        (void)registered;
        POINT pt = ScreenOf(drag, x, y);
        drag.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT,
                                     kDragClass, "", WS_POPUP, pt.x, pt.y, drag.cx, drag.cy, nullptr, nullptr,
                                     nullptr, nullptr);
    }
    Place(drag);
    return drag.window != nullptr;
}

BOOL ImageList_DragLeave(HWND)
{
    auto& drag = Drag();
    if (!drag.active)
        return FALSE;
    // Hides the window but keeps the drag active, so a later enter or show can bring it back.
    drag.shown = false;
    Place(drag);
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    auto& drag = Drag();
    if (!drag.active)
        return FALSE;
    // Recorded while hidden too, so the image reappears at the latest position.
    drag.at = { x, y };
    Place(drag);
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    auto& drag = Drag();
    if (!drag.active)
        return FALSE;
    drag.shown = show != FALSE;
    Place(drag);
    return TRUE;
}

namespace lum::comctl {

// Null until the calling thread's drag has first entered a window, and again after
// ImageList_EndDrag.
HWND DragImageWindow()
{
    return Drag().window;
}

} // namespace lum::comctl
