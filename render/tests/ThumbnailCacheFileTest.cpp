/*
 * Checks the thumbnail cache file at two levels. Compose and Parse are tested on bytes in memory,
 * for the exact layout and for damaged input; Save and Load are tested through a disk cache on a
 * made-up volume in a temporary folder. The fixture writes a source photo, then either lets Save
 * make the cache file or plants chosen bytes under its name with the source's times. The times
 * matter: without them the disk cache would not take the planted file as valid, and Load's check
 * of the contents would not be what is tested.
 */
#include "render/ThumbnailCacheFile.h"

#include "render/DiskCache.h"
#include "render/PhotoDateText.h"

#include "duzo_image.h"
#include "kernel_files.h"

#include "FakeVolumeCache.h"
#include "RenderTestDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A smooth picture (JPEG keeps it close): red across, green down.
TImage MakePicture(LONG width, LONG height, int bits = 24)
{
    TImage picture;
    picture.Create(width, height, bits);
    // An 8-bit picture has a step of 1, so the inner loop below does not run for it and no colours
    // are written. Its test checks only the size and the depth read back.
    const int step = picture.GetBitCount() / 8;
    for (LONG y = 0; y < height; ++y) {
        BYTE* line = picture.GetLine(y);
        for (LONG x = 0; x < width && step >= 3; ++x) {
            line[x * step + 0] = 60;
            // The ramp stays within a byte: in 54 rows the last one gives 53 * 255 / 54 = 250.
            line[x * step + 1] = static_cast<BYTE>(y * 255 / height);
            line[x * step + 2] = static_cast<BYTE>(x * 255 / width);
        }
    }
    return picture;
}

bool CloseTo(const TImage& a, const TImage& b)
{
    // The loop below reads three bytes for each pixel, so pictures of another depth are refused,
    // not compared.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBitCount() != 24 || b.GetBitCount() != 24)
        return false;
    for (LONG y = 0; y < a.GetHeight(); ++y) {
        for (LONG x = 0; x < a.GetWidth() * 3; ++x) {
            // JPEG loses a little detail, so each colour byte may differ by up to 12.
            if (std::abs(a.GetLine(y)[x] - b.GetLine(y)[x]) > 12)
                return false;
        }
    }
    return true;
}

// The two halves differ and neither is zero, so swapping or dropping one shows up in the
// comparisons.
constexpr FILETIME kDate { 0x89ABCDEF, 0x01C34E5A }; // 2003-07-15, a wall-clock time

std::string CacheBytes(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string U32(DWORD value)
{
    // The length of 4 is given because the value may hold zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

TEST(ThumbnailCacheFile, LayoutWithAndWithoutAPhotoDate)
{
    const TImage picture = MakePicture(72, 54);
    std::vector<BYTE> plain, dated;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(picture, FILETIME {}, plain));
    ASSERT_TRUE(ThumbnailCacheFile::Compose(picture, kDate, dated));

    // Each chunk is a four-letter tag, a 4-byte length and that many bytes. Two empty chunks take
    // 16 bytes, which after the 8-byte file header puts the JPEG at 24. The date chunk adds 8 + 8
    // and moves it to 40.
    const std::string upright = std::string("UPRT") + U32(0) + "UPAF" + U32(0);
    // The two bytes after the header, FF D8, are the marker that starts a JPEG, so this also
    // checks that the data offset points at the image.
    EXPECT_EQ(CacheBytes(plain).substr(0, 26), "FWC1" + U32(24) + upright + "\xFF\xD8") << "no date, the JPEG at 24";
    EXPECT_EQ(CacheBytes(dated).substr(0, 42), "FWC1" + U32(40) + upright + "PTDT" + U32(8)
                  + U32(kDate.dwLowDateTime) + U32(kDate.dwHighDateTime) + "\xFF\xD8");
    EXPECT_EQ(CacheBytes(dated).substr(40), CacheBytes(plain).substr(24)) << "the same JPEG to the end";

    TImage read;
    // The date starts as something other than zero, to show that Parse clears it when the file has
    // none.
    FILETIME date { 1, 1 };
    ASSERT_TRUE(ThumbnailCacheFile::Parse(plain.data(), plain.size(), read, date));
    EXPECT_TRUE(CloseTo(read, picture));
    EXPECT_EQ(date.dwLowDateTime | date.dwHighDateTime, 0u);
    ASSERT_TRUE(ThumbnailCacheFile::Parse(dated.data(), dated.size(), read, date));
    EXPECT_TRUE(CloseTo(read, picture));
    EXPECT_EQ(date.dwLowDateTime, kDate.dwLowDateTime);
    EXPECT_EQ(date.dwHighDateTime, kDate.dwHighDateTime);

    // Pictures of other depths are stored, and read back, at 24 bits.
    for (int bits : { 8, 32 }) {
        std::vector<BYTE> other;
        ASSERT_TRUE(ThumbnailCacheFile::Compose(MakePicture(40, 30, bits), FILETIME {}, other)) << bits;
        ASSERT_TRUE(ThumbnailCacheFile::Parse(other.data(), other.size(), read, date)) << bits;
        EXPECT_EQ(read.GetBitCount(), 24);
        EXPECT_EQ(read.GetWidth(), 40);
    }
    EXPECT_FALSE(ThumbnailCacheFile::Compose(TImage(), kDate, plain)) << "no thumbnail, no file";
}

TEST(ThumbnailCacheFile, ChunksOfOtherKindsAreSkippedByTheirLength)
{
    std::vector<BYTE> plain;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(MakePicture(20, 20), FILETIME {}, plain));
    const std::string jpeg = CacheBytes(plain).substr(24);
    // Chunks follow each other without padding: 13 + 16 + 8 + 11 + 4 = 52 bytes, so the data
    // offset becomes 60. The 5-byte chunk puts the next tag at an odd position. The 3-byte PTDT
    // comes after the valid one and must not disturb the date already read. UPRT is present
    // because a file without it is a miss.
    const std::string chunks = "XTRA" + U32(5) + "hello" + "PTDT" + U32(8) + U32(kDate.dwLowDateTime)
        + U32(kDate.dwHighDateTime) + "UPRT" + U32(0) + "PTDT" + U32(3) + "odd" + "tail";
    const std::string file = "FWC1" + U32(static_cast<DWORD>(8 + chunks.size())) + chunks + jpeg;

    TImage read;
    FILETIME date {};
    ASSERT_TRUE(ThumbnailCacheFile::Parse(reinterpret_cast<const BYTE*>(file.data()), file.size(), read, date))
        << "a photo date of another length is passed over, and so are a few bytes short of a chunk header";
    EXPECT_EQ(date.dwLowDateTime, kDate.dwLowDateTime);
    EXPECT_EQ(read.GetWidth(), 20);
}

// Cache files filed by a disk cache on a fixed test volume.
struct ThumbnailCacheTest : ::testing::Test {
    // The order of these members matters: disk and source are built from dir, and the cache is
    // destroyed before dir removes the folder below it.
    RenderTestDir dir;
    std::string disk = dir / "disk";
    FakeVolumeCache cache;
    std::string source = disk + "/Photos/IMG_0001.JPG";
    TImage picture = MakePicture(72, 48);

    void SetUp() override
    {
        cache.Mount(disk, "5678-9ABC");
        ASSERT_TRUE(cache.SetRoot((dir / "cache").c_str()));
        RenderTestDir::Write(source, "the source photo");
    }
    std::string CacheName()
    {
        std::string name;
        EXPECT_TRUE(cache.GetCacheName(&name, source.c_str(), TRUE));
        return name;
    }
    // Puts bytes in place as a cache file that the disk cache takes as valid.
    void Plant(const std::string& bytes)
    {
        // The times are copied after the bytes are written, since writing gives the file a new
        // last-write time. The final check makes sure that a later miss in Load is due to the
        // contents and not to the times.
        const std::string name = CacheName();
        RenderTestDir::Write(name, bytes);
        ASSERT_TRUE(RenderTestDir::CopyTimes(source, name));
        ASSERT_TRUE(cache.HasValidCache(source.c_str()));
    }
    std::vector<std::string> FilesInCacheFolder()
    {
        std::vector<std::string> names;
        const std::string name = CacheName();
        // Listing the whole folder also shows temporary files left beside the cache file.
        for (const auto& entry : std::filesystem::directory_iterator(name.substr(0, name.rfind('/'))))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(ThumbnailCacheTest, SavedFilesCarryTheSourceTimesAndReadBack)
{
    ASSERT_TRUE(ThumbnailCacheFile::Save(cache, source.c_str(), picture, kDate));
    EXPECT_TRUE(cache.HasValidCache(source.c_str()));
    EXPECT_EQ(FilesInCacheFolder(), std::vector<std::string> { "IMG_0001.JPG.fwc" }) << "no temporary file left";

    TImage read;
    ThumbnailCacheFile::Content content;
    ASSERT_TRUE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content));
    EXPECT_TRUE(CloseTo(read, picture));
    EXPECT_EQ(content.photoDate.dwLowDateTime, kDate.dwLowDateTime);
    EXPECT_EQ(content.photoDate.dwHighDateTime, kDate.dwHighDateTime);
    // Checked first, because the comparison on the next line would also hold if both texts were
    // empty.
    EXPECT_FALSE(content.dateText.empty());
    EXPECT_EQ(content.dateText, MakePhotoDateText(kDate));

    // A valid file is not written again, even for another thumbnail.
    const std::string before = RenderTestDir::Read(CacheName());
    // The picture and date differ from those stored, so an unwanted write would change the bytes
    // compared below.
    EXPECT_FALSE(ThumbnailCacheFile::Save(cache, source.c_str(), MakePicture(30, 30), FILETIME {}));
    EXPECT_EQ(RenderTestDir::Read(CacheName()), before);

    // A changed source makes the file stale; the next save replaces it.
    ASSERT_TRUE(RenderTestDir::ShiftLastWrite(source, 3));
    EXPECT_FALSE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content));
    ASSERT_TRUE(ThumbnailCacheFile::Save(cache, source.c_str(), MakePicture(30, 30), FILETIME {}));
    ASSERT_TRUE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content));
    EXPECT_EQ(read.GetWidth(), 30);
    EXPECT_TRUE(content.dateText.empty()) << "a file without a date gives none";
}

TEST_F(ThumbnailCacheTest, NothingIsWrittenWhereNoFileCanBe)
{
    // This folder lies beside the mounted disk, not under it, so the disk cache has no key for it.
    const std::string outside = dir / "elsewhere/a.jpg";
    RenderTestDir::Write(outside, "x");
    EXPECT_FALSE(ThumbnailCacheFile::Save(cache, outside.c_str(), picture, kDate)) << "a folder without a key";
    EXPECT_FALSE(ThumbnailCacheFile::Save(cache, source.c_str(), TImage(), kDate)) << "no thumbnail";

    // The final name is taken by a folder: the rename fails and the temporary
    // file goes with it.
    std::filesystem::create_directories(CacheName() + "/blocker");
    EXPECT_FALSE(ThumbnailCacheFile::Save(cache, source.c_str(), picture, kDate));
    // The one name left is the blocking folder itself; a temporary file would appear as a second
    // entry.
    EXPECT_EQ(FilesInCacheFolder(), std::vector<std::string> { "IMG_0001.JPG.fwc" });
}

// Every cut of a valid file is a clean miss: nothing is read past its end,
// the file is deleted, and the thumbnail can be written anew.
TEST_F(ThumbnailCacheTest, EveryTruncationIsAMissThatDeletesTheFile)
{
    std::vector<BYTE> whole;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(picture, kDate, whole));
    // The lengths run from 0 to one byte short of the whole, so the cuts fall in the header, in
    // each chunk and throughout the JPEG. Even a file that lacks only its last byte must be
    // refused.
    for (size_t length = 0; length < whole.size(); ++length) {
        // Exactly sized copies, so that a read past the end shows under the
        // address sanitizer.
        const std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        TImage read;
        FILETIME date {};
        EXPECT_FALSE(ThumbnailCacheFile::Parse(cut.data(), cut.size(), read, date)) << length;

        // Planted anew on each pass, because the Load below deletes the file.
        Plant(CacheBytes(cut));
        ThumbnailCacheFile::Content content;
        EXPECT_FALSE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content)) << length;
        EXPECT_FALSE(read.IsValid()) << length;
        EXPECT_FALSE(RenderTestDir::Exists(CacheName())) << length;
    }
    // After all the misses nothing may stand in the way of a normal save and load.
    ASSERT_TRUE(ThumbnailCacheFile::Save(cache, source.c_str(), picture, kDate));
    TImage read;
    ThumbnailCacheFile::Content content;
    EXPECT_TRUE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content));
}

TEST_F(ThumbnailCacheTest, DamagedAndForeignFilesAreMissesThatGetReplaced)
{
    std::vector<BYTE> valid;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(picture, kDate, valid));
    const std::string good = CacheBytes(valid);
    // Replaces four bytes of a dated file. Position 4 holds the data offset, 12 the length of the
    // first chunk and 28 the length of the date chunk.
    const auto withU32 = [&](size_t at, DWORD value) { return good.substr(0, at) + U32(value) + good.substr(at + 4); };
    std::vector<BYTE> png;
    {
        // A sound picture in another format, to show that being decodable is not enough: the image
        // has to be a JPEG.
        TImagePNG codec;
        ASSERT_TRUE(codec.Encode(picture, png));
    }
    // Each entry breaks one rule of the layout. For the date chunk with length 9, the contents
    // start at 32 and would end at 41, one byte into the image at 40. The file made before
    // thumbnails stood upright lacks only its UPRT chunk, so the date chunk ends and the image
    // starts at 8 + 8 + 16 = 32. The one that is too large begins with a valid file, so only its
    // size can rule it out.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "empty", "" },
        { "another magic", "FWC2" + good.substr(4) },
        { "a foreign file", "GIF89a" + std::string(200, '\x11') },
        { "data offset 0", withU32(4, 0) },
        { "data offset inside the header", withU32(4, 7) },
        { "data offset at the end", withU32(4, static_cast<DWORD>(good.size())) },
        { "data offset far past the end", withU32(4, 0xFFFFFFF0u) },
        { "chunk longer than the file", withU32(12, 0xFFFFFFFFu) },
        { "chunk running into the image", withU32(28, 9) },
        { "image without its start marker", good.substr(0, 40) + "\x00\x00" + good.substr(42) },
        { "image that is not a JPEG", good.substr(0, 40) + CacheBytes(png) },
        { "image replaced by zeros", good.substr(0, 40) + std::string(good.size() - 40, '\0') },
        // Made of the picture as stored, before thumbnails stood as their
        // photos' orientation shows them.
        { "made before thumbnails stood upright", "FWC1" + U32(32) + good.substr(16) },
        { "too large to be a thumbnail", good + std::string(ThumbnailCacheFile::kMaxFileSize, '\0') },
    };
    for (const auto& damaged : cases) {
        Plant(damaged.bytes);
        TImage read;
        ThumbnailCacheFile::Content content;
        EXPECT_FALSE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content)) << damaged.what;
        EXPECT_FALSE(read.IsValid()) << damaged.what;
        EXPECT_FALSE(cache.HasValidCache(source.c_str())) << damaged.what;
        // Save does not write over a valid file, so its success here depends on the damaged one no
        // longer counting as valid.
        ASSERT_TRUE(ThumbnailCacheFile::Save(cache, source.c_str(), picture, kDate)) << damaged.what;
        EXPECT_TRUE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content)) << damaged.what;
    }
}

}

namespace {

// The file's peak memory so far, in bytes.
long long PeakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark that does not fall
    // when memory is freed, so a difference shows only growth beyond the earlier peak.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// The cache file with the frame header of its JPEG claiming another size.
std::string WithClaimedSize(std::string file, unsigned width, unsigned height)
{
    // FF C0 marks the frame header of a baseline JPEG. The search starts at 24, where the image of
    // a file without a date begins. After the marker come two bytes of length and one of
    // precision, so the height is at + 5 and the width at + 7, high byte first: 24599 is 0x6017
    // and is stored as 60 17.
    const size_t frame = file.find("\xFF\xC0", 24);
    EXPECT_NE(frame, std::string::npos);
    file[frame + 5] = static_cast<char>(height >> 8);
    file[frame + 6] = static_cast<char>(height);
    file[frame + 7] = static_cast<char>(width >> 8);
    file[frame + 8] = static_cast<char>(width);
    return file;
}

} // namespace

// Cache files sit on cards and shares. A thumbnail is at most its box; a file
// whose picture is far larger is not decoded at all, whole or reduced.
TEST_F(ThumbnailCacheTest, PicturesFarBeyondAThumbnailAreRefusedBeforeDecoding)
{
    std::vector<BYTE> large;
    // Compose accepts a picture of this size; the refusal is expected when the file is loaded.
    ASSERT_TRUE(ThumbnailCacheFile::Compose(MakePicture(1600, 1200), kDate, large));
    Plant(CacheBytes(large));
    TImage read;
    ThumbnailCacheFile::Content content;
    EXPECT_FALSE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content)) << "a photo, not a thumbnail";
    EXPECT_FALSE(read.IsValid());
    EXPECT_FALSE(RenderTestDir::Exists(CacheName()));

    // A small file claiming 24599 x 15121: reading it must not build the
    // picture it claims (a gigabyte) before finding its data missing.
    std::vector<BYTE> small;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(MakePicture(8, 8), FILETIME {}, small));
    const std::string hostile = WithClaimedSize(CacheBytes(small), 24599, 15121);
    // Taken after the altered file is built, so that only what Parse allocates can raise the peak.
    // At three bytes a pixel the claimed picture would need about 1.1 GB, far above the 64 MB
    // allowed below.
    const long long before = PeakMemory();
    FILETIME date {};
    EXPECT_FALSE(ThumbnailCacheFile::Parse(reinterpret_cast<const BYTE*>(hostile.data()), hostile.size(), read, date));
    EXPECT_LT(PeakMemory() - before, 64LL << 20) << "memory grew for a picture that is not there";
    // The same bytes go through Load as well, which must also delete the file.
    Plant(hostile);
    EXPECT_FALSE(ThumbnailCacheFile::Load(cache, source.c_str(), read, content));
    EXPECT_FALSE(RenderTestDir::Exists(CacheName()));
}
