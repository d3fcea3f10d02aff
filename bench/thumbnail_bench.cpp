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
#include "BenchPhotos.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

using namespace benchphotos;

namespace {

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

    {
        std::string tiny = dir + "/tiny.jpg";
        TImage small;
        small.Create(8, 8, DUZO_PF_24BIT);
        small.SetImage(&writer, tiny.c_str(), 1);
        const DjpegTime d = TimeDjpeg(files, tiny);
        djpeg = d.withStart;
        djpegStart = d.withStart - d.net;
        std::string out = dir + "/vips";
        mkdir(out.c_str(), 0700);
        vips = TimeVips(files, "72x72", out);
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
