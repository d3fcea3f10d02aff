// Start-up of the window system to an empty top-level window painted: into its
// backing image (class registration on the first iteration only, creation,
// showing, the first WM_NCPAINT/WM_ERASEBKGND/WM_PAINT handled), and on screen
// through the Qt display (the Qt window made, shown and its first frame
// drawn from the backing image), under Qt's offscreen platform so that runs
// compare.
#include "gdi.h"
#include "user.h"
#include "user/Display.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* FrameClass()
{
    static const char* name = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = "BenchFrame";
        RegisterClass(&wc);
        return "BenchFrame";
    }();
    return name;
}

void PumpPending()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

HWND CreateFrame()
{
    // A bordered popup: its look does not depend on the machine's fonts.
    return CreateWindowEx(0, FrameClass(), "Lumarchive", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                          nullptr, nullptr, nullptr);
}

void EmptyTopLevelPainted(benchmark::State& state)
{
    for (auto _ : state) {
        HWND hwnd = CreateFrame();
        PumpPending();
        benchmark::DoNotOptimize(hwnd);
        state.PauseTiming();
        DestroyWindow(hwnd);
        PumpPending();
        state.ResumeTiming();
    }
}

void EmptyTopLevelOnScreen(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "window_startup_bench";
    static char* argv[] = { name, nullptr };
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!lum::user::StartDisplay(argc, argv)) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        HWND hwnd = CreateFrame();
        PumpPending();
        // Until the Qt window has shown the painted image.
        for (int i = 0; i < 1000 && lum::user::DisplayedFrames(hwnd) == 0; ++i)
            lum::user::ProcessDisplayEvents();
        if (lum::user::DisplayedFrames(hwnd) == 0)
            state.SkipWithError("the window never showed");
        state.PauseTiming();
        DestroyWindow(hwnd);
        PumpPending();
        lum::user::ProcessDisplayEvents();
        state.ResumeTiming();
    }
    lum::user::StopDisplay();
}

} // namespace

BENCHMARK(EmptyTopLevelPainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(EmptyTopLevelOnScreen)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
