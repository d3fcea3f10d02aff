// The decoration editor's drawing window: dragging a selected photo across a
// page of 30 glyphs at zoom 100 must repaint within 16 ms a frame, and opening
// a 12-megapixel photo must show its page within 300 ms. The drag is driven
// through the window system's input harness as a person drags; each frame is
// the pointer's move and the paint it causes.
//
// Last figures, pinned to two cores of the shared 8-core machine. Drag, load
// 26: a frame 0.25 ms on average (worst 0.40 ms), the release (the move command
// and the page's repaint) 17 ms. Opening, load 22-26: 69-98 ms on average
// (worst 75-324 ms, the first opening of a run), processor time the same, with
// the photo decoded at a quarter for the screen-sized page; against 462-535 ms
// for the same opening with the photo decoded whole (argument 1, the baseline
// of the same run). Before the screen-scale decode, at a load of 30: 1.16 s, of
// which 0.59 s was the whole decode and the rest the first paint's scaling of
// the whole picture.
#include "BenchPhoto.h"

#include "editor_ui/DecorCore.h"
#include "editor_ui/DrawWnd.h"
#include "editor_ui/EditController.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/Material.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace lum::editor;
namespace fs = std::filesystem;

constexpr double kFrameTargetMs = 16.0;
constexpr double kOpenTargetMs = 300.0;

double Milliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Folder {
    fs::path path;
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "editor-bench.XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

bool WritePhoto(const std::string& path, int width, int height, unsigned seed)
{
    TImage photo = MakeBenchPhoto(width, height, 6, seed);
    std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(path.c_str()));
    return writer && photo.SetImage(writer.get(), path.c_str(), 1) >= 0;
}

// A frame with a drawing window on the decor document.
struct Host {
    CWnd frame;
    DrawWnd draw;

    Host()
    {
        frame.CreateEx(0, nullptr, "editor bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1000, 760, nullptr,
                       nullptr);
        draw.SetPageSource(&DecorCore::Instance());
        draw.CreateDrawWnd(&frame, CRect(0, 0, 1000, 760));
    }
    ~Host()
    {
        draw.DestroyWindow();
        frame.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    // What the scene does as it shows: the page at zoom 100, fitted to the
    // window; it paints at the next paint.
    void Show(bool fit)
    {
        DecorCore& document = DecorCore::Instance();
        draw.SetDocument(document.GetPageWidth(), document.GetPageHeight(), 0.03f, 0.03f, -1, -1);
        draw.ScrollToPosition(0, 0);
        if (fit) {
            CRect client;
            draw.GetClientRect(&client);
            draw.FitZoom(client.Width(), client.Height());
        }
    }
    POINT ToScreen(POINT page)
    {
        draw.GetLayout().GetCurrentPage()->PageToWindow(&page, 1);
        ::ClientToScreen(draw.GetSafeHwnd(), &page);
        return page;
    }
};

// 30 glyphs on the page (shapes, and the dragged photo among them) at zoom 100.
void DragAPhotoAcrossThePage(benchmark::State& state)
{
    Folder folder;
    const std::string background = (folder.path / "background.jpg").string();
    const std::string dropped = (folder.path / "dropped.jpg").string();
    WritePhoto(background, 3000, 2000, 1);
    WritePhoto(dropped, 1600, 1200, 2);
    DecorCore::Instance().Open(background.c_str());
    {
        Host host;
        host.Show(false);
        host.draw.UpdateWindow();
        GlyphComposite* layer = AsContainer(DecorCore::Instance().GetDecorationLayer(0));
        EditController& controller = EditController::Instance();
        for (int i = 0; i < 29; ++i) {
            std::unique_ptr<Glyph> shape = CreateShapeGlyph(GlyphTag(i % 2 ? "STEL" : "STRC"), 2500 + (i % 6) * 4200,
                2500 + (i / 6) * 3800, 3000, 2400, (i * 150) % 3600, 0, 60, 0xFF202020, 2, 0xC0000000u | (i * 0x081020));
            controller.InsertGlyph(layer, shape.release());
        }
        std::unique_ptr<Glyph> photo = CreateFittedPictureGlyph(8000, 9000, 9000, 9000, 0, dropped.c_str(), 0);
        Glyph* moved = photo.get();
        controller.InsertGlyph(layer, photo.release());
        host.draw.GetTracker().UpdateFromSelection();
        host.draw.UpdateWindow();
        lum::user::PumpUntilIdle();

        double total = 0;
        double worst = 0;
        int frames = 0;
        double releaseTotal = 0;
        int releases = 0;
        for (auto _ : state) {
            state.PauseTiming();
            const POINT start { moved->GetInt(tag::PX), moved->GetInt(tag::PY) };
            const int direction = start.x < 14000 ? 1 : -1;
            lum::user::InjectMouse(WM_MOUSEMOVE, host.ToScreen(start));
            lum::user::InjectMouse(WM_LBUTTONDOWN, host.ToScreen(start), MK_LBUTTON);
            lum::user::PumpUntilIdle();
            state.ResumeTiming();
            // 40 frames of 6 pixels each, along the page.
            POINT point = start;
            for (int step = 0; step < 40; ++step) {
                point.x += direction * 200;
                point.y += (step % 2 ? 40 : -40);
                const auto begin = std::chrono::steady_clock::now();
                lum::user::InjectMouse(WM_MOUSEMOVE, host.ToScreen(point), MK_LBUTTON);
                lum::user::PumpUntilIdle();
                host.draw.UpdateWindow();
                const double ms = Milliseconds(std::chrono::steady_clock::now() - begin);
                total += ms;
                worst = std::max(worst, ms);
                ++frames;
            }
            const auto begin = std::chrono::steady_clock::now();
            lum::user::InjectMouse(WM_LBUTTONUP, host.ToScreen(point));
            lum::user::PumpUntilIdle();
            host.draw.UpdateWindow();
            releaseTotal += Milliseconds(std::chrono::steady_clock::now() - begin);
            ++releases;
        }
        state.counters["frame_mean_ms"] = total / frames;
        state.counters["frame_worst_ms"] = worst;
        state.counters["release_mean_ms"] = releaseTotal / releases;
        state.SetLabel(total / frames < kFrameTargetMs ? "target 16 ms a frame: met" : "target 16 ms a frame: MISSED");
    }
    DecorCore::Instance().Reset();
    DecorCore::DestroyInstance();
}

// A 12-megapixel photo opened and its page shown (fitted and painted). With
// argument 1 the photo is decoded whole as it opens, as the editor did before
// it decoded at the screen's scale: the baseline of the same run.
void OpenATwelveMegapixelPhoto(benchmark::State& state)
{
    const bool whole = state.range(0) == 1;
    Folder folder;
    const std::string photo = (folder.path / "twelve.jpg").string();
    WritePhoto(photo, 4000, 3000, 3);
    double total = 0;
    double worst = 0;
    double opening = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        DecorCore::Instance().Open(photo.c_str());
        if (whole) {
            Glyph* picture = AsContainer(DecorCore::Instance().GetPhotoLayer())->GetChild(0);
            MaterialStocker::Instance().Get(picture->GetInt(tag::MaterialId))->GetImageHandle();
        }
        opening += Milliseconds(std::chrono::steady_clock::now() - begin);
        {
            Host host;
            host.Show(true);
            host.draw.UpdateWindow();
            const double ms = Milliseconds(std::chrono::steady_clock::now() - begin);
            total += ms;
            worst = std::max(worst, ms);
            ++runs;
            state.PauseTiming();
        }
        DecorCore::Instance().Reset();
        DecorCore::DestroyInstance();
        state.ResumeTiming();
    }
    state.counters["mean_ms"] = total / runs;
    state.counters["worst_ms"] = worst;
    state.counters["decode_mean_ms"] = opening / runs;
    state.SetLabel(total / runs < kOpenTargetMs ? "target 300 ms: met" : "target 300 ms: MISSED");
}

} // namespace

BENCHMARK(DragAPhotoAcrossThePage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenATwelveMegapixelPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(8);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // text needs the fonts of a GUI application
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
