// The print screens with many pages and templates: turning to a page of a
// 50-page layout of camera photos and painting its preview (target under
// 100 ms), and opening the template list over a folder of 500 templates by
// 20 makers: the grid made, its categories and their buttons' states read,
// the first category shown and painted (target under 200 ms).
#include "BenchPhoto.h"

#include "print/PrintCore.h"
#include "print/ui/TemplateRenderWnd.h"
#include "print/ui/UIPrintPreviewWnd.h"

#include "afxwin.h"
#include "duzo.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 50;
constexpr int kTemplates = 500;
// The result labels spell these two limits out as text, so a change here needs the same change in
// both SetLabel calls.
constexpr double kPageTargetMs = 100.0;
constexpr double kListTargetMs = 200.0;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A folder of the run's own, with the registry's hives in it.
const fs::path& Folder()
{
    // The static initialiser runs on the first call only. Both benchmarks call Folder() before
    // they touch settings or layouts, so the two environment variables are in place by then.
    static const fs::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so the pattern needs a writable buffer and holds
        // the real folder name afterwards.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/printscreens.XXXXXX";
        fs::path made = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        ::setenv("XDG_CONFIG_HOME", (made / "config").c_str(), 1);
        ::setenv("LUM_MACHINE_REGISTRY", (made / "machine.json").c_str(), 1);
        return made;
    }();
    return folder;
}

// Builds a four-up A4 template. Across, 1200 + 9000 + 600 + 9000 = 19800 of 21000; down, 1500 +
// 13000 + 600 + 13000 = 28100 of 29700, so all frames fit the sheet. The maker goes in unescaped
// and must hold no XML markup characters.
std::string TemplateXml(const std::string& maker, int n)
{
    return "<label_template version=\"2.0\"><maker>" + maker + "</maker><model number=\"L-" + std::to_string(n)
        + "\">Layout " + std::to_string(n) + "</model><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
        + "<frame_group id=\"0\"><frame_group_series row=\"2\" column=\"2\" horizontal_space=\"600\" "
          "vertical_space=\"600\"/><frame><origin left=\"1200\" top=\"1500\"/><size width=\"9000\" "
          "height=\"13000\"/></frame></frame_group></label_template>";
}

// A bare top-level parent for the windows under test. It is declared before them in each
// benchmark, so it is destroyed after them.
class Window : public CWnd {
public:
    explicit Window(SIZE size)
    {
        CreateEx(0, nullptr, "print screens bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, size.cx, size.cy,
                 nullptr, nullptr);
    }
    ~Window() override { DestroyWindow(); }
};

// One camera photo (4000 x 3000) a page, one frame a page.
void TurnToAPage(benchmark::State& state)
{
    const fs::path folder = Folder() / "pages";
    fs::create_directories(folder);
    PrintPhotoList photos;
    for (int i = 0; i < kPages; ++i) {
        const std::string path = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
        // A repeated run in the same process finds the photos already there and skips the slow
        // drawing and encoding.
        if (!fs::exists(path)) {
            TImage photo = MakeBenchPhoto(4000, 3000, 6, unsigned(i + 1));
            TImageJPEG codec(90);
            photo.SetImage(&codec, path.c_str());
        }
        photos.push_back({ path, 1 });
    }
    const std::string layout = (folder / "one.xml").string();
    // The temporary stream closes at the end of this statement, so the layout is completely on
    // disk before LoadTemplate reads it.
    std::ofstream(layout) << "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
                             "<frame_group id=\"0\"><frame><origin left=\"1500\" top=\"2000\"/><size width=\"18000\" "
                             "height=\"25000\"/></frame></frame_group></label_template>";
    lum::print::PrintCore* core = lum::print::PrintCore::Instance();
    core->LoadTemplate(layout.c_str(), photos);
    Window frame(SIZE { 620, 720 });
    UIPrintPreviewWnd preview;
    preview.Create(CRect(0, 0, 600, 700), &frame, 0);
    preview.SetPage(0); // as the print step shows its first page on entry
    // Handles the messages left from creating and first showing the preview, so that the first
    // timed turn doesn't pay for them.
    lum::user::PumpUntilIdle();
    // The fixed seed gives the same page sequence on every run, which keeps results comparable. A
    // page may come up twice.
    std::mt19937 random(7);
    double total = 0, worst = 0;
    int turns = 0;
    for (auto _ : state) {
        const int page = int(random() % kPages);
        const auto start = Clock::now();
        preview.SetPage(page);
        // Paints at once instead of waiting for the message loop; without it the painting would
        // fall outside the measured time.
        preview.UpdateWindow();
        const double ms = Milliseconds(Clock::now() - start);
        total += ms;
        worst = std::max(worst, ms);
        ++turns;
    }
    state.counters["pages"] = core->GetPageCount();
    state.counters["mean_ms"] = total / std::max(1, turns);
    state.counters["worst_ms"] = worst;
    // Judged by the slowest turn: one of 120 ms misses the target even if the mean is 40 ms.
    state.SetLabel(worst < kPageTargetMs ? "target 100 ms: met" : "target 100 ms: MISSED");
    preview.DestroyWindow();
    lum::print::PrintCore::DestroyInstance();
}

void OpenTheTemplateList(benchmark::State& state)
{
    const fs::path folder = Folder() / "templates";
    fs::create_directories(folder);
    // Makers repeat every 20 files, so t0, t20 up to t480 belong to "Maker 0": 25 templates for
    // each maker.
    for (int i = 0; i < kTemplates; ++i)
        std::ofstream(folder / ("t" + std::to_string(i) + ".xml")) << TemplateXml("Maker " + std::to_string(i % 20), i);
    // Must follow the Folder() call above, which points the hives into the temporary folder.
    RegKey(RegKey::MachineProgramVersion, nullptr).SetString("TemplatePath", folder.c_str());
    Window frame(SIZE { 900, 700 });
    double total = 0, worst = 0;
    int opens = 0;
    size_t cells = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            // The inner block ends before the clock is read, so destroying the grid counts towards
            // each opening too.
            TemplateRenderWnd grid;
            grid.Create(&frame, CRect(0, 0, 900, 700), &frame, 0);
            std::vector<std::string> names;
            grid.GetCategoryNames(names);
            for (const std::string& name : names)
                benchmark::DoNotOptimize(grid.HasTemplates(name.c_str()));
            // The name has to match one written by the loop above, or there would be no templates
            // of that maker to show.
            grid.ShowCategory("Maker 0");
            grid.UpdateWindow();
            cells = grid.GetCells().size();
            grid.DestroyWindow();
        }
        const double ms = Milliseconds(Clock::now() - start);
        total += ms;
        worst = std::max(worst, ms);
        ++opens;
        // Leftover messages are handled off the library's clock, and don't spill into the next
        // opening.
        state.PauseTiming();
        lum::user::PumpUntilIdle();
        state.ResumeTiming();
    }
    state.counters["templates"] = kTemplates;
    state.counters["cells_shown"] = double(cells);
    state.counters["mean_ms"] = total / std::max(1, opens);
    state.counters["worst_ms"] = worst;
    // Judged by the mean, unlike the page turn: openings of 150 and 220 ms average 185 and still
    // meet the target.
    state.SetLabel(total / std::max(1, opens) < kListTargetMs ? "target 200 ms: met" : "target 200 ms: MISSED");
}

} // namespace

// A fixed count stops the library from calling the function again with growing counts, which would
// repeat the setup.
BENCHMARK(TurnToAPage)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(OpenTheTemplateList)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // text needs the fonts of a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs while the application object still exists, after the last benchmark has finished with
    // its windows.
    DestroyDataCacheManager();
    std::error_code ignored;
    // The error_code overload keeps a failed clean-up from throwing.
    fs::remove_all(Folder(), ignored);
    return 0;
}
