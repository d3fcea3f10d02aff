// Filling the toolkit's tree the way a keyword tree of thousands of entries
// is filled: one InsertItem at a time with redraw, into a shown tree, and the
// tree painted at the end. Each insert must cost about the same however many
// rows the tree holds already; the whole of 5,000 inserts must take under
// 100 ms. Arguments: the number of items; the shape (0: top-level rows;
// 1: parents of 99 children each, closed, as a keyword tree loads; 2:
// top-level rows with TVI_SORT in ascending order, as a sorted source gives
// them; 3: as 1, each parent opened as its first child arrives, so that the
// view scrolls to it and repaints 50 times on the way).
#include "uikit/UITreeCtrl.h"

#include "afxwin.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kTargetMs = 100.0;
constexpr int kTargetItems = 5000;

struct Host {
    CWnd frame;
    std::unique_ptr<UITreeCtrl> tree;
    int entry { -1 };

    Host()
    {
        frame.CreateEx(0, nullptr, "tree bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 420, 620, nullptr,
                       nullptr);
        tree = std::make_unique<UITreeCtrl>();
        tree->Create(CRect(10, 10, 410, 610), &frame, 100);
        entry = tree->AddImage(nullptr, nullptr, CRect(0, 2, 16, 18), CRect(20, 0, 380, 20), 0, kTreeNoColor);
        lum::user::PumpUntilIdle();
    }
    ~Host()
    {
        tree.reset();
        frame.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    UITreeItem* Insert(const std::string& text, UITreeItemRef parent, UITreeItemRef after)
    {
        return tree->InsertItem(text.c_str(), nullptr, 0, nullptr, entry, CRect(0, 0, 380, 20), parent, after, TRUE);
    }
};

// Texts that sort in the order they are made, of varied widths.
std::string Name(int i)
{
    char text[64];
    std::snprintf(text, sizeof text, "Keyword %05d%s", i, (i % 7 == 0) ? " with a longer name" : "");
    return text;
}

void Fill(Host& host, int items, int shape)
{
    UITreeItem* parent = nullptr;
    for (int i = 0; i < items; ++i) {
        if (shape == 1 || shape == 3) {
            if (i % 100 == 0) {
                parent = host.Insert(Name(i), TVI_ROOT, TVI_LAST);
                continue;
            }
            host.Insert(Name(i), parent, TVI_LAST);
            if (shape == 3 && i % 100 == 1)
                host.tree->Expand(parent, UITREE_EXPAND);
        } else {
            host.Insert(Name(i), TVI_ROOT, shape == 2 ? TVI_SORT : TVI_LAST);
        }
    }
    lum::user::PumpUntilIdle(); // the one paint the user waits for
}

void InsertWithRedraw(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    const int shape = static_cast<int>(state.range(1));
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Host>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        Fill(*host, items, shape);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        state.PauseTiming();
        if (host->tree->GetCount() != items)
            state.SkipWithError("the tree did not take every item");
        host.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["us_per_insert"] = worstMs * 1000.0 / items;
    if (items == kTargetItems && shape != 3)
        state.SetLabel(worstMs < kTargetMs ? "target 100 ms: met" : "target 100 ms: MISSED");
}

} // namespace

BENCHMARK(InsertWithRedraw)
    ->Args({ 1000, 0 })
    ->Args({ 5000, 0 })
    ->Args({ 5000, 1 })
    ->Args({ 5000, 2 })
    ->Args({ 5000, 3 })
    ->Args({ 20000, 0 })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // text needs the fonts of a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
