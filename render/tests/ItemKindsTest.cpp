// The local item kinds made by the real worker: photos and their cache
// files, other files by their icon, folders with previews, textures over their
// background, metafile masks, effect previews.
#include "render/DataCacheManager.h"
#include "render/ThumbnailCacheFile.h"
#include "render/WrapCoreForEffectPreview.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreForMetaFile.h"
#include "render/WrapCoreForTextureImage.h"
#include "render/WrapCoreList.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel_files.h"
#include "kernel_handles.h"
#include "photodb/tests/PhotoFiles.h"
#include "test_cut_photos.h"
#include "test_oriented_photos.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

using rendertest::Listener;

namespace {

// Each test makes items, asks for their thumbnails by drawing them, and waits for the messages the
// worker posts to the listener's window. The members depend on their order: the cache path needs
// the directory, and m_held, declared last, releases the items before the listener, the manager
// and the directory go.
class Kinds : public ::testing::Test {
protected:
    RenderTestDir m_dir;
    DataCacheManager m_manager { (m_dir / "cache").c_str() };
    Listener m_listener;
    WrapCoreList m_held;

    // Registers the item with the manager and holds a reference to it, so the raw pointer returned
    // stays valid until m_held is cleared or the test ends.
    template <class T> T* Keep(T* item)
    {
        m_manager.AddItem(item);
        m_held.Add(item);
        return item;
    }
    WrapCoreForImage* Photo(const std::string& path, BOOL diskCache = TRUE)
    {
        return Keep(new WrapCoreForImage(path.c_str(), m_listener.Window(), &m_manager, diskCache));
    }
    // Draws the item without a thumbnail and waits for the worker's answer.
    UINT Render(WrapCore* item)
    {
        // Counted before the draw, so that messages from earlier items don't pass for this answer.
        // The result is the last message heard, which is why the tests render one item at a time.
        // A timeout gives 0, which matches neither the ready nor the failed message.
        const size_t before = m_listener.Heard().size();
        item->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
        if (!m_listener.PumpUntil([&] { return m_listener.Heard().size() > before; }))
            return 0;
        return m_listener.Heard().back().message;
    }
    // The ready message doesn't mean that the cache file is finished, so tests that look at the
    // disk cache wait here first. Both conditions are needed: the queue can be empty while the
    // last command is still running.
    void WaitIdle()
    {
        ASSERT_TRUE(m_listener.PumpUntil([&] { return !m_manager.GetScheduler().HasQueued() && !m_manager.IsBusy(); }));
    }
    // Returns 0 x 0 when there is no thumbnail, so a size check fails plainly instead of following
    // a null pointer.
    static SIZE SizeOf(const WrapCore* item)
    {
        const auto thumbnail = item->GetThumbnail();
        return thumbnail ? SIZE { thumbnail->GetWidth(), thumbnail->GetHeight() } : SIZE { 0, 0 };
    }
    // For 24-bit pictures only: three bytes a pixel, stored blue, green, red. The coordinates are
    // not checked.
    static COLORREF Pixel(const TImage& picture, LONG x, LONG y)
    {
        const BYTE* p = picture.GetLine(y) + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
};

// The longer side becomes 72 and the other follows in proportion: 4000 x 3000 gives 72 * 3000 /
// 4000 = 54. A picture smaller than the box is enlarged, so 30 x 10 gives 72 x 24.
TEST_F(Kinds, PhotosAreFittedIntoTheirBox)
{
    struct Case {
        const char* name;
        LONG width, height;
        SIZE expected;
    } cases[] = {
        { "landscape.jpg", 4000, 3000, { 72, 54 } },
        { "portrait.jpg", 3000, 4000, { 54, 72 } },
        { "small.jpg", 30, 10, { 72, 24 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / c.name, c.width, c.height));
        WrapCoreForImage* item = Photo(m_dir / c.name);
        EXPECT_EQ(item->GetItemType(), ItemType::Image);
        // An ASSERT, because the checks below dereference the thumbnail.
        ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
        EXPECT_EQ(SizeOf(item).cx, c.expected.cx);
        EXPECT_EQ(SizeOf(item).cy, c.expected.cy);
        EXPECT_EQ(item->GetThumbnail()->GetBitCount(), 24);
    }
}

TEST_F(Kinds, AnEightBitGifIsMadeThroughADoubleSizeTwentyFourBitPicture)
{
    TImage gif;
    ASSERT_TRUE(gif.Create(10, 5, 8));
    RGBQUAD palette[256] {};
    // RGBQUAD lists blue, green, red, so the third value makes entry 1 red. Every pixel is then
    // set to index 1.
    palette[1] = { 0, 0, 255, 0 }; // red
    gif.SetPalette(palette, 256);
    for (LONG y = 0; y < 5; ++y)
        std::memset(gif.GetLine(y), 1, 10);
    TImageGIF writer;
    ASSERT_GE(gif.SetImage(&writer, (m_dir / "tiny.gif").c_str()), 0);
    WrapCoreForImage* item = Photo(m_dir / "tiny.gif");
    ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
    EXPECT_EQ(SizeOf(item).cx, 72);
    EXPECT_EQ(SizeOf(item).cy, 36);
    // Pure red at the centre shows that the palette was applied; the raw index would have given an
    // almost black pixel.
    EXPECT_EQ(Pixel(*item->GetThumbnail(), 36, 18), RGB(255, 0, 0));
}

// A photo that cannot be read showed nothing at all: it shows the icon of its
// type by its name, as a file that is no picture does, and stays a photo. A
// photo whose file is gone (a library's photo moved away) shows a plate that
// says so, which is not cached as the photo's picture.
TEST_F(Kinds, APhotoThatCannotBeReadShowsTheIconOfItsTypeAndAGoneOneSaysSo)
{
    // The first file begins like a JPEG and then holds no picture, the second has no bytes at all.
    // Both must end in the same icon.
    RenderTestDir::Write(m_dir / "broken.jpg", "\xFF\xD8 not really");
    RenderTestDir::Write(m_dir / "empty.jpg", "");
    WrapCoreForImage* broken = Photo(m_dir / "broken.jpg");
    WrapCoreForImage* empty = Photo(m_dir / "empty.jpg");
    for (WrapCoreForImage* item : { broken, empty })
        ASSERT_EQ(Render(item), WM_THUMBNAIL_READY) << item->GetName();
    EXPECT_EQ(broken->GetItemType(), ItemType::Image);
    EXPECT_EQ(SizeOf(broken).cx, 72);
    EXPECT_EQ(SizeOf(broken).cy, 72);
    const TImage& icon = *broken->GetThumbnail();
    const TImage& emptyIcon = *empty->GetThumbnail();
    // Counts the pixels that aren't white and those equal in both icons. Comparing all 72 * 72
    // shows that the icon depends on the type and not on what the file holds.
    int drawn = 0, sameAsEmpty = 0;
    for (LONG y = 0; y < 72; ++y)
        for (LONG x = 0; x < 72; ++x) {
            drawn += Pixel(icon, x, y) != RGB(255, 255, 255);
            sameAsEmpty += Pixel(icon, x, y) == Pixel(emptyIcon, x, y);
        }
    EXPECT_GT(drawn, 100) << "the icon is drawn";
    EXPECT_EQ(sameAsEmpty, 72 * 72) << "one picture for every photo of a type that cannot be read";

    // This file is never written, so the item meets a path that doesn't exist.
    const std::string gonePath = m_dir / "gone.jpg";
    WrapCoreForImage* gone = Photo(gonePath);
    ASSERT_EQ(Render(gone), WM_THUMBNAIL_READY);
    ASSERT_TRUE(gone->HasThumbnail());
    EXPECT_EQ(SizeOf(gone).cx, 72);
    EXPECT_EQ(SizeOf(gone).cy, 72);
    const TImage& plate = *gone->GetThumbnail();
    // The plate must differ from the unreadable icon in more than half of its pixels and have no
    // pure white pixel, which the icon's background does have.
    int likeTheIcon = 0, white = 0;
    for (LONG y = 0; y < 72; ++y)
        for (LONG x = 0; x < 72; ++x) {
            likeTheIcon += Pixel(plate, x, y) == Pixel(icon, x, y);
            white += Pixel(plate, x, y) == RGB(255, 255, 255);
        }
    EXPECT_LT(likeTheIcon, 72 * 72 / 2) << "not the picture of a photo that cannot be read";
    EXPECT_EQ(white, 0) << "a plate, not an empty cell";
    EXPECT_TRUE(gone->IsTried()) << "and it is not asked again";
    // A cache write still under way could otherwise finish after the checks and go unnoticed.
    WaitIdle();
    EXPECT_FALSE(m_manager.GetDiskCache().HasValidCache(gonePath.c_str())) << "nothing cached for it";
    std::string cacheName;
    // GetCacheName may find no name for a missing photo. Then there is no file to look for, so
    // this is a condition and not a check.
    if (m_manager.GetDiskCache().GetCacheName(&cacheName, gonePath.c_str(), FALSE)) {
        EXPECT_FALSE(std::filesystem::exists(cacheName)) << cacheName;
    }
}

// A camera photo cut off in its picture data (a card pulled out during a
// copy) showed the icon of a file that cannot be read: its thumbnail shows
// what its data holds, the rest grey, as the view shows it. A camera's
// embedded thumbnail, whole in the file's first bytes, serves as ever. One
// cut where its picture data begins has nothing to show.
TEST_F(Kinds, APhotoCutOffInItsPictureDataShowsWhatItHoldsAndTheRestGrey)
{
    // 1536 x 1024 has a 3:2 shape, so its thumbnail is 72 x 48. An icon would be 72 x 72, which
    // lets the size alone tell the two apart.
    const std::vector<BYTE> plain = lum::test::CameraLikeJpeg(1536, 1024, 23, false);
    ASSERT_TRUE(lum::test::WriteJpegBytes(m_dir / "whole.jpg", plain));
    WrapCoreForImage* whole = Photo(m_dir / "whole.jpg");
    ASSERT_EQ(Render(whole), WM_THUMBNAIL_READY);
    ASSERT_EQ(SizeOf(whole).cx, 72);
    ASSERT_EQ(SizeOf(whole).cy, 48);
    // Allows 2 levels either side of 128 in each channel, since JPEG decoding and scaling may
    // round.
    auto grey = [](COLORREF c) {
        return std::abs(GetRValue(c) - 128) <= 2 && std::abs(GetGValue(c) - 128) <= 2 && std::abs(GetBValue(c) - 128) <= 2;
    };
    for (const double share : { 0.3, 0.7 }) {
        SCOPED_TRACE(share);
        const std::string path = m_dir / ("cut" + std::to_string(int(share * 100)) + ".jpg");
        ASSERT_TRUE(lum::test::WriteJpegBytes(path, lum::test::CutJpeg(plain, share)));
        WrapCoreForImage* cut = Photo(path);
        ASSERT_EQ(Render(cut), WM_THUMBNAIL_READY);
        EXPECT_EQ(SizeOf(cut).cx, 72) << "the photo's shape, not an icon's";
        ASSERT_EQ(SizeOf(cut).cy, 48);
        const TImage& picture = *cut->GetThumbnail();
        // The four rows on either side of the cut are left out, because scaling mixes picture and
        // grey there. For a share of 0.3, 48 * 0.3 gives 14: rows 0 to 9 must match the whole
        // photo and rows 18 to 47 must be grey.
        const LONG lastWhole = LONG(share * 48) - 4, firstGrey = LONG(share * 48) + 4;
        int topAsWhole = 0, greyBelow = 0, below = 0;
        for (LONG x = 0; x < 72; ++x) {
            for (LONG y = 0; y < lastWhole; ++y) {
                const COLORREF a = Pixel(picture, x, y), b = Pixel(*whole->GetThumbnail(), x, y);
                // Compares red and green with a tolerance of 3, against the thumbnail of the uncut
                // photo.
                topAsWhole += std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3;
            }
            // Below counts the pixels visited, so the final check requires each of them to be
            // grey.
            for (LONG y = firstGrey; y < 48; ++y, ++below)
                greyBelow += grey(Pixel(picture, x, y));
        }
        EXPECT_EQ(topAsWhole, 72 * lastWhole) << "the rows its data holds";
        EXPECT_EQ(greyBelow, below) << "the rest grey";
    }

    // With a camera's letterboxed thumbnail: that one, the bars cut off.
    const std::vector<BYTE> embedded = lum::test::CameraLikeJpeg(1536, 1024, 29, true);
    ASSERT_TRUE(lum::test::WriteJpegBytes(m_dir / "cut-embedded.jpg", lum::test::CutJpeg(embedded, 0.3)));
    WrapCoreForImage* withThumbnail = Photo(m_dir / "cut-embedded.jpg");
    ASSERT_EQ(Render(withThumbnail), WM_THUMBNAIL_READY);
    EXPECT_EQ(SizeOf(withThumbnail).cx, 72);
    EXPECT_EQ(SizeOf(withThumbnail).cy, 48);
    // With 30 percent of its data the photo itself would be grey from row 18 on. Colour in row 44
    // can only come from the embedded thumbnail.
    EXPECT_FALSE(grey(Pixel(*withThumbnail->GetThumbnail(), 36, 44)));

    // Nothing of the picture: the icon of a file that cannot be read.
    RenderTestDir::Write(m_dir / "broken.jpg", "\xFF\xD8 not really");
    // A share of 0 keeps the headers and none of the picture data, so there isn't even a first row
    // to show.
    ASSERT_TRUE(lum::test::WriteJpegBytes(m_dir / "nothing.jpg", lum::test::CutJpeg(plain, 0)));
    WrapCoreForImage* broken = Photo(m_dir / "broken.jpg");
    WrapCoreForImage* nothing = Photo(m_dir / "nothing.jpg");
    for (WrapCoreForImage* item : { broken, nothing })
        ASSERT_EQ(Render(item), WM_THUMBNAIL_READY) << item->GetName();
    ASSERT_EQ(SizeOf(nothing).cx, 72);
    ASSERT_EQ(SizeOf(nothing).cy, 72);
    int sameAsBroken = 0;
    for (LONG y = 0; y < 72; ++y)
        for (LONG x = 0; x < 72; ++x)
            sameAsBroken += Pixel(*nothing->GetThumbnail(), x, y) == Pixel(*broken->GetThumbnail(), x, y);
    EXPECT_EQ(sameAsBroken, 72 * 72);
}

TEST_F(Kinds, AThumbnailIsWrittenToItsCacheFileAndReadBackNextTime)
{
    const std::string path = m_dir / "photo.jpg";
    ASSERT_TRUE(rendertest::WriteJpeg(path, 400, 300));
    WrapCoreForImage* first = Photo(path);
    const FILETIME date { 0x89ABCDEF, 0x01C34E5A };
    // Set before the first render so that the worker writes it into the cache file. The second
    // item below never gets a date this way and can only have it from there.
    first->SetPhotoDate(date);
    ASSERT_EQ(Render(first), WM_THUMBNAIL_READY);
    WaitIdle();
    std::string cacheName;
    ASSERT_TRUE(m_manager.GetDiskCache().GetCacheName(&cacheName, path.c_str(), FALSE));
    const std::string bytes = RenderTestDir::Read(cacheName);
    // The four bytes after the tag hold the offset where the picture starts. The tag and offset
    // take 8 bytes, the two marks 8 each and the PTDT chunk 16: 8 + 16 + 16 = 40.
    EXPECT_EQ(bytes.substr(0, 4), "FWC1");
    EXPECT_EQ(bytes[4], 40) << "the two upright marks and one PTDT chunk";

    // The source's bytes change but its times do not: the cache still counts,
    // so what comes back is the cached picture, and the date with it.
    WIN32_FILE_ATTRIBUTE_DATA times;
    // Read before the file is overwritten, because writing changes the last write time that the
    // cache is checked against.
    ASSERT_TRUE(GetFileAttributesEx(path.c_str(), GetFileExInfoStandard, &times));
    RenderTestDir::Write(path, "not a picture any more");
    HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The null leaves the access time alone; creation and last write time go back to what they
    // were.
    SetFileTime(file, &times.ftCreationTime, nullptr, &times.ftLastWriteTime);
    CloseHandle(file);

    WrapCoreForImage* second = Photo(path);
    ASSERT_EQ(Render(second), WM_THUMBNAIL_READY);
    // 72 x 54 is the shape of the lost picture. The bytes now in the file could only have given a
    // square icon.
    EXPECT_EQ(SizeOf(second).cx, 72);
    EXPECT_EQ(SizeOf(second).cy, 54);
    EXPECT_EQ(second->GetStoredPhotoDate().dwLowDateTime, date.dwLowDateTime);
    EXPECT_FALSE(second->GetDateText().empty());

    // Without the disk-cache flag the source is decoded, and cannot be now:
    // the photo shows the icon of its type in a square.
    WrapCoreForImage* uncached = Photo(path, FALSE);
    ASSERT_EQ(Render(uncached), WM_THUMBNAIL_READY);
    EXPECT_EQ(SizeOf(uncached).cx, 72);
    EXPECT_EQ(SizeOf(uncached).cy, 72);
}

TEST_F(Kinds, TheExifDateGoesIntoTheCacheFileAndANoDatePhotoGetsNoChunk)
{
    phototest::WriteBytes(m_dir / "dated.jpg", phototest::ExifJpeg("2005:01:02 03:04:05", "", ""));
    phototest::WriteBytes(m_dir / "plain.jpg", phototest::PlainJpeg());
    // One photo with an Exif date and one without, both through the disk cache, so that their
    // files differ in the date chunk.
    WrapCoreForImage* dated = Photo(m_dir / "dated.jpg");
    WrapCoreForImage* plain = Photo(m_dir / "plain.jpg");
    ASSERT_EQ(Render(dated), WM_THUMBNAIL_READY);
    ASSERT_EQ(Render(plain), WM_THUMBNAIL_READY);
    WaitIdle();
    std::string datedCache, plainCache;
    ASSERT_TRUE(m_manager.GetDiskCache().GetCacheName(&datedCache, (m_dir / "dated.jpg").c_str(), FALSE));
    ASSERT_TRUE(m_manager.GetDiskCache().GetCacheName(&plainCache, (m_dir / "plain.jpg").c_str(), FALSE));
    // The chunk follows the 8 byte start of the file and the two 8 byte marks, so its name is at
    // offset 24. In the photo without a date the picture itself starts there, which is the 24
    // checked next.
    EXPECT_EQ(RenderTestDir::Read(datedCache).substr(24, 4), "PTDT");
    EXPECT_EQ(RenderTestDir::Read(plainCache)[4], 24);
    SYSTEMTIME time {};
    const FILETIME date = dated->GetStoredPhotoDate();
    ASSERT_TRUE(FileTimeToSystemTime(&date, &time));
    EXPECT_EQ(time.wYear, 2005);
    // Hour 3 as in the Exif text: the time is stored as the camera wrote it, not shifted by a time
    // zone.
    EXPECT_EQ(time.wHour, 3);
}

// Covers each format with all eight Exif orientations. SeePhoto finds where the coloured quarters
// ended up, and ShownCorners says where they belong once the photo stands upright.
TEST_F(Kinds, PhotosStoredTurnedOrMirroredAreThumbnailedStandingAsTaken)
{
    for (lum::test::PhotoFormat format : lum::test::kPhotoFormats)
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(NameOf(format)) + ", orientation " + std::to_string(orientation));
            const std::string path = m_dir
                / ("turned" + std::to_string(orientation) + "-" + std::to_string(static_cast<int>(format))
                   + lum::test::ExtensionOf(format));
            ASSERT_TRUE(lum::test::WriteOrientedPhoto(path, format, orientation, 160, 120));
            // One combination is enough for the old cache file. Orientation 6 is a quarter turn,
            // so a stored landscape thumbnail is wrong in shape as well as in content.
            if (orientation == 6 && format == lum::test::PhotoFormat::Jpeg) {
                // A cache file written before thumbnails stood upright, of the
                // photo as stored and valid by the source's times: made again.
                TImage stored;
                ASSERT_TRUE(stored.Create(72, 54, DUZO_PF_24BIT));
                std::vector<BYTE> bytes;
                // With no date the composed file has a 24 byte start: tag, offset and two marks.
                // The older form below keeps only what follows those 24 bytes and puts an 8 byte
                // start before it.
                ASSERT_TRUE(ThumbnailCacheFile::Compose(stored, FILETIME {}, bytes));
                std::string cacheName;
                ASSERT_TRUE(m_manager.GetDiskCache().GetCacheName(&cacheName, path.c_str(), TRUE));
                // The length of 4 is given because the offset contains zero bytes, at which a
                // plain C string would end.
                RenderTestDir::Write(cacheName,
                                     "FWC1" + std::string("\x08\0\0\0", 4) + std::string(bytes.begin() + 24, bytes.end()));
                // Without the source's times the file would count as out of date and be remade for
                // that reason alone. The check after this makes sure that only the missing mark
                // can cause it.
                ASSERT_TRUE(RenderTestDir::CopyTimes(path, cacheName));
                ASSERT_TRUE(m_manager.GetDiskCache().HasValidCache(path.c_str()));
            }
            WrapCoreForImage* item = Photo(path);
            ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
            const lum::test::SeenPhoto seen = lum::test::SeePhoto(*item->GetThumbnail());
            EXPECT_EQ(seen.corners, lum::test::ShownCorners(orientation)) << seen.Text();
            // Photos turned by a quarter stand upright, so the 160 x 120 original is shown as 54 x
            // 72 instead of 72 x 54.
            EXPECT_EQ(SizeOf(item).cx, lum::test::ShownUpright(orientation) ? 54 : 72);
        }
}

TEST_F(Kinds, TiffAndPngThumbnailsCachedWhenOnlyAJpegsOrientationCountedAreMadeAgain)
{
    // Cache files of one grey, valid by their sources' times, as the program
    // wrote them before a TIFF's own tag and a PNG's Exif chunk counted: only
    // the upright mark of a JPEG's orientation. A JPEG's stands; a TIFF's or
    // a PNG's is made again from the photo.
    TImage grey;
    ASSERT_TRUE(grey.Create(54, 72, DUZO_PF_24BIT));
    // Plain grey has no coloured quarters, so a look at the thumbnail tells whether it came from
    // this cache file or from the photo.
    std::memset(grey.GetBits(), 128, grey.GetSize());
    std::vector<BYTE> bytes;
    ASSERT_TRUE(ThumbnailCacheFile::Compose(grey, FILETIME {}, bytes));
    // Bytes 8 to 15 are the first mark and 16 to 23 the second. Leaving out the second moves the
    // picture's start from 24 to 16, hence 0x10 in the offset.
    const std::string older = "FWC1" + std::string("\x10\0\0\0", 4) + std::string(bytes.begin() + 8, bytes.begin() + 16)
        + std::string(bytes.begin() + 24, bytes.end());
    for (lum::test::PhotoFormat format : lum::test::kPhotoFormats) {
        SCOPED_TRACE(NameOf(format));
        const std::string path
            = m_dir / ("cached-" + std::to_string(static_cast<int>(format)) + lum::test::ExtensionOf(format));
        // Orientation 6 shows the photo as 54 x 72, the size of the grey thumbnail, so the size
        // gives no hint and only the content decides.
        ASSERT_TRUE(lum::test::WriteOrientedPhoto(path, format, 6, 160, 120));
        std::string cacheName;
        ASSERT_TRUE(m_manager.GetDiskCache().GetCacheName(&cacheName, path.c_str(), TRUE));
        RenderTestDir::Write(cacheName, older);
        ASSERT_TRUE(RenderTestDir::CopyTimes(path, cacheName));
        ASSERT_TRUE(m_manager.GetDiskCache().HasValidCache(path.c_str()));

        WrapCoreForImage* item = Photo(path);
        ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
        const lum::test::SeenPhoto seen = lum::test::SeePhoto(*item->GetThumbnail());
        // A width of 0 means that no quarters were found, so the grey thumbnail was used as it
        // stood.
        if (format == lum::test::PhotoFormat::Jpeg)
            EXPECT_EQ(seen.Width(), 0) << "the cached thumbnail: " << seen.Text();
        else
            EXPECT_EQ(seen.corners, lum::test::ShownCorners(6)) << seen.Text();
        // The new cache file has to be complete before it is read back.
        WaitIdle();
        const bool marked
            = RenderTestDir::Read(cacheName).find("UPAF") != std::string::npos;
        EXPECT_EQ(marked, format != lum::test::PhotoFormat::Jpeg) << "a file made again carries the mark";
    }
}

TEST_F(Kinds, ACamerasEmbeddedThumbnailServesWhenItIsAsGoodAsTheDecode)
{
    // The photos are grey and their embedded thumbnails show the quarters: a
    // thumbnail of quarters was made from the embedded one.
    // A letterboxed one (a 3:2 photo's 4:3 thumbnail with black bars) serves
    // cut to the photo's shape: the cell shows no line of its bars.
    const struct {
        const char* name;
        int orientation;
        LONG width, height, thumbWidth, thumbHeight;
        bool letterboxed;
        bool embedded;
        SIZE size;
    } cases[] = {
        { "fits.jpg", 1, 800, 600, 160, 120, false, true, { 72, 54 } },
        { "turned.jpg", 8, 800, 600, 160, 120, false, true, { 54, 72 } },
        { "small.jpg", 1, 800, 600, 64, 48, false, false, { 72, 54 } },
        { "squeezed.jpg", 1, 900, 600, 160, 120, false, false, { 72, 48 } },
        { "letterboxed.jpg", 1, 900, 600, 160, 120, true, true, { 72, 48 } },
        { "letterboxed-turned.jpg", 6, 900, 600, 160, 120, true, true, { 48, 72 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir / c.name;
        // Rows 7 to 113 of the letterboxed thumbnail hold the picture: 107 rows, which is 160 *
        // 600 / 900 rounded. The rest are bars.
        const std::vector<BYTE> bytes = c.letterboxed
            ? lum::test::WithEmbeddedThumbnail(lum::test::QuartersJpeg(c.width, c.height, false),
                                               lum::test::LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 114 }),
                                               c.orientation)
            : lum::test::JpegWithEmbeddedThumbnail(c.orientation, c.width, c.height, c.thumbWidth, c.thumbHeight);
        ASSERT_TRUE(lum::test::WriteJpegBytes(path, bytes));
        WrapCoreForImage* item = Photo(path);
        ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
        EXPECT_EQ(SizeOf(item).cx, c.size.cx);
        EXPECT_EQ(SizeOf(item).cy, c.size.cy);
        const lum::test::SeenPhoto seen = lum::test::SeePhoto(*item->GetThumbnail());
        if (c.embedded) {
            EXPECT_EQ(seen.corners, lum::test::ShownCorners(c.orientation)) << seen.Text();
            // The quarters must reach all edges. A bar left standing would make the seen width or
            // height smaller than the thumbnail.
            EXPECT_EQ(seen.Width(), c.size.cx) << "every column shows the picture: " << seen.Text();
            EXPECT_EQ(seen.Height(), c.size.cy) << "every row shows the picture: " << seen.Text();
        } else {
            EXPECT_EQ(seen.Width(), 0) << "decoded from the photo: " << seen.Text();
        }
    }
}

TEST_F(Kinds, ASecondImageIsMadeAtTheCellSizeAndToldToTheOwnerOnly)
{
    ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "photo.jpg", 800, 600));
    WrapCoreForImage* item = Photo(m_dir / "photo.jpg");
    HWND other = m_listener.AddWindow();
    item->AddListener(other);
    ASSERT_EQ(Render(item), WM_THUMBNAIL_READY);
    // Render returns at the first message, but both windows are told of the thumbnail. The second
    // message has to be in before the next step is counted.
    ASSERT_TRUE(m_listener.PumpUntil([&] { return m_listener.Heard().size() == 2; }));
    // Enlarging the cell asks for the second image, which arrives later as the third message. 800
    // x 600 fitted into 200 x 200 gives 200 x 150.
    EXPECT_FALSE(item->SetCellSize(200, 200));
    ASSERT_TRUE(m_listener.PumpUntil([&] { return m_listener.Heard().size() == 3; }));
    EXPECT_EQ(m_listener.Heard().back().window, m_listener.Window());
    ASSERT_TRUE(item->GetSecondImage());
    EXPECT_EQ(item->GetSecondImage()->GetWidth(), 200);
    EXPECT_EQ(item->GetSecondImage()->GetHeight(), 150);
    // Leaves time for a fourth message, which would mean that the other listener had been told as
    // well.
    m_listener.Settle(100);
    EXPECT_EQ(m_listener.Heard().size(), 3u);
}

TEST_F(Kinds, AFileThatIsNoImageShowsItsIconCentredOnWhite)
{
    RenderTestDir::Write(m_dir / "notes.txt", "a text file\n");
    ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "photo.jpg", 80, 60));
    auto* text = Keep(new WrapCoreForFileIcon((m_dir / "notes.txt").c_str(), m_listener.Window(), &m_manager, TRUE));
    // The same class given a picture file takes the type Image and makes a fitted thumbnail, 72 x
    // 54 for 80 x 60.
    auto* photo = Keep(new WrapCoreForFileIcon((m_dir / "photo.jpg").c_str(), m_listener.Window(), &m_manager, TRUE));
    auto* imported = Keep(new WrapCoreForImportFile((m_dir / "notes.txt").c_str(), m_listener.Window(), &m_manager, TRUE));
    EXPECT_EQ(text->GetItemType(), ItemType::FileIcon);
    EXPECT_EQ(photo->GetItemType(), ItemType::Image);
    // The icon is 48 pixels where the box has room for it; a 32 pixel box gets an icon of 32.
    EXPECT_EQ(WrapCoreForFileIcon::IconSize(SIZE { 72, 72 }), 48);
    EXPECT_EQ(WrapCoreForFileIcon::IconSize(SIZE { 32, 32 }), 32);

    ASSERT_EQ(Render(text), WM_THUMBNAIL_READY);
    ASSERT_EQ(Render(photo), WM_THUMBNAIL_READY);
    ASSERT_EQ(Render(imported), WM_THUMBNAIL_READY);
    const TImage& icon = *text->GetThumbnail();
    ASSERT_EQ(icon.GetWidth(), 72);
    ASSERT_EQ(icon.GetHeight(), 72);
    // Centred, the icon covers (72 - 48) / 2 = 12 up to 59. The last two points, x = 11 and x =
    // 60, are the first columns outside it and show that it isn't off by one.
    for (POINT corner : { POINT { 0, 0 }, POINT { 71, 0 }, POINT { 0, 71 }, POINT { 71, 71 }, POINT { 11, 36 }, POINT { 60, 36 } })
        EXPECT_EQ(Pixel(icon, corner.x, corner.y), RGB(255, 255, 255)) << corner.x << "," << corner.y;
    int drawn = 0;
    for (LONG y = 12; y < 60; ++y)
        for (LONG x = 12; x < 60; ++x)
            drawn += Pixel(icon, x, y) != RGB(255, 255, 255);
    EXPECT_GT(drawn, 100) << "the icon is drawn in its 48 x 48 square";
    EXPECT_EQ(text->GetItemType(), ItemType::FileIcon);
    EXPECT_EQ(SizeOf(photo).cx, 72);
    EXPECT_EQ(SizeOf(photo).cy, 54);

    // The path is only stored: no such file exists here, and the item keeps its type.
    imported->SetSourceFolder("/media/card/DCIM/notes.txt");
    EXPECT_STREQ(imported->GetSourceFolder(), "/media/card/DCIM/notes.txt");
    EXPECT_EQ(imported->GetItemType(), ItemType::FileIcon);
}

TEST_F(Kinds, TheWorkerLetsGoOfTheSourceMutexWhileTheGuiThreadMakesAnIcon)
{
    RenderTestDir::Write(m_dir / "notes.txt", "a text file\n");
    auto* text = Keep(new WrapCoreForFileIcon((m_dir / "notes.txt").c_str(), m_listener.Window(), &m_manager, TRUE));
    // Drawn directly and not through Render, which would pump messages and let the icon be made
    // before the mutex could be tested.
    text->DrawIntoDC(nullptr, RECT { 0, 0, 80, 80 }, nullptr);
    // The worker has taken the command (under the mutex); this thread, the
    // GUI thread, does not run Qt until another thread got the mutex.
    ASSERT_TRUE(lum::test::WaitFor([&] { return m_manager.GetScheduler().GetMainQueue().empty(); }, 30000,
                                   "the worker to take the command"));
    // Both events are manual-reset and start unsignalled: taken says that the other thread has the
    // mutex, letGo tells it to give the mutex back.
    HANDLE taken = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE letGo = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        // Blocks until the worker gives up the mutex. If the worker kept it while waiting for this
        // thread, taken would never be signalled and the wait below would time out.
        RenderThreadSuspender hold(&m_manager);
        SetEvent(taken);
        WaitForSingleObject(letGo, INFINITE);
    });
    // A plain wait that pumps no messages, so the icon can't be finished in the meantime and the
    // next check is certain.
    ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(text->HasThumbnail()) << "the mutex came free while the icon was still being asked for";
    SetEvent(letGo);
    // The thread uses both handles by reference, so it must have ended before they are closed.
    other.join();
    CloseHandle(taken);
    CloseHandle(letGo);
    // Pumping lets the icon be made at last, and the worker then reports the item as usual.
    EXPECT_TRUE(m_listener.WaitFor(WM_THUMBNAIL_READY, text->GetId()));
    EXPECT_EQ(text->GetItemType(), ItemType::FileIcon);
}

TEST_F(Kinds, AFolderPreviewsItsFirstFourImagesInListingOrder)
{
    const std::string folder = m_dir / "trip";
    CreateDirectory(folder.c_str(), nullptr);
    // Written from 9 down to 0, so the order of creation differs from the order of the names.
    for (int i = 9; i >= 0; --i)
        ASSERT_TRUE(rendertest::WriteJpeg(folder + "/img" + std::to_string(i) + ".jpg", 40, 30));
    // The text file and the subfolder with its own picture lie among the photos. Neither may take
    // one of the four places.
    RenderTestDir::Write(folder + "/a-notes.txt", "not a picture");
    CreateDirectory((folder + "/Aa-sub").c_str(), nullptr);
    ASSERT_TRUE(rendertest::WriteJpeg(folder + "/Aa-sub/inner.jpg", 40, 30));
    RenderTestDir::Write(m_dir / "empty/readme.txt", "nothing");

    // The expected order is read from the file system through the same kind of listing and not
    // assumed to be alphabetical.
    std::vector<std::string> listed;
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile((folder + "/*.*").c_str(), &found);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::strstr(found.cFileName, ".jpg"))
            listed.push_back(folder + "/" + found.cFileName);
    } while (FindNextFile(find, &found));
    FindClose(find);
    ASSERT_GE(listed.size(), 4u);

    // Taken before the folders are made, so the difference counts just what they add: 4 + 2 = 6.
    const int before = m_manager.GetTableSize();
    auto* trip = Keep(new WrapCoreForFolder(folder.c_str(), m_listener.Window(), &m_manager));
    auto* empty = Keep(new WrapCoreForFolder((m_dir / "empty").c_str(), m_listener.Window(), &m_manager));
    EXPECT_EQ(trip->GetItemType(), ItemType::Folder);
    ASSERT_EQ(trip->GetPreviews().Count(), 4);
    EXPECT_EQ(empty->GetPreviews().Count(), 0);
    for (int i = 0; i < 4; ++i) {
        // The previews exist as soon as the folder item does, before anything is drawn. They are
        // items of their own and can be found in the manager by their id.
        WrapCore* preview = trip->GetPreviews().At(i);
        EXPECT_STREQ(preview->GetPath(), listed[static_cast<size_t>(i)].c_str());
        EXPECT_EQ(preview->GetItemType(), ItemType::FolderPreview);
        EXPECT_EQ(m_manager.GetItem(preview->GetId()).Get(), preview);
    }
    EXPECT_EQ(m_manager.GetTableSize(), before + 6) << "four previews and two folders";

    // Setting the value on the folder passes it on to its previews, and the folder's message
    // carries it too.
    trip->SetUserValue(77);
    EXPECT_EQ(trip->GetPreviews().At(3)->GetUserValue(), 77);
    HWND other = m_listener.AddWindow();
    trip->AddListener(other);
    EXPECT_EQ(Render(trip), WM_THUMBNAIL_READY);
    // Waits for a possible second message. Two windows listen, but a folder tells only its owner.
    m_listener.Settle(100);
    EXPECT_EQ(m_listener.Heard().size(), 1u) << "the owner only";
    EXPECT_EQ(m_listener.Heard().back().value, 77);
    EXPECT_EQ(Render(trip->GetPreviews().At(0)), WM_THUMBNAIL_READY);

    // The folder lets go of its previews, which leave the table.
    const int firstPreview = trip->GetPreviews().At(0)->GetId();
    m_held.Clear();
    // Queued or running work may still hold references, so the table is checked only after the
    // worker is idle.
    WaitIdle();
    EXPECT_FALSE(m_manager.GetItem(firstPreview));
}

TEST_F(Kinds, ATransparentTextureIsShownOverItsBackground)
{
    TImage texture;
    ASSERT_TRUE(texture.Create(40, 40, 32));
    for (LONG y = 0; y < 40; ++y) {
        for (LONG x = 0; x < 40; ++x) {
            BYTE* p = texture.GetLine(y) + x * 4;
            // A pixel is blue, green, red and a fourth byte that here counts transparency: 255
            // lets the background through and 0 is solid.
            p[0] = 0, p[1] = 0, p[2] = 200;
            p[3] = x < 20 ? 255 : 0; // left half fully transparent
        }
    }
    TImagePNG writer;
    ASSERT_GE(texture.SetImage(&writer, (m_dir / "aalightA.png").c_str()), 0);
    ASSERT_GE(texture.SetImage(&writer, (m_dir / "paper.png").c_str()), 0);
    // Both files hold the same picture, so the different backgrounds checked below come from the
    // file name alone.
    auto* light = Keep(new WrapCoreForTextureImage((m_dir / "aalightA.png").c_str(), m_listener.Window(), &m_manager, FALSE));
    auto* paper = Keep(new WrapCoreForTextureImage((m_dir / "paper.png").c_str(), m_listener.Window(), &m_manager, FALSE));
    ASSERT_EQ(Render(light), WM_THUMBNAIL_READY);
    ASSERT_EQ(Render(paper), WM_THUMBNAIL_READY);
    ASSERT_EQ(SizeOf(light).cx, 72);
    // 40 pixels become 72, a factor of 1.8. Column 5 comes from the transparent left half, and
    // column 66, from about column 36 of the texture, lies in the solid right half.
    EXPECT_EQ(Pixel(*light->GetThumbnail(), 5, 36), RGB(192, 192, 192));
    EXPECT_EQ(Pixel(*paper->GetThumbnail(), 5, 36), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(*paper->GetThumbnail(), 66, 36), RGB(200, 0, 0));
    EXPECT_EQ(light->GetItemType(), ItemType::Image);
}

// An enhanced metafile of two rectangles, the first with a white pen, the
// second with a red pen and a blue brush, on a reference device of 840 x 1190
// pixels (84 x 119 mm).
std::vector<BYTE> TwoRectangles()
{
    // Room for the header, which is filled in last, when the size and the number of records are
    // known. The count starts at 1 because the header is itself a record.
    std::vector<BYTE> bytes(sizeof(ENHMETAHEADER));
    DWORD records = 1;
    // Appends the words in little-endian order. The second word of a record is its own length in
    // bytes and has to match the words given: the pen has seven words, 7 * 4 = 28.
    auto record = [&](std::initializer_list<DWORD> words) {
        for (DWORD word : words)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
        ++records;
    };
    record({ EMR_CREATEPEN, 28, 1, PS_SOLID, 20, 0, RGB(255, 255, 255) });
    record({ EMR_SELECTOBJECT, 12, 1 });
    record({ EMR_RECTANGLE, 24, 100, 100, 400, 400 });
    // The object numbers 1, 2 and 3 are slots in the handle table. Slot 0 is reserved, which makes
    // nHandles 4 for three objects.
    record({ EMR_CREATEPEN, 28, 2, PS_SOLID, 20, 0, RGB(255, 0, 0) });
    record({ EMR_SELECTOBJECT, 12, 2 });
    record({ EMR_CREATEBRUSHINDIRECT, 24, 3, BS_SOLID, RGB(0, 0, 255), 0 });
    record({ EMR_SELECTOBJECT, 12, 3 });
    record({ EMR_RECTANGLE, 24, 420, 600, 800, 1100 });
    // The end record repeats its length of 20 as its last word, as the format requires.
    record({ EMR_EOF, 20, 0, 16, 20 });
    ENHMETAHEADER header;
    header.rclBounds = { 0, 0, 839, 1189 };
    // The frame is in hundredths of a millimetre, the bounds in device pixels. At 840 pixels for
    // 84 mm there are ten pixels to a millimetre, so both describe the same area.
    header.rclFrame = { 0, 0, 8399, 11899 };
    header.nBytes = static_cast<DWORD>(bytes.size());
    header.nRecords = records;
    header.nHandles = 4;
    header.szlDevice = { 840, 1190 };
    header.szlMillimeters = { 84, 119 };
    header.szlMicrometers = { 84000, 119000 };
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

TEST_F(Kinds, AMetafileMaskIsDrawnAsBlackOutlinesOnWhite)
{
    // These names are not files. The picture comes from the bytes handed over below, and the item
    // without bytes must fail.
    auto* mask = Keep(new WrapCoreForMetaFile("template-mask", m_listener.Window(), &m_manager));
    auto* none = Keep(new WrapCoreForMetaFile("no-bytes", m_listener.Window(), &m_manager));
    const std::vector<BYTE> bytes = TwoRectangles();
    mask->SetMetaFileBits(bytes.data(), static_cast<UINT>(bytes.size()));
    mask->SetUserValue(5);
    EXPECT_EQ(mask->GetItemType(), ItemType::MetaFile);
    ASSERT_EQ(Render(mask), WM_THUMBNAIL_READY);
    // The message carries 0 although the user value is 5, unlike a folder's message.
    EXPECT_EQ(m_listener.Heard().back().value, 0);
    EXPECT_EQ(Render(none), WM_THUMBNAIL_FAILED);

    const TImage& picture = *mask->GetThumbnail();
    // A tenth of the 840 x 1190 reference device, so the rectangles' coordinates are divided by
    // ten in the checks below.
    ASSERT_EQ(picture.GetWidth(), 84);
    ASSERT_EQ(picture.GetHeight(), 119);
    // The left edge of the first rectangle, 100 / 10 = 10, where its outline would show. The next
    // point is the middle of that rectangle.
    EXPECT_EQ(Pixel(picture, 10, 25), RGB(255, 255, 255)) << "the white pen draws nothing";
    EXPECT_EQ(Pixel(picture, 25, 25), RGB(255, 255, 255));
    // Inside the second rectangle, which covers about (42,60) to (80,110) here. Its blue brush
    // must leave no trace.
    EXPECT_EQ(Pixel(picture, 60, 85), RGB(255, 255, 255)) << "no fill";
    int black = 0, coloured = 0;
    for (LONG y = 55; y < 115; ++y) {
        for (LONG x = 38; x < 84; ++x) {
            const COLORREF c = Pixel(picture, x, y);
            black += c == RGB(0, 0, 0);
            // Counts a pixel as coloured when just one of red and blue is above half, as left-over
            // pen or brush colour would be. Greys at the outline's edges don't count.
            coloured += c != RGB(0, 0, 0) && c != RGB(255, 255, 255) && (GetRValue(c) > 128) != (GetBValue(c) > 128);
        }
    }
    EXPECT_GT(black, 100) << "the red outline is black";
    EXPECT_EQ(coloured, 0);
}

TEST_F(Kinds, AnEffectPreviewShowsItsSampleAndFailsWithoutOne)
{
    auto* effect = Keep(new WrapCoreForEffectPreview(nullptr, m_listener.Window(), &m_manager, TRUE));
    // The flag is off although TRUE was passed: an effect preview doesn't use the disk cache.
    EXPECT_FALSE(effect->GetDiskCacheFlag());
    EXPECT_EQ(Render(effect), WM_THUMBNAIL_FAILED);

    const TImage sample = rendertest::MakePicture(60, 40);
    effect->SetSourceImage(&sample);
    // Clears the result of the failed attempt, so that the next draw asks the worker again.
    effect->ResetThumbnail();
    ASSERT_EQ(Render(effect), WM_THUMBNAIL_READY);
    const TImage& shown = *effect->GetThumbnail();
    // The sample keeps its own size and isn't enlarged to 72, so the same coordinates can be
    // compared in both pictures.
    ASSERT_EQ(shown.GetWidth(), 60);
    EXPECT_EQ(Pixel(shown, 30, 20), Pixel(sample, 30, 20));
}

// Stands in for the program's filter host: paints the picture one colour and
// keeps what it was asked.
uint32_t g_effectCode = 0;
int32_t g_effectScale = 0;
// Ignores the source picture and fills the destination, so a red thumbnail proves that the
// filter's output is shown. The code and scale are kept for the test to read after Render has
// returned.
int PaintRed(uint32_t code, TImage*, TImage* destination, int32_t scale)
{
    g_effectCode = code;
    g_effectScale = scale;
    HDC dc = destination->GetDC();
    RECT all { 0, 0, destination->GetWidth(), destination->GetHeight() };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    // The brush belongs to this function, and the picture gets its device context back before the
    // caller uses it again.
    DeleteObject(red);
    destination->ReleaseDC();
    return 1;
}

TEST_F(Kinds, AnEffectPreviewRunsTheInstalledFilterScaledToItsPhotoAndShowsItsSampleWithoutOne)
{
    TImage sample = rendertest::MakePicture(60, 40);
    // Tells how wide the photo behind the sample is. The scale is a 16.16 fixed-point ratio: 60 /
    // 240 * 65536 = 16384.
    sample.AddInt32("real_width", 240);
    auto* effect = Keep(new WrapCoreForEffectPreview(nullptr, m_listener.Window(), &m_manager, TRUE));
    effect->SetSourceImage(&sample);
    effect->SetFilterId(0x41424344);

    // With a filter id but no filter installed, the item still succeeds and shows the sample
    // unchanged.
    ASSERT_EQ(Render(effect), WM_THUMBNAIL_READY);
    EXPECT_EQ(Pixel(*effect->GetThumbnail(), 30, 20), Pixel(sample, 30, 20)) << "no filter installed";

    // The filter is set for the whole class, not for this item, so it affects every effect preview
    // until it is taken out.
    WrapCoreForEffectPreview::SetFilterProc(&PaintRed);
    effect->SetSourceImage(&sample);
    effect->ResetThumbnail();
    const UINT result = Render(effect);
    // Taken out before the ASSERT, which may leave the test early. Otherwise a failure here would
    // leave PaintRed installed for later tests.
    WrapCoreForEffectPreview::SetFilterProc(nullptr);
    ASSERT_EQ(result, WM_THUMBNAIL_READY);
    EXPECT_EQ(Pixel(*effect->GetThumbnail(), 30, 20), RGB(255, 0, 0));
    EXPECT_EQ(g_effectCode, 0x41424344u);
    EXPECT_EQ(g_effectScale, 65536 / 4) << "the sample is a quarter of its photo's width";
}

} // namespace
