// Thumbnail benchmark: a 72 x 72 thumbnail (the image items' cache size) from
// each of 100 twelve-megapixel JPEGs, on one thread, made three ways in the same
// run on the same files:
//   ours     TImage::GetPreview + TEffectImage::Resize
//   djpeg    "djpeg -scale 1/8" to /dev/null: the decode-only limit (one process
//            per file; the cost of starting djpeg on a tiny file is subtracted)
//   vips     one "vipsthumbnail -s 72x72" over all files, VIPS_CONCURRENCY=1
// It prints the time per file of each and the ratios; the targets are at most
// 1.15 x the djpeg limit and faster than vipsthumbnail.
//
//   thumbnail_bench [--count N] [--keep DIR]
#include "duzo.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A photo-like picture: smooth light falling across shapes, with sensor noise,
// so that the JPEG holds about as much entropy as a camera's.
TImage MakePhoto(std::mt19937& rng, LONG width, LONG height)
{
    TImage image;
    image.Create(width, height, DUZO_PF_24BIT);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = unit(rng) * width, cy = unit(rng) * height;
    const double hue[3] = { 0.5 + unit(rng), 0.5 + unit(rng), 0.5 + unit(rng) };
    const double freq = 0.002 + unit(rng) * 0.01;
    std::uniform_int_distribution<int> noise(-6, 6);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = 0; x < width; ++x) {
            double dx = x - cx, dy = y - cy;
            double light = 0.5 + 0.5 * std::sin((dx * dx + dy * dy) * freq * 0.001 + x * freq);
            for (int c = 0; c < 3; ++c) {
                int v = int(light * 200 * hue[c]) + ((x / 97 + y / 61) % 3) * 12 + noise(rng);
                row[x * 3 + c] = BYTE(std::clamp(v, 0, 255));
            }
        }
    }
    return image;
}

bool HaveTool(const char* name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int Run(const std::vector<std::string>& args, bool singleThread)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    if (singleThread) {
        envStore.push_back("VIPS_CONCURRENCY=1");
        envp.push_back(envStore.back().data());
    }
    envp.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OurThumbnail(const std::string& path, LONG box)
{
    TImage* image = TImageGenerator::CreateInstance(path.c_str(), 0xFFFF);
    if (!image)
        return false;
    bool ok = false;
    image->SetNoHandleMode(1);
    if (image->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0) >= 0 && (image->GetPreview(box, box) >= 0 || image->GetImage(0) >= 0)) {
        LONG w = image->GetWidth(), h = image->GetHeight();
        LONG tw = box, th = box;
        if (w * box >= h * box && w >= h)
            th = std::max<LONG>(1, LONG(std::lround(double(h) * box / w)));
        else
            tw = std::max<LONG>(1, LONG(std::lround(double(w) * box / h)));
        ok = TEffectImage::Resize(image, tw, th) && image->GetWidth() == tw;
    }
    image->Close();
    delete image;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 100;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
    }
    std::string dir = keep;
    if (dir.empty()) {
        char tmpl[] = "/tmp/thumbnail-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            return 1;
        dir = tmpl;
    } else {
        mkdir(dir.c_str(), 0700);
    }

    std::printf("making %d JPEGs of 4000 x 3000 at quality 90 in %s ...\n", count, dir.c_str());
    std::mt19937 rng(20261214);
    std::vector<std::string> files;
    TImageJPEG writer(90);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/photo%03d.jpg", i);
        std::string path = dir + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            TImage photo = MakePhoto(rng, 4000, 3000);
            if (photo.SetImage(&writer, path.c_str(), 1) < 0)
                return 1;
        }
        files.push_back(path);
    }
    // Warm the page cache so that every method reads from memory.
    for (const auto& f : files)
        std::system(("cat '" + f + "' > /dev/null").c_str());

    auto timeOurs = [&] {
        auto start = Clock::now();
        for (const auto& f : files)
            if (!OurThumbnail(f, 72))
                std::fprintf(stderr, "failed: %s\n", f.c_str());
        return Seconds(Clock::now() - start);
    };
    // Best of three: the least disturbed by other work on the machine.
    double ours = 1e9, djpeg = -1, djpegStart = 0, vips = -1;
    for (int r = 0; r < 3; ++r)
        ours = std::min(ours, timeOurs());

    if (HaveTool("djpeg")) {
        std::string tiny = dir + "/tiny.jpg";
        TImage small;
        small.Create(8, 8, DUZO_PF_24BIT);
        small.SetImage(&writer, tiny.c_str(), 1);
        djpeg = djpegStart = 1e9;
        for (int r = 0; r < 3; ++r) {
            auto start = Clock::now();
            for (size_t i = 0; i < files.size(); ++i)
                Run({ "djpeg", "-scale", "1/8", "-outfile", "/dev/null", tiny }, false);
            djpegStart = std::min(djpegStart, Seconds(Clock::now() - start));
            start = Clock::now();
            for (const auto& f : files)
                Run({ "djpeg", "-scale", "1/8", "-outfile", "/dev/null", f }, false);
            djpeg = std::min(djpeg, Seconds(Clock::now() - start));
        }
    }
    if (HaveTool("vipsthumbnail")) {
        std::string out = dir + "/vips";
        mkdir(out.c_str(), 0700);
        vips = 1e9;
        for (int r = 0; r < 3; ++r) {
            std::vector<std::string> args = { "vipsthumbnail", "-s", "72x72", "-o", out + "/%s.jpg" };
            args.insert(args.end(), files.begin(), files.end());
            auto start = Clock::now();
            Run(args, true);
            vips = std::min(vips, Seconds(Clock::now() - start));
        }
    }

    const double n = double(files.size());
    std::printf("ours   GetPreview + Resize      %8.2f ms/file\n", ours * 1000 / n);
    if (djpeg >= 0) {
        double net = djpeg - djpegStart;
        std::printf("djpeg  -scale 1/8 (decode only) %8.2f ms/file (%.2f with process start)\n", net * 1000 / n, djpeg * 1000 / n);
        std::printf("ratio ours / djpeg limit        %8.3f  (target <= 1.15)\n", ours / net);
    } else {
        std::printf("djpeg not installed: limit not measured\n");
    }
    if (vips >= 0) {
        std::printf("vipsthumbnail, one thread       %8.2f ms/file\n", vips * 1000 / n);
        std::printf("ratio ours / vipsthumbnail      %8.3f  (target < 1)\n", ours / vips);
    } else {
        std::printf("vipsthumbnail not installed: not measured\n");
    }
    if (keep.empty())
        std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
