// Stepping to the next photo in the view scene, on a folder of camera-like
// photos (4000 x 3000 JPEGs with a 160 x 120 thumbnail in their Exif block, as
// cameras write them): the time until the preview is painted in the
// view (target under 30 ms) and until the loader's full picture is painted
// there (target under 120 ms), each photo once, over 20 steps; median and
// worst. "Painted" means the view's paint after the picture arrived has run
// (UpdateWindow). For comparison, the loader's decode alone and
// "djpeg -scale 3/8" of one photo (the reduced decode the full picture needs
// in the bench's view of 1168 x 837), process start taken off.
//
// viewer_step_bench [look ms] [--keep DIR]: the time the user looks at each photo once its
// full picture is shown before stepping on (default 0: back to back); the
// loader makes the next photo's preview meanwhile. --keep makes the photos in
// DIR once and keeps them for the next run (for profiling the steps alone).
// Last figures (cores 6 and 7, load 8-9, three runs): back to back, preview
// painted 7.0-7.6 ms, full picture (decoded at 3/8 for the view) 54-57 ms,
// against 8.5-10.9 and 49-50 ms (at 1/4) for main run alternately
// (bench/README.md).
#include "browserview/LumarcSceneViewer.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "resources/viewer_ids.h"

#include "BenchPhotos.h"
#include "duzo_effect.h"
#include "test_oriented_photos.h"
#include "user.h"
#include "user/Display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

using namespace benchphotos;

namespace {

void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int lookMs = 0;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else
            lookMs = std::max(0, std::atoi(argv[i]));
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!lum::user::StartDisplay(argc, argv))
        return 1;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/viewer-bench.XXXXXX";
    if (keep.empty() && !mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir(keep.empty() ? pattern : keep);
    std::filesystem::create_directories(dir);
    // A fresh disk cache each run: the strip's thumbnails are made meanwhile.
    std::filesystem::remove_all(dir / "cache");
    constexpr int kPhotos = 21;
    std::mt19937 rng(11);
    // The items as a browser makes them: registered with a render manager,
    // whose worker makes the strip's thumbnails.
    DataCacheManager manager((dir / "cache").string().c_str());
    auto items = std::make_shared<WrapCoreList>();
    std::vector<std::string> paths;
    for (int i = 0; i < kPhotos; ++i) {
        const std::string path = (dir / ("photo" + std::to_string(i) + ".jpg")).string();
        if (!std::filesystem::exists(path)) {
            TImage photo = MakePhoto(rng, 4000, 3000);
            std::vector<BYTE> jpeg, thumbnail;
            TImageJPEG(92).Encode(photo, jpeg);
            TEffectImage::Resize(&photo, 160, 120);
            TImageJPEG(75).Encode(photo, thumbnail);
            jpeg = lum::test::WithEmbeddedThumbnail(std::move(jpeg), thumbnail, 1);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                        static_cast<std::streamsize>(jpeg.size()));
        }
        paths.push_back(path);
        auto* item = new WrapCoreForImage(path.c_str(), nullptr, &manager, TRUE);
        manager.AddItem(item);
        items->Add(item);
    }
    CWnd frame;
    frame.CreateEx(0, nullptr, "viewer bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 900, nullptr, nullptr);
    LumarcSceneViewer viewer;
    viewer.SetItems(items);
    viewer.CreateScene(nullptr, &frame, 125);
    // Waiting as the program's message loop does (a thread spinning here
    // would take a processor from the loader's threads). `decoded` gets the
    // time the loader's decode was counted.
    auto waitFull = [&](int decodes, Clock::time_point start, double* decoded) {
        while (!viewer.GetFullImage() || viewer.GetPreviewImage()) {
            if (decoded && *decoded == 0 && viewer.GetLoader()->GetDecodeCount() != decodes)
                *decoded = Seconds(Clock::now() - start) * 1000;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            Pump();
        }
        if (decoded && *decoded == 0)
            *decoded = Seconds(Clock::now() - start) * 1000;
    };
    waitFull(0, Clock::now(), nullptr);
    std::vector<double> preview, full, decoded;
    for (int step = 1; step < kPhotos; ++step) {
        const int decodes = viewer.GetLoader()->GetDecodeCount();
        const auto start = Clock::now();
        viewer.SendMessage(WM_COMMAND, ID_VIEW_NEXT, 0);
        viewer.GetView().UpdateWindow();
        preview.push_back(Seconds(Clock::now() - start) * 1000);
        double decodedAt = 0;
        waitFull(decodes, start, &decodedAt);
        decoded.push_back(decodedAt);
        viewer.GetView().UpdateWindow();
        full.push_back(Seconds(Clock::now() - start) * 1000);
        for (const auto looked = Clock::now(); Seconds(Clock::now() - looked) * 1000 < lookMs;) {
            Pump();
            ::Sleep(5);
        }
    }
    std::printf("decoded by loader median %6.1f ms\n", Median(decoded));
    std::printf("steps %zu over 4000x3000 JPEGs, each looked at for %d ms\n", preview.size(), lookMs);
    std::printf("preview shown     median %6.1f ms  worst %6.1f ms  (target < 30)\n", Median(preview),
                *std::max_element(preview.begin(), preview.end()));
    std::printf("full picture      median %6.1f ms  worst %6.1f ms  (target < 120)\n", Median(full),
                *std::max_element(full.begin(), full.end()));
    {
        std::vector<double> direct;
        CRect view;
        viewer.GetView().GetClientRect(&view);
        for (int i = 0; i < 5; ++i) {
            auto t = Clock::now();
            delete ViewerImageLoader::LoadViewerImage(paths[static_cast<size_t>(i)].c_str(),
                                                      { view.Width(), view.Height() });
            direct.push_back(Seconds(Clock::now() - t) * 1000);
        }
        std::printf("the loader's decode alone (for a view of %d x %d)  median %6.1f ms\n", view.Width(),
                    view.Height(), Median(direct));
    }
    if (HaveTool("djpeg")) {
        double best = 1e9, startCost = 1e9;
        for (int r = 0; r < 3; ++r) {
            auto t = Clock::now();
            Run({ "djpeg", "-scale", "3/8", "-outfile", "/dev/null", paths[0] }, false);
            best = std::min(best, Seconds(Clock::now() - t));
            t = Clock::now();
            Run({ "djpeg", "-version" }, false);
            startCost = std::min(startCost, Seconds(Clock::now() - t));
        }
        std::printf("djpeg -scale 3/8  %6.1f ms (process start of %.1f ms taken off)\n", (best - startCost) * 1000,
                    startCost * 1000);
    }
    viewer.DestroyWindow();
    frame.DestroyWindow();
    Pump();
    items.reset();
    if (keep.empty())
        std::filesystem::remove_all(dir);
    lum::user::StopDisplay();
    return 0;
}
