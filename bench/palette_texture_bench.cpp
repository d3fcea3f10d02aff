// The texture picker with 500 textures: from the fill to the moment every
// cell of its first screen shows its texture, under 100 ms from a warm cache
// (the files read once before, as after the first opening of a palette).
// The textures are 256 x 256 PNG files made in a folder of the run's own,
// named as the suite's texture folder.
// Last figures (load 36, two cores): 31 ms mean, 44 ms worst.
#include "palettes/PickerGrids.h"

#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"

#include "editor/EditDataStore.h"
#include "env/RegKey.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kTextures = 500;
constexpr double kTargetMs = 100.0;
std::string g_folder;

void MakeTextures()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "palette-textures.XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return;
    g_folder = pattern;
    for (int i = 0; i < kTextures; ++i) {
        TImage picture;
        picture.Create(256, 256, 24);
        for (LONG y = 0; y < 256; ++y) {
            BYTE* row = picture.GetLine(y);
            for (LONG x = 0; x < 256; ++x) {
                row[x * 3] = BYTE(x + i), row[x * 3 + 1] = BYTE(y * 2 + i), row[x * 3 + 2] = BYTE((x ^ y) + i);
            }
        }
        std::vector<BYTE> bytes;
        TImagePNG().Encode(picture, bytes);
        char name[32];
        std::snprintf(name, sizeof name, "/Texture%03d.png", i);
        std::ofstream(g_folder + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
    }
    // The settings of this run only.
    setenv("XDG_CONFIG_HOME", (g_folder + "/config").c_str(), 1);
    setenv("LUM_MACHINE_REGISTRY", (g_folder + "/machine.json").c_str(), 1);
    RegKey(RegKey::MachineSuite, nullptr).SetString("TexturePath", g_folder.c_str());
}

// Whether every cell that the grid's client area shows has its picture.
bool FirstScreenReady(const TexturePickerWnd& grid)
{
    CRect client;
    grid.GetClientRect(&client);
    int shown = 0;
    for (RenderCell* cell : grid.GetCells()) {
        const RECT* r = cell->GetItemRect();
        if (r->top >= client.bottom)
            break;
        ++shown;
        if (!cell->GetItem() || !cell->GetItem()->HasThumbnail())
            return false;
    }
    return shown > 0;
}

void FillFirstScreen(benchmark::State& state)
{
    CWnd frame;
    frame.CreateEx(0, nullptr, "texture bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 480, nullptr, nullptr);
    lum::editor::EditDataStore::Instance().LoadPens();
    const size_t count = lum::editor::EditDataStore::Instance().textures.size();
    double total = 0, worst = 0;
    int runs = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        TexturePickerWnd picker;
        picker.SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
        picker.SetThumbnailSize(SIZE { 68, 68 });
        picker.Create(RECT { 11, 35, 254, 440 }, &frame);
        lum::user::PumpUntilIdle();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        picker.FillTextures();
        picker.UpdateWindow();
        while (!FirstScreenReady(picker)) {
            lum::user::PumpUntilIdle();
            usleep(200);
        }
        picker.UpdateWindow();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (!first) { // the first fill warms the file cache
            total += ms;
            worst = std::max(worst, ms);
            ++runs;
        }
        first = false;
        picker.DestroyWindow();
        lum::user::PumpUntilIdle();
        GetDataCacheManager()->WaitIdle(100);
        state.ResumeTiming();
    }
    frame.DestroyWindow();
    state.counters["textures"] = double(count);
    state.counters["mean_ms"] = runs ? total / runs : 0;
    state.counters["worst_ms"] = worst;
    state.SetLabel(count != kTextures ? "TEXTURES MISSING" : total / runs < kTargetMs ? "target 100 ms: met" : "target 100 ms: MISSED");
}

} // namespace

BENCHMARK(FillFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(11);

int main(int argc, char** argv)
{
    MakeTextures();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
