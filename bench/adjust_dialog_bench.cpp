// Opening the trimming dialog and the brightness dialog on a 24-megapixel
// photo: from the dialog object's construction to its window shown with every
// pending message handled (previews made, first paint done), under Qt's
// offscreen platform. The trimming dialog reads the photo from a JPEG file;
// the brightness dialog is handed the decoded photo, as the editor does.
// Target: under 100 ms each. Medians of several runs, of the time on the
// clock and of the processor time the process used.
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
#include <time.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr double kTargetMs = 100;

// The processor time this process has used, in milliseconds: on a busy
// machine the wall time also counts the time others held the processor.
double CpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Opening {
    double wallMs { -1 };
    double cpuMs { -1 };
};

// From making the dialog to its window shown and idle.
Opening TimeOpen(const std::function<CDialog*()>& make, UINT templateId)
{
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    CDialog* dialog = make();
    bool shown = dialog->Create(templateId, nullptr);
    if (shown) {
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateWindow();
        lum::user::PumpUntilIdle();
    }
    Opening opening;
    if (shown) {
        opening.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        opening.cpuMs = CpuMs() - cpuStart;
    }
    if (dialog->GetSafeHwnd())
        dialog->DestroyWindow();
    lum::user::PumpUntilIdle();
    delete dialog;
    return opening;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* name, const std::function<CDialog*()>& make, UINT templateId, int runs, bool& met)
{
    TimeOpen(make, templateId); // the first run loads fonts, cursors and resources once for the process
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const Opening opening = TimeOpen(make, templateId);
        if (opening.wallMs < 0) {
            std::printf("%-20s could not be opened\n", name);
            met = false;
            return;
        }
        wall.push_back(opening.wallMs);
        cpu.push_back(opening.cpuMs);
    }
    const double median = Median(wall);
    met = met && median < kTargetMs;
    std::printf("%-20s %8.1f %8.1f %8.1f %10.1f\n", name, median, *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()), Median(cpu));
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
    std::printf("%-20s %8s %8s %8s %10s\n", "ms", "median", "min", "max", "processor");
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
