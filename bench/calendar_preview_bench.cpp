// The calendar tool's New palette on a Japanese installation shows the data
// store's three calendar styles, each drawn into its cell with the
// traditional day names under the dates: the three previews drawn, as the
// picker draws them when the palette first shows (target under 300 ms for
// the three). Each day name is a few complex characters with a white edge
// and a shadow, so the edge's drawing is what decides the figure.
// Before (edge band united with each character's outline): 4,926 ms for the
// three, worst 5,108 (load 6). After (band and character filled into one
// mask): 62.3 ms, worst 87.0 (load 6).
#include "editor/EditDataStore.h"
#include "editor/EditLock.h"
#include "editor/MaterialStocker.h"

#include "duzo_image.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr double kTargetMs = 300.0;

void ThreeJapaneseCalendarPreviews(benchmark::State& state)
{
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    store.LoadCalendarStyles();
    double total = 0, worst = 0;
    int rounds = 0;
    bool drawn = !store.calendars.empty();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& item : store.calendars) {
            const std::unique_ptr<TImage> preview = store.RenderCalendarPreview(&item.style);
            drawn = drawn && preview && preview->IsValid();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        total += ms;
        worst = std::max(worst, ms);
        ++rounds;
    }
    state.counters["mean_ms"] = total / rounds;
    state.counters["worst_ms"] = worst;
    state.SetLabel(!drawn ? "NO PREVIEW DRAWN" : total / rounds < kTargetMs ? "target 300 ms: met" : "target 300 ms: MISSED");
}

} // namespace

BENCHMARK(ThreeJapaneseCalendarPreviews)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // A Japanese installation: the environment reads the user's locale once.
    setenv("LANG", "ja_JP.UTF-8", 1);
    unsetenv("LC_ALL");
    QGuiApplication app(argc, argv); // the previews draw text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    lum::editor::MaterialStocker::Release();
    return 0;
}
