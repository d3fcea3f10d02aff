// Disk cache and thumbnail cache file benchmark, on one thread, in a fresh
// temporary cache:
//   Lookup/recent     HasValidCache for photos of one folder (the recent-folder
//                     slots answer; two status reads per lookup)
//   Lookup/map        HasValidCache cycling through 64 folders, so that every
//                     lookup reads the folder map (64 records)
//   Thumbnail/load    ThumbnailCacheFile::Load of a 72 x 72 thumbnail: lookup,
//                     read, header and chunk checks, JPEG decode
//   Baseline/read     open, read and close the same cache file
//   Baseline/decode   read the same file and decode its JPEG with TImage
// Load against Baseline/decode is the cost of the cache's own work; against
// Baseline/read it is mostly the decode.
//
// On the shared 8-core machine under load (one run, ns per operation):
// Lookup/recent 14300, Lookup/map 19500, Thumbnail/load 75800, Baseline/read
// 13600, Baseline/decode 58900: a thumbnail read costs 1.29 x reading and
// decoding the same bytes by hand. Before fixed volumes were remembered by
// device, every lookup read the mount table twice and took 108000.
#include "render/DiskCache.h"
#include "render/ThumbnailCacheFile.h"

#include "duzo.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Fixture {
    std::string dir;
    DiskCache cache;
    std::vector<std::string> sameFolder;
    std::vector<std::string> manyFolders;
    std::string cacheFile;

    Fixture()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/diskcache-bench.XXXXXX";
        dir = ::mkdtemp(pattern.data());
        cache.SetRoot((dir + "/cache").c_str());

        TImage thumbnail;
        thumbnail.Create(72, 54, 24);
        for (LONG y = 0; y < 54; ++y)
            for (LONG x = 0; x < 72 * 3; ++x)
                thumbnail.GetLine(y)[x] = static_cast<BYTE>((x * 7 + y * 3) & 0xFF);
        const FILETIME date { 0x89ABCDEF, 0x01C34E5A };
        auto photo = [&](const std::string& path) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << "photo";
            ThumbnailCacheFile::Save(cache, path.c_str(), thumbnail, date);
            return path;
        };
        for (int i = 0; i < 64; ++i)
            sameFolder.push_back(photo(dir + "/photos/one/IMG_" + std::to_string(i) + ".JPG"));
        for (int i = 0; i < 64; ++i)
            manyFolders.push_back(photo(dir + "/photos/f" + std::to_string(i) + "/IMG.JPG"));
        cache.GetCacheName(&cacheFile, sameFolder[0].c_str(), FALSE);
    }
    ~Fixture()
    {
        cache.Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Lookups(benchmark::State& state, const std::vector<std::string> Fixture::*paths)
{
    Fixture& f = TheFixture();
    const std::vector<std::string>& photos = f.*paths;
    size_t i = 0;
    for (auto _ : state) {
        if (!f.cache.HasValidCache(photos[i++ % photos.size()].c_str()))
            state.SkipWithError("no valid cache");
    }
}
BENCHMARK_CAPTURE(Lookups, recent, &Fixture::sameFolder)->Name("Lookup/recent");
BENCHMARK_CAPTURE(Lookups, map, &Fixture::manyFolders)->Name("Lookup/map");

void ThumbnailLoad(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        TImage thumbnail;
        ThumbnailCacheFile::Content content;
        if (!ThumbnailCacheFile::Load(f.cache, f.sameFolder[0].c_str(), thumbnail, content))
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(thumbnail.GetBits());
    }
}
BENCHMARK(ThumbnailLoad)->Name("Thumbnail/load");

void BaselineRead(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        std::vector<BYTE> bytes = ReadFile(f.cacheFile);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BaselineRead)->Name("Baseline/read");

void BaselineDecode(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        std::vector<BYTE> bytes = ReadFile(f.cacheFile);
        // The JPEG starts where the header's data offset says, after the
        // file's chunks (their number depends on what the thumbnail carries).
        DWORD offset = 0;
        if (bytes.size() >= ThumbnailCacheFile::kHeaderSize)
            for (int i = 0; i < 4; ++i)
                offset |= static_cast<DWORD>(bytes[4 + i]) << (8 * i);
        if (offset < ThumbnailCacheFile::kHeaderSize || offset >= bytes.size()) {
            state.SkipWithError("no cache file");
            break;
        }
        TImage picture;
        picture.Open(bytes.data() + offset, DUZO_OPEN_MEMORY, static_cast<LONGLONG>(bytes.size() - offset));
        if (picture.GetPreview(ThumbnailCacheFile::kPreviewBox, ThumbnailCacheFile::kPreviewBox) < 0)
            state.SkipWithError("not decoded");
        picture.Close();
        benchmark::DoNotOptimize(picture.GetBits());
    }
}
BENCHMARK(BaselineDecode)->Name("Baseline/decode");

}

BENCHMARK_MAIN();
