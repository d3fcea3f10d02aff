// Stepping to the next photo in the view scene, on a folder of camera-like
// photos (4000 x 3000 JPEGs with a 160 x 120 thumbnail in their Exif block, as
// cameras write them): the time until the preview (or the full picture,
// where a step shows that first) is painted in the view (target under 30 ms) and until the loader's full picture is painted
// there (target under 120 ms), each photo once, over 20 steps; median and
// worst. "Painted" means the view's paint after the picture arrived has run
// (UpdateWindow). For comparison, the loader's decode alone and
// "djpeg -scale 3/8" of one photo (the reduced decode the full picture needs
// in the bench's view of 1168 x 837), process start taken off.
//
// viewer_step_bench [look ms] [--keep DIR] [--camera] [--thumbnails-made] [--jump] [--held]: the time the user looks at each photo once its
// full picture is shown before stepping on (default 0: back to back); the
// loader makes the next photo's preview meanwhile. --keep makes the photos in
// DIR once and keeps them for the next run (for profiling the steps alone).
// --camera steps through photos as cameras write them instead: 12 megapixels
// of 4:3 and 24 of 3:2 in turn, with a camera's sensor noise (3.8 and 7.5 MB),
// every other pair with a 160 x 120 Exif thumbnail, letterboxed for the 3:2
// ones; djpeg is then timed on one of each size at the scale each needs.
// --thumbnails-made: every photo's thumbnail is made before the view opens,
// as when the user comes from the browser's list that showed them. --jump:
// each step goes on by two photos (as a pick in the strip does), to one
// not made ahead. --held: a key held down instead, a step every 30 ms for
// 2 s (the keyboard's repeat), then the time until the last photo's full
// picture is painted: what the photos passed still cost then (decodes
// given up: those of photos the user had left).
// Last figures (cores 6 and 7, load 8-9, three runs): back to back, preview
// painted 7.0-7.6 ms, full picture (decoded at 3/8 for the view) 54-57 ms,
// against 8.5-10.9 and 49-50 ms (at 1/4) for main run alternately
// (bench/README.md). With --camera (load 6-7, three runs): 12 MP preview
// 15-22 ms and full picture 82-102 ms; 24 MP 26-38 and 139-173 ms, where
// djpeg -scale 2/8 alone takes 86-125 ms. With every photo made whole ahead
// on two lanes (load 11-15, five runs against main in turn): 24 MP full
// picture 88-108 ms (main 101-121), 12 MP 20-39 ms (main 67-76).
#include "browserview/LumarcSceneViewer.h"

#include "env/FreedMemory.h"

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
#include <cmath>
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

// The smallest eighth of a photo's size that still covers it fitted into
// the view, as djpeg's -scale argument ("3/8").
std::string ScaleForView(LONG width, LONG height, LONG viewWidth, LONG viewHeight)
{
    const double fit = std::min(double(viewWidth) / double(width), double(viewHeight) / double(height));
    int eighths = 1;
    while (eighths < 8 && double(eighths) / 8.0 < fit)
        ++eighths;
    return std::to_string(eighths) + "/8";
}

} // namespace

int main(int argc, char** argv)
{
    // As the program does at its start (app/lumarchive_main.cpp): without it
    // every camera file read and every picture decoded lands on fresh pages.
    lum::KeepFreedMemoryForReuse();
    int lookMs = 0;
    std::string keep;
    bool camera = false;
    bool thumbnailsMade = false;
    int jump = 1; // photos a step goes on by
    bool held = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else if (!std::strcmp(argv[i], "--camera"))
            camera = true;
        else if (!std::strcmp(argv[i], "--thumbnails-made"))
            thumbnailsMade = true;
        else if (!std::strcmp(argv[i], "--jump"))
            jump = 2;
        else if (!std::strcmp(argv[i], "--held"))
            held = true;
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
        const std::string path = (dir / ((camera ? "camera" : "photo") + std::to_string(i) + ".jpg")).string();
        if (camera && !std::filesystem::exists(path)) {
            const std::vector<BYTE> jpeg = CameraJpeg(rng, i % 2 == 1, (i / 2) % 2 == 0);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                        static_cast<std::streamsize>(jpeg.size()));
        } else if (!std::filesystem::exists(path)) {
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
    // As after the browser's list showed them: every item's thumbnail made
    // before the view opens (what a step to a photo without an Exif
    // thumbnail, still being made whole, shows meanwhile).
    if (thumbnailsMade)
        for (int i = 0; i < items->Count(); ++i)
            items->At(i)->CreateThumbnail();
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
    if (held) {
        // The repeat of a key held down: a step every 30 ms (a step that
        // takes longer delays the next, as the key's next repeat waits in the
        // queue), messages handled between them as the program's loop does.
        const int decodesBefore = viewer.GetLoader()->GetDecodeCount();
        const auto start = Clock::now();
        int steps = 0;
        double longestStep = 0;
        // Released on a photo of the camera run's larger size (a step more
        // at most), so that runs compare alike.
        auto releaseNow = [&] {
            return Seconds(Clock::now() - start) >= 2.0 && (!camera || viewer.GetCurrentIndex() % 2 == 1);
        };
        for (auto next = start; !releaseNow(); next += std::chrono::milliseconds(30)) {
            while (Clock::now() < next) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
                Pump();
            }
            const auto stepStart = Clock::now();
            viewer.SendMessage(WM_COMMAND, ID_VIEW_NEXT, 0);
            longestStep = std::max(longestStep, Seconds(Clock::now() - stepStart) * 1000);
            ++steps;
        }
        const auto released = Clock::now();
        waitFull(0, released, nullptr);
        viewer.GetView().UpdateWindow();
        const double last = Seconds(Clock::now() - released) * 1000;
        std::printf("held key: %d steps in %.0f ms (longest step %.1f ms), full decodes %d, given up %d\n", steps,
                    Seconds(released - start) * 1000, longestStep,
                    viewer.GetLoader()->GetDecodeCount() - decodesBefore, viewer.GetLoader()->GetGivenUpCount());
        std::printf("last photo (%d, %s) full picture painted %6.1f ms after the key's release\n",
                    viewer.GetCurrentIndex(), viewer.GetCurrentIndex() % 2 ? "24 MP" : "12 MP", last);
        viewer.DestroyWindow();
        frame.DestroyWindow();
        Pump();
        items.reset();
        if (keep.empty())
            std::filesystem::remove_all(dir);
        lum::user::StopDisplay();
        return 0;
    }
    std::vector<double> preview, full, decoded;
    std::vector<int> shown; // the photo each step went to
    for (int step = 1; step < kPhotos; ++step) {
        const int decodes = viewer.GetLoader()->GetDecodeCount();
        const auto start = Clock::now();
        shown.push_back(step * jump % kPhotos);
        if (jump == 1)
            viewer.SendMessage(WM_COMMAND, ID_VIEW_NEXT, 0);
        else // a pick in the strip: not the photo made ahead
            viewer.GoTo(shown.back());
        // The first picture shown: the preview, or the full picture where
        // that is what the step shows first (made ahead, still in the making).
        while (!viewer.GetPreviewImage() && !viewer.GetFullImage()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
            Pump();
        }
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
    std::printf("steps %zu over %s JPEGs, each looked at for %d ms\n", preview.size(),
                camera ? "camera (4000x3000 and 6000x4000 in turn)" : "4000x3000", lookMs);
    std::printf("preview shown     median %6.1f ms  worst %6.1f ms  (target < 30)\n", Median(preview),
                *std::max_element(preview.begin(), preview.end()));
    std::printf("full picture      median %6.1f ms  worst %6.1f ms  (target < 120)\n", Median(full),
                *std::max_element(full.begin(), full.end()));
    if (camera) {
        for (size_t i = 0; i < preview.size(); ++i)
            std::printf("  step to %2zu (%s, %s): preview %6.1f ms, loader's decode counted %6.1f ms, full %6.1f ms\n",
                        size_t(shown[i]), shown[i] % 2 ? "24 MP" : "12 MP", (shown[i] / 2) % 2 == 0 ? "Exif thumbnail" : "none",
                        preview[i], decoded[i], full[i]);
        // Each size alone: the steps to photo 1, 3, 5... showed the 24 megapixels.
        for (int large = 0; large < 2; ++large) {
            std::vector<double> p, f;
            for (size_t i = 0; i < preview.size(); ++i)
                if (shown[i] % 2 == large) {
                    p.push_back(preview[i]);
                    f.push_back(full[i]);
                }
            std::printf("  %s: preview median %6.1f ms worst %6.1f; full picture median %6.1f ms worst %6.1f\n",
                        large ? "24 MP" : "12 MP", Median(p), *std::max_element(p.begin(), p.end()), Median(f),
                        *std::max_element(f.begin(), f.end()));
        }
    }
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
        CRect view;
        viewer.GetView().GetClientRect(&view);
        // One photo of each size the run has, at the scale the view needs of it.
        // With --camera also the 24 MP photo at 1/8 (a reduced preview of a
        // photo without an Exif thumbnail): the entropy decode of the whole
        // file is most of any scale's cost.
        const size_t sizes = camera ? 3 : 1;
        for (size_t which = 0; which < sizes; ++which) {
            const LONG width = which >= 1 ? 6000 : 4000, height = which >= 1 ? 4000 : 3000;
            const std::string scale = which == 2 ? "1/8" : ScaleForView(width, height, view.Width(), view.Height());
            double best = 1e9, startCost = 1e9;
            for (int r = 0; r < 3; ++r) {
                auto t = Clock::now();
                Run({ "djpeg", "-scale", scale, "-outfile", "/dev/null", paths[which == 2 ? 1 : which] }, false);
                best = std::min(best, Seconds(Clock::now() - t));
                t = Clock::now();
                Run({ "djpeg", "-version" }, false);
                startCost = std::min(startCost, Seconds(Clock::now() - t));
            }
            std::printf("djpeg -scale %s of %ldx%ld  %6.1f ms (process start of %.1f ms taken off)\n", scale.c_str(),
                        static_cast<long>(width), static_cast<long>(height), (best - startCost) * 1000,
                        startCost * 1000);
        }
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
