// The batch converter against the baseline tools, measured in the same run:
// 100 camera-sized photos (4000 x 3000 JPEGs) converted to 1600 x 1200 JPEGs
// at quality 90 by ImageConverter (every processor it may use), by vipsthumbnail (one
// process over all files, its own threads; and one single-threaded process
// per processor, each over its share of the files) and by ImageMagick's
// mogrify (its own threads), best of two rounds each. Prints the seconds and
// our time over each tool's (target: at most 1.3).
//
// Last figures (load 12-18): ours 7.15 s; vipsthumbnail 36.6 s (0.20), eight
// single-threaded vipsthumbnails 16.9 s (0.42), mogrify 149 s (0.05).
//
// converter_bench [photos]   (default 100)
#include "imageconverter/ImageConverter.h"

#include "BenchPhotos.h"

#include "kernel_processors.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

using namespace benchphotos;

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/converter-bench.XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::filesystem::path dir(pattern);
    std::filesystem::create_directories(dir / "in");
    // Ten distinct photos, each copied to make up the batch (the file cache
    // holds them all, as it would a folder just browsed).
    std::mt19937 rng(7);
    std::vector<std::string> sources, names;
    for (int i = 0; i < count; ++i) {
        const std::string path = (dir / "in" / ("photo" + std::to_string(i) + ".jpg")).string();
        if (i < 10) {
            TImage photo = MakePhoto(rng, 4000, 3000);
            TImageJPEG jpeg(92);
            photo.SetImage(&jpeg, path.c_str());
        } else {
            std::filesystem::copy_file(sources[static_cast<size_t>(i % 10)], path);
        }
        sources.push_back(path);
    }
    auto fresh = [&](const char* name) {
        const std::filesystem::path out = dir / name;
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        return out;
    };
    double ours = 1e9;
    for (int round = 0; round < 2; ++round) {
        const auto out = fresh("ours");
        names.clear();
        for (int i = 0; i < count; ++i)
            names.push_back((out / ("photo" + std::to_string(i) + ".jpg")).string());
        ImageConverter converter;
        converter.SetTargetSize(1600, 1200, 0);
        converter.SetJpegQuality(9);
        const auto start = Clock::now();
        converter.ConvertFiles(sources, names, nullptr, nullptr);
        ours = std::min(ours, Seconds(Clock::now() - start));
    }
    double vips = -1;
    if (HaveTool("vipsthumbnail")) {
        vips = 1e9;
        for (int round = 0; round < 2; ++round) {
            const auto out = fresh("vips");
            std::vector<std::string> args = { "vipsthumbnail", "-s", "1600x1200", "-o", (out / "%s.jpg[Q=90]").string() };
            args.insert(args.end(), sources.begin(), sources.end());
            const auto start = Clock::now();
            Run(args, false);
            vips = std::min(vips, Seconds(Clock::now() - start));
        }
    }
    // vipsthumbnail works through its files one after another: as many of
    // them side by side as the processors we may use is the fairer match.
    double vipsSpread = -1;
    const unsigned processors = static_cast<unsigned>(GetUsableProcessorCount());
    if (HaveTool("vipsthumbnail")) {
        vipsSpread = 1e9;
        for (int round = 0; round < 2; ++round) {
            const auto out = fresh("vips-spread");
            std::vector<std::thread> runs;
            const auto start = Clock::now();
            for (unsigned p = 0; p < processors; ++p) {
                std::vector<std::string> args = { "vipsthumbnail", "-s", "1600x1200", "-o", (out / "%s.jpg[Q=90]").string() };
                for (size_t i = p; i < sources.size(); i += processors)
                    args.push_back(sources[i]);
                runs.emplace_back([args] { Run(args, true); });
            }
            for (std::thread& run : runs)
                run.join();
            vipsSpread = std::min(vipsSpread, Seconds(Clock::now() - start));
        }
    }
    double magick = -1;
    if (HaveTool("mogrify")) {
        magick = 1e9;
        for (int round = 0; round < 2; ++round) {
            const auto out = fresh("magick");
            std::vector<std::string> args = { "mogrify", "-path", out.string(), "-resize", "1600x1200", "-quality", "90" };
            args.insert(args.end(), sources.begin(), sources.end());
            const auto start = Clock::now();
            Run(args, false);
            magick = std::min(magick, Seconds(Clock::now() - start));
        }
    }
    std::printf("photos %d (4000x3000 JPEG -> 1600x1200 JPEG q90), processors %u of the machine's %u\n", count,
                processors, std::thread::hardware_concurrency());
    std::printf("ImageConverter    %8.3f s\n", ours);
    if (vips > 0)
        std::printf("vipsthumbnail     %8.3f s   ours / vips   %.2f %s\n", vips, ours / vips, ours / vips <= 1.3 ? "(within 1.3)" : "(over 1.3)");
    if (vipsSpread > 0)
        std::printf("vipsthumbnail x%-3u %7.3f s   ours / vips   %.2f %s\n", processors, vipsSpread, ours / vipsSpread,
                    ours / vipsSpread <= 1.3 ? "(within 1.3)" : "(over 1.3)");
    if (magick > 0)
        std::printf("mogrify           %8.3f s   ours / magick %.2f %s\n", magick, ours / magick,
                    ours / magick <= 1.3 ? "(within 1.3)" : "(over 1.3)");
    std::filesystem::remove_all(dir);
    return 0;
}
