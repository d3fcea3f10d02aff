// The palette host follows the selection: switching the selection between a
// text and a shape shows the right Change palette (the old one destroyed, the
// new one made, filled from the glyph and laid out) in under 30 ms. Each
// iteration is one switch, timed from the selection notice to the end of its
// handling with everything it posted; the mean of each direction must meet
// the target.
// Last figures (load 36, two cores): 4.2 ms a switch (5.6 to the text, 2.9
// to the shape palette), worst 8.7 ms.
#include "palettes/ShapePalettes.h"
#include "palettes/TextPalettes.h"
#include "palettes/ToolPaletteWnd.h"

#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"

#include "afxwin.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kTargetMs = 30.0;
using lum::editor::Glyph;
using lum::editor::GlyphTag;

struct Editor {
    CWnd frame;
    CWnd draw;
    ToolPaletteWnd host;
    std::unique_ptr<Glyph> page { lum::editor::CreateGlyphOfType(lum::editor::tag::Page) };
    Glyph* text { nullptr };
    Glyph* shape { nullptr };

    Editor()
    {
        frame.CreateEx(0, nullptr, "palette bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 700, nullptr,
                       nullptr);
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
        draw.Create(cls, "Draw Window", WS_CHILD | WS_VISIBLE, RECT { 270, 0, 890, 690 }, &frame, 0);
        host.Create(RECT { 0, 0, 265, 690 }, &draw, &frame, 0);
        auto* composite = static_cast<lum::editor::GlyphComposite*>(page.get());
        lum::editor::TextStyle style;
        style.text = "Text";
        style.face1 = style.face2 = "DejaVu Sans";
        style.fontSize = 700;
        style.color = 0xFF0000FF;
        text = composite->AddChild(lum::editor::CreateTextGlyph(3000, 3000, 4000, 1000, 0, style).release());
        shape = composite->AddChild(lum::editor::CreateShapeGlyph(GlyphTag("STRC"), 2000, 2000, 2000, 2000, 0, 300, 150,
                                                                  0xFF0000FF, 2, 0xFF00FF00)
                                        .release());
        lum::user::PumpUntilIdle();
    }
    ~Editor()
    {
        lum::editor::SelectedGlyph::Instance().Clear();
        host.DestroyWindow();
        frame.DestroyWindow();
        page.reset();
        lum::editor::MaterialStocker::Release();
    }
    // The selection notice reaches the host as the editor posts it.
    void Select(Glyph* glyph)
    {
        lum::editor::SelectedGlyph::Instance().Select(glyph);
        lum::user::PumpUntilIdle();
    }
};

void SwitchBetweenTextAndShape(benchmark::State& state)
{
    Editor editor;
    // The first showing loads the fonts and the pictures: not a switch.
    editor.Select(editor.text);
    editor.Select(editor.shape);
    double total = 0, worst = 0, textTotal = 0, shapeTotal = 0;
    int switches = 0;
    bool wrong = false;
    bool toText = true;
    for (auto _ : state) {
        Glyph* next = toText ? editor.text : editor.shape;
        const auto start = std::chrono::steady_clock::now();
        editor.Select(next);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const bool right = toText ? dynamic_cast<ChangeTextPaletteWnd*>(editor.host.GetPropertyPalette()) != nullptr
                                  : dynamic_cast<ChangeShapePalette*>(editor.host.GetPropertyPalette()) != nullptr;
        wrong = wrong || !right;
        total += ms;
        (toText ? textTotal : shapeTotal) += ms;
        worst = std::max(worst, ms);
        ++switches;
        toText = !toText;
    }
    state.counters["mean_ms"] = total / switches;
    state.counters["worst_ms"] = worst;
    state.counters["to_text_ms"] = textTotal / ((switches + 1) / 2);
    state.counters["to_shape_ms"] = shapeTotal / (switches / 2);
    const double slower = std::max(textTotal / ((switches + 1) / 2), shapeTotal / (switches / 2));
    state.SetLabel(wrong ? "WRONG PALETTE SHOWN" : slower < kTargetMs ? "target 30 ms: met" : "target 30 ms: MISSED");
}

} // namespace

BENCHMARK(SwitchBetweenTextAndShape)->Unit(benchmark::kMillisecond)->Iterations(60);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // the palettes draw text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
