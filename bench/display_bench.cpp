// A top-level window of 1024 x 720 (the list's view) that paints a few cells
// of 72 x 72 from its back buffer, as the thumbnail list's tick does, and the
// display showing them: from the invalidation to the Qt window's frame copied
// to the screen. Two cells at opposite corners, twelve scattered over the
// view, a row of eight side by side, and the whole view. Run it on a real X
// display (DISPLAY set, Xvfb will do); without one it runs on Qt's offscreen
// platform, whose copy costs nothing like a screen's.
#include "gdi.h"
#include "user.h"
#include "user/Display.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 720;
constexpr int kCell = 72;

HDC g_buffer = nullptr;

LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT box {};
        GetClipBox(dc, &box);
        BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, g_buffer, box.left, box.top,
               SRCCOPY);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

void PumpPending()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

struct View {
    View()
    {
        static int argc = 1;
        static char name[] = "display_bench";
        static char* argv[] = { name, nullptr };
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
        running = lum::user::StartDisplay(argc, argv);
        WNDCLASS wc {};
        wc.lpfnWndProc = ViewProc;
        wc.lpszClassName = "DisplayBenchView";
        RegisterClass(&wc);
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        g_buffer = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        old = SelectObject(g_buffer, bitmap);
        DeleteDC(screen);
        // Something of every colour in the buffer, so that a copy is a copy.
        for (int y = 0; y < kHeight; y += 8)
            for (int x = 0; x < kWidth; x += 8) {
                RECT spot { x, y, x + 8, y + 8 };
                HBRUSH brush = CreateSolidBrush(RGB(x & 255, y & 255, (x ^ y) & 255));
                FillRect(g_buffer, &spot, brush);
                DeleteObject(brush);
            }
        hwnd = CreateWindowEx(0, "DisplayBenchView", "display bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, nullptr, nullptr);
        Show();
    }
    ~View()
    {
        DestroyWindow(hwnd);
        PumpPending();
        lum::user::ProcessDisplayEvents();
        SelectObject(g_buffer, old);
        DeleteObject(bitmap);
        DeleteDC(g_buffer);
        g_buffer = nullptr;
    }
    // Paints `cells` and waits for the display's frame that shows them.
    bool Paint(const std::vector<RECT>& cells)
    {
        for (const RECT& cell : cells)
            InvalidateRect(hwnd, &cell, FALSE);
        return Show();
    }
    bool Show()
    {
        const int frames = lum::user::DisplayedFrames(hwnd);
        UpdateWindow(hwnd);
        PumpPending();
        for (int i = 0; i < 1000 && lum::user::DisplayedFrames(hwnd) == frames; ++i)
            lum::user::ProcessDisplayEvents();
        return lum::user::DisplayedFrames(hwnd) != frames;
    }
    bool running { false };
    HWND hwnd { nullptr };
    HBITMAP bitmap { nullptr };
    HGDIOBJ old { nullptr };
};

RECT CellAt(int column, int row)
{
    const int left = 10 + column * kCell;
    const int top = 10 + row * kCell;
    return RECT { left, top, left + kCell, top + kCell };
}

void Run(benchmark::State& state, const std::vector<RECT>& cells)
{
    View view;
    if (!view.running) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state)
        if (!view.Paint(cells)) {
            state.SkipWithError("the display showed no frame");
            break;
        }
}

void TwoCellsFarApart(benchmark::State& state) { Run(state, { CellAt(0, 0), CellAt(13, 8) }); }
BENCHMARK(TwoCellsFarApart)->Unit(benchmark::kMicrosecond);

void TwelveCellsScattered(benchmark::State& state)
{
    std::vector<RECT> cells;
    for (int i = 0; i < 12; ++i)
        cells.push_back(CellAt((i * 5) % 14, (i * 3) % 9));
    Run(state, cells);
}
BENCHMARK(TwelveCellsScattered)->Unit(benchmark::kMicrosecond);

void ARowOfEightCells(benchmark::State& state)
{
    std::vector<RECT> cells;
    for (int i = 0; i < 8; ++i)
        cells.push_back(CellAt(3 + i, 4));
    Run(state, cells);
}
BENCHMARK(ARowOfEightCells)->Unit(benchmark::kMicrosecond);

void TheWholeView(benchmark::State& state) { Run(state, { RECT { 0, 0, kWidth, kHeight } }); }
BENCHMARK(TheWholeView)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
