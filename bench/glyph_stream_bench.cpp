// Saving and loading a page of 200 glyphs through the glyph stream: lines,
// shapes, decorated texts and pen strokes (materials and brushes embedded once
// each, as a saved page has them).
#include "editor/BrushTable.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphStream.h"
#include "editor/MaterialStocker.h"
#include "editor/PenStroke.h"

#include "afxfile.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <vector>

using namespace lum::editor;

namespace {

// Builds the same page on every call: i % 4 picks the kind, giving 50 glyphs of each. release()
// gives up the smart pointer's hold on each glyph as it passes to the page.
std::unique_ptr<GlyphComposite> Page()
{
    auto page = std::make_unique<GlyphComposite>();
    TextStyle style;
    style.text = "A line of text on the page";
    style.face1 = "DejaVu Sans";
    style.fillKind = 5;
    style.edge1Width = 80;
    for (int i = 0; i < 200; ++i) {
        // Ten columns by twenty rows; the last glyph, i = 199, lands at x = 18100, y = 27600.
        const int32_t x = 1000 + (i % 10) * 1900, y = 1000 + (i / 10) * 1400;
        switch (i % 4) {
        case 0:
            page->AddChild(CreateLineGlyph(x, y, x + 1500, y + 700, 0, 40, 0xFF000000 + uint32_t(i)).release());
            break;
        case 1:
            // i stays below 256, so adding it changes only the lowest byte of the colour.
            page->AddChild(CreateShapeGlyph(GlyphTag("STHT"), x, y, 1500, 1200, 0, 300, 30, 0xFF0000FF, 2,
                0xFF00FF00 + uint32_t(i)).release());
            break;
        case 2:
            page->AddChild(CreateTextExGlyph(x, y, 1800, 600, 0, style, nullptr).release());
            break;
        default: {
            auto stroke = CreatePenStroke(GlyphTag("PNCR"));
            std::vector<POINT> points;
            std::vector<int32_t> values;
            // A zigzag within the 1500 x 400 box given below: x ends at 99 * 15 = 1485 and y wraps
            // below 400, so k = 11 gives (165, 7). Only the first point has the value 0.
            for (int k = 0; k < 100; ++k)
                points.push_back({ k * 15, (k * 37) % 400 }), values.push_back(k ? 250 : 0);
            stroke->AppendPoints(points.data(), values.data(), int32_t(points.size()));
            page->AddChild(CreatePenPathGlyph(x, y, 1500, 400, 0, *stroke).release());
        }
        }
    }
    return page;
}

std::vector<uint8_t> Save(GlyphComposite& page)
{
    // Grows in steps of 1 MiB, so a save rarely has to reallocate.
    CMemFile file(1 << 20);
    GlyphStreamOptions options;
    options.flags = 1;
    WriteGlyphDocument(&file, &page, &options);
    std::vector<uint8_t> bytes(size_t(file.GetLength()));
    // Writing leaves the position at the end, where a read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

void SavePage(benchmark::State& state)
{
    auto page = Page();
    size_t size = 0;
    // The timing covers the whole of Save, including the copy into the vector; the page is built
    // once, beforehand.
    for (auto _ : state)
        size = Save(*page).size();
    state.counters["bytes"] = double(size);
}

void LoadPage(benchmark::State& state)
{
    auto page = Page();
    std::vector<uint8_t> bytes = Save(*page);
    for (auto _ : state) {
        // CMemFile works directly on the buffer it is given, so each load gets a fresh copy,
        // declared first so that it outlives the file. This copying is timed too.
        std::vector<uint8_t> copy = bytes;
        CMemFile file(copy.data(), UINT(copy.size()));
        // A new target for each iteration, so children never pile up from one load to the next.
        GlyphComposite target;
        GlyphStreamOptions options;
        options.flags = 1;
        ReadGlyphStream(&file, &target, &options);
        benchmark::DoNotOptimize(target.GetChildCount());
    }
}

} // namespace

BENCHMARK(SavePage)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPage)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The shared tables are let go while app still exists; it is destroyed only when main returns.
    MaterialStocker::Release();
    BrushTable::Destroy();
    return 0;
}
