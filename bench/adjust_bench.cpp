// Each filter plug-in on a 12-megapixel 24-bit picture against the same kind
// of adjustment by ImageMagick (convert) and vips, on one core, in one run.
//
// ImageMagick runs as its command-line tool on its memory-mapped cache format
// (.mpc) with the time of a run that only reads the picture subtracted; vips
// is called in this process (its library, opened at run time) on a picture
// already in memory, and its result is written to memory as ours is. So what
// is compared is the filter, not the codec or the process start. Medians of
// several runs.
//
//   adjust_bench [filter folder] [runs] [filter name]
//
// The filter folder defaults to the program's (the machine hive's shared
// root, "shared" beside this program when the hive names none); a filter name
// (or the start of one) runs that row alone.
#include "BenchPhoto.h"
#include "adjust/FilterPlugInManager.h"
#include "duzo_image.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using lum::adjust::FilterCodeOf;
using lum::adjust::FilterPlugInManager;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// Ours must take at most a quarter of ImageMagick's time and half of vips's.
constexpr double kMagickTarget = 4;
constexpr double kVipsTarget = 2;

struct Case {
    const char* name;
    const char* command;      // ours
    const char* magick;       // convert options, or null
    int vips;                 // kVips* below, or 0 for none
};

enum { kVipsNone = 0, kVipsLinear, kVipsGamma, kVipsSharpen };

// The same adjustment as near as each tool has it.
const Case kCases[] = {
    { "brightness/contrast", "YBAL BRIGHTNESS20 CONTRAST30;", "-brightness-contrast 20x30",
      kVipsLinear },
    { "gamma", "GMMA GAMMA1.800000;", "-gamma 1.8", kVipsGamma },
    { "hue/saturation/lightness", "HLS  HVAL30 SVAL20 LVAL10;", "-modulate 110,120,83", kVipsNone },
    { "sharpness", "SHRP DEGREE100;", "-sharpen 0x1", kVipsSharpen },
    { "red-eye (20 points)",
      "REDE NUM20 PT0.100,0.100 PT0.150,0.120 PT0.200,0.140 PT0.250,0.160 PT0.300,0.180 PT0.350,0.200 "
      "PT0.400,0.220 PT0.450,0.240 PT0.500,0.260 PT0.550,0.280 PT0.600,0.300 PT0.650,0.320 PT0.700,0.340 "
      "PT0.750,0.360 PT0.800,0.380 PT0.850,0.400 PT0.900,0.420 PT0.920,0.440 PT0.940,0.460 PT0.960,0.480;",
      nullptr, kVipsNone },
    { "automatic correction", "AUTO;", "-normalize", kVipsNone },
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double TimeCommand(const std::string& command, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(times);
}

// The few vips entry points used, looked up at run time so that the benchmark
// needs no vips headers.
class Vips {
public:
    bool Open(const std::string& ppm)
    {
        m_library = dlopen("libvips.so.42", RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            return false;
        auto init = Symbol<int (*)(const char*)>("vips_init");
        auto concurrency = Symbol<void (*)(int)>("vips_concurrency_set");
        auto fromFile = Symbol<void* (*)(const char*, ...)>("vips_image_new_from_file");
        auto copyMemory = Symbol<void* (*)(void*)>("vips_image_copy_memory");
        m_linear = Symbol<int (*)(void*, void**, const double*, const double*, int, ...)>("vips_linear");
        m_gamma = Symbol<int (*)(void*, void**, ...)>("vips_gamma");
        m_sharpen = Symbol<int (*)(void*, void**, ...)>("vips_sharpen");
        m_toMemory = Symbol<void* (*)(void*, size_t*)>("vips_image_write_to_memory");
        m_unref = Symbol<void (*)(void*)>("g_object_unref");
        m_free = Symbol<void (*)(void*)>("g_free");
        if (!init || !concurrency || !fromFile || !copyMemory || !m_linear || !m_gamma || !m_sharpen || !m_toMemory
            || !m_unref || !m_free || init("adjust_bench") != 0)
            return false;
        concurrency(1);
        void* file = fromFile(ppm.c_str(), nullptr);
        if (!file)
            return false;
        m_image = copyMemory(file);
        m_unref(file);
        return m_image != nullptr;
    }

    // One run of the operation, its result written to memory; ms, or -1.
    double Run(int kind)
    {
        const auto start = Clock::now();
        void* out = nullptr;
        int failed = 1;
        if (kind == kVipsLinear) {
            const double a[] = { 1.8, 1.8, 1.8 };
            const double b[] = { -50, -50, -50 };
            failed = m_linear(m_image, &out, a, b, 3, "uchar", 1, nullptr);
        } else if (kind == kVipsGamma) {
            failed = m_gamma(m_image, &out, "exponent", 1.8, nullptr);
        } else if (kind == kVipsSharpen) {
            failed = m_sharpen(m_image, &out, "sigma", 1.0, nullptr);
        }
        if (failed || !out)
            return -1;
        size_t size = 0;
        void* pixels = m_toMemory(out, &size);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        m_free(pixels);
        m_unref(out);
        return pixels ? ms : -1;
    }

private:
    template <typename T>
    T Symbol(const char* name) { return reinterpret_cast<T>(dlsym(m_library, name)); }

    void* m_library { nullptr };
    void* m_image { nullptr };
    int (*m_linear)(void*, void**, const double*, const double*, int, ...) { nullptr };
    int (*m_gamma)(void*, void**, ...) { nullptr };
    int (*m_sharpen)(void*, void**, ...) { nullptr };
    void* (*m_toMemory)(void*, size_t*) { nullptr };
    void (*m_unref)(void*) { nullptr };
    void (*m_free)(void*) { nullptr };
};

double TimeVips(Vips& vips, int kind, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = vips.Run(kind);
        if (ms < 0)
            return -1;
        times.push_back(ms);
    }
    return Median(times);
}

void WritePpm(const TImage& image, const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.GetWidth() << " " << image.GetHeight() << "\n255\n";
    std::vector<char> row(static_cast<size_t>(image.GetWidth()) * 3);
    for (int y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* line = image.GetLine(y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            row[x * 3] = static_cast<char>(line[x * 3 + 2]);
            row[x * 3 + 1] = static_cast<char>(line[x * 3 + 1]);
            row[x * 3 + 2] = static_cast<char>(line[x * 3]);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
}

std::string Cell(double ms)
{
    if (ms < 0)
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", ms);
    return buffer;
}

std::string Ratio(double theirs, double ours)
{
    if (theirs < 0 || ours <= 0)
        return "-";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1fx", theirs / ours);
    return buffer;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

int main(int argc, char** argv)
{
    // The program's own folder: the machine hive's shared root, which the
    // build fills with the plug-ins and names beside the executables.
    fs::path folder = argc > 1 && *argv[1] ? fs::path(argv[1]) : fs::path(FilterPlugInManager::ConfiguredFolder());
    if (folder.empty())
        folder = fs::canonical("/proc/self/exe").parent_path() / "shared";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string only = argc > 3 ? argv[3] : "";
    FilterPlugInManager host(fs::absolute(folder).string());
    if (host.GetFilterCount() == 0) {
        std::fprintf(stderr, "no filters in %s\n", folder.c_str());
        return 1;
    }

    // One core for everybody: this process, the threads vips starts and the
    // convert processes all run on the processor the benchmark started on.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
    // Ours writes into a destination made once; vips makes its result anew
    // each run. Freed blocks stay with the process, so that vips's runs after
    // the first reuse memory and are not charged the kernel's page faults.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    setenv("VIPS_CONCURRENCY", "1", 1);

    const TImage photo = MakeBenchPhoto(kWidth, kHeight, 8, 42);
    char pattern[] = "/tmp/adjust-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = made;
    const std::string ppm = (work / "in.ppm").string();
    const std::string mpc = (work / "in.mpc").string();
    WritePpm(photo, ppm);

    // ImageMagick's "convert" may be a wrapper; the package's own binary first.
    const std::string convert = fs::exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert";
    const bool magick = Have(convert.c_str())
        && std::system((convert + " " + ppm + " " + mpc + " >/dev/null 2>&1").c_str()) == 0;
    Vips vipsLibrary;
    const bool vips = vipsLibrary.Open(ppm);
    const std::string magickHead = convert + " -limit thread 1 " + mpc + " ";
    const double magickBase = magick ? TimeCommand(magickHead + "null: >/dev/null 2>&1", runs) : -1;

    std::printf("%d x %d pixels, 24 bits, one core, median of %d runs, ms (convert less its read-only run of %s ms;"
                " vips in memory)\n\n",
                kWidth, kHeight, runs, Cell(magickBase).c_str());
    std::printf("%-26s %9s %11s %9s %12s %10s\n", "filter", "ours", "ImageMagick", "vips", "IM / ours",
                "vips / ours");

    bool met = true;
    TImage destination;
    destination.Create(kWidth, kHeight, 24);
    TImage source = photo;
    for (const Case& c : kCases) {
        if (std::string(c.name).rfind(only, 0) != 0)
            continue;
        lum::adjust::ImageFilter* filter = host.FindFilter(FilterCodeOf(c.command));
        double ours = -1;
        if (filter) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                const auto start = Clock::now();
                const bool ok = filter->ParseParams(c.command)
                    && host.ApplyFilter(FilterCodeOf(c.command), &source, &destination, 0x10000);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (!ok) {
                    times.clear();
                    break;
                }
                times.push_back(ms);
            }
            if (!times.empty())
                ours = Median(times);
        }
        double theirMagick = -1;
        if (magick && c.magick) {
            const double total = TimeCommand(magickHead + c.magick + " null: >/dev/null 2>&1", runs);
            theirMagick = total < 0 ? -1 : std::max(0.0, total - magickBase);
        }
        double theirVips = -1;
        if (vips && c.vips != kVipsNone)
            theirVips = TimeVips(vipsLibrary, c.vips, runs);
        std::printf("%-26s %9s %11s %9s %12s %10s\n", c.name, Cell(ours).c_str(), Cell(theirMagick).c_str(),
                    Cell(theirVips).c_str(), Ratio(theirMagick, ours).c_str(), Ratio(theirVips, ours).c_str());
        met = met && ours > 0 && (theirMagick < 0 || theirMagick >= kMagickTarget * ours)
            && (theirVips < 0 || theirVips >= kVipsTarget * ours);
    }
    std::printf("\neach filter at least %.0fx as fast as ImageMagick and %.0fx as fast as vips: %s\n", kMagickTarget,
                kVipsTarget, met ? "met" : "NOT met");
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return met ? 0 : 2;
}
