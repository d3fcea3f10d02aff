// Opening the trimming dialog and the brightness dialog on a 24-megapixel
// photo: from the dialog object's construction to its window shown with every
// pending message handled (previews made, first paint done), under Qt's
// offscreen platform. The trimming dialog reads the photo from a JPEG file;
// the brightness dialog is handed the decoded photo, as the editor does.
// Target: under 100 ms each. Medians of several runs.
//
//   adjust_dialog_bench [runs] [trim | brightness]
#include "BenchPhoto.h"
#include "adjust/BrightnessContrastDlg.h"
#include "adjust/TrimDlg.h"
#include "resources/adjust_ids.h"
#include "resources/adjust_trim_ids.h"

#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kTargetMs = 100;

// Milliseconds from making the dialog to its window shown and idle.
double TimeOpen(const std::function<CDialog*()>& make, UINT templateId)
{
    const auto start = Clock::now();
    CDialog* dialog = make();
    bool shown = dialog->Create(templateId, nullptr);
    if (shown) {
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateWindow();
        lum::user::PumpUntilIdle();
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (dialog->GetSafeHwnd())
        dialog->DestroyWindow();
    lum::user::PumpUntilIdle();
    delete dialog;
    return shown ? ms : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::function<CDialog*()>& make, UINT templateId, int runs, bool& met)
{
    TimeOpen(make, templateId); // the first run loads fonts, cursors and resources once for the process
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = TimeOpen(make, templateId);
        if (ms < 0) {
            std::printf("%-22s could not be opened\n", name);
            met = false;
            return;
        }
        times.push_back(ms);
    }
    const double median = Median(times);
    met = met && median < kTargetMs;
    std::printf("%-22s %8.1f ms (min %.1f, max %.1f)\n", name, median, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string only = argc > 2 ? argv[2] : "";
    char pattern[] = "/tmp/adjust-dialog-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = made;
    // The dialogs keep their placement in the user's settings: a private home.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);

    // Grain makes the JPEG as large as a camera's (about 7 MB at quality 90).
    TImage photo = MakeBenchPhoto(kWidth, kHeight, 12, 7);
    const std::string path = (work / "photo.jpg").string();
    TImageJPEG writer(90);
    if (photo.SetImage(&writer, path.c_str(), 1) < 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }

    std::printf("%d x %d photo (JPEG %.1f MB), offscreen, median of %d runs; target under %.0f ms\n\n", kWidth,
                kHeight, static_cast<double>(fs::file_size(path)) / 1e6, runs, kTargetMs);
    bool met = true;
    if (only.empty() || only == "trim")
        Report("trimming dialog", [&] { return new lum::adjust::TrimDlg(path.c_str(), nullptr, nullptr); }, IDD_TRIM,
               runs, met);
    if (only.empty() || only == "brightness")
        Report("brightness dialog", [&] { return new lum::adjust::BrightnessContrastDlg(&photo, nullptr, nullptr); },
               IDD_ADJUST_BRIGHTNESS_CONTRAST, runs, met);
    std::printf("\n%s\n", met ? "each dialog opens in under 100 ms: met" : "each dialog opens in under 100 ms: NOT met");

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return met ? 0 : 2;
}
