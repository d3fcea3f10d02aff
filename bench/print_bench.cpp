// Printing a layout: 24 camera-sized photos (12 megapixels, 4000 x 3000) laid
// out four to an A4 page (6 pages) and printed at 300 dpi through the layout
// print job to a print queue of a private scheduler (scripts/private-cups):
// every photo decoded at the size it is printed at, on threads beside the one
// that draws, every page rendered in 1024-pixel tiles and written into the
// queue's PDF, each page sent as its own job.
// Target: under 6 s in all with a peak memory (VmHWM) under 1.5 GB.
//
// Last figures (8 cores shared with other work, load average about 23):
// best 4.13 s (689 ms a page; rounds 5.75, 4.18, 4.13 s), peak 297 MB. Before
// the photos were decoded at their printed size and ahead of the drawing
// (same machine, load about 40): 39.2 s (6.5 s a page), peak 217 MB.
//
// --layout-only times the layout alone (the wizard's step to the preview
// waits for it on the interface thread), without printing, then the check
// that every photo decodes, which the print step runs on a worker. 16 photos,
// pinned to two cores (load 9-10): the layout making every photo's preview
// picture, best 0.545 s (rounds 0.56-0.68 s); without it, 0.025 s for the
// first round and 0.004 s after; the decode check 0.43 s.
//
//   print_bench [--photos N] [--rounds N] [--layout-only]
#include "BenchPhoto.h"

#include "print/LayoutPrintJob.h"
#include "print/PrintCore.h"
#include "print/PrinterManager.h"

#include "editor/GlyphPage.h"

#include "duzo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lum::print;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1);
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Run(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class NoWindowProgress : public PrintProgress {
public:
    bool IsCancelled() override { return false; }
    void SetRange(int, int) override { }
    void SetPos(int) override { }
    void SetRange2(int, int) override { }
    void SetPos2(int) override { }
    HWND GetWindow() override { return nullptr; }
    void WorkDone(bool) override { }
};

} // namespace

int main(int argc, char** argv)
{
    int photos = 24, rounds = 3;
    bool layoutOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--layout-only") == 0)
            layoutOnly = true;
        else if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc)
            photos = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
    }
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/printbench.XXXXXX";
    if (!::mkdtemp(folder.data()))
        return 1;
    std::printf("making %d photos of 4000x3000...\n", photos);
    PrintPhotoList list;
    for (int i = 0; i < photos; ++i) {
        TImage photo = MakeBenchPhoto(4000, 3000, 6, unsigned(i + 1));
        std::string path = folder + "/photo" + std::to_string(i) + ".jpg";
        TImageJPEG codec(90);
        photo.SetImage(&codec, path.c_str());
        list.push_back({ path, 1 });
    }
    const std::string layout = folder + "/four.xml";
    std::ofstream(layout) << "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
                             "<frame_group id=\"0\"><frame_group_series row=\"2\" column=\"2\" horizontal_space=\"600\" "
                             "vertical_space=\"600\"/><frame><origin left=\"1200\" top=\"1500\"/><size width=\"9000\" "
                             "height=\"13000\"/></frame></frame_group></label_template>";

    if (layoutOnly) {
        double best = 1e9;
        for (int round = 0; round < rounds; ++round) {
            const Clock::time_point start = Clock::now();
            PrintCore::Instance()->LoadTemplate(layout.c_str(), list);
            const double seconds = Seconds(Clock::now() - start);
            best = std::min(best, seconds);
            std::printf("round %d: layout of %d photos in %.3f s\n", round + 1, photos, seconds);
            PrintCore::DestroyInstance();
        }
        std::printf("best layout: %.3f s for %d photos (%.0f ms a photo)\n", best, photos, best * 1000 / photos);
        // What the print step then checks on a worker: that each photo decodes.
        const Clock::time_point start = Clock::now();
        int decoding = 0;
        for (const PrintPhotoEntry& entry : list)
            decoding += PhotoDecodes(entry.path);
        std::printf("decode check of %d photos (%d decode): %.3f s\n", photos, decoding, Seconds(Clock::now() - start));
        Run("rm -rf '" + folder + "'");
        return 0;
    }
    const std::string scripts = LUM_SOURCE_DIR "/scripts/private-cups";
    const std::string socket = Run(scripts + " start '" + folder + "/cups'");
    if (socket.empty()) {
        std::fprintf(stderr, "print_bench: the private print scheduler cannot start\n");
        return 2;
    }
    ::setenv("CUPS_SERVER", socket.c_str(), 1);

    PrinterManager manager;
    const int count = manager.Enumerate();
    for (int i = 0; i < count; ++i)
        manager.AddPrinterSlot();
    PrinterInfo* printer = manager.EnsurePrinter(0) ? manager.GetPrinter(0) : nullptr;
    if (!printer) {
        std::fprintf(stderr, "print_bench: no queue\n");
        return 2;
    }
    double best = 1e9;
    long peak = 0;
    int pages = 0;
    for (int round = 0; round < rounds; ++round) {
        ResetPeak();
        const Clock::time_point start = Clock::now();
        PrintCore* core = PrintCore::Instance();
        core->LoadTemplate(layout.c_str(), list);
        pages = core->GetPageCount();
        LayoutPrintJob job;
        NoWindowProgress progress;
        job.Run(printer, progress, core->GetPageWidth(), core->GetPageHeight(), core->GetPage(0), 1, false, 0, 0, 0,
            -1);
        const double seconds = Seconds(Clock::now() - start);
        peak = std::max(peak, StatusKilobytes("VmHWM:"));
        best = std::min(best, seconds);
        std::printf("round %d: %d pages in %.2f s (%.0f ms a page), peak %.0f MB\n", round + 1, pages, seconds,
            seconds * 1000 / std::max(1, pages), StatusKilobytes("VmHWM:") / 1024.0);
        PrintCore::DestroyInstance();
    }
    std::printf("best: %.2f s for %d photos on %d pages (%.0f ms a page); peak memory %.0f MB; targets 6 s, 1536 MB\n",
        best, photos, pages, best * 1000 / std::max(1, pages), peak / 1024.0);
    Run(scripts + " stop '" + folder + "/cups'");
    Run("rm -rf '" + folder + "'");
    return 0;
}
