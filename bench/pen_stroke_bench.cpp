// Live pen strokes: each new segment of a 2,000-point stroke drawn at screen
// scale (an A4 page at 0.03 pixels per page unit), for every pen kind. The
// figure is the time of one AddPoint: drawing the segment, composing the
// changed area and copying it to the window.
#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/PenKinds.h"

#include "duzo.h"
#include "duzo_brush.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace lum::editor;

namespace {

const char* const kKinds[] = { "PNSD", "PNEG", "PNCR", "PNZZ", "PNK2", "PNRB", "PNST", "PNHT", "PNCH", "PNSQ", "PNSR",
    "PNHA", "PNFM", "PNAO", "PNAC", "PNAA", "PNAE", "PNAN", "PNAP", "PNAB", "PNAL" };

std::unique_ptr<TBrushTexture> Texture(int bits)
{
    TImage picture;
    picture.Create(64, 64, bits);
    for (DWORD i = 0; i < picture.GetSize(); ++i)
        picture.GetBits()[i] = BYTE(i * 37);
    auto brush = std::make_unique<TBrushTexture>();
    brush->SetTextureImage(&picture);
    return brush;
}

// A wandering line over the page, one point every 60 page units.
POINT PointAt(int i)
{
    const double t = i * 0.02;
    return POINT { LONG(10500 + 8000 * std::sin(t * 0.7)), LONG(14850 + 12000 * std::sin(t * 0.31 + 1)) };
}

void LiveSegment(benchmark::State& state)
{
    const char* kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    CanvasMapper canvas;
    canvas.Create(21000, 29700, 0.03f, 0.03f);
    canvas.Render(nullptr);
    TImage window;
    window.Create(canvas.GetViewWidth(), canvas.GetViewHeight(), 24);
    HDC dc = window.GetDC();
    std::unique_ptr<PenStroke> stroke;
    int i = 0;
    for (auto _ : state) {
        if (!stroke || i == 2000) {
            state.PauseTiming();
            stroke = CreatePenStroke(GlyphTagAt(kind));
            stroke->SetWidth(400);
            stroke->SetColor(0x960080FF);
            stroke->SetBorderColor(0xFFFFFF);
            stroke->SetBorderWidth(120);
            if (std::string(kind) == "PNAP")
                stroke->SetTexture(Texture(8).get());
            else if (std::string(kind) == "PNAB" || std::string(kind) == "PNAL")
                stroke->SetTexture(Texture(24).get());
            stroke->AddPoint(dc, &canvas, PointAt(0), 0);
            i = 1;
            state.ResumeTiming();
        }
        stroke->AddPoint(dc, &canvas, PointAt(i), 400);
        ++i;
    }
    window.ReleaseDC();
}

} // namespace

BENCHMARK(LiveSegment)->DenseRange(0, int(std::size(kKinds)) - 1)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    BrushTable::Destroy();
    return 0;
}
