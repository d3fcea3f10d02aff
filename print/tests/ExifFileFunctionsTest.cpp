// Turning photos by their Orientation tag (in both byte orders, changing only
// the tag's bytes), turning by re-encoding when there is no tag, and the date
// rewrite.
#include "PrintTestSupport.h"

#include "print/ExifFileFunctions.h"

#include "duzo_exif.h"
#include "test_cut_photos.h"
#include "kernel_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace lum::print::test {
namespace {

// File offset of the Orientation entry's value field in ExifJpeg files.
constexpr size_t kOrientationValue = 12 + 8 + 2 + 8;

TEST(ExifFileFunctions, QuarterTurnsStepAlongTheOrientationCycleAndTouchOnlyItsBytes)
{
    struct Case {
        const char* name;
        int start, turns, expected;
    };
    const Case cases[] = {
        { "6 turned left once is upright", 6, 1, 1 },
        { "a mirrored photo stays mirrored", 5, 1, 4 },
        { "and turns the other way round", 2, 1, 5 },
        { "-1 acts as 3", 1, -1, 6 },
        { "7 acts as 3", 1, 7, 6 },
        { "four turns come back", 3, 4, 3 },
        { "a half turn", 8, 2, 6 },
    };
    TempDir dir("printexif");
    for (bool big : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (big-endian)" : " (little-endian)"));
            const std::string source = dir / "source.jpg";
            const std::string destination = dir / "turned.jpg";
            const std::vector<BYTE> before = ExifJpeg({ big, c.start, true });
            WriteBytes(source, before);
            ASSERT_EQ(RotateImageFile(source.c_str(), destination.c_str(), c.turns), 1);
            EXPECT_EQ(TExifFile(destination.c_str()).GetOrientation(), c.expected);
            std::vector<BYTE> after = ReadBytes(destination);
            ASSERT_EQ(after.size(), before.size());
            const BYTE value[2] = { BYTE(big ? 0 : c.expected), BYTE(big ? c.expected : 0) };
            EXPECT_EQ(after[kOrientationValue], value[0]);
            EXPECT_EQ(after[kOrientationValue + 1], value[1]);
            for (size_t i = kOrientationValue; i < kOrientationValue + 4; ++i)
                after[i] = before[i];
            EXPECT_TRUE(after == before) << "only the orientation bytes change";
            EXPECT_EQ(ReadBytes(source), before) << "the source stays as it was";
        }
    }
}

TEST(ExifFileFunctions, TurningInPlaceReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir("printexif");
    const std::string path = dir / "photo.jpg";
    WriteBytes(path, ExifJpeg({ false, 1, true }));
    ASSERT_EQ(RotateImageFile(path.c_str(), path.c_str(), 3), 1);
    EXPECT_EQ(TExifFile(path.c_str()).GetOrientation(), 6);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST(ExifFileFunctions, APhotoWithoutAnOrientationEntryIsTurnedByReEncoding)
{
    TempDir dir("printexif");
    const std::string source = dir / "plain.jpg";
    const std::string destination = dir / "turned.jpg";
    WriteBytes(source, ExifJpeg({ false, 0, true }, 24, 16));
    ASSERT_EQ(RotateImageFile(source.c_str(), destination.c_str(), 1), 1);
    std::unique_ptr<TImage> turned(TImageGenerator::CreateInstance(destination.c_str()));
    ASSERT_TRUE(turned);
    ASSERT_GE(turned->Open(destination.c_str(), DUZO_OPEN_PATH), 0);
    LONG width = 0, height = 0;
    ASSERT_GE(turned->GetDimension(width, height), 0);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 24);
}

// The quantisation tables of a JPEG (each DQT table's 64 values, in the
// order the file defines them): what the encoder's quality made.
std::vector<std::vector<int>> QuantisationTables(const std::vector<BYTE>& jpeg)
{
    std::vector<std::vector<int>> tables;
    for (size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
        const BYTE marker = jpeg[at + 1];
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (marker == 0xDA || at + 2 + length > jpeg.size())
            break;
        for (size_t t = at + 4; marker == 0xDB && t < at + 2 + length;) {
            const bool wide = jpeg[t] >> 4;
            std::vector<int> table;
            for (size_t i = 0; i < 64; ++i)
                table.push_back(wide ? jpeg[t + 1 + 2 * i] << 8 | jpeg[t + 2 + 2 * i] : jpeg[t + 1 + i]);
            tables.push_back(table);
            t += 1 + (wide ? 128 : 64);
        }
        at += 2 + length;
    }
    return tables;
}

// A photo without Exif (as many programs save them) is turned by encoding it
// again: at the quality it was saved at, so that a photo of fine quality does
// not lose detail with each turn, and one of lower quality does not grow.
TEST(ExifFileFunctions, APhotoWithoutExifIsTurnedAtTheQualityItWasSavedAt)
{
    TempDir dir("printexif");
    const std::string path = dir / "scan.jpg";
    for (const int quality : { 97, 95, 75, 50 }) {
        SCOPED_TRACE(quality);
        TImage picture;
        picture.Create(320, 240, DUZO_PF_24BIT);
        unsigned seed = 7;
        for (LONG y = 0; y < 240; ++y)
            for (LONG x = 0; x < 320; ++x)
                for (int c = 0; c < 3; ++c) {
                    seed = seed * 1103515245u + 12345u; // sensor-like noise over a gradient
                    picture.GetLine(y)[x * 3 + c] = BYTE(std::clamp(int(x / 2 + c * 20) + int(seed >> 27) - 16, 0, 255));
                }
        std::vector<BYTE> bytes;
        ASSERT_TRUE(TImageJPEG(quality).Encode(picture, bytes));
        WriteBytes(path, bytes);
        ASSERT_EQ(TImageJPEG::GetJPEGType(path.c_str()), 1) << "no Exif";
        const std::vector<std::vector<int>> before = QuantisationTables(bytes);
        ASSERT_FALSE(before.empty());

        ASSERT_EQ(RotateImageFile(path.c_str(), path.c_str(), 1), 1);
        const std::vector<BYTE> turned = ReadBytes(path);
        EXPECT_EQ(QuantisationTables(turned), before) << "encoded at the quality of the source";
        std::unique_ptr<TImage> check(TImageGenerator::CreateInstance(path.c_str()));
        ASSERT_TRUE(check);
        ASSERT_GE(check->Open(path.c_str(), DUZO_OPEN_PATH), 0);
        LONG width = 0, height = 0;
        ASSERT_GE(check->GetDimension(width, height), 0);
        EXPECT_EQ(width, 240);
        EXPECT_EQ(height, 320);
    }
}

// A photo cut off in its picture data (a card pulled out during a copy)
// decodes with its rest grey. Turned by its Exif tag it keeps its picture data
// as it was; one without Exif data would be turned by encoding that picture
// again, grey rest and all, over what is left of the file: it is refused and
// stays byte for byte (the browser tells the user it was not turned).
TEST(ExifFileFunctions, APhotoCutOffIsTurnedByItsTagOrLeftAsItIs)
{
    TempDir dir("printexif");
    const std::string plain = dir / "plain.jpg";
    const std::vector<BYTE> plainBytes = lum::test::CutJpeg(lum::test::CameraLikeJpeg(960, 640, 5, false), 0.5);
    WriteBytes(plain, plainBytes);
    EXPECT_EQ(RotateImageFile(plain.c_str(), plain.c_str(), 1), 0);
    EXPECT_EQ(ReadBytes(plain), plainBytes);

    const std::string tagged = dir / "tagged.jpg";
    const std::vector<BYTE> taggedBytes = lum::test::CutJpeg(lum::test::CameraLikeJpeg(960, 640, 5, true), 0.5);
    WriteBytes(tagged, taggedBytes);
    ASSERT_EQ(RotateImageFile(tagged.c_str(), tagged.c_str(), 3), 1);
    EXPECT_EQ(TExifFile(tagged.c_str()).GetOrientation(), 6);
    const std::vector<BYTE> turned = ReadBytes(tagged);
    ASSERT_EQ(turned.size(), taggedBytes.size());
    const size_t data = lum::test::PictureDataStart(taggedBytes);
    EXPECT_TRUE(std::equal(taggedBytes.begin() + std::ptrdiff_t(data), taggedBytes.end(), turned.begin() + std::ptrdiff_t(data)))
        << "the picture data as it was";
}

TEST(ExifFileFunctions, AMissingSourceFailsAndLeavesTheDestination)
{
    TempDir dir("printexif");
    const std::string destination = dir / "keep.jpg";
    WriteBytes(destination, EncodeJpeg(8, 8));
    const std::vector<BYTE> before = ReadBytes(destination);
    EXPECT_EQ(RotateImageFile((dir / "missing.jpg").c_str(), destination.c_str(), 1), 0);
    EXPECT_EQ(ReadBytes(destination), before);
    DWORD error = 0;
    EXPECT_EQ(SetExifOrientationInPlace((dir / "missing.jpg").c_str(), 1, &error), 0);
    EXPECT_NE(error, 0u);
}

TEST(ExifFileFunctions, DateTextAndRewriteOfTheTagsThatExist)
{
    SYSTEMTIME st {};
    st.wYear = 2004, st.wMonth = 3, st.wDay = 3, st.wHour = 7, st.wMinute = 8, st.wSecond = 9;
    FILETIME time {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &time));
    char text[32];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(FileTimeToExifDateText(time, text), 19);
    EXPECT_STREQ(text, "2004:03:03 07:08:09");

    TempDir dir("printexif");
    for (bool big : { false, true }) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::string path = dir / "dates.jpg";
        WriteBytes(path, ExifJpeg({ big, 1, false }));
        const std::vector<BYTE> before = ReadBytes(path);
        ASSERT_EQ(UpdateExifDateTime(path.c_str(), time), 1);
        const std::vector<BYTE> after = ReadBytes(path);
        ASSERT_EQ(after.size(), before.size());
        std::string all(after.begin(), after.end());
        size_t first = all.find("2004:03:03 07:08:09");
        ASSERT_NE(first, std::string::npos);
        EXPECT_NE(all.find("2004:03:03 07:08:09", first + 1), std::string::npos) << "DateTimeOriginal too";
        EXPECT_NE(all.find("2003:03:03 03:03:03"), std::string::npos) << "the unused third text is left";
        EXPECT_EQ(all.find("2001:01:01"), std::string::npos);
        FILETIME original {};
        EXPECT_TRUE(TExifFile(path.c_str()).GetDateTimeOriginal(&original));
        EXPECT_EQ(original.dwLowDateTime, time.dwLowDateTime);
    }
    EXPECT_EQ(UpdateExifDateTime((dir / "none.jpg").c_str(), time), 0);
}

// The Exif segment where cameras and editors put it: after a JFIF segment, or
// after other application segments too. The dates and the orientation are
// written into it wherever it is; a JPEG without one is left as it was.
TEST(ExifFileFunctions, TheExifSegmentIsFoundAmongTheOtherApplicationSegments)
{
    auto segment = [](BYTE marker, size_t bodySize) {
        std::vector<BYTE> bytes = { 0xFF, marker, BYTE((bodySize + 2) >> 8), BYTE(bodySize + 2) };
        bytes.insert(bytes.end(), bodySize, BYTE(0x4A));
        return bytes;
    };
    const std::vector<BYTE> jfif = segment(0xE0, 14);
    const std::vector<BYTE> icc = segment(0xE2, 300);
    // An Exif segment whose block does not start as TIFF does.
    const std::vector<BYTE> brokenExif = { 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0, 'X', 'X', 0, 42, 0, 0, 0, 8 };
    const struct {
        const char* name;
        std::vector<std::vector<BYTE>> before; // the segments ahead of the Exif one
        bool exif;
    } cases[] = {
        { "JFIF first", { jfif }, true },
        { "JFIF and a colour profile first", { jfif, icc }, true },
        { "a broken Exif segment first", { jfif, brokenExif }, true },
        { "no Exif segment at all", { jfif, icc }, false },
    };
    SYSTEMTIME st {};
    st.wYear = 2010, st.wMonth = 6, st.wDay = 7, st.wHour = 8, st.wMinute = 9;
    FILETIME time {};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &time));
    TempDir dir("printexif");
    for (bool big : { false, true }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (big-endian)" : " (little-endian)"));
            std::vector<BYTE> jpeg = EncodeJpeg(24, 16);
            // The encoder's own segments go; these stand in front of its tables.
            size_t at = 2;
            while (jpeg[at + 1] >= 0xE0 && jpeg[at + 1] <= 0xEF)
                at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
            std::vector<BYTE> head = { 0xFF, 0xD8 };
            for (const std::vector<BYTE>& s : c.before)
                head.insert(head.end(), s.begin(), s.end());
            const long front = static_cast<long>(head.size());
            if (c.exif) {
                const std::vector<BYTE> exif = ExifSegment({ big, 3, true });
                head.insert(head.end(), exif.begin(), exif.end());
            }
            jpeg.erase(jpeg.begin(), jpeg.begin() + static_cast<long>(at));
            jpeg.insert(jpeg.begin(), head.begin(), head.end());
            const std::string path = dir / "camera.jpg";
            WriteBytes(path, jpeg);

            EXPECT_EQ(UpdateExifDateTime(path.c_str(), time), c.exif ? 1 : 0);
            EXPECT_EQ(SetExifOrientationInPlace(path.c_str(), 6, nullptr), c.exif ? 1 : 0);
            if (!c.exif) {
                EXPECT_EQ(ReadBytes(path), jpeg) << "left as it was";
                continue;
            }
            const std::vector<BYTE> after = ReadBytes(path);
            ASSERT_EQ(after.size(), jpeg.size());
            EXPECT_TRUE(std::equal(after.begin(), after.begin() + front, jpeg.begin()))
                << "the segments in front are untouched";
            TExifFile exif(path.c_str());
            FILETIME original {};
            EXPECT_TRUE(exif.GetDateTimeOriginal(&original));
            EXPECT_EQ(original.dwLowDateTime, time.dwLowDateTime);
            EXPECT_STREQ(exif.GetDateTime(), "2010:06:07 08:09:00");
            EXPECT_EQ(exif.GetOrientation(), 6);
            std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str()));
            ASSERT_TRUE(picture && picture->Open(path.c_str(), DUZO_OPEN_PATH) >= 0 && picture->GetImage(0) >= 0);
            EXPECT_EQ(picture->GetWidth(), 16) << "shown turned by the orientation written";
        }
    }
}

TEST(ExifFileFunctions, DefaultMakerAndModelOnlyWhereMissing)
{
    TImage picture;
    picture.AddString("maker", "Other");
    AddDefaultMakerModel(&picture);
    EXPECT_STREQ(picture.FindString("maker"), "Other");
    EXPECT_STREQ(picture.FindString("model"), kDefaultModel);
}

} // namespace
} // namespace lum::print::test
