// Damaged and hostile files: every decoder must answer "not decoded" without
// crashing, reading out of bounds or allocating for a size it was lied to about.
#include "JpegFixtures.h"
#include "TestPictures.h"
#include "duzo_preview.h"
#include "test_cut_photos.h"
#include "test_png_chunk.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace duzotest;

namespace {

struct Sample {
    const char* name;
    std::vector<BYTE> bytes;
};

std::vector<Sample> Samples()
{
    TImage picture = Smooth(40, 30);
    TImage indexed = Pattern(40, 30, DUZO_PF_8BIT);
    TImageTIFF lzw;
    return {
        { "jpeg", Encode(picture, TImageJPEG(90)) }, { "png", Encode(picture, TImagePNG()) },
        { "bmp", Encode(picture, TImageBMP()) },     { "gif", Encode(indexed, TImageGIF()) },
        { "tiff", Encode(picture, lzw) },
    };
}

bool Decodes(const std::vector<BYTE>& bytes, size_t length)
{
    TImage image;
    if (image.Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(length), 0) < 0)
        return false;
    LONG w = 0, h = 0;
    image.GetDimension(w, h);
    image.GetPreview(8, 8);
    return image.GetImage(0) >= 0 && image.IsValid();
}

void PutBe16(std::vector<BYTE>& b, size_t at, unsigned v)
{
    b[at] = BYTE(v >> 8);
    b[at + 1] = BYTE(v);
}

void PutLe32(std::vector<BYTE>& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (8 * i));
}

void PutBe32(std::vector<BYTE>& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (24 - 8 * i));
}

// Sets the width and height fields of a little-endian TIFF's first directory.
void PutTiffSize(std::vector<BYTE>& b, DWORD width, DWORD height)
{
    ASSERT_EQ(b[0], 'I');
    const size_t ifd = b[4] | (b[5] << 8) | (b[6] << 16) | (size_t(b[7]) << 24);
    const size_t count = b[ifd] | (b[ifd + 1] << 8);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        const unsigned tag = b[entry] | (b[entry + 1] << 8);
        if (tag == 256 || tag == 257)
            PutLe32(b, entry + 8, tag == 256 ? width : height); // a SHORT keeps its low half
    }
}

// The process's peak memory so far, in bytes.
long long PeakMemory()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

} // namespace

TEST(DamagedInputTest, TruncatedFilesAreNotDecoded)
{
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(Decodes(s.bytes, s.bytes.size()));
        // A JPEG cut off in its picture data shows what it holds (below).
        const size_t end = std::string(s.name) == "jpeg" ? lum::test::PictureDataStart(s.bytes) + 1 : s.bytes.size() * 9 / 10;
        const size_t step = s.bytes.size() / 97 + 1;
        for (size_t length = 0; length < end; length += step)
            EXPECT_FALSE(Decodes(s.bytes, length)) << "length " << length;
        EXPECT_FALSE(Decodes(s.bytes, end - 1)) << "length " << end - 1;
    }
}

// A camera photo cut off in its picture data (a card pulled out during a
// copy) shows, as other viewers show it, what its data holds: the rows down
// to where the data ends as the whole photo's, the rest grey; full size and
// reduced, baseline and progressive, and a cut at the end marker of a scan
// that ends early the same. The picture says it was cut short; the whole
// photo's does not. A file that ends before a whole row of blocks of its
// picture has nothing to show and is refused.
TEST(DamagedInputTest, JpegCutOffInItsPictureDataShowsWhatItHoldsAndTheRestGrey)
{
    const std::vector<BYTE> baseline = lum::test::CameraLikeJpeg(1536, 1024, 17, true);
    const TImage picture = lum::test::CameraLikePicture(1536, 1024, 17);
    const std::vector<BYTE> progressive = WriteJpeg(picture, true, false, 92);
    // A scan that ends early at the file's proper end marker: the data from
    // halfway through the scan to the marker gone.
    std::vector<BYTE> closed = baseline;
    const size_t dataStart = lum::test::PictureDataStart(closed);
    closed.erase(closed.begin() + std::ptrdiff_t((dataStart + closed.size() - 2) / 2), closed.end() - 2);
    struct Case {
        const char* name;
        std::vector<BYTE> whole, cut;
        double share; // of the rows expected whole
    };
    const Case cases[] = {
        { "baseline at 30%", baseline, lum::test::CutJpeg(baseline, 0.3), 0.3 },
        { "baseline at 70%", baseline, lum::test::CutJpeg(baseline, 0.7), 0.7 },
        { "scan ended early at the end marker", baseline, closed, 0.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TImage whole = Decode(c.whole);
        ASSERT_TRUE(whole.IsValid());
        EXPECT_EQ(whole.FindInt32("cut_short", 0), 0);
        const TImage cut = Decode(c.cut);
        ASSERT_TRUE(cut.IsValid()) << "refused";
        EXPECT_EQ(cut.FindInt32("cut_short", 0), 1);
        const lum::test::CutComparison compared = lum::test::CompareCut(whole, cut);
        const LONG expected = LONG(c.share * 1024);
        EXPECT_GT(compared.sameRows, expected - 1024 / 8) << "rows as the whole photo's";
        EXPECT_LT(compared.sameRows, expected + 1024 / 8) << "rows as the whole photo's";
        EXPECT_TRUE(compared.greyBelow) << "the rest grey";

        // Reduced (a thumbnail's decode) the same, an eighth of the rows a block row.
        TImage reduced;
        ASSERT_GE(reduced.Open(c.cut.data(), DUZO_OPEN_MEMORY, LONGLONG(c.cut.size()), 0), 0);
        ASSERT_GE(reduced.GetPreview(192, 128), 0);
        EXPECT_EQ(reduced.GetWidth(), 192);
        EXPECT_EQ(reduced.FindInt32("real_height", 0), 1024);
        EXPECT_EQ(reduced.FindInt32("cut_short", 0), 1);
        TImage wholeReduced;
        ASSERT_GE(wholeReduced.Open(c.whole.data(), DUZO_OPEN_MEMORY, LONGLONG(c.whole.size()), 0), 0);
        ASSERT_GE(wholeReduced.GetPreview(192, 128), 0);
        const lum::test::CutComparison small = lum::test::CompareCut(wholeReduced, reduced, 2);
        EXPECT_GT(small.sameRows, expected / 8 - 128 / 8);
        EXPECT_TRUE(small.greyBelow);
        // The same picture object decoding a whole file next says nothing of a cut.
        ASSERT_GE(reduced.Open(c.whole.data(), DUZO_OPEN_MEMORY, LONGLONG(c.whole.size()), 0), 0);
        ASSERT_GE(reduced.GetImage(0), 0);
        EXPECT_EQ(reduced.FindInt32("cut_short", 0), 0);
        // The view's decode says it too.
        TImage view;
        ASSERT_TRUE(DecodeJpegForView(c.cut.data(), c.cut.size(), 800, 600, &view));
        EXPECT_EQ(view.FindInt32("cut_short", 0), 1);
        TImage wholeView;
        ASSERT_TRUE(DecodeJpegForView(c.whole.data(), c.whole.size(), 800, 600, &wholeView));
        EXPECT_EQ(wholeView.FindInt32("cut_short", 0), 0);
    }

    // Progressive: the scans that came whole cover all of the picture, the
    // one cut off refines only its upper part; nothing is grey.
    const TImage wholeProgressive = Decode(progressive);
    for (const double share : { 0.3, 0.7 }) {
        SCOPED_TRACE(share);
        const TImage cut = Decode(lum::test::CutJpeg(progressive, share));
        ASSERT_TRUE(cut.IsValid());
        EXPECT_EQ(cut.FindInt32("cut_short", 0), 1);
        EXPECT_GT(Psnr(wholeProgressive, cut), 15.0) << "a coarser picture of the whole";
    }

    // A file without its end marker (some cameras and copy tools leave it
    // out) holds all of its picture: it shows whole and is not cut short,
    // although the decoder reads ahead of the rows it makes and meets the end
    // of the file before the last of them. A progressive file that ends
    // between its scans lacks the refinements still to come: cut short.
    for (const std::vector<BYTE>& jpeg : { baseline, progressive, lum::test::CameraLikeJpeg(960, 640, 29, false),
                                           lum::test::CameraLikeJpeg(1200, 900, 5, true) }) {
        const TImage whole = Decode(jpeg);
        const std::vector<BYTE> unclosed(jpeg.begin(), jpeg.end() - 2);
        const TImage open = Decode(unclosed);
        ASSERT_TRUE(open.IsValid());
        EXPECT_TRUE(SamePixels(whole, open));
        EXPECT_EQ(open.FindInt32("cut_short", 0), 0);
        TImage view;
        ASSERT_TRUE(DecodeJpegForView(unclosed.data(), unclosed.size(), 800, 600, &view));
        EXPECT_EQ(view.FindInt32("cut_short", 0), 0);
    }
    {
        // The last scan's marker: the file ends just before it.
        size_t lastScan = 0;
        for (size_t at = lum::test::PictureDataStart(progressive); at + 1 < progressive.size(); ++at)
            if (progressive[at] == 0xFF && progressive[at + 1] == 0xDA)
                lastScan = at;
        ASSERT_GT(lastScan, 0u);
        const TImage early = Decode(std::vector<BYTE>(progressive.begin(), progressive.begin() + std::ptrdiff_t(lastScan)));
        ASSERT_TRUE(early.IsValid());
        EXPECT_EQ(early.FindInt32("cut_short", 0), 1) << "a scan missing";
    }

    // Nothing of the picture: cut where its data begins, within the first
    // row of blocks, or in the segments before it.
    for (const std::vector<BYTE>& jpeg : { baseline, progressive }) {
        const size_t start = lum::test::PictureDataStart(jpeg);
        for (const size_t length : { start, start + 40, start - 1, start / 2, size_t(4) }) {
            SCOPED_TRACE(length);
            EXPECT_FALSE(Decodes(jpeg, length));
            EXPECT_FALSE(Decode(std::vector<BYTE>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(length))).IsValid());
        }
    }
}

TEST(DamagedInputTest, CorruptedBytesNeverCrash)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 300; ++round) {
            std::vector<BYTE> bytes = s.bytes;
            int flips = 1 + int(next() % 6);
            for (int i = 0; i < flips; ++i)
                bytes[next() % bytes.size()] = BYTE(next());
            Decodes(bytes, bytes.size()); // any answer, as long as it returns
        }
    }
}

TEST(DamagedInputTest, LyingSizesAreRefusedBeforeAllocating)
{
    auto samples = Samples();
    // JPEG: the frame header says 65000 x 65000.
    std::vector<BYTE> jpeg = samples[0].bytes;
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            PutBe16(jpeg, i + 5, 65000);
            PutBe16(jpeg, i + 7, 65000);
            break;
        }
    // PNG: IHDR says 100000 x 100000.
    std::vector<BYTE> png = samples[1].bytes;
    png[16] = 0; png[17] = 1; png[18] = 0x86; png[19] = 0xA0;
    png[20] = 0; png[21] = 1; png[22] = 0x86; png[23] = 0xA0;
    // BMP: 1000000 x 1000000, and another with zero width.
    std::vector<BYTE> bmp = samples[2].bytes;
    PutLe32(bmp, 18, 1000000);
    PutLe32(bmp, 22, 1000000);
    std::vector<BYTE> bmpZero = samples[2].bytes;
    PutLe32(bmpZero, 18, 0);
    // GIF: logical screen 65535 x 65535.
    std::vector<BYTE> gif = samples[3].bytes;
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;
    for (const auto* bytes : { &jpeg, &png, &bmp, &bmpZero, &gif }) {
        TImage image;
        ASSERT_GE(image.Open(bytes->data(), DUZO_OPEN_MEMORY, LONGLONG(bytes->size()), 0), 0);
        LONG w = 0, h = 0;
        EXPECT_LT(image.GetDimension(w, h), 0);
        EXPECT_LT(image.GetImage(0), 0);
        EXPECT_FALSE(image.IsValid());
    }
}

// Sizes within the pixel limit, but far beyond what the file's bytes can hold:
// refused from the header, before the picture is made (a gigabyte each).
TEST(DamagedInputTest, ClaimsBeyondTheBytesAreRefusedBeforeAllocating)
{
    constexpr DWORD kSide = 19000;
    static_assert(LONGLONG(kSide) * kSide <= TImage::kMaxPixels);
    auto samples = Samples();
    for (Sample& s : samples) {
        std::vector<BYTE>& b = s.bytes;
        if (s.name == std::string("jpeg")) {
            for (size_t i = 2; i + 9 < b.size(); ++i)
                if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                    PutBe16(b, i + 5, kSide);
                    PutBe16(b, i + 7, kSide);
                    break;
                }
        } else if (s.name == std::string("png")) {
            PutBe32(b, 16, kSide);
            PutBe32(b, 20, kSide);
            PutBe32(b, 29, lum::test::PngChunkCrc(b.data() + 12, 17));
        } else if (s.name == std::string("bmp")) {
            PutLe32(b, 18, kSide);
            PutLe32(b, 22, kSide);
        } else if (s.name == std::string("gif")) {
            // The logical screen, which is made whole around the small picture.
            b[6] = BYTE(kSide);
            b[7] = BYTE(kSide >> 8);
            b[8] = BYTE(kSide);
            b[9] = BYTE(kSide >> 8);
        } else {
            PutTiffSize(b, kSide, kSide);
        }
    }
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const long long before = PeakMemory();
        TImage image;
        ASSERT_GE(image.Open(s.bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(s.bytes.size()), 0), 0);
        LONG w = 0, h = 0;
        EXPECT_LT(image.GetDimension(w, h), 0);
        EXPECT_LT(image.GetPreview(64, 64), 0);
        EXPECT_LT(image.GetImage(0), 0);
        EXPECT_FALSE(image.IsValid());
        EXPECT_LT(PeakMemory() - before, 64LL << 20) << "memory grew for a picture that is not there";
    }
}

TEST(DamagedInputTest, WrongMagicAndEmptySourcesFailToOpen)
{
    const std::vector<BYTE> junk = { 'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0 };
    TImage image;
    EXPECT_LT(image.Open(junk.data(), DUZO_OPEN_MEMORY, LONGLONG(junk.size()), 0), 0);
    EXPECT_LT(image.Open(junk.data(), DUZO_OPEN_MEMORY, 0, 0), 0);
    EXPECT_LT(image.Open(nullptr, DUZO_OPEN_MEMORY, 10, 0), 0);
    EXPECT_LT(image.Open("/nonexistent/x.jpg", DUZO_OPEN_PATH, -1, 0), 0);
    EXPECT_LT(image.Open("anything", DUZO_OPEN_RESOURCE, -1, 0), 0);
    EXPECT_LT(image.GetImage(0), 0); // nothing open
    // A failed decode leaves an earlier picture alone.
    TImage kept = Pattern(3, 3);
    std::vector<BYTE> half = Encode(Smooth(40, 30), TImagePNG());
    half.resize(half.size() / 2);
    ASSERT_GE(kept.Open(half.data(), DUZO_OPEN_MEMORY, LONGLONG(half.size()), 0), 0);
    EXPECT_LT(kept.GetImage(0), 0);
    EXPECT_TRUE(SamePixels(kept, Pattern(3, 3)));
}

TEST(DamagedInputTest, HandMadeBmpVariantsDecode)
{
    // 4 x 2 pictures in the header forms real files have; expected colours are
    // given top row first as B, G, R.
    auto file = [](DWORD headerSize, int bits, DWORD compression, std::vector<BYTE> extra, std::vector<BYTE> data, LONG height = 2) {
        std::vector<BYTE> b(14 + headerSize, 0);
        b[0] = 'B';
        b[1] = 'M';
        PutLe32(b, 14, headerSize);
        if (headerSize == 12) {
            b[18] = 4;
            b[20] = BYTE(height);
            b[22] = 1;
            b[24] = BYTE(bits);
        } else {
            PutLe32(b, 18, 4);
            PutLe32(b, 22, DWORD(height));
            b[26] = 1;
            b[28] = BYTE(bits);
            PutLe32(b, 30, compression);
        }
        b.insert(b.end(), extra.begin(), extra.end());
        PutLe32(b, 10, DWORD(b.size()));
        b.insert(b.end(), data.begin(), data.end());
        PutLe32(b, 2, DWORD(b.size()));
        return b;
    };
    // Palette of 2 (core: 3-byte entries): index 0 red, 1 blue.
    std::vector<BYTE> corePalette = { 0, 0, 255, 255, 0, 0 };
    std::vector<BYTE> infoPalette = { 0, 0, 255, 0, 255, 0, 0, 0 };
    // 1-bit rows (bottom row first): bottom 1010, top 0101.
    std::vector<BYTE> mono = { 0xA0, 0, 0, 0, 0x50, 0, 0, 0 };
    // RLE8: bottom row 4 x index 1, end of line, top row absolute run 0 1 0 1, end.
    std::vector<BYTE> rle8 = { 4, 1, 0, 0, 0, 4, 0, 1, 0, 1, 0, 0, 0, 1 };
    std::vector<BYTE> pal256(256 * 4, 0);
    pal256[0 * 4 + 2] = 255; // index 0 red
    pal256[1 * 4 + 0] = 255; // index 1 blue
    // RLE4: bottom row 4 pixels alternating 1,0 (0x10), top row all 0.
    std::vector<BYTE> pal16(pal256.begin(), pal256.begin() + 64);
    std::vector<BYTE> rle4 = { 4, 0x10, 0, 0, 4, 0x00, 0, 1 };
    // 16-bit 5-6-5 bit fields: bottom row white, top row pure green.
    std::vector<BYTE> masks565 = { 0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0 };
    std::vector<BYTE> px565;
    for (int i = 0; i < 4; ++i) px565.insert(px565.end(), { 0xFF, 0xFF });
    for (int i = 0; i < 4; ++i) px565.insert(px565.end(), { 0xE0, 0x07 });

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BYTE topLeftBlue, topLeftRed, bottomLeftBlue, bottomLeftRed;
    };
    const Case cases[] = {
        { "core 1-bit", file(12, 1, 0, corePalette, mono), 0, 255, 255, 0 },
        { "info 1-bit", file(40, 1, BI_RGB, infoPalette, mono), 0, 255, 255, 0 },
        { "rle8", file(40, 8, BI_RLE8, pal256, rle8), 0, 255, 255, 0 },
        { "rle4", file(40, 4, BI_RLE4, pal16, rle4), 0, 255, 255, 0 },
        { "bitfields 565", file(40, 16, BI_BITFIELDS, masks565, px565), 0, 0, 255, 255 },
        { "top-down 1-bit", file(40, 1, BI_RGB, infoPalette, mono, -2), 255, 0, 0, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImage image = Decode(c.bytes);
        ASSERT_TRUE(image.IsValid());
        ASSERT_TRUE(TEffectImage::ConvertDepth(&image, 24));
        EXPECT_EQ(image.GetLine(0)[0], c.topLeftBlue);
        EXPECT_EQ(image.GetLine(0)[2], c.topLeftRed);
        EXPECT_EQ(image.GetLine(1)[0], c.bottomLeftBlue);
        EXPECT_EQ(image.GetLine(1)[2], c.bottomLeftRed);
        // Every truncation of the hand-made file fails cleanly.
        for (size_t n = 0; n + 1 < c.bytes.size(); ++n)
            Decodes(c.bytes, n);
    }
}
