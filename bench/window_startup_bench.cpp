// Start-up of the window system to an empty top-level window painted into its
// backing image: class registration (first iteration only), creation, showing,
// and the first WM_NCPAINT/WM_ERASEBKGND/WM_PAINT handled.
#include "gdi.h"
#include "user.h"

#include <benchmark/benchmark.h>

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

void EmptyTopLevelPainted(benchmark::State& state)
{
    for (auto _ : state) {
        // A bordered popup: caption text would need the display's fonts, which
        // this benchmark runs without.
        HWND hwnd = CreateWindowEx(0, FrameClass(), "Lumarchive", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 1024,
                                   768, nullptr, nullptr, nullptr, nullptr);
        PumpPending();
        benchmark::DoNotOptimize(hwnd);
        state.PauseTiming();
        DestroyWindow(hwnd);
        PumpPending();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(EmptyTopLevelPainted)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
