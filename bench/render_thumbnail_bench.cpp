// Thumbnails through the render manager, as a folder view asks for them:
//   cold  a folder of camera-like 12-megapixel JPEGs (4000 x 3000, quality 95,
//         4:2:2 chroma as cameras store it, an Exif block with the shooting
//         date) with an empty disk cache: every item is registered, its
//         thumbnail queued, the worker decodes and resizes it, tells the
//         window, and writes its cache file. Timed from the first request to
//         the last cache file written; best of three, a new cache each time.
//   warm  the same folder again from the disk cache: new items, every
//         thumbnail read back from its cache file, until the window heard of
//         them all (--warm thumbnails in all, the folder over again as needed).
// Measured in the same run on the same files:
//   djpeg "djpeg -scale 1/8" to /dev/null, one process per file, the cost of
//         starting djpeg on a tiny file taken off: the decode-only limit
//   vips  one "vipsthumbnail -s 72" over all files on one thread (the worker
//         is one thread)
// and what one cold thumbnail costs step by step: decode, scale, Exif date,
// encode, write. Targets: cold within 1.15 x the djpeg limit per image and
// faster than vipsthumbnail; 1,000 warm thumbnails in under 0.3 s.
//
//   render_thumbnail_bench [--count N] [--warm N] [--keep DIR]
#include "BenchPhotos.h"

#include "render/DataCacheManager.h"
#include "render/ItemPictures.h"
#include "render/ThumbnailCacheFile.h"
#include "render/WrapCoreForImage.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user.h"
#include "user_display.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

using namespace benchphotos;

namespace {

constexpr int kDistinctPhotos = 8; // pictures to make; the files repeat them with their own dates

void Put16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void Put32(std::string& out, unsigned v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An APP1 Exif segment as a camera writes one: maker, model and date in the
// first directory, the shooting date in the Exif directory.
std::string ExifSegment(const std::string& date)
{
    const std::string make = "Lumarchive Bench";
    const std::string model = "B-12";
    // The first directory at 8 holds 4 entries; its data follows it.
    const unsigned ifd0 = 8, ifd0Size = 2 + 4 * 12 + 4;
    unsigned data = ifd0 + ifd0Size;
    const unsigned makeAt = data, modelAt = makeAt + unsigned(make.size() + 1), dateAt = modelAt + unsigned(model.size() + 1);
    const unsigned exifIfd = dateAt + 20;
    const unsigned exifIfdSize = 2 + 12 + 4;
    const unsigned originalAt = exifIfd + exifIfdSize;

    std::string tiff = "II";
    Put16(tiff, 42);
    Put32(tiff, ifd0);
    Put16(tiff, 4);
    auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
        Put16(tiff, tag);
        Put16(tiff, type);
        Put32(tiff, count);
        Put32(tiff, value);
    };
    entry(0x010F, 2, unsigned(make.size() + 1), makeAt);
    entry(0x0110, 2, unsigned(model.size() + 1), modelAt);
    entry(0x0132, 2, 20, dateAt);
    entry(0x8769, 4, 1, exifIfd);
    Put32(tiff, 0);
    tiff += make + '\0' + model + '\0' + date + '\0';
    Put16(tiff, 1);
    entry(0x9003, 2, 20, originalAt);
    Put32(tiff, 0);
    tiff += date + '\0';

    const std::string body = std::string("Exif\0\0", 6) + tiff;
    std::string segment = "\xFF\xE1";
    segment += char(((body.size() + 2) >> 8) & 0xFF);
    segment += char((body.size() + 2) & 0xFF);
    return segment + body;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A camera-like JPEG of the picture: cjpeg at quality 95 with 4:2:2 chroma,
// its JFIF header replaced by nothing (the Exif block goes in its place).
std::string CameraJpeg(const TImage& picture, const std::string& work)
{
    const std::string ppm = work + "/picture.ppm", jpeg = work + "/picture.jpg";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << picture.GetWidth() << " " << picture.GetHeight() << "\n255\n";
        std::vector<char> row(size_t(picture.GetWidth()) * 3);
        for (LONG y = 0; y < picture.GetHeight(); ++y) {
            const BYTE* line = const_cast<TImage&>(picture).GetLine(y);
            for (LONG x = 0; x < picture.GetWidth(); ++x) { // the picture is blue, green, red
                row[size_t(x) * 3 + 0] = char(line[x * 3 + 2]);
                row[size_t(x) * 3 + 1] = char(line[x * 3 + 1]);
                row[size_t(x) * 3 + 2] = char(line[x * 3 + 0]);
            }
            out.write(row.data(), std::streamsize(row.size()));
        }
    }
    if (Run({ "cjpeg", "-quality", "95", "-sample", "2x1", "-outfile", jpeg, ppm }, false) != 0)
        return {};
    std::string bytes = ReadAll(jpeg);
    std::remove(ppm.c_str());
    std::remove(jpeg.c_str());
    if (bytes.size() > 6 && uint8_t(bytes[2]) == 0xFF && uint8_t(bytes[3]) == 0xE0) {
        const size_t length = (uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]);
        bytes.erase(2, 2 + length);
    }
    return bytes.substr(2); // without the start marker
}

// A window that counts the thumbnail notices it hears.
class NoticeCounter {
public:
    NoticeCounter()
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "RenderBenchNotices";
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    ~NoticeCounter() { DestroyWindow(m_window); }
    HWND Window() const { return m_window; }

    // Handles the queue until `count` notices arrived; false after a minute.
    bool WaitFor(int count)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (ready + failed < count) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == m_window && msg.message == WM_THUMBNAIL_READY)
                    ++ready;
                else if (msg.hwnd == m_window && msg.message == WM_THUMBNAIL_FAILED)
                    ++failed;
                else
                    DispatchMessage(&msg);
            }
            if (ready + failed >= count)
                break;
            if (Clock::now() > deadline)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return true;
    }
    int ready { 0 };
    int failed { 0 };

private:
    HWND m_window { nullptr };
};

// Registers an item per path (repeating the list until `total`) and queues
// its thumbnail; answers the ids.
std::vector<int> RequestAll(DataCacheManager& manager, HWND window, const std::vector<std::string>& files, int total)
{
    std::vector<int> ids;
    ids.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        auto* item = new WrapCoreForImage(files[size_t(i) % files.size()].c_str(), window, &manager, TRUE);
        const int id = manager.AddItem(item);
        ids.push_back(id);
        manager.QueueThumbnail(id);
    }
    return ids;
}

void DropAll(DataCacheManager& manager, const std::vector<int>& ids)
{
    for (int id : ids)
        manager.DropItem(id);
}

// Until the worker has nothing queued and nothing running.
void WaitWorkerIdle(DataCacheManager& manager)
{
    while (!manager.WaitIdle(2) || manager.IsBusy())
        Sleep(1);
}

struct StepCosts {
    double decode { 0 }, scale { 0 }, exif { 0 }, encode { 0 }, save { 0 };
};

// One cold thumbnail's steps, timed apart, summed over the files: what the
// worker's make-thumbnail and cache-write commands do.
StepCosts TimeSteps(const std::vector<std::string>& files, const std::string& cacheRoot)
{
    StepCosts costs;
    DiskCache cache;
    cache.SetRoot(cacheRoot.c_str());
    for (const std::string& path : files) {
        auto t = Clock::now();
        std::unique_ptr<TImage> picture = ItemPictures::Decode(path.c_str(), 72, 72);
        costs.decode += Seconds(Clock::now() - t);
        t = Clock::now();
        SIZE fitted {};
        if (!picture || !ItemPictures::FitInto(*picture, 72, 72, &fitted))
            continue;
        picture = ItemPictures::To24Bits(std::move(picture), fitted);
        TEffectImage::Resize(picture.get(), fitted.cx, fitted.cy);
        costs.scale += Seconds(Clock::now() - t);
        t = Clock::now();
        FILETIME date {};
        TExifFile(path.c_str()).GetDateTimeOriginal(&date);
        costs.exif += Seconds(Clock::now() - t);
        t = Clock::now();
        std::vector<BYTE> bytes;
        ThumbnailCacheFile::Compose(*picture, date, bytes);
        costs.encode += Seconds(Clock::now() - t);
        t = Clock::now();
        ThumbnailCacheFile::Save(cache, path.c_str(), *picture, date);
        costs.save += Seconds(Clock::now() - t);
    }
    return costs;
}

} // namespace

int main(int argc, char** argv)
{
    int count = 200, warmCount = 1000;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--warm") && i + 1 < argc)
            warmCount = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
    }
    if (!HaveTool("cjpeg")) {
        std::fprintf(stderr, "cjpeg is needed to make camera-like JPEGs (scripts/setup installs it)\n");
        return 1;
    }
    lum::user::StartDisplay(argc, argv);

    std::string dir = keep;
    if (dir.empty()) {
        char tmpl[] = "/tmp/render-thumbnail-bench-XXXXXX";
        if (!mkdtemp(tmpl))
            return 1;
        dir = tmpl;
    } else {
        mkdir(dir.c_str(), 0700);
    }
    const std::string photos = dir + "/photos";
    mkdir(photos.c_str(), 0700);

    std::printf("making %d camera-like JPEGs of 4000 x 3000 in %s ...\n", count, photos.c_str());
    std::vector<std::string> files;
    std::vector<std::string> jpegs;
    std::mt19937 rng(20261215);
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i + 1);
        const std::string path = photos + name;
        files.push_back(path);
        struct stat st {};
        if (stat(path.c_str(), &st) == 0)
            continue;
        if (jpegs.size() < size_t(kDistinctPhotos)) {
            jpegs.push_back(CameraJpeg(MakePhoto(rng, 4000, 3000), dir));
            if (jpegs.back().empty())
                return 1;
        }
        char date[32];
        std::snprintf(date, sizeof date, "2026:06:%02d %02d:%02d:%02d", i % 28 + 1, 8 + i % 10, i % 60, (i * 7) % 60);
        std::ofstream out(path, std::ios::binary);
        out << "\xFF\xD8" << ExifSegment(date) << jpegs[size_t(i) % jpegs.size()];
    }
    // Every method reads the files from memory.
    for (const auto& f : files)
        ReadAll(f);

    NoticeCounter notices;
    double cold = 1e9, coldReady = 1e9;
    int coldFailed = 0, cached = 0;
    for (int round = 0; round < 3; ++round) {
        const std::string cacheRoot = dir + "/cache-cold-" + std::to_string(round);
        std::system(("rm -rf '" + cacheRoot + "'").c_str());
        DataCacheManager manager(cacheRoot.c_str());
        notices.ready = notices.failed = 0;
        const auto start = Clock::now();
        const std::vector<int> ids = RequestAll(manager, notices.Window(), files, count);
        if (!notices.WaitFor(count)) {
            std::fprintf(stderr, "the worker did not finish\n");
            return 1;
        }
        coldReady = std::min(coldReady, Seconds(Clock::now() - start));
        WaitWorkerIdle(manager);
        cold = std::min(cold, Seconds(Clock::now() - start));
        coldFailed = notices.failed;
        cached = 0;
        for (const auto& f : files)
            cached += manager.GetDiskCache().HasValidCache(f.c_str()) ? 1 : 0;
        DropAll(manager, ids);
        if (round < 2)
            std::system(("rm -rf '" + cacheRoot + "'").c_str());
    }

    // Warm: the last cold round's cache, read back by new items.
    double warm = 1e9;
    int warmFailed = 0;
    {
        DataCacheManager manager((dir + "/cache-cold-2").c_str());
        for (int round = 0; round < 3; ++round) {
            notices.ready = notices.failed = 0;
            const auto start = Clock::now();
            const std::vector<int> ids = RequestAll(manager, notices.Window(), files, warmCount);
            if (!notices.WaitFor(warmCount)) {
                std::fprintf(stderr, "the worker did not finish\n");
                return 1;
            }
            warm = std::min(warm, Seconds(Clock::now() - start));
            warmFailed = notices.failed;
            WaitWorkerIdle(manager);
            DropAll(manager, ids);
        }
    }

    const StepCosts steps = TimeSteps(files, dir + "/cache-steps");

    const std::string tiny = dir + "/tiny.jpg";
    {
        TImage small;
        small.Create(8, 8, DUZO_PF_24BIT);
        TImageJPEG writer(90);
        small.SetImage(&writer, tiny.c_str(), 1);
    }
    const DjpegTime djpeg = TimeDjpeg(files, tiny);
    const std::string vipsOut = dir + "/vips";
    mkdir(vipsOut.c_str(), 0700);
    const double vips = TimeVips(files, "72", vipsOut);

    const double n = double(count);
    std::printf("\ncold: %d thumbnails through the render manager, %d failed, %d cache files written\n", count,
                coldFailed, cached);
    std::printf("  ours   request to cache file written  %8.2f ms/image (to the last window told %.2f)\n", cold * 1000 / n,
                coldReady * 1000 / n);
    std::printf("  per image: decode %.2f, scale %.3f, Exif date %.3f, encode %.3f, encode + write %.3f ms\n",
                steps.decode * 1000 / n, steps.scale * 1000 / n, steps.exif * 1000 / n, steps.encode * 1000 / n,
                steps.save * 1000 / n);
    if (djpeg.net >= 0) {
        std::printf("  djpeg  -scale 1/8 (decode only)     %8.2f ms/image (%.2f with process start)\n",
                    djpeg.net * 1000 / n, djpeg.withStart * 1000 / n);
        std::printf("  ratio ours / djpeg limit            %8.3f  (target <= 1.15)\n", cold / djpeg.net);
    } else {
        std::printf("  djpeg not installed: limit not measured\n");
    }
    if (vips >= 0) {
        std::printf("  vipsthumbnail -s 72, one thread     %8.2f ms/image\n", vips * 1000 / n);
        std::printf("  ratio ours / vipsthumbnail          %8.3f  (target < 1)\n", cold / vips);
    } else {
        std::printf("  vipsthumbnail not installed: not measured\n");
    }
    std::printf("warm: %d thumbnails from the disk cache, %d failed\n", warmCount, warmFailed);
    std::printf("  ours   request to window told       %8.3f s in all, %.3f ms/thumbnail  (target: 1,000 in < 0.3 s)\n",
                warm, warm * 1000 / warmCount);

    if (keep.empty())
        std::system(("rm -rf '" + dir + "'").c_str());
    return 0;
}
