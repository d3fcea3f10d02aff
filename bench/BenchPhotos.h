// What the thumbnail benchmarks share: photo-like pictures, camera JPEGs made
// of them, and running the baseline tools (djpeg, vipsthumbnail) as separate
// processes.
#pragma once

#include "duzo.h"
#include "duzo_effect.h"
#include "test_oriented_photos.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchphotos {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A photo-like picture: smooth light falling across shapes, with sensor noise
// of up to `noiseLevels` levels, so that the JPEG holds as much entropy as a
// camera's (12, at quality 92: 3.8 MB for 12 megapixels, 7.5 MB for 24).
inline TImage MakePhoto(std::mt19937& rng, LONG width, LONG height, int noiseLevels = 6)
{
    TImage image;
    image.Create(width, height, DUZO_PF_24BIT);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double cx = unit(rng) * width, cy = unit(rng) * height;
    const double hue[3] = { 0.5 + unit(rng), 0.5 + unit(rng), 0.5 + unit(rng) };
    const double freq = 0.002 + unit(rng) * 0.01;
    std::uniform_int_distribution<int> noise(-noiseLevels, noiseLevels);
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

// A camera's JPEG: `large` 6000 x 4000 (24 megapixels of 3:2), else
// 4000 x 3000 (12 of 4:3), with the noise of a camera's sensor (about 7.5 and
// 3.8 MB); with a 160 x 120 Exif thumbnail when `embedded`, letterboxed
// (black bars above and below) for the 3:2 photo, as those cameras write it.
inline std::vector<BYTE> CameraJpeg(std::mt19937& rng, bool large, bool embedded)
{
    constexpr int kCameraNoise = 12;
    const LONG width = large ? 6000 : 4000, height = large ? 4000 : 3000;
    TImage photo = MakePhoto(rng, width, height, kCameraNoise);
    std::vector<BYTE> jpeg;
    TImageJPEG(92).Encode(photo, jpeg);
    if (!embedded)
        return jpeg;
    const LONG contentHeight = LONG(std::lround(160.0 * double(height) / double(width)));
    TImage small, boxed;
    small.Create(160, contentHeight, DUZO_PF_24BIT);
    TEffectImage::Resize(&small, &photo);
    boxed.Create(160, 120, DUZO_PF_24BIT); // black
    const LONG top = (120 - contentHeight + 1) / 2;
    for (LONG y = 0; y < contentHeight; ++y)
        std::memcpy(boxed.GetLine(top + y), small.GetLine(y), 160 * 3);
    std::vector<BYTE> thumbnail;
    TImageJPEG(75).Encode(boxed, thumbnail);
    return lum::test::WithEmbeddedThumbnail(std::move(jpeg), thumbnail, 1);
}

inline bool HaveTool(const char* name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a tool with its output thrown away; its exit code, -1 when it could
// not run. `singleThread` keeps vips on one thread, as our worker is.
inline int Run(const std::vector<std::string>& args, bool singleThread)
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

// Best of three runs of `files` through "djpeg -scale 1/8": the seconds for
// all of them with the cost of starting djpeg taken off (measured on a tiny
// file in the same rounds), and that start cost. Negative without djpeg.
struct DjpegTime {
    double net { -1 };
    double withStart { -1 };
    // The processor time (user and system, the tool's start taken off) of
    // the same round: what the decodes cost whatever else shares the cores.
    double netProcessor { -1 };
};

// The processor time of this process's children waited for so far, seconds.
inline double ChildrenProcessorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
// `nice`: djpeg runs at that nice value (the priority of the threads it is
// compared with: on a shared machine both then get the same share of it).
inline DjpegTime TimeDjpeg(const std::vector<std::string>& files, const std::string& tinyJpeg, int nice = 0)
{
    DjpegTime best;
    if (!HaveTool("djpeg"))
        return best;
    auto djpeg = [&](const std::string& file) {
        std::vector<std::string> args { "djpeg", "-scale", "1/8", "-outfile", "/dev/null", file };
        if (nice != 0)
            args.insert(args.begin(), { "nice", "-n", std::to_string(nice) });
        Run(args, false);
    };
    double all = 1e9, start = 1e9, startProcessor = 1e9, allProcessor = 1e9;
    for (int r = 0; r < 3; ++r) {
        auto t = Clock::now();
        double p = ChildrenProcessorSeconds();
        for (size_t i = 0; i < files.size(); ++i)
            djpeg(tinyJpeg);
        start = std::min(start, Seconds(Clock::now() - t));
        startProcessor = std::min(startProcessor, ChildrenProcessorSeconds() - p);
        t = Clock::now();
        p = ChildrenProcessorSeconds();
        for (const auto& f : files)
            djpeg(f);
        all = std::min(all, Seconds(Clock::now() - t));
        allProcessor = std::min(allProcessor, ChildrenProcessorSeconds() - p);
    }
    best.net = all - start;
    best.withStart = all;
    best.netProcessor = allProcessor - startProcessor;
    return best;
}

// Best of three runs of one "vipsthumbnail -s <size>" over all files, on one
// thread, writing into `outDir`. Negative without vipsthumbnail.
inline double TimeVips(const std::vector<std::string>& files, const std::string& size, const std::string& outDir)
{
    if (!HaveTool("vipsthumbnail"))
        return -1;
    double best = 1e9;
    for (int r = 0; r < 3; ++r) {
        std::vector<std::string> args = { "vipsthumbnail", "-s", size, "-o", outDir + "/%s.jpg" };
        args.insert(args.end(), files.begin(), files.end());
        auto t = Clock::now();
        Run(args, true);
        best = std::min(best, Seconds(Clock::now() - t));
    }
    return best;
}

} // namespace benchphotos
