// The image grid with 10,000 photos whose thumbnails are in memory (as once
// the cache served them): the painting of one page after a page scroll must
// take under 8 ms, and the layout after a resize under 2 ms. Each row also
// counts the cells that one page's paint drew: only the visible ones (a row
// more when the page ends inside a row).
#include "render/DataCacheManager.h"
#include "render/ImageRenderWnd.h"
#include "render/RenderCellCaption.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreList.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kItems = 10000;
constexpr double kScrollTargetMs = 8.0;
constexpr double kLayoutTargetMs = 2.0;
constexpr SIZE kCell { 114, 114 };

// A photo whose thumbnail is there from the start.
class ReadyItem : public WrapCore {
public:
    ReadyItem(int n, HWND owner, DataCacheManager* manager) : WrapCore(nullptr, owner, manager)
    {
        SetName("IMG_" + std::to_string(1000 + n) + ".JPG");
        SetDiskCacheFlag(FALSE);
        auto picture = std::make_shared<TImage>();
        picture->Create(n % 3 ? 72 : 54, n % 3 ? 54 : 72, 24);
        for (LONG y = 0; y < picture->GetHeight(); ++y) {
            BYTE* line = picture->GetLine(y);
            for (LONG x = 0; x < picture->GetWidth() * 3; ++x)
                line[x] = static_cast<BYTE>(x * 3 + y + n);
        }
        SetThumbnail(std::move(picture));
    }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override { return FALSE; }
};

// Counts the cells drawn.
class CountedCell : public RenderCellCaption {
public:
    explicit CountedCell(int* draws) : m_draws(draws) { }
    int Draw(CDC* dc, const RECT* clip, const POINT* cursor, BOOL pressed) override
    {
        ++*m_draws;
        return RenderCellCaption::Draw(dc, clip, cursor, pressed);
    }

private:
    int* m_draws;
};

class BenchGrid : public ImageRenderWnd {
public:
    BenchGrid() : ImageRenderWnd(RGB(255, 255, 255), &kCell, 10, 10, 13) { }
    ~BenchGrid() override
    {
        for (RenderCell* cell : m_cells)
            delete cell;
    }
    void Fill(DataCacheManager* manager, WrapCoreList& keep)
    {
        for (int n = 0; n < kItems; ++n) {
            auto* item = new ReadyItem(n, m_hWnd, manager);
            manager->AddItem(item);
            keep.Add(item);
            auto* cell = new CountedCell(&draws);
            cell->SetItem(item);
            cell->SetImageReady(TRUE);
            m_cells.push_back(cell);
        }
        RecalcLayout();
    }
    int draws { 0 };
};

struct Host {
    std::filesystem::path cache;
    std::unique_ptr<DataCacheManager> manager;
    CWnd frame;
    BenchGrid grid;
    WrapCoreList items;

    Host()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "grid-bench.XXXXXX").string();
        if (mkdtemp(folder.data()))
            cache = folder;
        manager = std::make_unique<DataCacheManager>((cache / "cache").c_str());
        frame.CreateEx(0, nullptr, "grid bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 820, 660, nullptr, nullptr);
        const RECT place { 0, 0, 800, 640 };
        grid.Create(&place, &frame, 1);
        grid.Fill(manager.get(), items);
        grid.UpdateWindow();
        lum::user::PumpUntilIdle();
    }
    ~Host()
    {
        grid.DestroyWindow();
        frame.DestroyWindow();
        items.Clear();
        manager.reset();
        std::error_code ignored;
        std::filesystem::remove_all(cache, ignored);
    }
};

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One page down (back to the top at the end), painted at once.
void ScrollAPage(benchmark::State& state)
{
    Host host;
    CRect client;
    host.grid.GetClientRect(&client);
    const int page = client.Height();
    const int limit = host.grid.GetTotalSize().cy - page;
    double worst = 0;
    double total = 0;
    int pages = 0;
    int drawn = 0;
    for (auto _ : state) {
        const CPoint at = host.grid.GetScrollPosition();
        const int next = at.y + page > limit ? 0 : at.y + page;
        host.grid.draws = 0;
        const auto start = std::chrono::steady_clock::now();
        host.grid.ScrollToPosition(0, next); // paints at once
        host.grid.UpdateWindow();
        const double ms = Milliseconds(std::chrono::steady_clock::now() - start);
        worst = std::max(worst, ms);
        total += ms;
        ++pages;
        drawn = host.grid.draws;
        state.PauseTiming();
        lum::user::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = total / pages;
    state.counters["worst_ms"] = worst;
    state.counters["cells_drawn"] = drawn;
    state.SetLabel(total / pages < kScrollTargetMs ? "target 8 ms: met" : "target 8 ms: MISSED");
}

// A resize of the window (two widths in turn) and the layout it makes.
void LayoutAfterResize(benchmark::State& state)
{
    Host host;
    double total = 0;
    int runs = 0;
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        state.PauseTiming();
        host.grid.SetWindowPos(nullptr, 0, 0, narrow ? 700 : 800, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        host.grid.RecalcLayout();
        total += Milliseconds(std::chrono::steady_clock::now() - start);
        ++runs;
        state.PauseTiming();
        lum::user::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = total / runs;
    state.SetLabel(total / runs < kLayoutTargetMs ? "target 2 ms: met" : "target 2 ms: MISSED");
}

} // namespace

BENCHMARK(ScrollAPage)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(LayoutAfterResize)->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // text needs the fonts of a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
