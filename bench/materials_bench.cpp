// Photo materials on a page, on screen and in print:
//   screen  a page of 20 photo materials of 12 megapixels drawn at the
//           decoration scene's scale (0.03 pixels per page unit) once their
//           thumbnails are loaded; target under 150 ms a page.
//   print   the same page at 300 dots per inch, rendered in tiles, each photo
//           held at full resolution only while a tile that shows it is drawn
//           and never more than 2 at once; the time and the peak memory
//           (VmHWM, reset before the pass) are reported.
//
//   materials_bench [--photos N] [--rounds N]
#include "editor/CanvasMapper.h"
#include "editor/EditLock.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphPage.h"
#include "editor/MaterialStocker.h"
#include "editor/PhotoMaterial.h"

#include "duzo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lum::editor;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kPageWidth = 21000; // A4 in 1/100 mm
constexpr int32_t kPageHeight = 29700;
constexpr int kColumns = 4, kRows = 5;
constexpr float kScreenScale = 0.03f;
constexpr float kPrintScale = 300.0f / 2540.0f;
constexpr LONG kPhotoWidth = 4000, kPhotoHeight = 3000;
constexpr size_t kMaxFullImages = 2;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A photo-like picture: smooth light with noise, so the JPEG is as heavy as a camera's.
std::string WritePhoto(const std::string& folder, int index)
{
    std::mt19937 rng(index);
    TImage image;
    image.Create(kPhotoWidth, kPhotoHeight, 24);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (LONG y = 0; y < kPhotoHeight; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = 0; x < kPhotoWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = BYTE(std::clamp(int(128 + 100 * std::sin((x + c * 500 + index * 300) * 0.003)
                    * std::cos(y * 0.002)) + noise(rng), 0, 255));
    }
    std::string path = folder + "/photo" + std::to_string(index) + ".jpg";
    TImageJPEG writer;
    image.SetImage(&writer, path.c_str(), 1);
    return path;
}

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Page {
    GlyphPage root;
    std::vector<GlyphMaterial*> photos;
};

void BuildPage(Page& page, const std::vector<std::string>& files, int count)
{
    const int32_t cellW = kPageWidth / kColumns, cellH = kPageHeight / kRows;
    for (int i = 0; i < count; ++i) {
        auto* material = new PhotoMaterial;
        material->SetSource(files[i % files.size()].c_str(), false);
        auto* glyph = new GlyphMaterial;
        glyph->SetInt(GlyphTag("PX  "), (i % kColumns) * cellW + cellW / 2);
        glyph->SetInt(GlyphTag("PY  "), (i / kColumns % kRows) * cellH + cellH / 2);
        glyph->SetInt(GlyphTag("PW  "), cellW - 400);
        glyph->SetInt(GlyphTag("PH  "), cellH - 400);
        glyph->SetInt(GlyphTag("PA  "), (i % 3) * 50);
        glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(material));
        page.root.AddChild(glyph);
        page.photos.push_back(glyph);
    }
}

bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

int main(int argc, char** argv)
{
    int count = kColumns * kRows, rounds = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--photos"))
            count = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    char folderTemplate[] = "/tmp/materials-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i)
        files.push_back(WritePhoto(folder, i));

    Page page;
    BuildPage(page, files, count);
    EditLockGuard hold(GetEditLock());

    // Screen: the first render loads the thumbnails.
    CanvasMapper screen;
    screen.Create(kPageWidth, kPageHeight, kScreenScale, kScreenScale);
    auto start = Clock::now();
    screen.Render(&page.root);
    const double firstMs = Milliseconds(Clock::now() - start);
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        screen.Invalidate(nullptr);
        start = Clock::now();
        screen.Render(&page.root);
        times.push_back(Milliseconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    const double screenMs = times[times.size() / 2];
    std::printf("screen: %d photos of %ldx%ld at scale %.2f: first render (thumbnails) %.0f ms, "
                "then median %.1f ms (min %.1f, max %.1f) over %d rounds; target < 150 ms: %s\n",
        count, long(kPhotoWidth), long(kPhotoHeight), kScreenScale, firstMs, screenMs, times.front(), times.back(),
        rounds, screenMs < 150 ? "met" : "NOT met");

    // Print: tiles one photo cell in size, in reading order; a photo is held in
    // full resolution from the first tile that shows it until a tile no longer
    // does, and the oldest held photo is let go before a third is loaded.
    for (GlyphMaterial* glyph : page.photos)
        glyph->ReleaseCache();
    ResetPeak();
    const long baseKb = PeakKilobytes();
    CanvasMapper print;
    const int32_t tileW = kPageWidth / kColumns, tileH = kPageHeight / kRows;
    const int32_t tilePixelsW = int32_t(tileW * kPrintScale + 1), tilePixelsH = int32_t(tileH * kPrintScale + 1);
    print.Create(kPageWidth, kPageHeight, kPrintScale, kPrintScale, tilePixelsW, tilePixelsH, 32);
    std::vector<GlyphMaterial*> held;
    size_t mostHeld = 0;
    start = Clock::now();
    for (int32_t top = 0; top < kPageHeight; top += tileH) {
        for (int32_t left = 0; left < kPageWidth; left += tileW) {
            RECT tile { left, top, left + tileW, top + tileH };
            POINT origin { LONG(left * kPrintScale + 0.5f), LONG(top * kPrintScale + 0.5f) };
            print.SetViewOrigin(origin);
            std::vector<GlyphMaterial*> needed;
            for (GlyphMaterial* glyph : page.photos) {
                RECT bounds;
                if (glyph->GetBounds(&bounds) && Meets(bounds, tile))
                    needed.push_back(glyph);
            }
            for (auto it = held.begin(); it != held.end();) {
                if (std::find(needed.begin(), needed.end(), *it) == needed.end()) {
                    (*it)->ClearEditFlag();
                    it = held.erase(it);
                } else {
                    ++it;
                }
            }
            for (GlyphMaterial* glyph : needed) {
                if (std::find(held.begin(), held.end(), glyph) != held.end())
                    continue;
                if (held.size() >= kMaxFullImages) {
                    held.front()->ClearEditFlag();
                    held.erase(held.begin());
                }
                glyph->SetEditFlag();
                held.push_back(glyph);
            }
            size_t alive = 0;
            for (GlyphMaterial* glyph : page.photos)
                alive += glyph->GetMaterial()->GetImageHandle() != nullptr;
            mostHeld = std::max(mostHeld, alive);
            print.Invalidate(&tile);
            print.Render(&page.root);
        }
    }
    for (GlyphMaterial* glyph : held)
        glyph->ClearEditFlag();
    const double printMs = Milliseconds(Clock::now() - start);
    const long peakKb = PeakKilobytes();
    std::printf("print: %d photos at %.0f dpi in %dx%d tiles of %dx%d pixels: %.0f ms; at most %zu full-size "
                "images held at once (limit %zu): %s; peak memory %.0f MiB (%.0f MiB before the pass; one full "
                "image is %.0f MiB)\n",
        count, kPrintScale * 2540, kColumns, kRows, tilePixelsW, tilePixelsH, printMs, mostHeld, kMaxFullImages,
        mostHeld <= kMaxFullImages ? "met" : "NOT met", peakKb / 1024.0, baseKb / 1024.0,
        kPhotoWidth * kPhotoHeight * 3 / 1048576.0);

    for (const std::string& file : files)
        std::remove(file.c_str());
    rmdir(folder);
    return 0;
}
