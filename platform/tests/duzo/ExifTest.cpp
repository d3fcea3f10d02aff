/*
 * Checks how TExifFile reads Exif data, how it patches an orientation in place, and how
 * TImage::SetImage carries a photo's Exif into the file it writes. Exiv2 acts as the independent
 * other side: it writes the tags that TExifFile must read, and reads back what the library wrote.
 * Photos are encoded in memory, written into a Folder and given their tags by exiv2. The
 * carry-over tests then decode a photo, change its pixels and save it, so the result depends on
 * the source file as it stands at the moment of saving.
 */
#include "TestPictures.h"

#include <ctime>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace duzotest;

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// High 1 and low 5 give 4294967301.
ULONGLONG Ticks(const FILETIME& t)
{
    return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Builds the expected FILETIME value independently of the library. timegm reads the fields as UTC,
// so the machine's time zone cannot shift the result; seconds become units of 100 ns, and the
// constant moves the start from 1970 to 1601. For 1970-01-01 00:00:00 timegm gives 0 and the
// result is 116444736000000000.
ULONGLONG WallClockTicks(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm {};
    // tm counts years from 1900 and months from 0, so February 2004 is stored as 104 and 1.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return ULONGLONG(timegm(&tm)) * 10000000ULL + 116444736000000000ULL;
}

// Rewrites the orientation of the file at `path` as a caller does: through
// the descriptor of the file it opened.
BOOL SetOrientationOf(const std::string& path, int orientation)
{
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // A path that cannot be opened answers FALSE just like a refused rewrite, so a test expecting
    // FALSE should make sure that its file exists.
    if (fd < 0)
        return FALSE;
    const BOOL done = TExifFile::SetOrientation(fd, orientation);
    // The result is held in a variable so that the descriptor is closed on success and on refusal
    // alike.
    close(fd);
    return done;
}

// Makes a small JPEG whose orientation is the one tag set here. The cast picks exiv2's unsigned
// short value, the type Exif prescribes for this tag, and nothing reaches the disk until
// writeMetadata.
void WriteExifPhoto(const std::string& path, int orientation)
{
    WriteFile(path, Encode(Smooth(32, 24), TImageJPEG(90)));
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    image->exifData()["Exif.Image.Orientation"] = uint16_t(orientation);
    image->writeMetadata();
}

} // namespace

// Writes one tag of each kind the getters cover (text, short, signed and unsigned rational, raw
// bytes), then compares every getter with the value put in. The last part rewrites the orientation
// and decodes the picture again.
TEST(ExifTest, ReadsWhatExiv2Wrote)
{
    Folder dir;
    std::string path = dir.File("photo.jpg");
    WriteFile(path, Encode(Smooth(32, 24), TImageJPEG(90)));
    {
        // The block ends exiv2's hold on the file before TExifFile opens it.
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "VELK";
        exif["Exif.Image.Model"] = "Framewright Studio";
        exif["Exif.Image.Orientation"] = uint16_t(6);
        // The three dates differ, so a getter that reads the wrong tag is caught.
        exif["Exif.Image.DateTime"] = "2005:01:02 03:04:05";
        exif["Exif.Photo.DateTimeOriginal"] = "2004:02:29 10:11:12";
        exif["Exif.Photo.DateTimeDigitized"] = "2004:03:01 00:00:00";
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(350, 10);
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
        exif["Exif.Photo.Flash"] = uint16_t(0x19);
        exif["Exif.Photo.LightSource"] = uint16_t(4);
        exif["Exif.Photo.MaxApertureValue"] = Exiv2::URational(3, 1);
        // ExifVersion is four raw bytes without a terminating zero, so it needs a value of type
        // undefined; assigning a string would store it as text.
        Exiv2::DataValue version(Exiv2::undefined);
        version.read(reinterpret_cast<const Exiv2::byte*>("0221"), 4, Exiv2::littleEndian);
        exif["Exif.Photo.ExifVersion"] = version;
        image->writeMetadata();
    }
    EXPECT_EQ(TImageJPEG::GetJPEGType(path.c_str()), 2);
    TExifFile file(path.c_str());
    ASSERT_TRUE(file.isExifFile());
    FILETIME t;
    ASSERT_TRUE(file.GetDateTimeOriginal(&t));
    EXPECT_EQ(Ticks(t), WallClockTicks(2004, 2, 29, 10, 11, 12));
    ASSERT_TRUE(file.GetDateTimeDigitized(&t));
    EXPECT_EQ(Ticks(t), WallClockTicks(2004, 3, 1, 0, 0, 0));
    ASSERT_TRUE(file.GetDateTime(&t));
    EXPECT_EQ(Ticks(t), WallClockTicks(2005, 1, 2, 3, 4, 5));
    // The form without an argument gives the shooting time from DateTimeOriginal, while
    // GetDateTime(&t) just above gives the 2005 value of the DateTime tag.
    EXPECT_STREQ(file.GetDateTime(), "2004:02:29 10:11:12");
    EXPECT_EQ(file.GetOrientation(), 6);
    EXPECT_STREQ(file.GetMaker(), "VELK");
    EXPECT_STREQ(file.GetModel(), "Framewright Studio");
    EXPECT_STREQ(file.GetExifVersion(), "0221");
    double v = 0;
    LONG n = 0;
    ASSERT_TRUE(file.GetFNumber(&v));
    // 28/10 is 2.8; in the same way 350/10 gives 35 and 1/250 gives 0.004 below.
    EXPECT_DOUBLE_EQ(v, 2.8);
    ASSERT_TRUE(file.GetFocalLength(&v));
    EXPECT_DOUBLE_EQ(v, 35.0);
    ASSERT_TRUE(file.GetExposureTime(&v));
    EXPECT_DOUBLE_EQ(v, 0.004);
    ASSERT_TRUE(file.GetExposureBias(&v));
    // -2/3 has no exact decimal form: -0.6667 lies within 0.001 of -0.667. A reader that took the
    // numerator as unsigned would give a huge positive number here.
    EXPECT_NEAR(v, -0.667, 0.001);
    ASSERT_TRUE(file.GetISOSpeed(&n));
    EXPECT_EQ(n, 200);
    ASSERT_TRUE(file.GetFlash(&n));
    EXPECT_EQ(n, 0x19);
    ASSERT_TRUE(file.GetLightSource(&n));
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(file.GetApertureValue(&v)) << "the shot's aperture is not the lens's widest";
    ASSERT_TRUE(file.GetMaxApertureValue(&v));
    EXPECT_DOUBLE_EQ(v, 3.0);

    ASSERT_TRUE(SetOrientationOf(path, 8));
    // A new TExifFile is made so that the value comes from the rewritten file and not from what
    // `file` read earlier.
    EXPECT_EQ(TExifFile(path.c_str()).GetOrientation(), 8);
    // The picture itself is still there after the in-place rewrite.
    TImage back;
    ASSERT_GE(back.Open(path.c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    EXPECT_GE(back.GetImage(0), 0);
}

// Each damaged or empty input must give the same answers as a photo without Exif: FALSE for dates,
// empty text, and 0 for the orientation, which lies outside the valid values 1 to 8.
TEST(ExifTest, MissingOrDamagedExifAnswersAbsent)
{
    Folder dir;
    std::vector<BYTE> plain = Encode(Smooth(16, 16), TImageJPEG(90));
    // An APP1 Exif block whose IFD claims 5 entries and then ends.
    std::vector<BYTE> truncated = { 0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x14, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0 };
    // The first two bytes of the plain JPEG are its start marker. They are skipped because the
    // crafted prefix already begins with one.
    truncated.insert(truncated.end(), plain.begin() + 2, plain.end());
    // An APP1 whose length runs past the end of the file.
    std::vector<BYTE> overlong = { 0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0 };
    const std::pair<const char*, std::vector<BYTE>> files[] = {
        { "plain.jpg", plain }, { "truncated.jpg", truncated }, { "overlong.jpg", overlong }, { "empty.jpg", {} },
        { "text.jpg", { 'n', 'o' } },
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string path = dir.File(name);
        WriteFile(path, bytes);
        TExifFile file(path.c_str());
        FILETIME t;
        EXPECT_FALSE(file.GetDateTimeOriginal(&t));
        EXPECT_FALSE(file.GetDateTime(&t));
        EXPECT_TRUE(file.GetDateTime().IsEmpty());
        EXPECT_EQ(file.GetOrientation(), 0);
        EXPECT_TRUE(file.GetExifVersion().IsEmpty());
    }
    EXPECT_FALSE(TExifFile("/nonexistent/photo.jpg").isExifFile());
    // Uses the plain.jpg written by the loop above, so this check has to follow it.
    EXPECT_FALSE(SetOrientationOf(dir.File("plain.jpg"), 3)); // nothing to rewrite
}

// A temporary in a folder others may write to can be swapped for a link to
// another photo between its making and its rewrite: the rewrite goes through
// the descriptor of the file made, and the other photo stays as it was.
TEST(ExifTest, TheOrientationIsWrittenIntoTheOpenFileWhateverItsNameBecomes)
{
    Folder dir;
    const std::string victim = dir.File("victim.jpg");
    // Both photos start at orientation 1, so whichever one is changed to 6 shows where the write
    // went.
    WriteExifPhoto(victim, 1);
    const std::string temporary = dir.File("photo.jpg.lumtmp-abcdef");
    WriteExifPhoto(temporary, 1);
    // The descriptor is taken before the names change. It stays bound to the file itself, so the
    // rename below does not affect it.
    const int fd = open(temporary.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::filesystem::rename(temporary, dir.File("moved-away.jpg"));
    // From here on the temporary's old name leads to the victim, and a rewrite that opened the
    // path again would turn the wrong photo.
    std::filesystem::create_symlink(victim, temporary);

    EXPECT_TRUE(TExifFile::SetOrientation(fd, 6));
    close(fd);
    EXPECT_EQ(TExifFile(victim.c_str()).GetOrientation(), 1) << "the photo the name now leads to is untouched";
    EXPECT_EQ(TExifFile(dir.File("moved-away.jpg").c_str()).GetOrientation(), 6) << "the file made got the turn";
    TImage back;
    ASSERT_GE(back.Open(dir.File("moved-away.jpg").c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    EXPECT_GE(back.GetImage(0), 0) << "and is still a whole picture";
}

// Covers both the form of the text and the calendar. 2000 is a leap year because it divides by
// 400, 1900 is not, and April has no 31st day; hour 24, dashes in the date and trailing text are
// refused as well.
TEST(ExifTest, ExifTimeTextMustBeARealDate)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        { "2004:02:29 10:11:12", true },  { "2003:02:29 10:11:12", false }, { "2000:02:29 00:00:00", true },
        { "1900:02:29 00:00:00", false }, { "2004:13:01 00:00:00", false }, { "2004:04:31 00:00:00", false },
        { "2004:01:01 24:00:00", false }, { "0000:00:00 00:00:00", false }, { "2004-01-01 10:11:12", false },
        { "2004:01:01 10:11:12 extra", false }, { "", false },
    };
    for (const Case& c : cases) {
        SYSTEMTIME st;
        // BOOL is an integer type, so it is compared with FALSE first to get a plain bool.
        EXPECT_EQ(TExifFile::ConvertExifTimeToSysTime(c.text, &st) != FALSE, c.valid) << c.text;
    }
    SYSTEMTIME st;
    ASSERT_TRUE(TExifFile::ConvertExifTimeToSysTime("2004:02:29 10:11:12", &st));
    // The text holds no weekday, so the conversion has to work it out; SYSTEMTIME counts from
    // Sunday as 0.
    EXPECT_EQ(st.wDayOfWeek, 0); // a Sunday
    EXPECT_EQ(st.wDay, 29);
}

namespace {

// The shooting time shared by the writer helper and the tests, which compare it as text to prove
// that the source's Exif survived.
constexpr const char* kShot = "2004:01:16 10:20:30";

// A camera photo of width x height: shooting time, maker, an orientation, its
// pixel size and a thumbnail of its own, as exiv2 writes them.
void WriteCameraPhoto(const std::string& path, LONG width, LONG height, uint16_t orientation, size_t commentBytes = 0)
{
    WriteFile(path, Encode(Smooth(width, height), TImageJPEG(90)));
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Cam";
    exif["Exif.Image.Orientation"] = orientation;
    exif["Exif.Photo.DateTimeOriginal"] = kShot;
    // The pixel size is recorded as tags too, so a test can tell whether they were updated after a
    // resize or merely copied.
    exif["Exif.Photo.PixelXDimension"] = uint32_t(width);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(height);
    if (commentBytes)
        exif["Exif.Photo.UserComment"] = "charset=Ascii " + std::string(commentBytes, 'c');
    // The 8 x 4 thumbnail differs in size from the pictures the tests save, which makes a stale
    // one easy to recognise. It has to be set before writeMetadata to end up in the file.
    const std::vector<BYTE> thumbnail = Encode(Smooth(8, 4), TImageJPEG(50));
    Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), long(thumbnail.size()));
    image->writeMetadata();
}

// Picks the codec for the file, opens it and decodes the first picture; a failure at any of these
// steps gives nullptr. The picture is closed but keeps its pixels, so tests go on to overwrite or
// delete the source before saving.
std::unique_ptr<TImage> DecodeFile(const std::string& path)
{
    std::unique_ptr<TImage> picture(TImageGenerator::CreateInstance(path.c_str()));
    if (!picture || picture->Open(path.c_str(), DUZO_OPEN_PATH) < 0 || picture->GetImage(0) < 0)
        return nullptr;
    picture->Close();
    return picture;
}

// What exiv2 finds in a written file, with the thumbnail already decoded. The thumbnail is not
// valid when the file holds none.
struct WrittenExif {
    Exiv2::ExifData exif;
    TImage thumbnail;
};

WrittenExif ReadBack(const std::string& path)
{
    WrittenExif read;
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    // Copied out because the image object, which owns the original data, ends with this function.
    read.exif = image->exifData();
    Exiv2::DataBuf bytes = Exiv2::ExifThumbC(read.exif).copy();
    // A file without a thumbnail yields no bytes; the size is kept from going below 0 so that the
    // range handed to the vector is never reversed.
    read.thumbnail = Decode(std::vector<BYTE>(bytes.pData_, bytes.pData_ + std::max(0L, bytes.size_)));
    return read;
}

// Gives -1 for a missing tag, which cannot equal the pixel sizes the tests expect.
long ValueOf(const Exiv2::ExifData& exif, const char* key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? -1 : it->toLong();
}

} // namespace

// Follows a photo through decode, resize and save. The date and maker must come from the source,
// while the orientation, the pixel size and the thumbnail must describe the new pixels.
TEST(ExifTest, AChangedPhotoWrittenAsJpegKeepsTheExifOfItsFile)
{
    const struct {
        const char* name;
        LONG uprightAs; // the "exif_orientation" the writer gives, 0 none
        bool overSource;
        int orientation; // in the written file
    } cases[] = {
        { "decoded pixels stand upright and say so", 0, false, 1 },
        { "a writer says how its pixels stand", 3, false, 3 },
        { "written over the photo it was decoded from", 0, true, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder dir;
        const std::string source = dir.File("IMG_0001.JPG");
        // Orientation 6 in the source differs from every expected result, so a tag copied over
        // unchanged fails the test.
        WriteCameraPhoto(source, 64, 32, 6);
        std::unique_ptr<TImage> picture = DecodeFile(source);
        ASSERT_TRUE(picture);
        ASSERT_TRUE(TEffectImage::Resize(picture.get(), 40, 20));
        if (c.uprightAs)
            picture->AddInt32("exif_orientation", c.uprightAs);
        // When the target is the source itself, the old Exif has to be picked up before the write
        // replaces it.
        const std::string target = c.overSource ? source : dir.File("out.jpg");
        TImageJPEG writer(85);
        ASSERT_GE(picture->SetImage(&writer, target.c_str()), 0);

        TExifFile written(target.c_str());
        ASSERT_TRUE(written.isExifFile());
        EXPECT_STREQ(written.GetDateTime(), kShot);
        EXPECT_STREQ(written.GetMaker(), "Cam");
        EXPECT_EQ(written.GetOrientation(), c.orientation);
        const WrittenExif read = ReadBack(target);
        EXPECT_EQ(ValueOf(read.exif, "Exif.Photo.PixelXDimension"), 40);
        EXPECT_EQ(ValueOf(read.exif, "Exif.Photo.PixelYDimension"), 20);
        // The camera's thumbnail showed the photo before the change.
        ASSERT_TRUE(read.thumbnail.IsValid());
        // The size 40 x 20 rather than 8 x 4 shows that the thumbnail was made from the new
        // pixels.
        EXPECT_EQ(read.thumbnail.GetWidth(), 40);
        EXPECT_EQ(read.thumbnail.GetHeight(), 20);
        std::unique_ptr<TImage> back = DecodeFile(target);
        ASSERT_TRUE(back);
        // The orientations expected here are 1 and 3, upright and a half turn, and neither swaps
        // the sides when the file is decoded.
        EXPECT_EQ(back->GetWidth(), 40);
    }
}

// The cases where the written file must end up without Exif although the save itself succeeds:
// nothing readable in the source, no source left, no source at all, or a target that is not a
// JPEG.
TEST(ExifTest, AWrittenPhotoCarriesExifOnlyFromAReadableBlockIntoAJpeg)
{
    Folder dir;
    const std::string camera = dir.File("camera.jpg");
    // This photo has sound Exif, so in the PNG case the target format is the one reason for its
    // absence.
    WriteCameraPhoto(camera, 32, 16, 1);
    const std::string plain = dir.File("plain.jpg");
    WriteFile(plain, Encode(Smooth(32, 16), TImageJPEG(90)));
    // An Exif block whose IFD claims five entries and then ends.
    std::vector<BYTE> damaged = { 0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x14, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0 };
    const std::vector<BYTE> body = Encode(Smooth(32, 16), TImageJPEG(90));
    damaged.insert(damaged.end(), body.begin() + 2, body.end());
    WriteFile(dir.File("damaged.jpg"), damaged);
    const std::string gone = dir.File("gone.jpg");
    WriteCameraPhoto(gone, 32, 16, 1);

    const struct {
        const char* name;
        std::string source; // decoded from; empty: made in memory
        const char* target;
        bool removeSource;
    } cases[] = {
        { "a photo without Exif", plain, "a.jpg", false },
        { "a damaged Exif block", dir.File("damaged.jpg"), "b.jpg", false },
        { "a photo gone since it was decoded", gone, "c.jpg", true },
        { "a picture made in memory", "", "d.jpg", false },
        { "a format other than JPEG", camera, "e.png", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TImage> picture = c.source.empty() ? std::make_unique<TImage>(Smooth(32, 16)) : DecodeFile(c.source);
        ASSERT_TRUE(picture);
        // Removed after decoding and before saving, so the pixels exist but the Exif can no longer
        // be read from the path.
        if (c.removeSource)
            ::unlink(c.source.c_str());
        const std::string target = dir.File(c.target);
        // The target does not exist yet, so the codec is chosen by the extension of its name.
        std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(target.c_str()));
        ASSERT_TRUE(writer);
        ASSERT_GE(picture->SetImage(writer.get(), target.c_str()), 0) << "the photo is written all the same";
        EXPECT_FALSE(TExifFile(target.c_str()).isExifFile());
        EXPECT_TRUE(DecodeFile(target));
    }
}

// A JPEG segment holds at most 65535 bytes, its length field included. With a comment of 64400
// bytes about 1100 remain for all other tags and the thumbnail, so the new thumbnail has to be
// dropped to keep the rest.
TEST(ExifTest, AnExifBlockWithNoRoomForANewThumbnailIsCarriedWholeWithoutOne)
{
    Folder dir;
    const std::string source = dir.File("full.jpg");
    // A block that nearly fills its segment.
    WriteCameraPhoto(source, 320, 240, 1, 64400);
    std::unique_ptr<TImage> picture = DecodeFile(source);
    ASSERT_TRUE(picture);
    TImage busy = Pattern(320, 240);
    // The pixels are replaced while the picture still counts as decoded from `source`, as the
    // shooting time checked below shows.
    picture->SwapPixels(busy);
    const std::string target = dir.File("out.jpg");
    TImageJPEG writer(95);
    ASSERT_GE(picture->SetImage(&writer, target.c_str()), 0);
    EXPECT_STREQ(TExifFile(target.c_str()).GetDateTime(), kShot);
    const WrittenExif read = ReadBack(target);
    EXPECT_FALSE(read.thumbnail.IsValid());
    const auto comment = read.exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    ASSERT_NE(comment, read.exif.end()) << "the camera's own data stays; the thumbnail gives way";
    // At least, not exactly: Exif puts an 8-byte character code in front of the comment's text.
    EXPECT_GE(comment->size(), 64400u);
}

namespace {

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty vector.
std::vector<BYTE> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The camera photo at `path` with a broken Exif segment put in front of its
// own: `tiff` is the broken block's content after "Exif\0\0".
void PutBrokenExifFirst(const std::string& path, const std::vector<BYTE>& tiff)
{
    std::vector<BYTE> bytes = ReadWholeFile(path);
    // The length field counts its own two bytes and the six of the Exif mark. A block of 8 bytes
    // gives 16, written high byte first as 0x00 0x10.
    const size_t length = 2 + 6 + tiff.size();
    std::vector<BYTE> segment = { 0xFF, 0xE1, BYTE(length >> 8), BYTE(length), 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    // The segment goes right behind the two-byte start marker, ahead of the sound block, so a
    // reader meets the broken one first. The file must hold at least those two bytes.
    bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    WriteFile(path, bytes);
}

} // namespace

// Runs each broken block through reading, decoding, in-place turning and saving over the source.
// Every step has to pass over the first block and use the second.
TEST(ExifTest, ABrokenExifBlockInFrontOfASoundOneHidesNothing)
{
    const struct {
        const char* name;
        std::vector<BYTE> tiff;
    } broken[] = {
        { "no byte-order mark", { 'X', 'X', 0, 42, 0, 0, 0, 8 } },
        { "a directory that ends at once", { 'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0 } },
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        Folder dir;
        const std::string photo = dir.File("IMG_0002.JPG");
        WriteCameraPhoto(photo, 64, 32, 6);
        PutBrokenExifFirst(photo, b.tiff);

        // Read: the shooting date and the orientation of the sound block.
        EXPECT_STREQ(TExifFile(photo.c_str()).GetDateTime(), kShot);
        EXPECT_EQ(TExifFile(photo.c_str()).GetOrientation(), 6);
        std::unique_ptr<TImage> picture = DecodeFile(photo);
        ASSERT_TRUE(picture);
        // Orientation 6 is a quarter turn, so 64 x 32 stored pixels become 32 x 64.
        EXPECT_EQ(picture->GetWidth(), 32) << "turned as the sound block asks";

        // Turned losslessly: the tag changes, the date stays.
        const std::string turned = dir.File("turned.jpg");
        // The turn is done on a copy, which leaves `photo` at orientation 6 for the save that
        // follows.
        WriteFile(turned, ReadWholeFile(photo));
        ASSERT_TRUE(SetOrientationOf(turned, 8));
        EXPECT_EQ(TExifFile(turned.c_str()).GetOrientation(), 8);
        EXPECT_STREQ(TExifFile(turned.c_str()).GetDateTime(), kShot);

        // Encoded again over its own file (a trim, an adjustment saved).
        ASSERT_TRUE(TEffectImage::Resize(picture.get(), 16, 20));
        TImageJPEG writer(85);
        ASSERT_GE(picture->SetImage(&writer, photo.c_str()), 0);
        TExifFile written(photo.c_str());
        ASSERT_TRUE(written.isExifFile());
        EXPECT_STREQ(written.GetDateTime(), kShot);
        EXPECT_STREQ(written.GetMaker(), "Cam");
        // The decoded pixels already stand upright, so keeping 6 would turn the picture a second
        // time.
        EXPECT_EQ(written.GetOrientation(), 1);
        std::unique_ptr<TImage> back = DecodeFile(photo);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetWidth(), 16);
        EXPECT_EQ(back->GetHeight(), 20);
    }
}
